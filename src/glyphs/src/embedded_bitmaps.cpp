#include <algorithm>
#include <map>
#include <numeric>
#include <string_view>
#include <tuple>
#include <utility>

#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

// Every read goes through the font reader's bounded readers and stops at its first failure:
// a strike list or an index that does not fit its table refuses the table, and a glyph whose
// index entry or image data does not fit has no bitmap. A failure is never read as a zero.
template <class T>
using Lookup = FontResult<std::optional<T>>;

constexpr std::uint32_t tag_of(std::string_view t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

FontIndexError bad_bitmap_table() {
  return FontIndexError::malformed("embedded bitmap table");
}

// The strike order: the smallest strike at or above the wanted size, else the largest one; the
// first stored strike wins a tie.
template <class Strike>
std::optional<std::size_t> best_strike(const std::vector<Strike>& strikes, std::uint32_t ppem) {
  std::optional<std::size_t> above, below;
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    const std::uint32_t p = strikes[i].ppem;
    if (p >= ppem) {
      if (!above || p < strikes[*above].ppem) above = i;
    } else if (!below || p > strikes[*below].ppem) {
      below = i;
    }
  }
  return above ? above : below;
}

// The width and height in a PNG's IHDR chunk; none when the data is no PNG.
Lookup<std::pair<std::uint32_t, std::uint32_t>> png_size(ByteView png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const ByteView header = TV_TRY(slice_range(png, 0, 24));
  if (!std::equal(std::begin(kSignature), std::end(kSignature), header.begin()))
    return std::nullopt;
  if (TV_TRY(read_u32_at(header, 12)) != tag_of("IHDR")) return std::nullopt;
  return std::pair{TV_TRY(read_u32_at(header, 16)), TV_TRY(read_u32_at(header, 20))};
}

// ---- sbix ----

struct SbixStrike {
  std::uint32_t ppem = 0;
  ByteView bytes;  // from the strike's start to the end of the table
};

class Sbix {
 public:
  // Every strike's header and its numGlyphs + 1 glyph offsets must be in the table.
  static FontResult<Sbix> read(ByteView table, std::uint32_t num_glyphs) {
    Sbix sbix(num_glyphs);
    const std::uint64_t count = TV_TRY(read_u32_at(table, 4));
    TV_TRY(slice_range(table, 8, 4 * count));
    for (std::uint64_t i = 0; i < count; ++i) {
      const ByteView strike = TV_TRY(slice_from(table, TV_TRY(read_u32_at(table, 8 + 4 * i))));
      TV_TRY(slice_range(strike, 0, 4 + 4 * (std::uint64_t{num_glyphs} + 1)));
      sbix.strikes_.push_back({TV_TRY(read_u16_at(strike, 0)), strike});
    }
    return sbix;
  }

  bool empty() const { return strikes_.empty(); }

  Lookup<EmbeddedBitmap> find(std::uint32_t glyph, std::uint32_t ppem) const {
    const auto best = best_strike(strikes_, ppem);
    if (!best) return std::nullopt;
    const SbixStrike& strike = strikes_[*best];
    auto record = TV_TRY(glyph_record(strike, glyph));
    // A 'dupe' record names the glyph whose image it shares; one step only.
    if (record && record->first == tag_of("dupe"))
      record = TV_TRY(glyph_record(strike, TV_TRY(read_u16_at(record->second, 0))));
    if (!record || record->first != tag_of("png ")) return std::nullopt;
    const auto size = TV_TRY(png_size(record->second));
    if (!size) return std::nullopt;
    return EmbeddedBitmap{
        EmbeddedBitmap::Kind::Png, size->first, size->second, 0, false, record->second};
  }

 private:
  explicit Sbix(std::uint32_t num_glyphs) : num_glyphs_(num_glyphs) {}

  // The graphic type and data of one glyph of a strike; none when the glyph has no record.
  Lookup<std::pair<std::uint32_t, ByteView>> glyph_record(const SbixStrike& strike,
                                                          std::uint32_t glyph) const {
    if (glyph >= num_glyphs_) return std::nullopt;
    const std::uint64_t start = TV_TRY(read_u32_at(strike.bytes, 4 + 4 * std::uint64_t{glyph}));
    const std::uint64_t end = TV_TRY(read_u32_at(strike.bytes, 8 + 4 * std::uint64_t{glyph}));
    if (end == start) return std::nullopt;
    if (end < start + 8) return fail(bad_bitmap_table());
    const ByteView record = TV_TRY(slice_range(strike.bytes, start, end - start));
    return std::pair{TV_TRY(read_u32_at(record, 4)), record.subspan(8)};
  }

  std::uint32_t num_glyphs_;
  std::vector<SbixStrike> strikes_;
};

