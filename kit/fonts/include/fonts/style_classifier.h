#pragma once

// The Arabic calligraphic style of a face, looked up from its names in a classification table
// that the program carries (a style file: JSON with family names and keyword rules).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "base/result.h"
#include "fonts/arabic_style.h"

namespace tolvane {

// Kept and checked like the Arabic half of a style file; nothing classifies by it.
enum class LatinClass : std::uint8_t { serif, sans, mono, script, display };
TOLVANE_ENUM_NAMES(LatinClass, "serif", "sans", "mono", "script", "display");

// The ready-to-use form of a style file. Keys and keywords are normalised
// (normalize_style_key) and never empty. Immutable once built.
struct StyleClassifier {
  std::map<std::string, ArabicStyle, std::less<>> arabic_families;
  std::vector<std::pair<std::string, ArabicStyle>> arabic_keywords;  // priority order
  std::map<std::string, LatinClass, std::less<>> latin_families;
  std::vector<std::pair<std::string, LatinClass>> latin_keywords;

  bool operator==(const StyleClassifier&) const = default;
};

// Keeps the letters and digits of every script (ASCII letters and digits, and from U+00AA on
// the Alphabetic characters and the numeric categories Nd, Nl, No), each replaced by its full
// lower-case mapping in the root locale: "AMIRI-Quran" gives "amiriquran" whatever the user's
// locale. Ill-formed UTF-8 is dropped.
std::string normalize_style_key(std::string_view text);

// Reads a style file: a JSON object with the optional sections "arabic_families" and
// "latin_families" (name to style) and "arabic_keywords" and "latin_keywords" (rules
// {"keyword": text, "style": name}, or [keyword, style], in priority order); other keys are
// ignored. Strict: a record that gives a key twice fails; a family name given twice keeps its
// last value. The error is the JSON reader's text.
Result<StyleClassifier, std::string> classifier_from_json(std::string_view text);

// The style file the program carries.
std::string_view builtin_style_table_text();
Result<StyleClassifier, std::string> builtin_classifier();

// The process-wide classifier, built from the built-in table on first use by whichever thread
// comes first (others wait for it) and shared read-only until the process ends. Absent when the
// table cannot be read; the reason is dropped.
const std::optional<StyleClassifier>& init_style_classifier();

// The longest family key that is a prefix of the name's key.
std::optional<ArabicStyle> match_family_prefix(const StyleClassifier& classifier,
                                               std::string_view name);

// The first keyword rule whose keyword occurs in the name's key.
std::optional<ArabicStyle> match_keyword_rule(const StyleClassifier& classifier,
                                              std::string_view name);

// A family match on any name beats a keyword match on an earlier one; `other` when nothing
// matches. The face builder passes the typographic family (name ID 16), the family (1) and the
// full name (4), an absent one as the empty text.
ArabicStyle classify_arabic_style(const StyleClassifier& classifier,
                                  std::span<const std::string_view> names);

}  // namespace tolvane
