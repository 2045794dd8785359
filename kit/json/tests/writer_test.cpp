/*
 * Tests the JSON writer through its visible output only. The float cases fix the digit count and
 * the notation. A round trip through parse checks that those digits read back as the same float.
 * Other tests cover string escaping, the compact and indented layouts, keeping only the first
 * error, and appending to an existing buffer.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/value.h"

namespace tolvane::json {
namespace {

// The cases show the notation rule at both ends. 1e12 stays positional ("1000000000000.0") while
// 1e13 becomes "1e+13", and 0.000001 stays positional while 1.5e-7 uses an exponent. Integral
// values keep ".0", and infinity and NaN both become null.
TEST(JsonWriter, FloatsUseTheShortestDigitsAndTheNotationRule) {
  struct Case {
    float value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {400.0f, "400.0"},
      {0.0f, "0.0"},
      {1.0f / 65536, "0.000015258789"},
      {1e13f, "1e+13"},
      {1.5e-7f, "1.5e-7"},
      {10.1908455f, "10.1908455"},  // needs 9 significant digits
      {-0.5f, "-0.5"},
      {1e12f, "1000000000000.0"},
      {123456.5f, "123456.5"},
      {0.000001f, "0.000001"},
      {1.25e-7f, "1.25e-7"},
      {-3.4028235e38f, "-3.4028235e+38"},
      {0.1f, "0.1"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::nanf(""), "null"},
  };
  // Streaming the expected text labels the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(format_f32(c.value), c.text) << c.text;
}

// Each value must survive format, parse, as_double and a cast back to float unchanged. The set
// includes 2^24, the smallest normal float and a subnormal.
TEST(JsonWriter, FloatTextsReadBackAsTheSameFloat) {
  for (float f : {1.0f / 3, 16777216.0f, 1.17549435e-38f, 3.0e-45f, 65535.99f, 2.5e12f}) {
    auto doc = parse(format_f32(f));
    ASSERT_TRUE(doc);
    EXPECT_EQ(static_cast<float>(doc->root().as_double()), f) << format_f32(f);
  }
}

TEST(JsonWriter, StringsEscapeOnlyQuoteBackslashAndControlCharacters) {
  std::string out;
  Writer w(out);
  using namespace std::string_literals;
  // The s suffix makes a std::string, so the trailing NUL is part of the value; a plain literal
  // would end at it.
  w.string("q\" b\\ \b\t\n\f\r \x01\x1f\x7f / é عينة \0"s);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f\x7f / é عينة \\u0000\"");
}

TEST(JsonWriter, CompactOutputHasNoWhiteSpace) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.integer(1);
  w.integer(-2);
  w.integer(std::uint64_t{18446744073709551615u});
  w.begin_array();
  w.end_array();
  w.begin_object();
  w.end_object();
  w.null();
  w.boolean(true);
  w.end_array();
  w.key("b");
  w.f32(2.5f);
  w.end_object();
  // The full uint64 maximum is printed, and empty containers stay "[]" and "{}".
  EXPECT_EQ(out, R"({"a":[1,-2,18446744073709551615,[],{},null,true],"b":2.5})");
}

TEST(JsonWriter, IndentedLayoutPutsEachMemberOnItsOwnLine) {
  std::string out;
  Writer w(out, Writer::Layout::Indented);
  w.begin_object();
  w.key("entries");
  w.begin_array();
  w.begin_object();
  w.key("code");
  w.string("ar");
  w.key("source");
  w.begin_object();
  w.key("detected");
  w.string("locale");
  w.end_object();
  w.end_object();
  w.begin_object();
  w.key("code");
  w.string("en");
  w.key("source");
  w.string("added");
  w.end_object();
  w.end_array();
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("max_sample_lines");
  w.integer(4);
  w.end_object();
  // The expected text shows two spaces per level, ": " after keys, an empty array kept as "[]" on
  // one line, and no final line break.
  EXPECT_EQ(out,
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"code\": \"ar\",\n"
            "      \"source\": {\n"
            "        \"detected\": \"locale\"\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"code\": \"en\",\n"
            "      \"source\": \"added\"\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"max_sample_lines\": 4\n"
            "}");
}

TEST(JsonWriter, InvalidUtf8FailsTheWriterAndKeepsTheFirstError) {
  std::string out;
  Writer w(out);
  w.begin_array();
  w.string("ok");
  w.string("\xFF");
  // The invalid UTF-8 error is already set, so this later fail must not replace it, and status()
  // also reports failure.
  w.fail("later");
  w.end_array();
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), "string contains invalid UTF-8 characters");
  EXPECT_FALSE(w.status());
}

TEST(JsonWriter, AppendsToWhatTheBufferHolds) {
  std::string out = "prefix:";
  Writer w(out);
  w.begin_array();
  w.integer(7);
  w.end_array();
  // Writer appends to out; it does not clear it.
  EXPECT_EQ(out, "prefix:[7]");
}

}  // namespace
}  // namespace tolvane::json
