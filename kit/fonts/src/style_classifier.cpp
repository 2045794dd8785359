/*
 * Builds a StyleClassifier from a JSON style file. The JSON reader fills a StyleFile with names
 * and rules as written, then every name and keyword is replaced by its normalised key, and those
 * whose key is empty are dropped. Classification first tries family prefixes on every name, then
 * keyword rules on every name. The built-in table text comes from the included style_table.inc,
 * and the process-wide instance is built from it once.
 */
#include "fonts/style_classifier.h"

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "json/json.h"

namespace tolvane {
namespace {

// One keyword rule as read. Its place in the vector is its priority.
template <class Style>
struct KeywordRule {
  std::string keyword;
  Style style{};
};

struct StyleFile {
  std::map<std::string, ArabicStyle> arabic_families;  // by name as written; last value kept
  std::vector<KeywordRule<ArabicStyle>> arabic_keywords;
  std::map<std::string, LatinClass> latin_families;
  std::vector<KeywordRule<LatinClass>> latin_keywords;
};

#include "style_table.inc"

// Order is kept and duplicates stay, so the first of two equal keywords wins. An empty key is
// dropped because an empty keyword would be found in every name.
template <class Style>
std::vector<std::pair<std::string, Style>> normalized_keywords(
    const std::vector<KeywordRule<Style>>& rules) {
  std::vector<std::pair<std::string, Style>> out;
  for (const auto& rule : rules) {
    std::string key = normalize_style_key(rule.keyword);
    if (!key.empty()) out.emplace_back(std::move(key), rule.style);
  }
  return out;
}

// The map iterates names in byte order, so of names sharing a key the one that sorts last is
// inserted last and wins.
template <class Style>
std::map<std::string, Style, std::less<>> normalized_families(
    const std::map<std::string, Style>& families) {
  // insert_or_assign lets a later name with the same key replace the earlier one.
  std::map<std::string, Style, std::less<>> out;
  for (const auto& [name, style] : families) {
    std::string key = normalize_style_key(name);
    if (!key.empty()) out.insert_or_assign(std::move(key), style);
  }
  return out;
}

}  // namespace

// Neither field is defaulted, so a rule without "style" fails to read.
template <class Style>
struct json::Record<KeywordRule<Style>> {
  static constexpr std::string_view name = "KeywordRule";
  static constexpr auto fields = std::tuple{json::field("keyword", &KeywordRule<Style>::keyword),
                                            json::field("style", &KeywordRule<Style>::style)};
};

// All four sections are defaulted, so "{}" reads as an empty classifier.
template <>
struct json::Record<StyleFile> {
  static constexpr std::string_view name = "StyleFile";
  static constexpr auto fields =
      std::tuple{json::field("arabic_families", &StyleFile::arabic_families).defaulted(),
                 json::field("arabic_keywords", &StyleFile::arabic_keywords).defaulted(),
                 json::field("latin_families", &StyleFile::latin_families).defaulted(),
                 json::field("latin_keywords", &StyleFile::latin_keywords).defaulted()};
};

Result<StyleClassifier, std::string> classifier_from_json(std::string_view text) {
  // TV_TRY passes the reader's error text straight to the caller. Strict reading rejects a record
  // that gives a key twice.
  StyleFile file = TV_TRY(json::read_text<StyleFile>(std::string(text), {.strict = true}));
  StyleClassifier classifier;
  classifier.arabic_keywords = normalized_keywords(file.arabic_keywords);
  classifier.latin_keywords = normalized_keywords(file.latin_keywords);
  classifier.arabic_families = normalized_families(file.arabic_families);
  classifier.latin_families = normalized_families(file.latin_families);
  return classifier;
}

std::string_view builtin_style_table_text() {
  return kBuiltinStyleTable;
}

Result<StyleClassifier, std::string> builtin_classifier() {
  return classifier_from_json(kBuiltinStyleTable);
}

const std::optional<StyleClassifier>& init_style_classifier() {
  // Built once under the static-initialisation guard and never destroyed: detached threads may
  // still classify while the process exits.
  static const auto& classifier = *new std::optional<StyleClassifier>([] {
    // A failed build becomes nullopt, and its error text is lost.
    auto built = builtin_classifier();
    return built ? std::optional<StyleClassifier>(std::move(*built)) : std::nullopt;
  }());
  return classifier;
}

// The reservation is only a first guess: lower-casing can lengthen the text, since "İ" (2 bytes)
// becomes "i" plus U+0307 (3 bytes).
std::string normalize_style_key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for_each_code_point(text, [&](char32_t c) {
    if (is_alphanumeric(c)) append_lower(key, c);
  });
  return key;
}

std::optional<ArabicStyle> match_family_prefix(const StyleClassifier& classifier,
                                               std::string_view name) {
  const std::string key = normalize_style_key(name);
  // A family key is whole UTF-8, so any byte prefix of the key equal to one ends on a
  // character boundary; the longest such prefix wins.
  for (std::size_t length = key.size(); length > 0; --length) {
    const auto it = classifier.arabic_families.find(std::string_view(key).substr(0, length));
    if (it != classifier.arabic_families.end()) return it->second;
  }
  return std::nullopt;
}

std::optional<ArabicStyle> match_keyword_rule(const StyleClassifier& classifier,
                                              std::string_view name) {
  const std::string key = normalize_style_key(name);
  // An empty key cannot contain any keyword, so the scan is skipped.
  if (key.empty()) return std::nullopt;
  // The first rule in vector order wins, not the longest or earliest match in the name.
  for (const auto& [keyword, style] : classifier.arabic_keywords)
    if (key.find(keyword) != std::string::npos) return style;
  return std::nullopt;
}

// Every name gets the family pass before any name gets the keyword pass.
ArabicStyle classify_arabic_style(const StyleClassifier& classifier,
                                  std::span<const std::string_view> names) {
  for (const std::string_view name : names)
    if (const auto style = match_family_prefix(classifier, name)) return *style;
  for (const std::string_view name : names)
    if (const auto style = match_keyword_rule(classifier, name)) return *style;
  return ArabicStyle::other;
}

}  // namespace tolvane
