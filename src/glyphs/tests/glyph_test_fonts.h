#pragma once

// Small faces with real ink for the glyph tests, and PNG data made with libpng.

#include <png.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"

namespace tolvane::testing {

// Glyph i > 0 is a rectangle whose height grows with i, so every glyph has its own ink.
inline Bytes block_glyph(int i) {
  return outline_glyph({rectangle(100, 0, static_cast<std::int16_t>(300 + 10 * (i % 40)),
                                  static_cast<std::int16_t>(200 + 10 * (i % 50)))});
}

inline std::vector<Bytes> block_glyphs(int count) {
  std::vector<Bytes> glyphs{Bytes{}};
  for (int i = 1; i < count; ++i) glyphs.push_back(block_glyph(i));
  return glyphs;
}

// A face of `count` block glyphs whose (3, 1) format 4 subtable maps `map`.
inline Bytes block_font(int count, const std::map<std::uint32_t, std::uint16_t>& map) {
  return build_sfnt(outline_font_tables(block_glyphs(count), {{3, 1, cmap_format4(map)}}));
}

// Code points from `first`, one per glyph 1..count-1.
inline std::map<std::uint32_t, std::uint16_t> consecutive(std::uint32_t first, int count) {
  std::map<std::uint32_t, std::uint16_t> map;
  for (int g = 1; g < count; ++g) map[first + g - 1] = static_cast<std::uint16_t>(g);
  return map;
}

inline Bytes encode_png(std::uint32_t width, std::uint32_t height,
                        const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("png size");
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("png write");
  out.resize(size);
  return out;
}

inline Bytes opaque_png(std::uint32_t width, std::uint32_t height) {
  return encode_png(width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255));
}

}  // namespace tolvane::testing
