/*
 * Reads a font's cmap table. It parses the encoding records and opens the subtable at a record's
 * offset once that format's fixed header fits. It then maps code points to glyphs for formats 0,
 * 4, 6, 10, 12 and 13, with each read past the subtable's end giving 0. select_face_cmap picks one
 * record by platform and encoding rank, and cmap_lookup retries symbol-record lookups in the
 * U+F000 block. CmapWalk holds a cursor over one subtable and yields each mapping once, in
 * strictly increasing code point order.
 */
#include "fontindex/cmap.h"

#include <algorithm>

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxCodePoint = 0x10FFFF;
// Glyph ids are computed in 64 bits and rejected above this, so the later cast to 32 bits never
// truncates.
constexpr std::uint64_t kMaxGlyphId = 0xFFFFFFFF;

// Reads inside a subtable; a read past the end gives 0, which every caller treats as "nothing
// here", so a CharacterMap that was not opened by open_cmap_subtable is still read safely.
std::uint16_t u16(ByteView bytes, std::uint64_t offset) {
  return read_u16_at(bytes, offset).value_or(0);
}

std::uint32_t u32(ByteView bytes, std::uint64_t offset) {
  return read_u32_at(bytes, offset).value_or(0);
}

// The number of fixed-size items that follow `header` bytes and fit in the subtable, at most
// `declared`.
std::uint64_t items_that_fit(const CharacterMap& map, std::uint64_t header, std::uint64_t size,
                             std::uint64_t declared) {
  const std::uint64_t length = map.bytes.size();
  if (length < header) return 0;
  // The declared count is cut to what the bytes hold: a 40-byte format 12 subtable gives (40 - 16)
  // / 12 = 2 groups even when it declares 1000.
  return std::min(declared, (length - header) / size);
}

// Format 4 layout: segCountX2 at 6, then endCode[], a pad word, startCode[], idDelta[] and
// idRangeOffset[], each segCount words; the glyph id array runs to the end of the subtable.
struct Format4 {
  std::uint64_t segments = 0;  // 0 when the arrays do not fit
  std::uint64_t end_at(std::uint64_t i) const { return 14 + 2 * i; }
  // With segCount 3, endCode sits at 14, 16 and 18, the pad at 20, and startCode begins at 22 = 16
  // + 2 * 3.
  std::uint64_t start_at(std::uint64_t i) const { return 16 + 2 * segments + 2 * i; }
  std::uint64_t delta_at(std::uint64_t i) const { return 16 + 4 * segments + 2 * i; }
  std::uint64_t range_offset_at(std::uint64_t i) const { return 16 + 6 * segments + 2 * i; }
};

std::uint64_t format4_declared_segments(const CharacterMap& map) {
  // The stored value is segCountX2, so it is halved; an odd value rounds down.
  return u16(map.bytes, 6) / 2;
}

Format4 format4_of(const CharacterMap& map) {
  const std::uint64_t segments = format4_declared_segments(map);
  // 16 + 8 * segments covers the 14-byte header, the pad word and all four arrays. Returning 0
  // segments makes every lookup and walk see an empty subtable.
  if (16 + 8 * segments > map.bytes.size()) return {};
  return {segments};
}

// The glyph of code point c in segment i, 0 when nothing valid is stored for it.
std::uint32_t format4_glyph(ByteView b, const Format4& f, std::uint64_t i, std::uint64_t c) {
  const std::uint64_t start = u16(b, f.start_at(i));
  const std::uint16_t delta = u16(b, f.delta_at(i));
  const std::uint16_t range_offset = u16(b, f.range_offset_at(i));
  // The glyph wraps modulo 65536: c = 0x41 with delta 0xFFE3 gives 0x10024, stored as 0x24.
  if (range_offset == 0) return static_cast<std::uint16_t>(c + delta);
  // idRangeOffset counts from its own word, so the glyph address is that word's position plus its
  // value plus 2 * (c - start). A stored 0 stays 0, and delta applies only to nonzero glyphs.
  const std::uint16_t g = u16(b, f.range_offset_at(i) + range_offset + 2 * (c - start));
  return g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
}

