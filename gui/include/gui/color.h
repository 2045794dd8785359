#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace tolvane::gui {

// An 8-bit RGBA colour with premultiplied alpha, the form the interface specifies its colours
// in. ImGui blends straight alpha, so every colour is converted by `to_imgui` on its way out; a
// fade (`faded`) scales all four channels, which is the same as scaling the straight alpha only.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  static constexpr Color premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a) {
    return {r, g, b, a};
  }
  // From a straight-alpha colour; each channel becomes round(c × a / 255).
  static Color unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  static constexpr Color white() { return {255, 255, 255, 255}; }
  static constexpr Color black() { return {0, 0, 0, 255}; }
  static constexpr Color gray(std::uint8_t v) { return {v, v, v, 255}; }

  // Every channel times `factor` (clamped to 0..1), rounded to nearest.
  Color faded(float factor) const;
  bool is_opaque() const { return a == 255; }
  bool is_transparent() const { return a == 0; }

  // Straight alpha for ImGui: each colour channel becomes min(255, round(c × 255 / a)).
  ImU32 to_imgui() const;

  friend constexpr bool operator==(Color x, Color y) = default;
};

// An RGBA image of premultiplied colours, rows top to bottom.
struct ColorImage {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;

  Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The straight-alpha RGBA bytes of an image for an image file: a pixel with alpha 1..254 gets
// each colour channel as min(255, max(0, c × (255 / a) + 0.5)) in 32-bit floating point, cut
// to an integer; alpha 0 and 255 pixels are copied as they are.
std::vector<std::uint8_t> straight_rgba_bytes(const ColorImage& image);

}  // namespace tolvane::gui
