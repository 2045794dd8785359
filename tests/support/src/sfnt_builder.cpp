/*
 * ByteWriter appends big-endian integers, 16.16 fixed values, tags and raw bytes to a growable
 * buffer and can later patch values in place; every other builder here goes through it. build_sfnt
 * and build_ttc lay out font files by first reserving zeroed directory space, then appending table
 * bodies padded to 4 bytes, and finally copying the finished directory over the reserved bytes.
 * The other functions produce single tables or cmap subtables filled with fixed values.
 * minimal_font_tables combines them into a starter set that tests edit with set_table and
 * remove_table.
 */
#include "test_support/sfnt_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/utf8.h"

namespace tolvane::testing {

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(v));
  return *this;
}
ByteWriter& ByteWriter::u24(std::uint32_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v >> 16));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(v));
  return *this;
}
ByteWriter& ByteWriter::u32(std::uint32_t v) {
  u16(static_cast<std::uint16_t>(v >> 16));
  return u16(static_cast<std::uint16_t>(v));
}
// The value is written as its 64-bit two's complement, high half first.
ByteWriter& ByteWriter::i64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  u32(static_cast<std::uint32_t>(u >> 32));
  return u32(static_cast<std::uint32_t>(u));
}
ByteWriter& ByteWriter::fixed(double v) {
  // The value is rounded to 16.16 fixed point: 1.5 becomes 98,304.
  return i32(static_cast<std::int32_t>(std::lround(v * 65536.0)));
}
ByteWriter& ByteWriter::tag(std::string_view t) {
  if (t.size() != 4) throw std::invalid_argument("tag must have 4 bytes");
  return raw(t);
}
ByteWriter& ByteWriter::raw(std::span<const std::uint8_t> b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::raw(std::string_view b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::zeros(std::size_t n) {
  bytes_.insert(bytes_.end(), n, 0);
  return *this;
}
ByteWriter& ByteWriter::pad_to(std::size_t alignment) {
  while (bytes_.size() % alignment != 0) bytes_.push_back(0);
  return *this;
}
void ByteWriter::patch_u16(std::size_t at, std::uint16_t v) {
  // at() makes an out-of-range patch throw std::out_of_range instead of writing past the buffer.
  bytes_.at(at) = static_cast<std::uint8_t>(v >> 8);
  bytes_.at(at + 1) = static_cast<std::uint8_t>(v);
}
void ByteWriter::patch_bytes(std::size_t at, std::span<const std::uint8_t> b) {
  std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
}
void ByteWriter::patch_u32(std::size_t at, std::uint32_t v) {
  patch_u16(at, static_cast<std::uint16_t>(v >> 16));
  patch_u16(at + 2, static_cast<std::uint16_t>(v));
}

// The sum adds big-endian 32-bit words and wraps modulo 2^32. A partial last word is padded with
// zeros: bytes 00 01 02 count as 0x00010200.
std::uint32_t table_checksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

namespace {

std::vector<const Table*> ordered(const std::vector<Table>& tables, bool sort) {
  std::vector<const Table*> out;
  for (const auto& t : tables) out.push_back(&t);
  // stable_sort keeps the caller's order among tables that share a tag. With sort false, the
  // caller's order is kept as it is.
  if (sort)
    std::stable_sort(out.begin(), out.end(),
                     [](const Table* a, const Table* b) { return a->tag < b->tag; });
  return out;
}

void write_offset_table(ByteWriter& w, std::uint32_t version, std::size_t count) {
  std::uint16_t entry_selector = 0;
  while ((2u << entry_selector) <= count) ++entry_selector;
  const std::uint16_t search_range = static_cast<std::uint16_t>(16u << entry_selector);
  w.u32(version).u16(static_cast<std::uint16_t>(count)).u16(search_range).u16(entry_selector);
  w.u16(static_cast<std::uint16_t>(count * 16 - search_range));
}

// Appends one face's table bodies and fills its directory into the space the caller reserved
// at `directory_at`.
void write_face(ByteWriter& file, std::size_t directory_at, const std::vector<Table>& tables,
                const SfntOptions& options) {
  auto order = ordered(tables, options.sort_tables);
  ByteWriter dir;
  write_offset_table(dir, options.version, order.size());
  // Bodies begin at the file's current end, which callers have padded to 4. Each body is rounded
  // up to a multiple of 4, so a 54-byte body advances the next offset by 56.
  std::size_t body_at = file.size();
  std::vector<std::size_t> offsets;
  for (const Table* t : order) {
    offsets.push_back(body_at);
    body_at += (t->data.size() + 3) / 4 * 4;
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Table* t = order[i];
    dir.tag(t->tag)
        .u32(options.compute_checksums ? table_checksum(t->data) : 0)
        .u32(static_cast<std::uint32_t>(offsets[i]))
        .u32(static_cast<std::uint32_t>(t->data.size()));
  }
  for (const Table* t : order) file.raw(t->data).pad_to(4);
  // The directory is exactly directory_size(count) bytes, the space the caller zeroed at
  // directory_at.
  file.patch_bytes(directory_at, dir.bytes());
}

std::size_t directory_size(std::size_t tables) {
  return 12 + 16 * tables;
}

}  // namespace

Bytes build_sfnt(const std::vector<Table>& tables, const SfntOptions& options) {
  ByteWriter file;
  file.zeros(directory_size(tables.size()));
  file.pad_to(4);
  write_face(file, 0, tables, options);
  return file.take();
}

Bytes build_ttc(const std::vector<std::vector<Table>>& faces, std::uint32_t ttc_version,
                const SfntOptions& options) {
  ByteWriter file;
  // The TTC header holds the tag, the version, the face count, and then one directory offset per
  // face.
  file.tag("ttcf").u32(ttc_version).u32(static_cast<std::uint32_t>(faces.size()));
  const std::size_t offsets_at = file.size();
  file.zeros(4 * faces.size());
  // Version 2.0 headers add 12 bytes after the offsets; they are left as zeros.
  if (ttc_version == 0x00020000) file.zeros(12);
  file.pad_to(4);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const std::size_t dir_at = file.size();
    // Each face gets its own directory followed by its own bodies, so tables are never shared
    // between faces.
    file.patch_u32(offsets_at + 4 * i, static_cast<std::uint32_t>(dir_at));
    file.zeros(directory_size(faces[i].size()));
    file.pad_to(4);
    write_face(file, dir_at, faces[i], options);
  }
  return file.take();
}

Bytes head_table(const HeadOptions& o) {
  ByteWriter w;
  // checkSumAdjustment is left at 0 and never recomputed over the finished file.
  w.u32(0x00010000).u32(0x00010000).u32(0).u32(o.magic).u16(0x000B).u16(o.units_per_em);
  w.i64(o.created).i64(o.modified);
  w.i16(o.x_min).i16(o.y_min).i16(o.x_max).i16(o.y_max);
  w.u16(o.mac_style).u16(8).i16(2).i16(o.index_to_loc_format).i16(0);
  return w.take();
}

Bytes maxp_table(std::uint16_t num_glyphs, bool truetype) {
  ByteWriter w;
  // Version 0.5 holds only numGlyphs; version 1.0 adds 13 more fields with fixed values.
  if (!truetype) return w.u32(0x00005000).u16(num_glyphs).take();
  w.u32(0x00010000).u16(num_glyphs);
  w.u16(64).u16(8).u16(64).u16(8).u16(2).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
  return w.take();
}

Bytes hhea_table(const HheaOptions& o) {
  ByteWriter w;
  w.u32(0x00010000).i16(o.ascender).i16(o.descender).i16(o.line_gap);
  w.u16(1000).i16(0).i16(0).i16(1000).i16(1).i16(0).i16(0);
  w.zeros(8).i16(0).u16(o.number_of_hmetrics);
  return w.take();
}

Bytes os2_table(const Os2Options& o) {
  ByteWriter w;
  // The fields are written up to the length of each version: 78 bytes, 86 for version 1, 96 for
  // versions 2 to 4, and 100 for 5.
  w.u16(o.version).i16(500).u16(o.weight_class).u16(o.width_class).u16(o.fs_type);
  w.zeros(20);    // sub/superscript and strikeout metrics: offsets 10 to 29
  w.i16(0);       // sFamilyClass
  w.zeros(10);    // panose
  w.zeros(16);    // ulUnicodeRange1-4
  w.tag("TEST");  // achVendID
  w.u16(o.fs_selection).u16(0x20).u16(0xFFFF);
  w.i16(o.typo_ascender).i16(o.typo_descender).i16(o.typo_line_gap);
  w.u16(o.win_ascent).u16(o.win_descent);                                         // ends at 78
  if (o.version >= 1) w.u32(o.code_page_range1).u32(0);                           // ends at 86
  if (o.version >= 2) w.i16(o.x_height).i16(o.cap_height).u16(0).u16(32).u16(2);  // 96
  if (o.version >= 5) w.u16(0).u16(0xFFFF);                                       // 100
  Bytes b = w.take();
  // A nonzero length cuts the table or extends it with zeros, regardless of the version.
  if (o.length != 0) b.resize(o.length, 0);
  return b;
}

Bytes post_table(std::uint32_t version) {
  ByteWriter w;
  w.u32(version).u32(0).i16(-100).i16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
  return w.take();
}

Bytes utf16be(std::string_view utf8) {
  ByteWriter w;
  for_each_code_point(utf8, [&](char32_t c) {
    // Code points above the BMP become surrogate pairs: U+1F600 gives 0xD83D 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      w.u16(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
      w.u16(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      w.u16(static_cast<std::uint16_t>(c));
    }
  });
  return w.take();
}

NameRecord win_name(std::uint16_t name_id, std::string_view text, std::uint16_t language_id) {
  // Platform 3, encoding 1, with the text converted to UTF-16BE.
  return NameRecord{3, 1, language_id, name_id, utf16be(text)};
}

NameRecord mac_name(std::uint16_t name_id, std::string_view text, std::uint16_t language_id) {
  // Platform 1, encoding 0, with the UTF-8 bytes copied unchanged.
  return NameRecord{1, 0, language_id, name_id, Bytes(text.begin(), text.end())};
}

Bytes name_table(const std::vector<NameRecord>& records,
                 const std::vector<std::string>& language_tags) {
  const bool format1 = !language_tags.empty();
  ByteWriter storage;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const auto& r : records) {
    spans.emplace_back(storage.size(), r.string.size());
    storage.raw(r.string);
  }
  std::vector<std::pair<std::size_t, std::size_t>> tag_spans;
  for (const auto& t : language_tags) {
    Bytes b = utf16be(t);
    tag_spans.emplace_back(storage.size(), b.size());
    storage.raw(b);
  }
  // String offsets count from the end of this header. With 2 records and 1 tag in format 1, that
  // is 6 + 24 + 2 + 4 = 36.
  const std::size_t header = 6 + 12 * records.size() + (format1 ? 2 + 4 * language_tags.size() : 0);
  ByteWriter w;
  w.u16(format1 ? 1 : 0).u16(static_cast<std::uint16_t>(records.size()));
  w.u16(static_cast<std::uint16_t>(header));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    w.u16(r.platform_id).u16(r.encoding_id).u16(r.language_id).u16(r.name_id);
    w.u16(static_cast<std::uint16_t>(spans[i].second))
        .u16(static_cast<std::uint16_t>(spans[i].first));
  }
  if (format1) {
    w.u16(static_cast<std::uint16_t>(language_tags.size()));
    for (const auto& [off, len] : tag_spans)
      w.u16(static_cast<std::uint16_t>(len)).u16(static_cast<std::uint16_t>(off));
  }
  w.raw(storage.bytes());
  return w.take();
}

