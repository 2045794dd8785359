// Writes the seeds of the preview-path target: small faces assembled in memory whose glyphs can
// be drawn, each taking the glyph pages through one road: TrueType outlines with lines and
// curves, CFF outlines, every character-map subtable format the pages walk, a symbol map, a
// collection, and embedded bitmaps (PNG and BGRA colour strikes, monochrome and grey masks,
// sbix PNG with a duplicate). Every seed is a font the reader accepts and draws at least one
// page; the fuzzer damages them.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fontindex/font_file.h"
#include "glyph_test_fonts.h"
#include "glyphs/glyph_pages.h"
#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"

namespace t = tolvane::testing;
using t::Bytes;

namespace {

bool save(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  const tolvane::ByteView view(bytes.data(), bytes.size());
  const auto parsed = tolvane::parse_faces(view, name, tolvane::Limits{});
  if (!parsed) {
    std::fprintf(stderr, "seed %s does not parse: %s\n", name.c_str(),
                 tolvane::font_index_error_text(parsed.error()).c_str());
    return false;
  }
  if (tolvane::draw_glyph_pages_of_file(view, 1) == 0) {
    std::fprintf(stderr, "seed %s draws no glyph page\n", name.c_str());
    return false;
  }
  return out.good();
}

// A rounded shape of quadratic curves, so that outlines hand the pen curves as well as lines.
Bytes curved_glyph() {
  return t::outline_glyph({{{100, 0},
                            {500, 0, false},
                            {500, 400},
                            {500, 700, false},
                            {300, 700},
                            {100, 700, false},
                            {100, 400}},
                           t::rectangle(200, 200, 400, 300)});
}

// A composite of glyph 1 moved and glyph `curve` halved, placed by x and y offsets.
Bytes composite_of(std::uint16_t curve) {
  constexpr std::uint16_t kArgsAreXyValues = 0x0002;
  t::ByteWriter w;
  w.i16(-1).i16(0).i16(0).i16(700).i16(700);
  w.u16(t::kArg1And2AreWords | kArgsAreXyValues | t::kMoreComponents).u16(1).i16(200).i16(100);
  w.u16(kArgsAreXyValues | t::kWeHaveAScale).u16(curve).u8(50).u8(0).u16(0x2000);
  return w.take();
}

// Block glyphs (rectangles), then a curved shape and a composite of both as the last two.
std::vector<Bytes> latin_glyphs(int count) {
  std::vector<Bytes> glyphs = t::block_glyphs(count - 2);
  glyphs.push_back(curved_glyph());
  glyphs.push_back(composite_of(static_cast<std::uint16_t>(count - 2)));
  return glyphs;
}

std::vector<t::Table> latin_tables(const std::string& family = "Glyph Test") {
  constexpr int kCount = 27;  // a..z
  return t::outline_font_tables(latin_glyphs(kCount),
                                {{3, 1, t::cmap_format4(t::consecutive('a', kCount))}}, family);
}

// Type 2 charstring numbers as 16-bit integers (operator 28).
void number(Bytes& out, int v) {
  out.push_back(28);
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

Bytes charstring(const std::vector<std::pair<std::vector<int>, std::uint8_t>>& ops) {
  Bytes out;
  for (const auto& [args, op] : ops) {
    for (const int v : args) number(out, v);
    out.push_back(op);
  }
  return out;
}

Bytes cff_font() {
  constexpr std::uint8_t kRmoveto = 21, kRlineto = 5, kRrcurveto = 8, kEndchar = 14;
  const std::vector<Bytes> charstrings = {
      charstring({{{}, kEndchar}}),
      charstring({{{100, 0}, kRmoveto}, {{400, 0, 0, 600, -400, 0}, kRlineto}, {{}, kEndchar}}),
      charstring({{{100, 0}, kRmoveto},
                  {{200, 0, 200, 300, 0, 300}, kRrcurveto},
                  {{-200, 0, -200, -300, 0, -300}, kRrcurveto},
                  {{}, kEndchar}}),
      charstring({{{50, 50}, kRmoveto}, {{500, 0, 0, 100, -500, 0}, kRlineto}, {{}, kEndchar}}),
  };
  t::MinimalFont f;
  f.num_glyphs = static_cast<std::uint16_t>(charstrings.size());
  f.cmap_map = {{'a', 1}, {'b', 2}, {'c', 3}};
  auto tables = t::minimal_font_tables(f);
  t::set_table(tables, "maxp", t::maxp_table(f.num_glyphs, false));
  t::set_table(tables, "CFF ", t::cff_table_of(charstrings));
  return t::build_sfnt(tables, {.version = 0x4F54544F});
}

// An RGBA image with a soft round spot, partly transparent, for the PNG and BGRA strikes.
std::vector<std::uint8_t> spot(std::uint32_t width, std::uint32_t height, bool premultiplied) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      const double d = std::sqrt(dx * dx + dy * dy);
      const auto a = static_cast<std::uint8_t>(d >= 0.5 ? 0 : 255 * (1 - 2 * d));
      std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
      p[0] = premultiplied ? a / 2 : 128;
      p[1] = premultiplied ? a / 4 : 64;
      p[2] = premultiplied ? a : 255;
      p[3] = a;
    }
  return rgba;
}

