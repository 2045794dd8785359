/*
 * Converts colours between premultiplied and straight alpha: it premultiplies straight components,
 * fades them, and unpremultiplies them for ImGui and for raw image bytes. It also mixes bytes into
 * an Id hash.
 */
#include "gui/color.h"

#include <algorithm>
#include <cmath>

#include "gui/id.h"

namespace tolvane::gui {

Color Color::unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  auto mul = [a](std::uint8_t c) {
    // Adding 127 before dividing rounds to nearest: c=255, a=128 gives (32640+127)/255 = 128.
    return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127) / 255);
  };
  return {mul(r), mul(g), mul(b), a};
}

Color Color::faded(float factor) const {
  // Written negated so a NaN factor also yields transparent.
  if (!(factor > 0.0f)) return transparent();
  if (factor >= 1.0f) return *this;
  auto f = [factor](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * factor), 0L, 255L));
  };
  return {f(r), f(g), f(b), f(a)};
}

ImU32 Color::to_imgui() const {
  // Returning early keeps the division below from seeing a zero alpha.
  if (a == 0) return 0;
  auto un = [this](std::uint8_t c) -> ImU32 {
    if (a == 255) return c;
    // Adding a/2 rounds the division; min caps components that exceed alpha. Example: c=64, a=128
    // gives (16320+64)/128 = 128.
    return std::min<ImU32>(255, (static_cast<ImU32>(c) * 255 + a / 2) / a);
  };
  return IM_COL32(un(r), un(g), un(b), a);
}

std::vector<std::uint8_t> straight_rgba_bytes(const ColorImage& image) {
  std::vector<std::uint8_t> out;
  out.reserve(image.pixels.size() * 4);
  for (const Color& c : image.pixels) {
    // Zero and full alpha pass through unchanged, so no division by zero happens.
    if (c.a == 0 || c.a == 255) {
      out.insert(out.end(), {c.r, c.g, c.b, c.a});
      continue;
    }
    const float k = 255.0f / static_cast<float>(c.a);
    auto un = [k](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v * k + 0.5f)));
    };
    out.insert(out.end(), {un(c.r), un(c.g), un(c.b), c.a});
  }
  return out;
}

Id Id::mix_bytes(const void* data, std::size_t n, std::uint64_t tag) const {
  // FNV-1a over the tag and the bytes, then a final avalanche so nearby salts spread.
  std::uint64_t h = value_ ^ (tag * 0x100000001b3ULL);
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
  h ^= n;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return Id(h == 0 ? 1 : h);
}

}  // namespace tolvane::gui