Bytes cmap_format0(const std::map<std::uint32_t, std::uint16_t>& map) {
  ByteWriter w;
  // The length of 262 is the 6-byte header plus 256 glyph bytes. Code points of 256 and above are
  // dropped, and glyph ids are cut to 8 bits.
  w.u16(0).u16(262).u16(0);
  for (std::uint32_t c = 0; c < 256; ++c) {
    auto it = map.find(c);
    w.u8(it == map.end() ? 0 : static_cast<std::uint8_t>(it->second));
  }
  return w.take();
}

Bytes cmap_format4(const std::map<std::uint32_t, std::uint16_t>& map) {
  struct Segment {
    std::uint16_t start, end;
    std::int32_t delta;
  };
  std::vector<Segment> segs;
  for (const auto& [cp, gid] : map) {
    if (cp >= 0xFFFF) continue;
    const std::int32_t delta = static_cast<std::int32_t>(gid) - static_cast<std::int32_t>(cp);
    // A code point that continues the last segment with the same delta extends it. {0x41→3,
    // 0x42→4, 0x44→5} gives segments 41–42 and 44, then the required FFFF segment.
    if (!segs.empty() && segs.back().end + 1u == cp && segs.back().delta == delta)
      segs.back().end = static_cast<std::uint16_t>(cp);
    else
      segs.push_back({static_cast<std::uint16_t>(cp), static_cast<std::uint16_t>(cp), delta});
  }
  // The closing segment's delta of 1 maps 0xFFFF to glyph 0.
  segs.push_back({0xFFFF, 0xFFFF, 1});
  const std::uint16_t seg_count = static_cast<std::uint16_t>(segs.size());
  std::uint16_t entry_selector = 0;
  while ((2u << entry_selector) <= seg_count) ++entry_selector;
  // For 3 segments, entry_selector is 1, searchRange 4 and rangeShift 2; all three count 2-byte
  // entries.
  const std::uint16_t search_range = static_cast<std::uint16_t>(2u << entry_selector);
  ByteWriter w;
  // The length is the 14-byte header, 2 reserved bytes, and four arrays of 2 bytes per segment.
  w.u16(4).u16(static_cast<std::uint16_t>(16 + 8 * seg_count)).u16(0);
  w.u16(static_cast<std::uint16_t>(seg_count * 2)).u16(search_range).u16(entry_selector);
  w.u16(static_cast<std::uint16_t>(seg_count * 2 - search_range));
  for (const auto& s : segs) w.u16(s.end);
  w.u16(0);
  for (const auto& s : segs) w.u16(s.start);
  // A negative delta is stored modulo 65,536.
  for (const auto& s : segs) w.u16(static_cast<std::uint16_t>(s.delta));
  // All idRangeOffset values are 0, so each glyph is its code point plus the segment's delta.
  for (std::size_t i = 0; i < segs.size(); ++i) w.u16(0);
  return w.take();
}