std::optional<std::uint32_t> format4_lookup(const CharacterMap& map, std::uint64_t c) {
  // Format 4 encodes only 16-bit code points.
  if (c > 0xFFFF) return std::nullopt;
  const Format4 f = format4_of(map);
  // The first segment whose endCode is at or above c.
  std::uint64_t lo = 0, hi = f.segments;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    // The binary search relies on endCode being in ascending order.
    if (u16(map.bytes, f.end_at(mid)) < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo == segments means c is above every endCode. A start above c means c lies in the gap before
  // segment lo.
  if (lo == f.segments || u16(map.bytes, f.start_at(lo)) > c) return std::nullopt;
  const std::uint32_t g = format4_glyph(map.bytes, f, lo, c);
  // Glyph 0 is reported as no mapping.
  return g ? std::optional<std::uint32_t>(g) : std::nullopt;
}

std::uint64_t group_count(const CharacterMap& map) {
  // numGroups is the 32-bit word at 12; the 12-byte groups follow the 16-byte header.
  return items_that_fit(map, 16, 12, u32(map.bytes, 12));
}

std::optional<std::uint32_t> group_lookup(const CharacterMap& map, std::uint64_t c) {
  std::uint64_t lo = 0, hi = group_count(map);
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    const std::uint64_t at = 16 + 12 * mid;
    const std::uint64_t start = u32(map.bytes, at);
    const std::uint64_t end = u32(map.bytes, at + 4);
    if (end < c) {
      lo = mid + 1;
    } else if (start > c) {
      hi = mid;
    } else {
      const std::uint64_t first = u32(map.bytes, at + 8);
      // For a group 0x41–0x5A with glyph 10 and c = 0x43, format 12 gives 12 and format 13 gives
      // 10.
      const std::uint64_t g = map.format == 12 ? first + (c - start) : first;
      // The bound is checked in 64 bits because first + (c - start) can pass 0xFFFFFFFF.
      if (g == 0 || g > kMaxGlyphId) return std::nullopt;
      return static_cast<std::uint32_t>(g);
    }
  }
  return std::nullopt;
}

// Glyph arrays of formats 0, 6 and 10: the glyph of entry i, or nothing.
std::optional<std::uint32_t> array_glyph(const CharacterMap& map, std::uint64_t i) {
  std::uint32_t g = 0;
  switch (map.format) {
    // Format 0 is a 256-byte glyph array at offset 6.
    case 0: g = i < 256 ? read_u8_at(map.bytes, 6 + i).value_or(0) : 0; break;
    case 6:
      // For format 6, entryCount is at 8 and the array starts at 10. Indexes beyond the count or
      // the bytes give 0.
      g = i < items_that_fit(map, 10, 2, u16(map.bytes, 8)) ? u16(map.bytes, 10 + 2 * i) : 0;
      break;
    case 10:
      // For format 10, numChars is a 32-bit value at 16 and the 16-bit glyphs start at 20.
      g = i < items_that_fit(map, 20, 2, u32(map.bytes, 16)) ? u16(map.bytes, 20 + 2 * i) : 0;
      break;
    default: break;
  }
  return g ? std::optional<std::uint32_t>(g) : std::nullopt;
}

}  // namespace

std::optional<std::vector<CmapEncodingRecord>> read_cmap_encoding_records(ByteView cmap) {
  if (cmap.size() < 4) return std::nullopt;
  const std::uint64_t count = u16(cmap, 2);
  // Each 8-byte record follows the 4-byte header. If the array does not fully fit, no records are
  // returned at all.
  if (4 + 8 * count > cmap.size()) return std::nullopt;
  std::vector<CmapEncodingRecord> records;
  records.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = 4 + 8 * i;
    records.push_back({u16(cmap, at), u16(cmap, at + 2), u32(cmap, at + 4)});
  }
  return records;
}

std::optional<std::uint32_t> cmap_header_size(std::uint16_t format) noexcept {
  switch (format) {
    // This is 6 header bytes plus the 256-entry glyph array.
    case 0: return 262;
    case 2: return 518;
    case 4: return 16;
    case 6: return 10;
    case 8: return 8208;
    case 10: return 20;
    case 12: return 16;
    case 13: return 16;
    case 14: return 10;
    default: return std::nullopt;
  }
}

