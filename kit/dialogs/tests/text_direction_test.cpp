#include "dialogs/text_direction.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolvane {
namespace {

TEST(TextDirectionTest, ATextReadsRightToLeftWhenArabicOrHebrewDominates) {
  struct Case {
    std::string_view text;
    bool rtl;
  };
  const Case cases[] = {
      {"", false},
      {"Noto Sans", false},
      {"123 ()", false},
      {"خط النسخ", true},
      {"אבג", true},
      {"Amiri أميري", false},  // a tie goes to the script that comes first
      {"أميري Amiri", true},
      {"Noto Naskh عربي", false},  // more Latin than Arabic letters
      {"\xFF\xD8\xA8\xD8\xA8 a", true},
      {"Русский", false},
      {"ﻻ", true},  // a presentation form
  };
  for (const Case& c : cases) EXPECT_EQ(reads_right_to_left(c.text), c.rtl) << c.text;
}

}  // namespace
}  // namespace tolvane