Bytes cmap_format6(std::uint16_t first_code, const std::vector<std::uint16_t>& glyphs) {
  ByteWriter w;
  w.u16(6).u16(static_cast<std::uint16_t>(10 + 2 * glyphs.size())).u16(0);
  w.u16(first_code).u16(static_cast<std::uint16_t>(glyphs.size()));
  for (auto g : glyphs) w.u16(g);
  return w.take();
}

Bytes cmap_format10(std::uint32_t start_char, const std::vector<std::uint16_t>& glyphs) {
  ByteWriter w;
  w.u16(10).u16(0).u32(static_cast<std::uint32_t>(20 + 2 * glyphs.size())).u32(0);
  w.u32(start_char).u32(static_cast<std::uint32_t>(glyphs.size()));
  for (auto g : glyphs) w.u16(g);
  return w.take();
}

namespace {
Bytes groups_subtable(std::uint16_t format, const std::vector<CmapGroup>& groups) {
  ByteWriter w;
  // The header takes 16 bytes and each group 12 more.
  w.u16(format).u16(0).u32(static_cast<std::uint32_t>(16 + 12 * groups.size())).u32(0);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (const auto& g : groups) w.u32(g.start).u32(g.end).u32(g.glyph);
  return w.take();
}
}  // namespace

Bytes cmap_format12(const std::vector<CmapGroup>& groups) {
  return groups_subtable(12, groups);
}
Bytes cmap_format13(const std::vector<CmapGroup>& groups) {
  return groups_subtable(13, groups);
}

