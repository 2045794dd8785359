#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui_text/text_key.h"

namespace tolvane {

// Interface texts: each key has an English and an Arabic string; diagnostics, file errors and
// log lines are English only and live elsewhere.

// The row's English string when `english` is set, else its Arabic one; a view of a constant,
// no allocation. A key without a row gives an empty text.
std::string_view localized_text(TextKey key, bool english) noexcept;

// The text of a preview failure code (0 to 12, in the order of the preview errors), by
// kPreviewErrorTextKeys. Any other code gives an empty text.
std::string_view preview_error_text(std::uint8_t code, bool english) noexcept;

// "1 file cannot be previewed", "{n} files cannot be previewed", and in Arabic the sentence
// of the count's plural category.
std::string files_cannot_preview_text(bool english, std::uint64_t count);

// "{n} families" or "{n} styles" ("1 family", "1 style"), in Arabic by plural category.
std::string families_styles_count_text(bool english, std::uint64_t count, bool families);

// "{n} missing letters" (the English of TextKey::MissingLetters after the number, for every count),
// and in Arabic the form of the count's plural category: حرف واحد ناقص، حرفان ناقصان، 3 حروف ناقصة،
// 11 حرفًا ناقصًا، 100 حرف ناقص.
std::string missing_letters_count_text(bool english, std::uint64_t count);

// The limits of a scan that can leave fonts out, as the notice names them.
enum class ScanLimitText : std::uint8_t { FontFiles, Folders, Depth, Time, Cache };
inline constexpr std::size_t kScanLimitTextCount = 5;

// The notice's sentence for one limit the scan reached.
std::string_view scan_limit_text(ScanLimitText limit, bool english) noexcept;

// What the limits left out and where it is listed ("709 font files and 2 folders were left
// out. They are listed among ..."), or, when nothing was listed, that some fonts may be missing.
std::string left_out_text(bool english, std::uint64_t files, std::uint64_t folders);

// A Unicode 17.0 block name (exactly as Blocks.txt spells it) in the interface language; a
// name that is no block gives "Unassigned Unicode block" (TextKey::UnassignedUnicodeBlock) in
// either language.
std::string_view arabic_block_name(std::string_view block_name, bool english) noexcept;

}  // namespace tolvane