// ---- CBLC/CBDT and EBLC/EBDT ----

struct BitmapStrike {
  std::uint32_t ppem = 0;
  std::uint32_t bit_depth = 0;
  std::uint64_t array_offset = 0;  // of the IndexSubTableArray in the location table
  std::uint64_t array_count = 0;   // its records, all inside the table
};

class BitmapTables {
 public:
  // Every BitmapSize record and every IndexSubTableArray must be in the location table.
  static FontResult<BitmapTables> read(ByteView location, ByteView data, std::uint32_t num_glyphs) {
    BitmapTables tables(location, data, num_glyphs);
    const std::uint64_t count = TV_TRY(read_u32_at(location, 4));
    TV_TRY(slice_range(location, 8, 48 * count));
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t at = 8 + 48 * i;
      BitmapStrike s;
      s.array_offset = TV_TRY(read_u32_at(location, at));
      s.array_count = TV_TRY(read_u32_at(location, at + 8));
      TV_TRY(slice_range(location, s.array_offset, 8 * s.array_count));
      s.ppem = TV_TRY(read_u8_at(location, at + 45));
      s.bit_depth = TV_TRY(read_u8_at(location, at + 46));
      tables.strikes_.push_back(s);
    }
    return tables;
  }

  bool empty() const { return strikes_.empty(); }

  Lookup<EmbeddedBitmap> find(std::uint32_t glyph, std::uint32_t ppem) {
    const auto best = best_strike(strikes_, ppem);
    if (!best || glyph >= num_glyphs_) return std::nullopt;
    if (index_strike_ != best) TV_TRY(build_index(*best));
    const std::uint32_t record = glyph_record_[glyph];
    if (record == kNone) return std::nullopt;
    return locate(strikes_[*best], record, glyph);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  BitmapTables(ByteView location, ByteView data, std::uint32_t num_glyphs)
      : location_(location), data_(data), num_glyphs_(num_glyphs) {}

  // For every glyph id, the first IndexSubTableArray record (in stored order) whose range holds
  // it. Each id is filled once: the next free id is found through a union-find chain, so
  // overlapping ranges cost nothing more than their count.
  FontResult<void> build_index(std::size_t strike) {
    const BitmapStrike& s = strikes_[strike];
    index_strike_.reset();
    glyph_record_.assign(num_glyphs_, kNone);
    std::vector<std::uint32_t> next_free(std::uint64_t{num_glyphs_} + 1);
    std::iota(next_free.begin(), next_free.end(), 0u);
    const auto find_free = [&](std::uint32_t g) {
      std::uint32_t root = g;
      while (next_free[root] != root) root = next_free[root];
      while (next_free[g] != root) g = std::exchange(next_free[g], root);
      return root;
    };
    for (std::uint64_t r = 0; r < s.array_count && r < kNone && num_glyphs_ != 0; ++r) {
      const std::uint64_t at = s.array_offset + 8 * r;
      const std::uint32_t first = TV_TRY(read_u16_at(location_, at));
      const std::uint32_t last =
          std::min<std::uint32_t>(TV_TRY(read_u16_at(location_, at + 2)), num_glyphs_ - 1);
      if (first > last) continue;
      for (std::uint32_t g = find_free(first); g <= last; g = find_free(g)) {
        glyph_record_[g] = static_cast<std::uint32_t>(r);
        next_free[g] = g + 1;
      }
    }
    index_strike_ = strike;
    return {};
  }

  // The image of `glyph` through IndexSubTableArray record `record` of the strike. Offsets are
  // at most 32 bits and positions 16, so no sum or product below overflows 64 bits.
  Lookup<EmbeddedBitmap> locate(const BitmapStrike& s, std::uint32_t record,
                                std::uint32_t glyph) const {
    const std::uint64_t at = s.array_offset + 8 * std::uint64_t{record};
    const std::uint64_t first = TV_TRY(read_u16_at(location_, at));
    const std::uint64_t last = TV_TRY(read_u16_at(location_, at + 2));
    const std::uint64_t sub = s.array_offset + TV_TRY(read_u32_at(location_, at + 4));
    const std::uint32_t index_format = TV_TRY(read_u16_at(location_, sub));
    const std::uint32_t image_format = TV_TRY(read_u16_at(location_, sub + 2));
    const std::uint64_t image_offset = TV_TRY(read_u32_at(location_, sub + 4));
    const std::uint64_t i = glyph - first;

    std::uint64_t offset = 0, length = 0;
    std::optional<ByteView> index_metrics;  // big metrics stored with the index
    switch (index_format) {
      case 1:
      case 3: {
        // An offset for each glyph of the range and one past its last.
        const std::uint64_t width = index_format == 1 ? 4 : 2;
        const ByteView offsets =
            TV_TRY(slice_range(location_, sub + 8, width * (last - first + 2)));
        const auto read = [&](std::uint64_t k) -> FontResult<std::uint64_t> {
          if (width == 4) return std::uint64_t{TV_TRY(read_u32_at(offsets, 4 * k))};
          return std::uint64_t{TV_TRY(read_u16_at(offsets, 2 * k))};
        };
        const std::uint64_t a = TV_TRY(read(i)), b = TV_TRY(read(i + 1));
        if (b == a) return std::nullopt;  // the glyph has no image
        if (b < a) return fail(bad_bitmap_table());
        offset = a;
        length = b - a;
        break;
      }
      case 2:
      case 5: {
        // One image size and big metrics for every glyph; format 5 lists its glyph ids.
        length = TV_TRY(read_u32_at(location_, sub + 8));
        index_metrics = TV_TRY(slice_range(location_, sub + 12, 8));
        std::uint64_t position = i;
        if (index_format == 5) {
          const std::uint64_t count = TV_TRY(read_u32_at(location_, sub + 20));
          const ByteView ids = TV_TRY(slice_range(location_, sub + 24, 2 * count));
          const auto found = TV_TRY(binary_search_u16(ids, 2, count, glyph));
          if (!found) return std::nullopt;
          position = *found;
        }
        offset = length * position;
        break;
      }
      case 4: {
        // Sorted (glyph id, offset) pairs, one more than the glyphs for the end of the last.
        const std::uint64_t count = TV_TRY(read_u32_at(location_, sub + 8));
        const ByteView pairs = TV_TRY(slice_range(location_, sub + 12, 4 * (count + 1)));
        const auto found = TV_TRY(binary_search_u16(pairs, 4, count, glyph));
        if (!found) return std::nullopt;
        const std::uint64_t a = TV_TRY(read_u16_at(pairs, 4 * *found + 2));
        const std::uint64_t b = TV_TRY(read_u16_at(pairs, 4 * (*found + 1) + 2));
        if (b == a) return std::nullopt;
        if (b < a) return fail(bad_bitmap_table());
        offset = a;
        length = b - a;
        break;
      }
      default: return std::nullopt;
    }
    const ByteView glyph_data = TV_TRY(slice_range(data_, image_offset + offset, length));
    return decode_image(glyph_data, image_format, index_metrics, s.bit_depth);
  }

  // The position of `glyph` among `count` sorted u16 glyph ids `stride` bytes apart.
  static Lookup<std::uint64_t> binary_search_u16(ByteView ids, std::uint64_t stride,
                                                 std::uint64_t count, std::uint32_t glyph) {
    std::uint64_t lo = 0, hi = count;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      const std::uint32_t g = TV_TRY(read_u16_at(ids, stride * mid));
      if (g == glyph) return mid;
      if (g < glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
    return std::nullopt;
  }

  // Small metrics are 5 bytes, big ones 8; both start with height and width.
  static FontResult<std::pair<std::uint32_t, std::uint32_t>> metrics_size(ByteView metrics) {
    return std::pair{std::uint32_t{TV_TRY(read_u8_at(metrics, 1))},
                     std::uint32_t{TV_TRY(read_u8_at(metrics, 0))}};
  }

  static Lookup<EmbeddedBitmap> decode_image(ByteView g, std::uint32_t format,
                                             std::optional<ByteView> index_metrics,
                                             std::uint32_t bit_depth) {
    EmbeddedBitmap bitmap;
    switch (format) {
      case 1:
      case 2:
      case 6:
      case 7: {
        const std::uint64_t metrics = format == 1 || format == 2 ? 5 : 8;
        std::tie(bitmap.width, bitmap.height) =
            TV_TRY(metrics_size(TV_TRY(slice_range(g, 0, metrics))));
        bitmap.kind = EmbeddedBitmap::Kind::Mask;
        bitmap.packed = format == 2 || format == 7;
        bitmap.data = TV_TRY(slice_from(g, metrics));
        break;
      }
      case 5:
        if (!index_metrics) return std::nullopt;
        std::tie(bitmap.width, bitmap.height) = TV_TRY(metrics_size(*index_metrics));
        bitmap.kind = EmbeddedBitmap::Kind::Mask;
        bitmap.packed = true;
        bitmap.data = g;
        break;
      case 17:
      case 18:
      case 19: {
        // The metrics (in the glyph, or with the index for format 19), then the PNG's length.
        std::uint64_t metrics = 0;
        if (format == 19) {
          if (!index_metrics) return std::nullopt;
          std::tie(bitmap.width, bitmap.height) = TV_TRY(metrics_size(*index_metrics));
        } else {
          metrics = format == 17 ? 5 : 8;
          std::tie(bitmap.width, bitmap.height) =
              TV_TRY(metrics_size(TV_TRY(slice_range(g, 0, metrics))));
        }
        const std::uint64_t png_length = TV_TRY(read_u32_at(g, metrics));
        bitmap.kind = EmbeddedBitmap::Kind::Png;
        bitmap.data = TV_TRY(slice_range(g, metrics + 4, png_length));
        return bitmap;
      }
      case 32:  // big metrics, then premultiplied BGRA pixels
        std::tie(bitmap.width, bitmap.height) = TV_TRY(metrics_size(TV_TRY(slice_range(g, 0, 8))));
        bitmap.kind = EmbeddedBitmap::Kind::Bgra;
        bitmap.bits_per_pixel = 32;
        bitmap.data = g.subspan(8);
        return bitmap;
      default: return std::nullopt;
    }
    bitmap.bits_per_pixel = static_cast<std::uint8_t>(std::min<std::uint32_t>(bit_depth, 255));
    return bitmap;
  }

  ByteView location_;
  ByteView data_;
  std::uint32_t num_glyphs_;
  std::vector<BitmapStrike> strikes_;
  std::optional<std::size_t> index_strike_;
  std::vector<std::uint32_t> glyph_record_;
};

// A lookup whose reads failed has no bitmap.
std::optional<EmbeddedBitmap> found(Lookup<EmbeddedBitmap> lookup) {
  return lookup ? std::move(*lookup) : std::nullopt;
}

}  // namespace