std::vector<CmapGroup> groups_of(const std::map<std::uint32_t, std::uint16_t>& map) {
  std::vector<CmapGroup> groups;
  for (const auto& [cp, gid] : map) {
    // A group grows only while both the code point and the glyph rise by one. {0x41→3, 0x42→4,
    // 0x43→9} gives 41–42→3 and 43→9.
    if (!groups.empty() && groups.back().end + 1 == cp &&
        groups.back().glyph + (cp - groups.back().start) == gid)
      groups.back().end = cp;
    else
      groups.push_back({cp, cp, gid});
  }
  return groups;
}

Bytes cmap_table(const std::vector<CmapEncoding>& encodings) {
  ByteWriter w;
  w.u16(0).u16(static_cast<std::uint16_t>(encodings.size()));
  // Subtable offsets count from the start of cmap, after the 4-byte header and 8 bytes per record.
  std::size_t at = 4 + 8 * encodings.size();
  std::vector<const Bytes*> stored;
  std::vector<std::size_t> stored_at;
  for (const auto& e : encodings) {
    std::size_t offset = 0;
    bool found = false;
    for (std::size_t i = 0; i < stored.size(); ++i)
      if (*stored[i] == e.subtable) {
        offset = stored_at[i];
        found = true;
      }
    if (!found) {
      stored.push_back(&e.subtable);
      stored_at.push_back(at);
      offset = at;
      at += e.subtable.size();
    }
    w.u16(e.platform_id).u16(e.encoding_id).u32(static_cast<std::uint32_t>(offset));
  }
  for (const Bytes* b : stored) w.raw(*b);
  return w.take();
}

