#include <algorithm>
#include <map>
#include <numeric>
#include <string_view>
#include <tuple>
#include <utility>

#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

std::uint32_t u8(ByteView b, std::uint64_t at) {
  return read_u8_at(b, at).value_or(0);
}
std::uint32_t u16(ByteView b, std::uint64_t at) {
  return read_u16_at(b, at).value_or(0);
}
std::uint32_t u32(ByteView b, std::uint64_t at) {
  return read_u32_at(b, at).value_or(0);
}

constexpr std::uint32_t tag_of(std::string_view t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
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

// The width and height in a PNG's IHDR chunk.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(ByteView png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    return std::nullopt;
  if (u32(png, 12) != tag_of("IHDR")) return std::nullopt;
  return std::pair{u32(png, 16), u32(png, 20)};
}

// ---- sbix ----

struct SbixStrike {
  std::uint32_t ppem = 0;
  ByteView bytes;  // from the strike's start to the end of the table
};

class Sbix {
 public:
  Sbix(ByteView table, std::uint32_t num_glyphs) : num_glyphs_(num_glyphs) {
    const std::uint64_t count = u32(table, 4);
    const std::uint64_t fit = table.size() < 8 ? 0 : (table.size() - 8) / 4;
    for (std::uint64_t i = 0; i < std::min(count, fit); ++i) {
      const auto strike = slice_from(table, u32(table, 8 + 4 * i));
      // The strike header and its numGlyphs + 1 offsets must all be there.
      if (!strike || strike->size() < 4 + 4 * (std::uint64_t{num_glyphs} + 1)) continue;
      strikes_.push_back({u16(*strike, 0), *strike});
    }
  }

  bool empty() const { return strikes_.empty(); }

  std::optional<EmbeddedBitmap> find(std::uint32_t glyph, std::uint32_t ppem) const {
    const auto best = best_strike(strikes_, ppem);
    if (!best) return std::nullopt;
    const SbixStrike& strike = strikes_[*best];
    auto record = glyph_record(strike, glyph);
    // A 'dupe' record names the glyph whose image it shares; one step only.
    if (record && record->first == tag_of("dupe")) {
      if (record->second.size() < 2) return std::nullopt;
      record = glyph_record(strike, u16(record->second, 0));
    }
    if (!record || record->first != tag_of("png ")) return std::nullopt;
    const auto size = png_size(record->second);
    if (!size) return std::nullopt;
    return EmbeddedBitmap{
        EmbeddedBitmap::Kind::Png, size->first, size->second, 0, false, record->second};
  }

 private:
  // The graphic type and data of one glyph of a strike.
  std::optional<std::pair<std::uint32_t, ByteView>> glyph_record(const SbixStrike& strike,
                                                                 std::uint32_t glyph) const {
    if (glyph >= num_glyphs_) return std::nullopt;
    const std::uint64_t start = u32(strike.bytes, 4 + 4 * std::uint64_t{glyph});
    const std::uint64_t end = u32(strike.bytes, 8 + 4 * std::uint64_t{glyph});
    if (end < start + 8) return std::nullopt;
    const auto record = slice_range(strike.bytes, start, end - start);
    if (!record) return std::nullopt;
    return std::pair{u32(*record, 4), record->subspan(8)};
  }

  std::uint32_t num_glyphs_;
  std::vector<SbixStrike> strikes_;
};

// ---- CBLC/CBDT and EBLC/EBDT ----

struct BitmapStrike {
  std::uint32_t ppem = 0;
  std::uint32_t bit_depth = 0;
  std::uint64_t array_offset = 0;  // of the IndexSubTableArray in the location table
  std::uint64_t array_count = 0;   // records that fit in the table
};

class BitmapTables {
 public:
  BitmapTables(ByteView location, ByteView data, std::uint32_t num_glyphs)
      : location_(location), data_(data), num_glyphs_(num_glyphs) {
    const std::uint64_t count = u32(location, 4);
    const std::uint64_t fit = location.size() < 8 ? 0 : (location.size() - 8) / 48;
    for (std::uint64_t i = 0; i < std::min(count, fit); ++i) {
      const std::uint64_t at = 8 + 48 * i;
      BitmapStrike s;
      s.array_offset = u32(location, at);
      if (s.array_offset > location.size()) continue;
      s.array_count =
          std::min<std::uint64_t>(u32(location, at + 8), (location.size() - s.array_offset) / 8);
      s.ppem = u8(location, at + 45);
      s.bit_depth = u8(location, at + 46);
      strikes_.push_back(s);
    }
  }

