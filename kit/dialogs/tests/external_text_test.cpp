#include "dialogs/external_text.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace tolvane {
namespace {

TEST(ExternalText, RemovesDirectionalControlsAndSeparators) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Plain Sans", "Plain Sans"},
      {"\u202Eevil\u202C name", "evil name"},
      {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069", ""},
      {"a\u200Eb\u200Fc\u061Cd", "a\u200Eb\u200Fc\u061Cd"},  // marks are not controls
      {"one\r\ntwo", "one \ntwo"},
      {"a\rb\u2029c\u0085d\u2028e\vf\fg\x1Ch\x1Di\x1Ej", "a b c d e f g h i j"},
      {"tab\tstays", "tab\tstays"},
      {"bad \xC3 byte", "bad \uFFFD byte"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(clean_external_text(text), expected);
}

TEST(ExternalText, IsolatesForCombination) {
  EXPECT_EQ(isolate_external_text("خط \u202Eabc\nxyz"), "\u2068خط abc xyz\u2069");
  EXPECT_EQ(isolate_external_text(""), "\u2068\u2069");
  // A text that tries to close the isolate early cannot: its own isolate controls are gone.
  EXPECT_EQ(isolate_external_text("x\u2069\u202Ey"), "\u2068xy\u2069");
}

// The line as displayed in a left-to-right (or right-to-left) paragraph (full bidirectional
// algorithm, controls dropped from the result).
std::string displayed(const std::string& line, bool rtl = false) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(line);
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
  ubidi_setPara(bidi.get(), source.getBuffer(), source.length(), rtl ? 1 : 0, nullptr, &status);
  std::u16string out(static_cast<std::size_t>(source.length()) + 8, u'\0');
  const int32_t length =
      ubidi_writeReordered(bidi.get(), out.data(), static_cast<int32_t>(out.size()),
                           UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::string text;
  icu::UnicodeString(out.data(), length).toUTF8String(text);
  return text;
}

// A family name combined into a label cannot move the label's own words, whatever it holds.
TEST(ExternalText, CraftedNameCannotReorderItsLabel) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"Evil\u202E Sans", "Evil Sans"},   // an override left open
      {"\u202Bعربي\u202C", "يبرع"},       // an embedding
      {"\u2067abc", "abc"},               // an isolate left open
      {"שלום", "םולש"},                   // right-to-left letters next to a number
      {"x\u2069\u202Ey\u2029z", "xy z"},  // an early end, a paragraph separator
  };
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(std::string(name));
    const std::string label = "Family " + isolate_external_text(name) + " 12 styles (bold)";
    EXPECT_EQ(displayed(label), "Family " + std::string(shown) + " 12 styles (bold)");
  }
  // Without the helper the override turns the rest of the label around, and the number
  // joins the Hebrew name.
  EXPECT_NE(displayed("Family Evil\u202E Sans 12 styles"), "Family Evil Sans 12 styles");
  EXPECT_EQ(displayed("Family שלום 12 styles"), "Family 12 םולש styles");
}

TEST(ExternalText, EscapesWhatWouldBreakTheLineOrItsOrder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain/Sans.otf", "plain/Sans.otf"},
      {"a\nb\tc\rd\x1B[2J\x7F", "a\\nb\\tc\\rd\\u001b[2J\\u007f"},
      {"\u0085\u009B\u2028\u2029", "\\u0085\\u009b\\u2028\\u2029"},
      {"\u202Eevil\u2066x\u2069\u200E\u200F\u061C",
       "\\u202eevil\\u2066x\\u2069\\u200e\\u200f\\u061c"},
      {"say \"hi\" \\ there", "say \"hi\" \\ there"},
      {"bad \xC3 byte", "bad \uFFFD byte"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(escape_controls(text), expected);
  EXPECT_EQ(escape_controls("say \"hi\" \\ a\nb\u202E", true), "say \\\"hi\\\" \\\\ a\\nb\\u202e");
}

// A path reads left to right in its file-system order, each right-to-left name in its own order
// in its own place, whatever the names hold and whichever way the line around it runs.
TEST(ExternalText, PathsReadLeftToRightInFileSystemOrder) {
  struct Case {
    std::string_view path;
    std::string_view shown;  // on screen, left to right
  };
  const Case cases[] = {
      {"/home/u/.fonts/odd/خط/عربي\nنسخ.otf", "/home/u/.fonts/odd/طخ/يبرع\\nخسن.otf"},
      {"/home/u/.fonts/خط/عربي.otf", "/home/u/.fonts/طخ/يبرع.otf"},
      {"/fonts/שלום/2 עולם.ttf", "/fonts/םולש/2 םלוע.ttf"},
      {"/fonts/\u202Eevil/x.ttf", "/fonts/\\u202eevil/x.ttf"},
      {"/fonts/plain.ttf", "/fonts/plain.ttf"},
  };
  for (const auto& [path, shown] : cases) {
    SCOPED_TRACE(std::string(path));
    const std::string text = path_display_text(path);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(displayed(text), shown);
    // Combined into a right-to-left line, the isolated path keeps its order.
    EXPECT_EQ(displayed("\u2066" + text + "\u2069"), shown);
    const std::string arabic = displayed("المسار: \u2066" + text + "\u2069", true);
    EXPECT_TRUE(arabic.starts_with(shown)) << arabic;
  }
  // A path without right-to-left letters is its escaped text.
  EXPECT_EQ(path_display_text("/fonts/plain.ttf"), "/fonts/plain.ttf");
  EXPECT_EQ(path_display_text("/fonts/a\nb.ttf"), "/fonts/a\\nb.ttf");
}

}  // namespace
}  // namespace tolvane