// PNG data of any colour type, bit depth and interlacing (the test helper writes RGBA only):
// a round spot in grey levels, or in palette indices for palette images, with transparency
// outside it when `trns` is set.
Bytes png_of(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth,
             bool interlaced, bool trns) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* sink = static_cast<Bytes*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, bit_depth, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int levels = 1 << std::min(bit_depth, 8);
  std::vector<png_color> palette;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < levels; ++i) {
      const auto v = static_cast<png_byte>(i * 255 / (levels - 1));
      palette.push_back({v, static_cast<png_byte>(255 - v), 128});
    }
    png_set_PLTE(png, info, palette.data(), levels);
  }
  std::vector<png_byte> alphas(static_cast<std::size_t>(levels), 255);
  png_color_16 key{};
  if (trns) {
    alphas[0] = 0;
    png_set_tRNS(png, info, alphas.data(), color_type == PNG_COLOR_TYPE_PALETTE ? levels : 0, &key);
  }
  png_write_info(png, info);
  png_set_packing(png);  // one sample per byte below 8 bits
  if (bit_depth == 16) png_set_swap(png);
  const int channels = png_get_channels(png, info);
  const std::size_t sample = bit_depth == 16 ? 2 : 1;
  const auto spot_rgba = spot(width, height, false);
  std::vector<png_byte> image(std::size_t{width} * height * channels * sample);
  for (std::size_t p = 0; p < std::size_t{width} * height; ++p) {
    const int level = spot_rgba[p * 4 + 3] * (levels - 1) / 255;
    for (int c = 0; c < channels; ++c)
      for (std::size_t b = 0; b < sample; ++b)
        image[(p * channels + c) * sample + b] = static_cast<png_byte>(
            color_type == PNG_COLOR_TYPE_PALETTE ? level : spot_rgba[p * 4 + 3]);
  }
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y)
    rows[y] = &image[std::size_t{y} * width * channels * sample];
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// One strike of the given index and image formats over glyphs first.. (an empty image: no
// glyph there), in a CBLC/CBDT or EBLC/EBDT pair; the test helper writes index format 1 only.
// Index formats 2 and 5 hold every image at one size with `metrics` (big metrics) beside them.
t::BitmapTables strike_tables(std::uint16_t index_format, std::uint16_t image_format,
                              std::uint8_t bit_depth, std::uint16_t first,
                              const std::vector<Bytes>& images, const Bytes& metrics, bool color) {
  t::ByteWriter data;
  data.u16(color ? 3 : 2).u16(0);
  const auto image_data = static_cast<std::uint32_t>(data.size());
  std::vector<std::pair<std::uint16_t, std::uint32_t>> offsets;  // glyph, offset in the data
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i].empty()) continue;
    offsets.emplace_back(static_cast<std::uint16_t>(first + i), data.size() - image_data);
    data.raw(images[i]);
  }
  const auto end = static_cast<std::uint32_t>(data.size() - image_data);
  const auto last = static_cast<std::uint16_t>(first + images.size() - 1);

  t::ByteWriter sub;
  sub.u16(index_format).u16(image_format).u32(image_data);
  const auto offset_of = [&](std::uint16_t g) {
    for (const auto& [glyph, at] : offsets)
      if (glyph >= g) return at;
    return end;
  };
  switch (index_format) {
    case 1:
    case 3:
      for (std::uint32_t g = first; g <= last + 1u; ++g) {
        const std::uint32_t at = offset_of(static_cast<std::uint16_t>(g));
        index_format == 1 ? sub.u32(at) : sub.u16(static_cast<std::uint16_t>(at));
      }
      sub.pad_to(4);
      break;
    case 2:
    case 5:
      sub.u32(static_cast<std::uint32_t>(images.front().size())).raw(metrics);
      if (index_format == 5) {
        sub.u32(static_cast<std::uint32_t>(offsets.size()));
        for (const auto& [glyph, at] : offsets) sub.u16(glyph);
        sub.pad_to(4);
      }
      break;
    case 4:
      sub.u32(static_cast<std::uint32_t>(offsets.size()));
      for (const auto& [glyph, at] : offsets) sub.u16(glyph).u16(static_cast<std::uint16_t>(at));
      sub.u16(0).u16(static_cast<std::uint16_t>(end));
      break;
  }

  t::ByteWriter location;
  location.u16(color ? 3 : 2).u16(0).u32(1);
  location.u32(8 + 48).u32(static_cast<std::uint32_t>(8 + sub.size())).u32(1).u32(0);
  location.zeros(24).u16(first).u16(last).u8(64).u8(64).u8(bit_depth).u8(1);
  location.u16(first).u16(last).u32(8).raw(sub.bytes());
  return {location.take(), data.take()};
}

