/*
 * Tests validation against well-formed and ill-formed samples. Lenient decoding must replace each
 * maximal ill-formed prefix with U+FFFD and never read past the view. Encoding and lossy repair
 * are tested too.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

std::u32string decode_all(std::string_view s) {
  std::u32string out;
  for_each_code_point(s, [&](char32_t c) { out.push_back(c); });
  return out;
}

TEST(Utf8, Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {"\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9", true},  // Arabic
      {"\xF0\x9F\x98\x80", true},                  // U+1F600
      {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF
      {"\xF4\x90\x80\x80", false},                 // above U+10FFFF
      {"\xED\xA0\x80", false},                     // surrogate
      {"\xC0\xAF", false},                         // overlong
      {"\xE0\x80\xAF", false},                     // overlong
      {"\xE2\x82", false},                         // truncated at the end
      {"\x80", false},                             // lone continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LenientDecodingNeverReadsPastTheEnd) {
  EXPECT_EQ(decode_all("a\xE2\x82"), U"a\uFFFD");
  EXPECT_EQ(decode_all("\xF0\x9F\x98"), U"\uFFFD");
  // E2 82 is a valid prefix cut short by 'b', so both bytes give one U+FFFD and 'b' is still
  // decoded.
  EXPECT_EQ(decode_all("\xE2\x82"
                       "b"),
            U"\uFFFDb");
  EXPECT_EQ(decode_all("\x80\x80"), U"\uFFFD\uFFFD");
  // After ED, A0 is outside the allowed 80..9F, so each of the three bytes becomes its own U+FFFD.
  EXPECT_EQ(decode_all("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(decode_all("x\xF0\x9F\x98\x80y"), U"x\U0001F600y");

  // A buffer whose last byte starts a sequence: decoding stops at the end of the view.
  const std::string backing = "ok\xE2\x82\xAC";
  EXPECT_EQ(decode_all(std::string_view(backing).substr(0, 3)), U"ok\uFFFD");
}

TEST(Utf8, EncodeAndLossyRepair) {
  EXPECT_EQ(utf8_of(U'\u0639'), "\xD8\xB9");
  EXPECT_EQ(utf8_of(0x1F600), "\xF0\x9F\x98\x80");
  // A surrogate is not a scalar value, so append_utf8 writes U+FFFD instead.
  EXPECT_EQ(utf8_of(0xD800), "\xEF\xBF\xBD");
  // The invalid FF becomes EF BF BD, and the replacement character already present is kept
  // unchanged.
  EXPECT_EQ(to_valid_utf8_lossy("a\xFF"
                                "b\xEF\xBF\xBD"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tolvane
