#pragma once

// Font data by key and font families as ordered lists of keys: what the interface installs in a
// Context (`Context::set_font_definitions`, effective from the next frame).

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tolvane::gui {

// Shared read-only font bytes: owned (moved in, never copied), mapped from a file, or the
// program's own stored bytes.
class FontBytes {
 public:
  FontBytes() = default;
  static FontBytes owned(std::vector<std::uint8_t> bytes);
  static FontBytes owned(std::string bytes);
  static FontBytes stored(std::span<const std::uint8_t> program_bytes);
  // Bytes that `owner` keeps alive (a buffer read elsewhere), shared as they are, never copied.
  static FontBytes shared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes);
  // Maps the file read-only; the mapping lives as long as any copy of the value.
  static Result<FontBytes, std::string> map_file(const std::filesystem::path& path);

  std::span<const std::uint8_t> span() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
};

// Per-font adjustment: size multiplier and vertical offset (a fraction of the size plus pixels).
struct FontTweak {
  float scale = 1.0f;
  float y_offset_factor = 0.0f;
  float y_offset = 0.0f;
  friend bool operator==(const FontTweak&, const FontTweak&) = default;
};

// One face of font bytes with its tweak. Shared and immutable once made.
struct FontData {
  FontBytes bytes;
  std::uint32_t index = 0;
  FontTweak tweak;
};
using FontDataRef = std::shared_ptr<const FontData>;

FontDataRef make_font_data(FontBytes bytes, std::uint32_t index = 0, FontTweak tweak = {});

// The interface's proportional and monospace families, or a family by name.
class FontFamily {
 public:
  enum class Kind : std::uint8_t { Proportional, Monospace, Named };
  static FontFamily proportional() { return FontFamily(Kind::Proportional, {}); }
  static FontFamily monospace() { return FontFamily(Kind::Monospace, {}); }
  static FontFamily named(std::string name) { return FontFamily(Kind::Named, std::move(name)); }
  FontFamily() = default;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }  // empty unless Named
  // A text that differs between any two families: "proportional", "monospace" or "name:{}".
  std::string identity() const;

  friend auto operator<=>(const FontFamily&, const FontFamily&) = default;
  friend bool operator==(const FontFamily&, const FontFamily&) = default;

 private:
  FontFamily(Kind k, std::string n) : kind_(k), name_(std::move(n)) {}
  Kind kind_ = Kind::Proportional;
  std::string name_;
};

// A font: family and size in logical pixels (the em size).
struct FontId {
  float size = 13.0f;
  FontFamily family = FontFamily::proportional();
  friend bool operator==(const FontId&, const FontId&) = default;
};

struct FontDefinitions {
  std::map<std::string, FontDataRef, std::less<>> font_data;
  std::map<FontFamily, std::vector<std::string>> families;

  // The four base fonts compiled into the program: a proportional font and a monospace font
  // that cover no Arabic, and two symbol fonts. Proportional: NotoSans, the two symbol fonts;
  // monospace: Hack, NotoSans, the two symbol fonts.
  static FontDefinitions defaults();
  // `defaults()` with the built-in Arabic interface font under kArabicUiFontKey as the last
  // member of the proportional family: what a new Context starts with.
  static FontDefinitions interface_defaults();

  std::size_t font_count() const { return font_data.size(); }
};

inline constexpr std::string_view kArabicUiFontKey = "ambrel-ui-arabic";
inline constexpr std::string_view kProportionalFontKey = "NotoSans-Regular";
inline constexpr std::string_view kMonospaceFontKey = "Hack-Regular";
inline constexpr std::string_view kSymbolsFontKey = "NotoSansSymbols2-Regular";
inline constexpr std::string_view kSymbolsAltFontKey = "NotoSansSymbols-Regular";

// The stored bytes of the built-in Arabic interface font (Noto Naskh Arabic Regular).
std::span<const std::uint8_t> arabic_ui_font_bytes();

// A font whose bytes the program holds, under its key.
struct StoredFont {
  std::string_view key;
  std::string_view family_name;
  std::span<const std::uint8_t> bytes;
};

// Fonts for the scripts of the program's own texts that the base fonts lack (Hebrew,
// Devanagari, Bengali, Tamil, Thai, Ethiopic, Armenian, Georgian: Noto Sans of each), in the
// order in which they back the proportional family after the base fonts.
std::span<const StoredFont> script_fallback_fonts();

// The characters of `text` (UTF-8) that no font of `family` in `defs` maps, each once, in
// order of first appearance. Read from the fonts' character maps; line feeds count as mapped.
std::u32string unmapped_characters(const FontDefinitions& defs, const FontFamily& family,
                                   std::string_view text);

// What the program contains of each compiled-in font, for the licences window.
struct EmbeddedFontInfo {
  std::string_view key;
  std::string_view family_name;
  std::string_view debian_package;
  std::string_view licence;
  std::size_t byte_size;
};
std::vector<EmbeddedFontInfo> embedded_fonts();

}  // namespace tolvane::gui
