/*
 * Plain value types that make up one face record: small enums paired with their text names, the
 * face's identity, its name strings, variation axes and instances, metrics, table rows and
 * coverage rows, all gathered in FaceRecord. Every struct defaults its equality, so two records
 * are equal only when every field, nested ones included, matches. The default member values give a
 * record that is Unicode-mapped, weight 400, width 5 and upright before anything is filled in.
 * Nothing here reads or checks font data; the face builder fills the fields and the JSON layer
 * reads and writes them.
 */
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_names.h"
#include "fonts/arabic_style.h"

namespace tolvane {

enum class FontFormat : std::uint8_t { Ttf, OtfCff, OtfCff2, Ttc, Otc };
// The name strings follow the enumerators one for one, so a new enumerator needs its name at the
// same position.
TOLVANE_ENUM_NAMES(FontFormat, "Ttf", "OtfCff", "OtfCff2", "Ttc", "Otc");

// How the face's character map is read; a legacy code page carries its Windows code page.
struct CmapKind {
  enum class Variant : std::uint8_t { Unicode, Symbol, LegacyCodepage };
  Variant variant = Variant::Unicode;
  // Takes part in the defaulted equality: a Unicode kind whose code_page is not 0 does not equal
  // unicode(). Build kinds through the three factories, which set it to 0 for Unicode and Symbol.
  std::uint16_t code_page = 0;  // LegacyCodepage only

  static constexpr CmapKind unicode() { return {Variant::Unicode, 0}; }
  static constexpr CmapKind symbol() { return {Variant::Symbol, 0}; }
  static constexpr CmapKind legacy_codepage(std::uint16_t cp) {
    return {Variant::LegacyCodepage, cp};
  }

  // True only for the Unicode variant; legacy_codepage(1252) and symbol() both give false.
  bool is_unicode() const { return variant == Variant::Unicode; }
  bool operator==(const CmapKind&) const = default;
};
TOLVANE_ENUM_NAMES(CmapKind::Variant, "Unicode", "Symbol", "LegacyCodepage");

enum class Slope : std::uint8_t { Upright, Italic, Oblique };
TOLVANE_ENUM_NAMES(Slope, "Upright", "Italic", "Oblique");

enum class Embedding : std::uint8_t { Installable, Restricted, PreviewPrint, Editable, Unknown };
TOLVANE_ENUM_NAMES(Embedding, "Installable", "Restricted", "PreviewPrint", "Editable", "Unknown");

enum class ColorTech : std::uint8_t { ColrV0, ColrV1, Svg, Cbdt, Sbix };
TOLVANE_ENUM_NAMES(ColorTech, "ColrV0", "ColrV1", "Svg", "Cbdt", "Sbix");

// A default ScriptCoverage or LanguageCoverage row is graded None.
enum class Grade : std::uint8_t { Full, Partial, None };
TOLVANE_ENUM_NAMES(Grade, "Full", "Partial", "None");

enum class ArabicVerdict : std::uint8_t { Ready, MissingFeatures };
TOLVANE_ENUM_NAMES(ArabicVerdict, "Ready", "MissingFeatures");

// Identity of a face: the SHA-256 of the whole file and the face's index in it. Ordered by the
// digest bytes (unsigned) and then the index.
struct FaceId {
  // Zero-filled until set. Because the digest is compared before the index, the faces of one file
  // sit next to each other in a sorted list, in index order.
  std::array<std::uint8_t, 32> sha256{};
  // The face's position in its file; 0 for a single face.
  std::uint32_t index = 0;

  auto operator<=>(const FaceId&) const = default;
  bool operator==(const FaceId&) const = default;
};

struct LocalizedName {
  std::string language;  // the record's language tag, "und" without one
  std::uint16_t name_id = 0;
  std::string value;  // empty when the encoding is not decoded

  bool operator==(const LocalizedName&) const = default;
};

// The named fields follow the order of kNameFieldIds and kNameFields, so a loop over kNameFields
// pairs each field with its ID by position. For example, the seventh entry, full_name, goes with
// ID 4. A new field needs an entry at the same position in both arrays, whose sizes are fixed at
// 19.
struct FaceNames {
  std::vector<LocalizedName> localized;
  std::optional<std::string> family;                 // name ID 1
  std::optional<std::string> subfamily;              // 2
  std::optional<std::string> typographic_family;     // 16
  std::optional<std::string> typographic_subfamily;  // 17
  std::optional<std::string> wws_family;             // 21
  std::optional<std::string> wws_subfamily;          // 22
  std::optional<std::string> full_name;              // 4
  std::optional<std::string> postscript_name;        // 6
  std::optional<std::string> unique_id;              // 3
  std::optional<std::string> version;                // 5
  std::optional<std::string> designer;               // 9
  std::optional<std::string> manufacturer;           // 8
  std::optional<std::string> vendor_url;             // 11
  std::optional<std::string> designer_url;           // 12
  std::optional<std::string> license;                // 13
  std::optional<std::string> license_url;            // 14
  std::optional<std::string> notice;                 // 0
  std::optional<std::string> trademark;              // 7
  std::optional<std::string> description;            // 10