  bool empty() const { return strikes_.empty(); }

  std::optional<EmbeddedBitmap> find(std::uint32_t glyph, std::uint32_t ppem) {
    const auto best = best_strike(strikes_, ppem);
    if (!best || glyph >= num_glyphs_) return std::nullopt;
    if (index_strike_ != best) build_index(*best);
    const std::uint32_t record = glyph_record_[glyph];
    if (record == kNone) return std::nullopt;
    return locate(strikes_[*best], record, glyph);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // For every glyph id, the first IndexSubTableArray record (in stored order) whose range holds
  // it. Each id is filled once: the next free id is found through a union-find chain, so
  // overlapping ranges cost nothing more than their count.
  void build_index(std::size_t strike) {
    const BitmapStrike& s = strikes_[strike];
    glyph_record_.assign(num_glyphs_, kNone);
    std::vector<std::uint32_t> next_free(std::uint64_t{num_glyphs_} + 1);
    std::iota(next_free.begin(), next_free.end(), 0u);
    const auto find_free = [&](std::uint32_t g) {
      std::uint32_t root = g;
      while (next_free[root] != root) root = next_free[root];
      while (next_free[g] != root) g = std::exchange(next_free[g], root);
      return root;
    };
    for (std::uint64_t r = 0; r < s.array_count && r < kNone; ++r) {
      const std::uint64_t at = s.array_offset + 8 * r;
      if (num_glyphs_ == 0) break;
      const std::uint32_t first = u16(location_, at);
      const std::uint32_t last = std::min(u16(location_, at + 2), num_glyphs_ - 1);
      if (first > last) continue;
      for (std::uint32_t g = find_free(first); g <= last; g = find_free(g)) {
        glyph_record_[g] = static_cast<std::uint32_t>(r);
        next_free[g] = g + 1;
      }
    }
    index_strike_ = strike;
  }

  std::optional<EmbeddedBitmap> locate(const BitmapStrike& s, std::uint32_t record,
                                       std::uint32_t glyph) const {
    const std::uint64_t at = s.array_offset + 8 * std::uint64_t{record};
    const std::uint64_t first = u16(location_, at);
    const std::uint64_t sub = s.array_offset + u32(location_, at + 4);
    if (sub + 8 > location_.size()) return std::nullopt;
    const std::uint32_t index_format = u16(location_, sub);
    const std::uint32_t image_format = u16(location_, sub + 2);
    const std::uint64_t image_offset = u32(location_, sub + 4);
    const std::uint64_t i = glyph - first;

    std::uint64_t offset = 0, length = 0;
    std::optional<std::uint64_t> index_metrics;  // big metrics stored with the index
    switch (index_format) {
      case 1:
      case 3: {
        const std::uint64_t width = index_format == 1 ? 4 : 2;
        const auto read = [&](std::uint64_t k) -> std::optional<std::uint64_t> {
          const std::uint64_t p = sub + 8 + width * k;
          if (p + width > location_.size()) return std::nullopt;
          return width == 4 ? u32(location_, p) : u16(location_, p);
        };
        const auto a = read(i), b = read(i + 1);
        if (!a || !b || *b <= *a) return std::nullopt;
        offset = *a;
        length = *b - *a;
        break;
      }
      case 2:
      case 5: {
        const std::uint64_t size = u32(location_, sub + 8);
        if (sub + 20 > location_.size()) return std::nullopt;
        index_metrics = sub + 12;
        std::uint64_t position = i;
        if (index_format == 5) {
          const std::uint64_t count = std::min<std::uint64_t>(
              u32(location_, sub + 20),
              location_.size() < sub + 24 ? 0 : (location_.size() - sub - 24) / 2);
          const auto found = binary_search_u16(sub + 24, 2, count, glyph);
          if (!found) return std::nullopt;
          position = *found;
        }
        if (__builtin_mul_overflow(size, position, &offset)) return std::nullopt;
        length = size;
        break;
      }
      case 4: {
        const std::uint64_t count = u32(location_, sub + 8);
        const std::uint64_t fit =
            location_.size() < sub + 12 ? 0 : (location_.size() - sub - 12) / 4;
        if (count + 1 > fit) return std::nullopt;
        const auto found = binary_search_u16(sub + 12, 4, count, glyph);
        if (!found) return std::nullopt;
        const std::uint64_t a = u16(location_, sub + 12 + 4 * *found + 2);
        const std::uint64_t b = u16(location_, sub + 12 + 4 * (*found + 1) + 2);
        if (b <= a) return std::nullopt;
        offset = a;
        length = b - a;
        break;
      }
      default: return std::nullopt;
    }
    if (offset > UINT64_MAX - image_offset) return std::nullopt;
    const auto glyph_data = slice_range(data_, image_offset + offset, length);
    if (!glyph_data) return std::nullopt;
    return decode_image(*glyph_data, image_format, index_metrics, s.bit_depth);
  }

  // The position of `glyph` in a sorted array of u16 glyph ids (`stride` bytes apart).
  std::optional<std::uint64_t> binary_search_u16(std::uint64_t start, std::uint64_t stride,
                                                 std::uint64_t count, std::uint32_t glyph) const {
    std::uint64_t lo = 0, hi = count;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      const std::uint32_t g = u16(location_, start + stride * mid);
      if (g == glyph) return mid;
      if (g < glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
    return std::nullopt;
  }

  std::optional<EmbeddedBitmap> decode_image(ByteView g, std::uint32_t format,
                                             std::optional<std::uint64_t> index_metrics,
                                             std::uint32_t bit_depth) const {
    // Small metrics are 5 bytes, big ones 8; both start with height and width.
    std::uint32_t height = 0, width = 0;
    std::uint64_t body = 0;
    const auto metrics_from = [&](ByteView b, std::uint64_t at) {
      height = u8(b, at);
      width = u8(b, at + 1);
    };
    EmbeddedBitmap bitmap;
    switch (format) {
      case 1:
      case 2:
      case 6:
      case 7: {
        const bool small = format == 1 || format == 2;
        if (g.size() < (small ? 5u : 8u)) return std::nullopt;
        metrics_from(g, 0);
        body = small ? 5 : 8;
        bitmap.kind = EmbeddedBitmap::Kind::Mask;
        bitmap.packed = format == 2 || format == 7;
        break;
      }
      case 5:
        if (!index_metrics) return std::nullopt;
        metrics_from(location_, *index_metrics);
        bitmap.kind = EmbeddedBitmap::Kind::Mask;
        bitmap.packed = true;
        break;
      case 17:
      case 18:
      case 19: {
        std::uint64_t metrics_size = 0;
        if (format == 19) {
          if (!index_metrics) return std::nullopt;
          metrics_from(location_, *index_metrics);
        } else {
          metrics_size = format == 17 ? 5 : 8;
          if (g.size() < metrics_size) return std::nullopt;
          metrics_from(g, 0);
        }
        const std::uint64_t data_length = u32(g, metrics_size);
        const auto png = slice_range(g, metrics_size + 4, data_length);
        if (g.size() < metrics_size + 4 || !png) return std::nullopt;
        return EmbeddedBitmap{EmbeddedBitmap::Kind::Png, width, height, 0, false, *png};
      }
      case 32:  // big metrics, then premultiplied BGRA pixels
        if (g.size() < 8) return std::nullopt;
        metrics_from(g, 0);
        return EmbeddedBitmap{EmbeddedBitmap::Kind::Bgra, width, height, 32, false, g.subspan(8)};
      default: return std::nullopt;
    }
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bits_per_pixel = static_cast<std::uint8_t>(std::min<std::uint32_t>(bit_depth, 255));
    bitmap.data = g.subspan(body);
    return bitmap;
  }

  ByteView location_;
  ByteView data_;
  std::uint32_t num_glyphs_;
  std::vector<BitmapStrike> strikes_;
  std::optional<std::size_t> index_strike_;
  std::vector<std::uint32_t> glyph_record_;
};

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
    Sbix s(*sbix, num_glyphs);
    if (!s.empty()) state_->sbix.emplace(std::move(s));
  }
  const auto pair = [&](std::string_view location, std::string_view data,
                        std::optional<BitmapTables>& out) {
    const auto l = tables.find(location);
    const auto d = tables.find(data);
    if (!l || !d) return;
    BitmapTables t(*l, *d, num_glyphs);
    if (!t.empty()) out.emplace(std::move(t));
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
  if (state_->sbix) return state_->sbix->find(glyph, pixels_per_em);
  if (state_->color) return state_->color->find(glyph, pixels_per_em);
  if (state_->mono) return state_->mono->find(glyph, pixels_per_em);
  return std::nullopt;
}

}  // namespace tolvane