struct FaceBitmaps::State {
  std::optional<Sbix> sbix;
  std::optional<BitmapTables> color;  // CBLC/CBDT
  std::optional<BitmapTables> mono;   // EBLC/EBDT

  // What each image gave, by the bytes it is made of (inside the font, so the same place means
  // the same bytes) and the way they are read.
  using ImageKey = std::tuple<std::uintptr_t, std::size_t, EmbeddedBitmap::Kind, std::uint32_t,
                              std::uint32_t, std::uint8_t, bool>;
  struct Image {
    bool drawable = false;
    std::optional<BitmapDrawing> drawing;  // kept for the first kKeptDrawings drawable images
  };
  static constexpr std::size_t kKeptDrawings = 64;
  std::map<ImageKey, Image> images;
  std::size_t kept_drawings = 0;

  static ImageKey key(const EmbeddedBitmap& b) {
    return {reinterpret_cast<std::uintptr_t>(b.data.data()),
            b.data.size(),
            b.kind,
            b.width,
            b.height,
            b.bits_per_pixel,
            b.packed};
  }
};

FaceBitmaps::FaceBitmaps(const TableMap& tables, std::uint32_t num_glyphs)
    : state_(std::make_unique<State>()) {
  if (const auto sbix = tables.find("sbix")) {
    auto s = Sbix::read(*sbix, num_glyphs);
    if (s && !s->empty()) state_->sbix.emplace(std::move(*s));
  }
  const auto pair = [&](std::string_view location, std::string_view data,
                        std::optional<BitmapTables>& out) {
    const auto l = tables.find(location);
    const auto d = tables.find(data);
    if (!l || !d) return;
    auto t = BitmapTables::read(*l, *d, num_glyphs);
    if (t && !t->empty()) out.emplace(std::move(*t));
  };
  pair("CBLC", "CBDT", state_->color);
  pair("EBLC", "EBDT", state_->mono);
}

