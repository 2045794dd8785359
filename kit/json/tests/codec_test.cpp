/*
 * Tests read<T> over parsed documents, write, and the read_text and write_text helpers, for
 * integers, floats, booleans, strings, paths, optionals, lists, fixed arrays, tuples, pairs, maps
 * and named enums. Most checks run each input through parse and then read<T>, and compare one
 * string: "ok" on success, or the exact error message. Messages take the form "invalid type" or
 * "invalid value", naming what was found and what was expected. One test bounds how much
 * reserve_elements reserves, and the write tests check compact output for several top-level values
 * in a row.
 */
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tolvane {

enum class Shade : std::uint8_t { Red, Green, Blue };
TOLVANE_ENUM_NAMES(Shade, "Red", "Green", "Blue");
// Answer has only two names, so its unknown-variant message uses "`Yes` or `No`" instead of the
// comma list that Shade gets.
enum class Answer : std::uint8_t { Yes, No };
TOLVANE_ENUM_NAMES(Answer, "Yes", "No");

namespace json {
namespace {

// A parse failure is prefixed with "parse: " so it cannot be mistaken for a read error in the
// expected strings.
template <class T>
std::string read_error(std::string text) {
  auto doc = parse(text);
  if (!doc) return "parse: " + doc.error();
  auto r = read<T>(doc->root());
  return r ? "ok" : r.error();
}

// Uses EXPECT rather than ASSERT so a failure is reported and the test goes on, returning a
// value-initialised T.
template <class T>
T read_ok(std::string text) {
  auto doc = parse(text);
  EXPECT_TRUE(doc) << text;
  auto r = read<T>(doc->root());
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
  return r.value_or(T{});
}

struct Case {
  std::string text;
  std::string error;
};

template <class T>
void expect_errors(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(read_error<T>(c.text), c.error) << c.text;
}

// Integer reads check the range of the target width, and reject any number written as a float even
// if it is whole, e.g. "1.0" for u8. "1e3" is reported as floating point 1000.0.
TEST(JsonCodec, Integers) {
  expect_errors<std::uint8_t>({
      {"255", "ok"},
      {"256", "invalid value: integer `256`, expected u8"},
      {"-1", "invalid value: integer `-1`, expected u8"},
      {"1.0", "invalid type: floating point `1.0`, expected u8"},
      {"\"1\"", "invalid type: string \"1\", expected u8"},
      {"null", "invalid type: null, expected u8"},
      {"true", "invalid type: boolean `true`, expected u8"},
  });
  expect_errors<std::uint16_t>({
      {"65535", "ok"},
      {"70000", "invalid value: integer `70000`, expected u16"},
  });
  expect_errors<std::int16_t>({
      {"-32768", "ok"},
      {"32767", "ok"},
      {"32768", "invalid value: integer `32768`, expected i16"},
      {"-32769", "invalid value: integer `-32769`, expected i16"},
      {"1.0", "invalid type: floating point `1.0`, expected i16"},
      {"[]", "invalid type: sequence, expected i16"},
  });
  expect_errors<std::uint32_t>({
      {"4294967295", "ok"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
  });
  expect_errors<std::uint64_t>({
      {"18446744073709551615", "ok"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"-5", "invalid value: integer `-5`, expected u64"},
  });
  expect_errors<std::int64_t>({
      {"-9223372036854775808", "ok"},
      {"9223372036854775807", "ok"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
  });
  EXPECT_EQ(read_ok<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(read_ok<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read_ok<std::int16_t>("-7"), -7);
}

TEST(JsonCodec, ScalarsAndTexts) {
  expect_errors<bool>({
      {"false", "ok"},
      {"1", "invalid type: integer `1`, expected a boolean"},
  });
  // Floats accept integers, and a literal past the float range reads as infinity rather than
  // failing.
  expect_errors<float>({
      {"400", "ok"},
      {"-3", "ok"},
      {"1.5e300", "ok"},
      {"null", "invalid type: null, expected f32"},
      {"\"1\"", "invalid type: string \"1\", expected f32"},
  });
  EXPECT_EQ(read_ok<float>("400"), 400.0f);
  EXPECT_EQ(read_ok<float>("0.1"), 0.1f);
  EXPECT_EQ(read_ok<float>("1.5e300"), INFINITY);
  EXPECT_EQ(read_ok<float>("-1e39"), -INFINITY);
  // The largest finite float reads back exactly.
  EXPECT_EQ(read_ok<float>("3.4028235e38"), 3.4028235e38f);
  expect_errors<std::string>({
      {"\"\"", "ok"},
      {"[]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  });
  expect_errors<std::filesystem::path>({
      {"\"/a b/c.ttf\"", "ok"},
      {"7", "invalid type: integer `7`, expected path string"},
  });
  EXPECT_EQ(read_ok<std::filesystem::path>("\"/usr/share/fonts/a.ttf\""),
            std::filesystem::path("/usr/share/fonts/a.ttf"));
}

// An optional reads null as empty and anything else as its inner type, so errors are the inner
// type's own messages.
TEST(JsonCodec, OptionalsListsArraysAndTuples) {
  EXPECT_EQ(read_ok<std::optional<std::int16_t>>("null"), std::nullopt);
  EXPECT_EQ(read_ok<std::optional<std::int16_t>>("-4"), std::optional<std::int16_t>(-4));
  expect_errors<std::optional<std::int16_t>>({
      {"1.0", "invalid type: floating point `1.0`, expected i16"},
  });
  EXPECT_EQ(read_ok<std::vector<std::string>>(R"(["a","b"])"),
            (std::vector<std::string>{"a", "b"}));
  expect_errors<std::vector<std::string>>({
      {"[]", "ok"},
      {"{}", "invalid type: map, expected a sequence"},
      {R"(["a",1,[]])", "invalid type: integer `1`, expected a string"},
  });
  // list31 holds 31 zeros; adding one or two more gives the 32- and 33-element cases.
  std::string list31 = "[0";
  for (int i = 1; i < 31; ++i) list31 += ",0";
  // A fixed array needs exactly its length; a shortfall and an excess get different messages, and
  // a bad element reports that element's own error.
  expect_errors<std::array<std::uint8_t, 32>>({
      {list31 + "]", "invalid length 31, expected an array of length 32"},
      {list31 + ",0]", "ok"},
      {list31 + ",0,0]", "invalid length 33, expected fewer elements in array"},
      {list31 + ",256]", "invalid value: integer `256`, expected u8"},
      {"{}", "invalid type: map, expected an array of length 32"},
  });
  using Row = std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>;
  // A tuple follows the same length rules as a fixed array, and each position is read as its own
  // type.
  expect_errors<Row>({
      {R"(["head",1,2,3])", "ok"},
      {R"(["head",1,2])", "invalid length 3, expected a tuple of size 4"},
      {R"(["head",1,2,3,4])", "invalid length 5, expected fewer elements in array"},
      {R"(["head",1,-2,3])", "invalid value: integer `-2`, expected u32"},
      {R"({"0":"head"})", "invalid type: map, expected a tuple of size 4"},
  });
  EXPECT_EQ(read_ok<Row>(R"(["head",1,2,3])"), Row("head", 1, 2, 3));
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(read_ok<Pair>(R"(["ar","ab"])"), Pair("ar", "ab"));
  expect_errors<Pair>({{R"(["ar"])", "invalid length 1, expected a tuple of size 2"}});
}

// With 100000 elements in the text, the reservation is capped at 65536 bytes, so 4096-byte
// elements get at most 16 slots while one-byte elements get exactly 65536. Short lists still get
// room for every element.
TEST(JsonCodec, ListsReserveNoMoreThanTheTextCanFill) {
  struct Large {
    char bytes[4096];
  };
  std::string many = "[0";
  for (int i = 1; i < 100'000; ++i) many += ",0";
  auto doc = parse(many + "]");
  ASSERT_TRUE(doc);
  std::vector<Large> large;
  reserve_elements(large, doc->root());
  EXPECT_LE(large.capacity() * sizeof(Large), 65536u);
  std::vector<std::uint8_t> small;
  reserve_elements(small, doc->root());
  EXPECT_EQ(small.capacity(), 65536u);
  auto three = parse("[1,2,3]");
  ASSERT_TRUE(three);
  std::vector<Large> few;
  reserve_elements(few, three->root());
  EXPECT_GE(few.capacity(), 3u);
}

TEST(JsonCodec, MapsKeepTheLastValueOfARepeatedKey) {
  using Map = std::map<std::string, std::uint8_t>;
  // The parsed object keeps b's last value, 3, and the map comes out in key order.
  EXPECT_EQ(read_ok<Map>(R"({"b":1,"a":2,"b":3})"), (Map{{"a", 2}, {"b", 3}}));
  expect_errors<Map>({
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"a":300})", "invalid value: integer `300`, expected u8"},
  });
}

// An enum reads from its name as a string, or from a map whose single key is the name with a null
// value. Names are case-sensitive.
TEST(JsonCodec, EnumForms) {
  EXPECT_EQ(read_ok<Shade>(R"("Blue")"), Shade::Blue);
  EXPECT_EQ(read_ok<Shade>(R"({"Green":null})"), Shade::Green);
  // A repeated key collapses to one member, so this still counts as a map with a single key.
  EXPECT_EQ(read_ok<Shade>(R"({"Green":null,"Green":null})"), Shade::Green);
  expect_errors<Shade>({
      {R"("Purple")", "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue`"},
      {R"("red")", "unknown variant `red`, expected one of `Red`, `Green`, `Blue`"},
      {R"({"Purple":null})", "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue`"},
      {"null", "invalid type: null, expected string or map"},
      {"0", "invalid type: integer `0`, expected string or map"},
      {"[\"Red\"]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Red":null,"Blue":null})", "invalid value: map, expected map with a single key"},
      {R"({"Red":5})", "invalid type: integer `5`, expected unit"},
  });
  expect_errors<Answer>({{R"("Done")", "unknown variant `Done`, expected `Yes` or `No`"}});
}

// Top-level writes are separated by commas. The map comes out as a then b, following std::map
// order, and floats use the f32 form, so 400 is written "400.0".
TEST(JsonCodec, WritesContainersAndEnums) {
  std::string out;
  Writer w(out);
  write(w, std::vector<std::optional<Shade>>{Shade::Red, std::nullopt});
  write(w, std::tuple<std::string, std::uint32_t>{"x", 3});
  write(w, std::map<std::string, bool>{{"b", true}, {"a", false}});
  write(w, std::array<std::uint8_t, 2>{1, 255});
  write(w, std::vector<float>{400.0f, 0.5f});
  EXPECT_EQ(out, R"(["Red",null],["x",3],{"a":false,"b":true},[1,255],[400.0,0.5])");
}

TEST(JsonCodec, PathsThatAreNotUtf8FailTheWrite) {
  std::string out;
  Writer w(out);
  // The path contains a byte that is not valid UTF-8, so the write records an error instead of
  // emitting it.
  write(w, std::filesystem::path("/fonts/\xFF.ttf"));
  EXPECT_EQ(w.error(), "path contains invalid UTF-8 characters");
}

TEST(JsonCodec, ReadTextReportsParseAndReadErrors) {
  EXPECT_EQ(read_text<std::uint8_t>("300").error(), "invalid value: integer `300`, expected u8");
  // read_text reports parse errors with a line and column, and allows whitespace around the value.
  EXPECT_EQ(read_text<std::uint8_t>("[").error(), "EOF while parsing a value at line 1 column 2");
  EXPECT_EQ(read_text<std::uint8_t>(" 7 ").value(), 7);
  EXPECT_EQ(write_text(std::vector<std::uint8_t>{1, 2}).value(), "[1,2]");
}

}  // namespace
}  // namespace json
}  // namespace tolvane
