#pragma once

#include <imgui.h>

#include <cstdint>

namespace tolvane::gui {

// Where textures live: OpenGL in the window runner, nowhere in headless runs (ids only).
class TextureBackend {
 public:
  enum class Format : std::uint8_t { Coverage8, Rgba8 };
  virtual ~TextureBackend() = default;
  virtual ImTextureID create(int width, int height, Format format, bool linear) = 0;
  // Uploads the rectangle (x, y, w, h) from `data`, whose rows are `stride` pixels apart.
  virtual void update(ImTextureID id, int x, int y, int w, int h, const std::uint8_t* data,
                      int stride) = 0;
  virtual void destroy(ImTextureID id) = 0;
};

class NullTextureBackend final : public TextureBackend {
 public:
  ImTextureID create(int, int, Format, bool) override {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(next_++));
  }
  void update(ImTextureID, int, int, int, int, const std::uint8_t*, int) override {}
  void destroy(ImTextureID) override {}

 private:
  std::uintptr_t next_ = 1;
};

}  // namespace tolvane::gui