  bool operator==(const FaceNames&) const = default;
};

// The name IDs of the 19 name fields, in field order.
inline constexpr std::array<std::uint16_t, 19> kNameFieldIds = {1, 2, 16, 17, 21, 22, 4, 6, 3, 5,
                                                                9, 8, 11, 12, 13, 14, 0, 7, 10};

// The name fields in field order, as pointers to members (for loops over all of them).
inline constexpr std::array<std::optional<std::string> FaceNames::*, 19> kNameFields = {
    &FaceNames::family,
    &FaceNames::subfamily,
    &FaceNames::typographic_family,
    &FaceNames::typographic_subfamily,
    &FaceNames::wws_family,
    &FaceNames::wws_subfamily,
    &FaceNames::full_name,
    &FaceNames::postscript_name,
    &FaceNames::unique_id,
    &FaceNames::version,
    &FaceNames::designer,
    &FaceNames::manufacturer,
    &FaceNames::vendor_url,
    &FaceNames::designer_url,
    &FaceNames::license,
    &FaceNames::license_url,
    &FaceNames::notice,
    &FaceNames::trademark,
    &FaceNames::description};

struct Axis {
  std::string tag;
  float min = 0;
  // Named default_value because default is a keyword.
  float default_value = 0;  // "default" in JSON
  float max = 0;
  std::optional<std::string> name;

  bool operator==(const Axis&) const = default;
};

struct Instance {
  std::optional<std::string> name;
  std::optional<std::string> postscript;
  std::vector<float> coordinates;

  bool operator==(const Instance&) const = default;
};

struct Metrics {
  std::uint16_t upm = 0;
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
  // Optional, unlike the four fields above, which always hold a number (0 by default).
  std::optional<std::int16_t> x_height;
  std::optional<std::int16_t> cap_height;

  bool operator==(const Metrics&) const = default;
};

struct PreviewMetrics {
  std::int16_t hhea_ascender = 0;
  std::int16_t hhea_descender = 0;
  std::optional<std::int16_t> typo_ascender;
  std::optional<std::int16_t> typo_descender;
  std::optional<std::uint16_t> win_ascent;
  std::optional<std::uint16_t> win_descent;
  std::optional<std::uint16_t> latin_body;
  std::optional<std::uint16_t> arabic_body;

  bool operator==(const PreviewMetrics&) const = default;
};

struct FsType {
  std::uint16_t raw = 0;
  Embedding embedding = Embedding::Installable;
  bool no_subsetting = false;
  bool bitmap_only = false;

  bool operator==(const FsType&) const = default;
};

struct Features {
  std::vector<std::string> gsub;
  std::vector<std::string> gpos;

  bool operator==(const Features&) const = default;
};

struct ArabicReadiness {
  bool joining = false;
  bool rlig = false;
  bool mark = false;
  bool init_medi_fina = false;
  // With all four flags false and this verdict, a default-built readiness never reports Ready.
  ArabicVerdict verdict = ArabicVerdict::MissingFeatures;

  bool operator==(const ArabicReadiness&) const = default;
};

// One row of the face's table directory; the builder keeps the rows sorted by tag, and JSON writes
// each as [tag, checksum, offset, length].
struct TableEntry {
  std::string tag;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;

  bool operator==(const TableEntry&) const = default;
};

// One row per script set, in script_sets order: covered counts the set's members the face maps,
// out of the set's total.
struct ScriptCoverage {
  std::string tag;
  std::uint32_t covered = 0;
  std::uint32_t total = 0;
  Grade grade = Grade::None;

  bool operator==(const ScriptCoverage&) const = default;
};

// Rows come in exemplar table order. A Partial row keeps at most kMissingKept (32) missing
// characters, the lowest ones.
struct LanguageCoverage {
  std::string code;
  Grade grade = Grade::None;
  std::vector<char32_t> missing;  // ascending; empty unless grade is Partial

  bool operator==(const LanguageCoverage&) const = default;
};

struct FaceRecord {
  FaceId id;
  // Compared by operator== like every other field, so the same face read from two paths gives
  // unequal records even though their ids match.
  std::filesystem::path path;
  FontFormat format = FontFormat::Ttf;
  CmapKind cmap_kind;
  FaceNames names;
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  Slope slope = Slope::Upright;
  std::vector<Axis> axes;
  std::vector<Instance> instances;
  Metrics metrics;
  // The JSON form omits it when absent and leaves it absent when a stored record lacks it.
  std::optional<PreviewMetrics> preview_metrics;
  FsType fs_type;
  std::uint32_t glyph_count = 0;
  std::vector<TableEntry> tables;
  Features features;
  std::vector<ColorTech> color;
  bool hinted = false;
  std::vector<ScriptCoverage> scripts;
  // When read from JSON, these rows are checked as a whole by LanguageRowsCodec. A Partial row
  // with more than 32 characters is refused.
  std::vector<LanguageCoverage> languages;
  std::optional<ArabicReadiness> arabic;
  std::optional<ArabicStyle> arabic_style;
  std::uint64_t file_size = 0;
  std::int64_t created = 0;
  std::int64_t modified = 0;

  bool operator==(const FaceRecord&) const = default;
};

}  // namespace tolvane