FaceBitmaps::~FaceBitmaps() = default;

std::optional<BitmapDrawing> FaceBitmaps::drawing(const EmbeddedBitmap& bitmap) const {
  const auto [it, fresh] = state_->images.try_emplace(State::key(bitmap));
  State::Image& image = it->second;
  if (!fresh && (!image.drawable || image.drawing)) return image.drawing;
  auto drawn = bitmap_drawing(bitmap);
  image.drawable = drawn.has_value();
  if (drawn && state_->kept_drawings < State::kKeptDrawings) {
    image.drawing = drawn;
    ++state_->kept_drawings;
  }
  return drawn;
}

bool FaceBitmaps::drawable(const EmbeddedBitmap& bitmap) const {
  const auto it = state_->images.find(State::key(bitmap));
  if (it != state_->images.end()) return it->second.drawable;
  return drawing(bitmap).has_value();
}

std::optional<EmbeddedBitmap> FaceBitmaps::best_bitmap(std::uint32_t glyph,
                                                       std::uint32_t pixels_per_em) const {
  if (state_->sbix) return found(state_->sbix->find(glyph, pixels_per_em));
  if (state_->color) return found(state_->color->find(glyph, pixels_per_em));
  if (state_->mono) return found(state_->mono->find(glyph, pixels_per_em));
  return std::nullopt;
}

}  // namespace tolvane