std::optional<CharacterMap> open_cmap_subtable(ByteView cmap, const CmapEncodingRecord& record) {
  // An offset of 0 is taken as no subtable.
  if (record.offset == 0) return std::nullopt;
  const auto bytes = slice_from(cmap, record.offset);
  if (!bytes) return std::nullopt;
  if (bytes->size() < 2) return std::nullopt;
  const std::uint16_t format = u16(*bytes, 0);
  const auto header = cmap_header_size(format);
  if (!header || bytes->size() < *header) return std::nullopt;
  // Only platform 3, encoding 0 is marked symbol, which enables the U+F000 retry in cmap_lookup.
  return CharacterMap{*bytes, format, record.platform_id, record.encoding_id,
                      record.platform_id == 3 && record.encoding_id == 0};
}

bool cmap_subtable_fits(const CharacterMap& map) noexcept {
  const std::uint64_t length = map.bytes.size();
  switch (map.format) {
    case 4: return 16 + 8 * format4_declared_segments(map) <= length;
    case 6: return 10 + 2 * std::uint64_t{u16(map.bytes, 8)} <= length;
    case 10: return 20 + 2 * std::uint64_t{u32(map.bytes, 16)} <= length;
    case 12:
    case 13: return 16 + 12 * std::uint64_t{u32(map.bytes, 12)} <= length;
    // Only formats 4, 6, 10, 12 and 13 have a declared count to check here.
    default: return true;
  }
}

// A higher value is preferred. Since select_face_cmap needs a rank strictly above 0, rank 0
// records are never chosen.
int face_cmap_rank(std::uint16_t platform_id, std::uint16_t encoding_id) noexcept {
  switch (platform_id) {
    case 0:
      if (encoding_id == 4 || encoding_id == 6) return 2;
      return encoding_id == 5 ? 0 : 1;
    case 2: return 1;
    case 3:
      if (encoding_id == 0) return 3;
      if (encoding_id == 10) return 2;
      return encoding_id == 1 ? 1 : 0;
    default: return 0;
  }
}

std::optional<CharacterMap> select_face_cmap(ByteView cmap) {
  const auto records = read_cmap_encoding_records(cmap);
  if (!records) return std::nullopt;
  std::optional<CharacterMap> best;
  int best_rank = 0;
  // Scanning backwards and requiring a strictly higher rank makes the last record of equal rank
  // win: of [3/1, 0/3], both rank 1, 0/3 is kept.
  for (auto it = records->rbegin(); it != records->rend(); ++it) {
    const int rank = face_cmap_rank(it->platform_id, it->encoding_id);
    if (rank <= best_rank) continue;
    auto map = open_cmap_subtable(cmap, *it);
    // Unusable or other-format records are skipped rather than failing, so a lower-ranked record
    // can still be chosen.
    if (!map || (map->format != 4 && map->format != 12 && map->format != 13) ||
        !cmap_subtable_fits(*map))
      continue;
    best = map;
    best_rank = rank;
  }
  return best;
}

std::optional<std::uint32_t> cmap_subtable_glyph(const CharacterMap& map, char32_t c) noexcept {
  switch (map.format) {
    case 0: return array_glyph(map, c);
    case 4: return format4_lookup(map, c);
    case 6: {
      const std::uint64_t first = u16(map.bytes, 6);
      // firstCode is at 6; code points below it map nothing, and the rest index the array at c -
      // first.
      return c < first ? std::nullopt : array_glyph(map, c - first);
    }
    case 10: {
      // Format 10 keeps startCharCode as a 32-bit value at 12.
      const std::uint64_t first = u32(map.bytes, 12);
      return c < first ? std::nullopt : array_glyph(map, c - first);
    }
    case 12:
    case 13: return group_lookup(map, c);
    default: return std::nullopt;
  }
}

std::optional<std::uint32_t> cmap_lookup(const CharacterMap& map, char32_t c) noexcept {
  auto g = cmap_subtable_glyph(map, c);
  // For a symbol record, c = 0x41 is retried as 0xF041 when the first lookup finds nothing.
  if (!g && map.symbol && c < 0x100) g = cmap_subtable_glyph(map, 0xF000 + c);
  return g;
}

