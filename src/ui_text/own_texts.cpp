/*
 * Gathers the texts the program itself shows, in English and Arabic, and reduces them to the
 * characters a font must have glyphs for. own_texts builds the list from the text table, the
 * count, scan-limit and left-out texts, and the block names, then adds the catalogue's language
 * names. own_text_characters decodes those texts, drops characters that are not drawn, then sorts
 * and deduplicates the rest; own_text_characters_utf8 encodes that set again.
 */
#include "ui_text/own_texts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/utf8.h"
#include "langs/catalogue.h"
#include "ui_text/text_table.h"
#include "unicode_data/unicode_data.h"

namespace tolvane {

std::vector<std::string> own_texts() {
  std::vector<std::string> texts;
  // The second pass gives the Arabic texts; language names are added once afterwards, since each
  // entry holds all three names.
  for (const bool english : {true, false}) {
    for (std::size_t key = 0; key < kTextKeyCount; ++key) {
      texts.emplace_back(localized_text(static_cast<TextKey>(key), english));
    }
    // One count of each plural category.
    for (const std::uint64_t count : {0, 1, 2, 3, 11, 100}) {
      texts.push_back(files_cannot_preview_text(english, count));
      texts.push_back(families_styles_count_text(english, count, true));
      texts.push_back(families_styles_count_text(english, count, false));
    }
    for (std::size_t limit = 0; limit < kScanLimitTextCount; ++limit) {
      texts.emplace_back(scan_limit_text(static_cast<ScanLimitText>(limit), english));
    }
    constexpr std::pair<std::uint64_t, std::uint64_t> kLeftOut[] = {
        {0, 0}, {1, 0}, {0, 2}, {11, 100}};
    for (const auto& [files, folders] : kLeftOut)
      texts.push_back(left_out_text(english, files, folders));
    for (const UnicodeBlock& block : unicode_blocks()) {
      texts.emplace_back(arabic_block_name(block.name, english));
    }
  }
  for (const CatalogueLanguage& language : catalogue_languages()) {
    texts.emplace_back(language.english_name);
    texts.emplace_back(language.arabic_name);
    texts.emplace_back(language.native_name);
  }
  return texts;
}

std::u32string own_text_characters() {
  std::u32string chars;
  for (const std::string& text : own_texts()) {
    for_each_code_point(text, [&](char32_t c) {
      if (c == U'\n' ||
          u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        return;
      }
      chars.push_back(c);
    });
  }
  // std::unique removes only adjacent repeats, so sorting first leaves each character once.
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}

std::string own_text_characters_utf8() {
  std::string text;
  for (const char32_t c : own_text_characters()) append_utf8(text, c);
  return text;
}

}  // namespace tolvane
