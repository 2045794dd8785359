#include "dialogs/external_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvane
