#pragma once

// PNG files for window tests: screenshots kept for a look, and read back to check what was saved.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tolvane::test_support {

// Writes 8-bit RGBA rows, top row first; false when the file cannot be written.
inline bool write_rgba_png(const std::string& path, int width, int height,
                           const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

struct RgbaPng {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  bool sixteen_bit = false;
  std::vector<std::uint8_t> rgba;  // converted to 8-bit RGBA whatever the file holds
};

// An empty result (width 0) when the file is missing or not a PNG.
inline RgbaPng read_rgba_png(const std::string& path) {
  RgbaPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  out.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  out.sixteen_bit = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba = std::move(rgba);
  return out;
}

}  // namespace tolvane::test_support