// A face of `count` empty outlines whose glyphs 1.. are mapped from 'a' and drawn by `extra`.
Bytes bitmap_face(int count, const std::vector<t::Table>& extra) {
  auto tables = t::outline_font_tables(std::vector<Bytes>(count),
                                       {{3, 1, t::cmap_format4(t::consecutive('a', count))}});
  for (const t::Table& table : extra) t::set_table(tables, table.tag, table.data);
  return t::build_sfnt(tables);
}

Bytes strike_face(const std::vector<t::BitmapStrike>& strikes, bool color) {
  const auto tables = t::bitmap_tables(strikes, color);
  const int count = 1 + static_cast<int>(strikes.front().images.size());
  return bitmap_face(
      count, {{color ? "CBLC" : "EBLC", tables.location}, {color ? "CBDT" : "EBDT", tables.data}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_preview_seeds <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = true;

  ok &= save(dir, "latin.ttf", t::build_sfnt(latin_tables()));
  ok &= save(dir, "cff.otf", cff_font());

  // The symbol subtable wins over the Unicode one.
  auto symbol = t::outline_font_tables(
      latin_glyphs(5), {{3, 1, t::cmap_format4({{'A', 1}, {'B', 2}})},
                        {3, 0, t::cmap_format4({{0xF041, 1}, {0xF042, 2}, {0xF043, 3}})}});
  ok &= save(dir, "symbol.ttf", t::build_sfnt(symbol));
  ok &= save(dir, "collection.ttc",
             t::build_ttc({latin_tables("Glyph Test One"), symbol}, 0x00020000));

  // Each subtable format the pages walk, under a pair the pages prefer to the (3, 1) format 4
  // subtable that the reader needs; and a platform 2 subtable the pages take only for want of
  // any preferred one.
  const auto map = t::consecutive('a', 9);
  const auto unicode = t::CmapEncoding{3, 1, t::cmap_format4(map)};
  const std::vector<std::uint16_t> ids = {1, 2, 0, 3, 4, 5, 6, 7, 8};
  const std::vector<std::pair<std::string, std::vector<t::CmapEncoding>>> subtables = {
      {"cmap-format0.ttf", {{0, 4, t::cmap_format0(map)}, unicode}},
      {"cmap-format6.ttf", {{0, 4, t::cmap_format6('a', ids)}, unicode}},
      {"cmap-format10.ttf", {{0, 6, t::cmap_format10(0x1D400, ids)}, unicode}},
      {"cmap-format12.ttf", {{3, 10, t::cmap_format12({{0x1F600, 0x1F607, 1}})}}},
      {"cmap-format13.ttf", {{0, 6, t::cmap_format13({{0x2600, 0x2607, 4}})}}},
      {"cmap-platform2.ttf", {{2, 1, t::cmap_format4(map)}}},
  };
  for (const auto& [name, encodings] : subtables)
    ok &= save(dir, name, t::build_sfnt(t::outline_font_tables(latin_glyphs(9), encodings)));

  // Colour strikes: PNG (format 17) at two sizes, and BGRA (format 32).
  t::BitmapStrike png_small, png_large;
  png_small.ppem = 32;
  png_small.images = {t::png_image_record(20, 20, t::encode_png(20, 20, spot(20, 20, false))),
                      t::png_image_record(12, 30, t::encode_png(12, 30, spot(12, 30, false)))};
  png_large.ppem = 96;
  png_large.images = {t::png_image_record(90, 90, t::encode_png(90, 90, spot(90, 90, false))),
                      t::png_image_record(40, 96, t::encode_png(40, 96, spot(40, 96, false)))};
  ok &= save(dir, "png-strike.ttf", strike_face({png_small, png_large}, true));

  t::BitmapStrike bgra;
  bgra.image_format = 32;
  const auto bgra_pixels = [](std::uint8_t w, std::uint8_t h) {
    auto p = spot(w, h, true);
    for (std::size_t i = 0; i < p.size(); i += 4) std::swap(p[i], p[i + 2]);
    return t::big_metrics_image(w, h, p);
  };
  bgra.images = {bgra_pixels(64, 64), bgra_pixels(24, 48)};
  ok &= save(dir, "bgra-strike.ttf", strike_face({bgra}, true));

  // Masks: 1 bit in byte-aligned rows (format 1), 2 bits packed (format 2), 8 bits with big
  // metrics (format 6).
  t::BitmapStrike mono;
  mono.bit_depth = 1;
  mono.image_format = 1;
  mono.images = {t::small_metrics_image(10, 20, Bytes(2 * 20, 0xA5)),
                 t::small_metrics_image(16, 8, Bytes(2 * 8, 0xFF))};
  ok &= save(dir, "mask-1bit.ttf", strike_face({mono}, false));
  t::BitmapStrike grey;
  grey.bit_depth = 2;
  grey.image_format = 2;
  grey.images = {t::small_metrics_image(7, 9, Bytes((7 * 9 * 2 + 7) / 8, 0x6C))};
  ok &= save(dir, "mask-2bit.ttf", strike_face({grey}, false));
  t::BitmapStrike byte;
  byte.bit_depth = 8;
  byte.image_format = 6;
  Bytes ramp(30 * 12);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
  byte.images = {t::big_metrics_image(30, 12, ramp)};
  ok &= save(dir, "mask-8bit.ttf", strike_face({byte}, false));

  // PNG of every colour type and depth the decoder converts, interlaced or not.
  t::BitmapStrike png_kinds;
  png_kinds.images.clear();
  struct PngKind {
    int color_type, bit_depth;
    bool interlaced, trns;
  };
  const PngKind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false, false},        {PNG_COLOR_TYPE_GRAY, 2, true, true},
      {PNG_COLOR_TYPE_GRAY, 4, false, true},         {PNG_COLOR_TYPE_GRAY, 8, false, false},
      {PNG_COLOR_TYPE_GRAY, 16, true, false},        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false}, {PNG_COLOR_TYPE_RGB, 8, false, true},
      {PNG_COLOR_TYPE_RGB, 16, true, false},         {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},    {PNG_COLOR_TYPE_PALETTE, 1, false, false},
      {PNG_COLOR_TYPE_PALETTE, 4, true, true},       {PNG_COLOR_TYPE_PALETTE, 8, false, true},
  };
  for (const PngKind& k : kinds)
    png_kinds.images.push_back(t::png_image_record(
        13, 11, png_of(13, 11, k.color_type, k.bit_depth, k.interlaced, k.trns)));
  ok &= save(dir, "png-kinds.ttf", strike_face({png_kinds}, true));

  // The other index formats with the image formats that go with them.
  const Bytes big_metrics = {12, 10, 0, 12, 12, 0, 0, 12};  // height, width, bearings, advances
  const auto packed = [](std::uint8_t w, std::uint8_t h, int bpp, std::uint8_t fill) {
    return Bytes((w * h * bpp + 7) / 8, fill);
  };
  const auto big = [&](std::uint8_t w, std::uint8_t h, const Bytes& body) {
    return t::big_metrics_image(w, h, body);
  };
  const auto record = [](const Bytes& metrics, const Bytes& png) {
    t::ByteWriter w;
    w.raw(metrics).u32(static_cast<std::uint32_t>(png.size())).raw(png);
    return w.take();
  };
  const auto strike_seed = [&](const std::string& name, const t::BitmapTables& tables, int count,
                               bool color) {
    ok &= save(dir, name,
               bitmap_face(count, {{color ? "CBLC" : "EBLC", tables.location},
                                   {color ? "CBDT" : "EBDT", tables.data}}));
  };
  // Index format 3 (short offsets), image format 7 (big metrics, packed rows), 4 bits.
  strike_seed(
      "index3-image7.ttf",
      strike_tables(3, 7, 4, 1,
                    {big(9, 7, packed(9, 7, 4, 0x9F)), {}, big(5, 5, packed(5, 5, 4, 0xF0))}, {},
                    false),
      4, false);
  // Index format 2 (one size, metrics in the index), image format 5, 1 bit.
  strike_seed(
      "index2-image5.ttf",
      strike_tables(2, 5, 1, 1,
                    {packed(10, 12, 1, 0xCC), packed(10, 12, 1, 0x3C), packed(10, 12, 1, 0xFF)},
                    big_metrics, false),
      4, false);
  // Index format 5 (one size, sparse glyphs), image format 19 (PNG, metrics in the index).
  const Bytes png_12x10 = png_of(10, 12, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false);
  const Bytes png_record = record({}, png_12x10);
  strike_seed("index5-image19.ttf",
              strike_tables(5, 19, 32, 1, {png_record, {}, png_record}, big_metrics, true), 4,
              true);
  // Index format 4 (sparse glyphs with offsets), image format 18 (big metrics, then PNG).
  strike_seed("index4-image18.ttf",
              strike_tables(4, 18, 32, 1,
                            {{},
                             record({11, 13, 0, 11, 13, 0, 0, 11},
                                    png_of(13, 11, PNG_COLOR_TYPE_PALETTE, 8, false, true)),
                             record({11, 13, 0, 11, 13, 0, 0, 11},
                                    png_of(13, 11, PNG_COLOR_TYPE_RGB, 8, true, false))},
                            {}, true),
              4, true);

  // sbix: PNG glyphs, a duplicate of the first and a JPEG that is not drawn, at two sizes.
  const t::SbixStrike sbix_small{20,
                                 {{},
                                  {"png ", t::encode_png(8, 8, spot(8, 8, false))},
                                  {"dupe", {0, 1}},
                                  {"jpg ", {1, 2, 3}}}};
  const t::SbixStrike sbix_large{
      96, {{}, {"png ", t::encode_png(32, 32, spot(32, 32, false))}, {"dupe", {0, 1}}, {}}};
  ok &= save(dir, "sbix.ttf", bitmap_face(4, {{"sbix", t::sbix_table({sbix_small, sbix_large})}}));

  // Many glyphs sharing one image through 'dupe' records.
  t::SbixStrike shared{64, {{}, {"png ", t::encode_png(128, 128, spot(128, 128, false))}}};
  for (int g = 2; g < 300; ++g) shared.glyphs.push_back({"dupe", {0, 1}});
  ok &= save(dir, "sbix-shared.ttf", bitmap_face(300, {{"sbix", t::sbix_table({shared})}}));
  return ok ? 0 : 1;
}