CmapWalk::CmapWalk(const CharacterMap& map) noexcept : map_(map) {
  switch (map.format) {
    case 0: count_ = 256; break;
    // The count is 0 when the format 4 arrays do not fit, so the walk yields nothing.
    case 4: count_ = format4_of(map).segments; break;
    case 6:
      first_code_ = u16(map.bytes, 6);
      count_ = items_that_fit(map, 10, 2, u16(map.bytes, 8));
      break;
    case 10:
      first_code_ = u32(map.bytes, 12);
      count_ = items_that_fit(map, 20, 2, u32(map.bytes, 16));
      break;
    case 12:
    case 13: count_ = group_count(map); break;
    default: break;
  }
}

std::optional<CmapMapping> CmapWalk::next() noexcept {
  switch (map_.format) {
    case 0:
    case 6:
    case 10:
      while (index_ < count_) {
        const std::uint64_t i = index_++;
        const std::uint64_t c = first_code_ + i;
        // A format 10 start code near the top can push first_code_ + i past U+10FFFF. The rest of
        // the array is then abandoned by moving index_ to count_.
        if (c > kMaxCodePoint) {
          index_ = count_;
          break;
        }
        if (const auto g = array_glyph(map_, i)) return CmapMapping{static_cast<char32_t>(c), *g};
      }
      return std::nullopt;
    case 4: return next_format4();
    case 12:
    case 13: return next_group();
    default: return std::nullopt;
  }
}

std::optional<CmapMapping> CmapWalk::next_format4() noexcept {
  // count_ already holds the segment count checked in the constructor.
  const Format4 f{count_};
  for (;;) {
    if (!in_range_) {
      if (index_ >= count_) return std::nullopt;
      range_start_ = u16(map_.bytes, f.start_at(index_));
      range_end_ = u16(map_.bytes, f.end_at(index_));
      ++index_;
      // next_code_ is one past the last code emitted, so overlapping or unsorted segments never
      // repeat a code or go backwards.
      code_ = std::max(range_start_, next_code_);
      // A segment wholly below next_code_, or with start above end, is skipped.
      in_range_ = code_ <= range_end_;
      continue;
    }
    const std::uint64_t c = code_++;
    next_code_ = code_;
    // in_range_ is cleared before the glyph test, so a zero glyph at the segment's end still moves
    // on to the next segment.
    if (code_ > range_end_) in_range_ = false;
    // index_ was already advanced, so index_ - 1 is the current segment.
    if (const std::uint32_t g = format4_glyph(map_.bytes, f, index_ - 1, c))
      return CmapMapping{static_cast<char32_t>(c), g};
  }
}

std::optional<CmapMapping> CmapWalk::next_group() noexcept {
  const ByteView b = map_.bytes;
  for (;;) {
    if (!in_range_) {
      if (index_ >= count_) return std::nullopt;
      const std::uint64_t at = 16 + 12 * index_++;
      range_start_ = u32(b, at);
      // Group ends are clamped to the last Unicode code point.
      range_end_ = std::min<std::uint64_t>(u32(b, at + 4), kMaxCodePoint);
      range_glyph_ = u32(b, at + 8);
      code_ = std::max(range_start_, next_code_);
      // A group lying wholly behind codes already emitted is skipped.
      if (code_ > range_end_) continue;
      if (map_.format == 13 && range_glyph_ == 0) {
        // A whole group on glyph 0 maps nothing, however many code points it names.
        next_code_ = range_end_ + 1;
        continue;
      }
      in_range_ = true;
    }
    const std::uint64_t c = code_++;
    next_code_ = code_;
    if (code_ > range_end_) in_range_ = false;
    // Format 12 offsets the glyph by c - range_start_, while format 13 uses range_glyph_ for the
    // whole group.
    const std::uint64_t g = map_.format == 12 ? range_glyph_ + (c - range_start_) : range_glyph_;
    if (g > kMaxGlyphId) {
      // The rest of the group names glyph ids no subtable can hold.
      next_code_ = range_end_ + 1;
      in_range_ = false;
      continue;
    }
    if (g != 0) return CmapMapping{static_cast<char32_t>(c), static_cast<std::uint32_t>(g)};
  }
}

}  // namespace tolvane
