#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

// One of the languages the program knows. Rows live for the whole process; callers hold
// pointers to them and never own or change one.
struct CatalogueLanguage {
  std::string_view code;  // "ar", "en", ... "zh-Hans", "zh-Hant"
  std::string_view english_name;
  std::string_view arabic_name;
  std::string_view native_name;
  std::string_view script;       // ISO 15924, e.g. "Arab"
  std::string_view sample;       // a specimen line in the language's own script
  std::string_view sample_note;  // what the sample is, in English
  bool right_to_left;
};

inline constexpr std::size_t kCatalogueSize = 31;

// The 31 rows in catalogue order.
std::span<const CatalogueLanguage, kCatalogueSize> catalogue_languages();

// The row whose code equals `code` byte for byte, or null.
const CatalogueLanguage* find_catalogue_language(std::string_view code);

// The row a user's text means: a locale-like code, or an English, Arabic or native name.
const CatalogueLanguage* resolve_catalogue_language(std::string_view text);

// The catalogue code of a locale-like token ("en_US.UTF-8" gives "en", "zh-TW" gives
// "zh-Hant", "iw" gives "he"), or nothing. A code it gives is always found by
// find_catalogue_language.
std::optional<std::string> canonical_language_code(std::string_view token);

// True (Traditional) when any subtag after "zh" is "hant", "tw", "hk" or "mo"; the subtags
// are already lower case.
bool chinese_script_code(std::span<const std::string_view> subtags);

}  // namespace tolvane
