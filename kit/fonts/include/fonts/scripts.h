#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/enum_names.h"

namespace tolvane {

// The writing scripts the system knows, by their ISO 15924 tags. The order is the order in
// which every walk over all scripts lists them.
enum class Script : std::uint8_t {
  Latn,
  Arab,
  Hebr,
  Grek,
  Cyrl,
  Armn,
  Geor,
  Deva,
  Beng,
  Taml,
  Thai,
  Hani,
  Jpan,
  Kore,
};
TOLVANE_ENUM_NAMES(Script, "Latn", "Arab", "Hebr", "Grek", "Cyrl", "Armn", "Geor", "Deva", "Beng",
                   "Taml", "Thai", "Hani", "Jpan", "Kore");

inline constexpr std::size_t kScriptCount = 14;

inline constexpr std::array<Script, kScriptCount> kAllScripts = {
    Script::Latn, Script::Arab, Script::Hebr, Script::Grek, Script::Cyrl,
    Script::Armn, Script::Geor, Script::Deva, Script::Beng, Script::Taml,
    Script::Thai, Script::Hani, Script::Jpan, Script::Kore};

// The four-letter tag ("Latn", "Hani", ...), the key of the script's coverage row.
constexpr std::string_view script_tag(Script script) {
  return enum_name(script);
}

// The characters that stand for the script when coverage is measured, in their fixed order,
// without repeats.
std::vector<char32_t> script_sample_chars(Script script);

// The script of one character, or nothing for digits, punctuation, symbols, marks and every
// script outside the 14.
std::optional<Script> script_of_char(char32_t c) noexcept;

// The most frequent script of a UTF-8 text (ill-formed bytes are decoded leniently); ties go to
// the script whose first character comes first; kana absorb Han. `Latn` when nothing decides.
// Allocates nothing: the text widgets call it for every text they draw, every frame.
Script dominant_script(std::string_view text) noexcept;

}  // namespace tolvane