std::vector<Table> minimal_font_tables(const MinimalFont& f) {
  std::vector<Table> t;
  t.push_back({"head", head_table(f.head)});
  t.push_back({"hhea", hhea_table(f.hhea)});
  t.push_back({"maxp", maxp_table(f.num_glyphs)});
  if (f.os2) t.push_back({"OS/2", os2_table(*f.os2)});
  t.push_back({"name", name_table({win_name(1, f.family), win_name(2, f.subfamily),
                                   win_name(4, f.family + " " + f.subfamily)})});
  t.push_back({"cmap", cmap_table({{3, 1, cmap_format4(f.cmap_map)}})});
  t.push_back({"post", post_table()});
  ByteWriter hmtx;
  // One full metric of advance 500 and bearing 0 comes first; each further glyph adds only a
  // 16-bit left side bearing.
  hmtx.u16(500).i16(0);
  for (std::uint16_t g = 1; g < f.num_glyphs; ++g) hmtx.i16(0);
  t.push_back({"hmtx", hmtx.take()});
  ByteWriter loca;
  // The num_glyphs + 1 short loca entries are all zero and glyf is empty, so every glyph has no
  // outline data.
  for (std::uint32_t g = 0; g <= f.num_glyphs; ++g) loca.u16(0);
  t.push_back({"loca", loca.take()});
  t.push_back({"glyf", Bytes{}});
  return t;
}

void set_table(std::vector<Table>& tables, std::string_view tag, Bytes data) {
  // Only the first table with a matching tag is replaced; when there is none, a new table is
  // appended at the end.
  for (auto& t : tables)
    if (t.tag == tag) {
      t.data = std::move(data);
      return;
    }
  tables.push_back({std::string(tag), std::move(data)});
}

void remove_table(std::vector<Table>& tables, std::string_view tag) {
  std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
}

