#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/fonts.h"

struct hb_font_t;
struct hb_face_t;
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tolvane::gui {

// One FreeType library, shared by the faces made from it (used on the interface thread only).
class FtLibrary {
 public:
  FtLibrary();
  ~FtLibrary();
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
  FT_LibraryRec_* get() const { return lib_; }

 private:
  FT_LibraryRec_* lib_ = nullptr;
};

// One face of font bytes: a HarfBuzz font at units-per-em scale for character maps, shaping
// and glyph extents, and (made on first use) a FreeType face for rasterising outlines.
class FontFace {
 public:
  FontFace(FontDataRef data, std::shared_ptr<FtLibrary> ft);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The glyph the character map gives, 0 when unmapped (or the face is unreadable).
  std::uint32_t glyph_for(char32_t c) const;
  hb_font_t* hb() const { return hb_font_; }
  const FontData& data() const { return *data_; }
  const FontDataRef& data_ref() const { return data_; }
  float units_per_em() const { return upem_; }
  float ascender() const { return ascender_; }    // font units, up is positive
  float descender() const { return descender_; }  // font units, a positive depth
  bool usable() const { return glyph_count_ > 0; }
  std::uint64_t serial() const { return serial_; }
  // The outline box of a glyph in font units (x, y of the top left with y up, width, height);
  // remembered per glyph.
  struct Extents {
    float x_bearing = 0.0f;
    float y_bearing = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };
  const Extents& extents(std::uint32_t glyph) const;
  // The FreeType face, or null when FreeType refuses the bytes.
  FT_FaceRec_* ft_face() const;

 private:
  FontDataRef data_;
  std::shared_ptr<FtLibrary> ft_;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  mutable FT_FaceRec_* ft_face_ = nullptr;
  mutable std::unordered_map<std::uint32_t, Extents> extents_;
  mutable bool ft_tried_ = false;
  float upem_ = 1000.0f;
  float ascender_ = 800.0f;
  float descender_ = 200.0f;
  unsigned glyph_count_ = 0;
  std::uint64_t serial_ = 0;
};

// A family resolved to its faces, in family order.
struct ResolvedFamily {
  FontFamily family;
  bool found = false;  // false: the family is not defined and the proportional one stands in
  std::vector<std::string> keys;
  std::vector<std::shared_ptr<const FontFace>> faces;
};

// The installed font definitions and their faces. New definitions are taken at the start of a
// frame; faces of keys whose data did not change are kept.
class FontRegistry {
 public:
  FontRegistry();
  void set_definitions(FontDefinitions defs);
  // Installs pending definitions; true when they changed.
  bool apply_pending();
  std::shared_ptr<const FontDefinitions> installed() const { return installed_; }
  const std::optional<FontDefinitions>& pending() const { return pending_; }
  const ResolvedFamily& family(const FontFamily& f) const;
  std::uint64_t generation() const { return generation_; }

 private:
  std::shared_ptr<FtLibrary> ft_;
  std::shared_ptr<const FontDefinitions> installed_;
  std::optional<FontDefinitions> pending_;
  std::map<std::string, std::shared_ptr<const FontFace>, std::less<>> faces_;
  std::map<FontFamily, ResolvedFamily> families_;
  ResolvedFamily empty_;
  std::uint64_t generation_ = 0;
};

namespace embedded {
std::span<const std::uint8_t> font_noto_sans();
std::span<const std::uint8_t> font_hack();
std::span<const std::uint8_t> font_noto_sans_symbols2();
std::span<const std::uint8_t> font_noto_sans_symbols();
std::span<const std::uint8_t> font_noto_naskh_arabic();
std::span<const std::uint8_t> font_noto_sans_hebrew();
std::span<const std::uint8_t> font_noto_sans_devanagari();
std::span<const std::uint8_t> font_noto_sans_bengali();
std::span<const std::uint8_t> font_noto_sans_tamil();
std::span<const std::uint8_t> font_noto_sans_thai();
std::span<const std::uint8_t> font_noto_sans_ethiopic();
std::span<const std::uint8_t> font_noto_sans_armenian();
std::span<const std::uint8_t> font_noto_sans_georgian();
}  // namespace embedded

}  // namespace tolvane::gui