Bytes simple_glyph(std::int16_t y_max, std::uint16_t instructions, std::int16_t contours) {
  ByteWriter w;
  // The header gives the contour count and the box (0, 0, 500, y_max). Each contour's end point is
  // its own index, followed by the instruction count and that many zero bytes.
  w.i16(contours).i16(0).i16(0).i16(500).i16(y_max);
  for (std::int16_t c = 0; c < contours; ++c) w.u16(static_cast<std::uint16_t>(c));
  w.u16(instructions).zeros(instructions);
  return w.take();
}

Bytes composite_glyph(const std::vector<std::uint16_t>& flags,
                      std::optional<std::uint16_t> instructions, std::int16_t y_max) {
  ByteWriter w;
  w.i16(-1).i16(0).i16(0).i16(500).i16(y_max);
  for (const std::uint16_t f : flags) {
    // Each component writes its flags, glyph index 1, and zero arguments of 4 or 2 bytes. The
    // transform takes 2, 4 or 8 zero bytes, and the flags are tested in that order.
    w.u16(f).u16(1).zeros(f & kArg1And2AreWords ? 4 : 2);
    w.zeros(f & kWeHaveAScale ? 2 : f & kWeHaveAnXAndYScale ? 4 : f & kWeHaveATwoByTwo ? 8 : 0);
  }
  if (instructions) w.u16(*instructions).zeros(*instructions);
  return w.take();
}

GlyphData glyph_data(const std::vector<Bytes>& glyphs, bool long_offsets) {
  ByteWriter glyf, loca;
  auto entry = [&] {
    if (long_offsets)
      loca.u32(static_cast<std::uint32_t>(glyf.size()));
    else
      loca.u16(static_cast<std::uint16_t>(glyf.size() / 2));
  };
  for (const Bytes& g : glyphs) {
    entry();
    glyf.raw(g);
    if (!long_offsets) glyf.pad_to(2);
  }
  // The closing entry marks the end of the last glyph, so loca always has one entry more than
  // glyphs.
  entry();
  return {loca.take(), glyf.take()};
}

Bytes cff_table(std::uint16_t num_glyphs, bool hinted) {
  // Two numbers, then hstem or rmoveto, then endchar.
  const Bytes charstring = hinted ? Bytes{139, 139, 1, 14} : Bytes{139, 139, 21, 14};
  return cff_table_of(std::vector<Bytes>(num_glyphs, charstring));
}

Bytes cff_table_of(const std::vector<Bytes>& charstrings) {
  // INDEXes with 2-byte offsets.
  auto index = [](const std::vector<Bytes>& objects) {
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(objects.size()));
    if (objects.empty()) return w.take();
    w.u8(2);
    std::uint16_t offset = 1;
    w.u16(offset);
    for (const Bytes& o : objects) w.u16(offset += static_cast<std::uint16_t>(o.size()));
    for (const Bytes& o : objects) w.raw(o);
    return w.take();
  };
  const Bytes name = index({Bytes{'T'}});
  // The Top DICT holds only CharStrings (operator 17) at a 5-byte offset: its INDEX takes
  // 2 + 1 + 4 + 6 bytes, and the empty String and Global Subr INDEXes 2 each.
  const auto at = static_cast<std::uint32_t>(4 + name.size() + 13 + 2 + 2);
  const Bytes top_dict = {29,
                          static_cast<std::uint8_t>(at >> 24),
                          static_cast<std::uint8_t>(at >> 16),
                          static_cast<std::uint8_t>(at >> 8),
                          static_cast<std::uint8_t>(at),
                          17};
  ByteWriter w;
  // The header bytes are major 1, minor 0, header size 4 and offSize 1. The INDEXes follow in the
  // order the offset arithmetic above assumes.
  w.u8(1).u8(0).u8(4).u8(1).raw(name).raw(index({top_dict})).raw(index({})).raw(index({}));
  w.raw(index(charstrings));
  return w.take();
}

}  // namespace tolvane::testing
