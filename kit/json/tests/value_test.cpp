/*
 * Tests parse and Value: how numbers are classed, the found_text descriptions used in error
 * messages, how objects handle repeated keys and order their keys, element order in arrays, string
 * unescaping, the depth limit, the expected_nodes hint, text_node_count, and syntax error messages
 * with their positions. The last test checks that a Value still reads correctly after its Document
 * has been moved.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace tolvane::json {
namespace {

// Falls back to value(), so a failed parse also fails the test at this point and not only through
// EXPECT_TRUE.
Document parse_ok(std::string text) {
  auto doc = parse(text);
  EXPECT_TRUE(doc.has_value()) << text << ": " << (doc ? "" : doc.error());
  return std::move(doc).value();
}

TEST(JsonValue, NumberKinds) {
  struct Case {
    std::string text;
    Kind kind;
    std::string found;
  };
  // The tests expect a non-negative integer that fits u64 to be UInt and a negative one that fits
  // i64 to be Int; anything else, including "-0" (to keep its sign), is Float. Float descriptions
  // add ".0" to whole values and switch to exponent form at 1e21.
  const std::vector<Case> cases = {
      {"0", Kind::UInt, "integer `0`"},
      {"4294967295", Kind::UInt, "integer `4294967295`"},
      {"4294967296", Kind::UInt, "integer `4294967296`"},
      {"18446744073709551615", Kind::UInt, "integer `18446744073709551615`"},
      {"18446744073709551616", Kind::Float, "floating point `18446744073709551616.0`"},
      {"-1", Kind::Int, "integer `-1`"},
      {"-9223372036854775808", Kind::Int, "integer `-9223372036854775808`"},
      {"-9223372036854775809", Kind::Float, "floating point `-9223372036854775808.0`"},
      {"-0", Kind::Float, "floating point `-0.0`"},
      {"1.0", Kind::Float, "floating point `1.0`"},
      {"1e3", Kind::Float, "floating point `1000.0`"},
      {"-2.5E-1", Kind::Float, "floating point `-0.25`"},
      {"1e-400", Kind::Float, "floating point `0.0`"},
      {"1e21", Kind::Float, "floating point `1e+21`"},
  };
  for (const auto& c : cases) {
    auto doc = parse_ok(c.text);
    EXPECT_EQ(doc.root().kind(), c.kind) << c.text;
    EXPECT_EQ(found_text(doc.root()), c.found) << c.text;
  }
  EXPECT_EQ(parse_ok("18446744073709551615").root().as_uint(), 18446744073709551615u);
  EXPECT_EQ(parse_ok("-9223372036854775808").root().as_int(), INT64_MIN);
  EXPECT_EQ(parse_ok("-17").root().as_int(), -17);
  EXPECT_EQ(parse_ok("-17").root().as_double(), -17.0);
  EXPECT_EQ(parse_ok("0.1").root().as_double(), 0.1);
}

TEST(JsonValue, FoundTexts) {
  struct Case {
    std::string text;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {R"("ab\"c\\d\n")", R"(string "ab\"c\\d\n")"},
      {R"("\u0001")", R"(string "\u{1}")"},
      {R"("عينة")", "string \"عينة\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(found_text(parse_ok(c.text).root()), c.found) << c.text;
}

TEST(JsonValue, ObjectsHoldTheLastValueOfAKeyAndYieldKeysInByteOrder) {
  // The keys come out in byte order: "Z" (0x5A) sorts before "a", and the two-byte "é" sorts last.
  // Repeated a and b keep their last values.
  auto doc = parse_ok(R"({"b":1,"a":2,"é":3,"Z":4,"b":5,"a":{"x":[]}})");
  const Value root = doc.root();
  const std::vector<Member> members = root.members();
  std::vector<std::string_view> keys;
  for (const auto& m : members) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"Z", "a", "b", "é"}));
  EXPECT_TRUE(members[1].value.is_object());
  EXPECT_EQ(members[2].value.as_uint(), 5u);
  ASSERT_TRUE(root.find("b"));
  EXPECT_EQ(root.find("b")->as_uint(), 5u);
  EXPECT_FALSE(root.find("B"));
  // Other kinds have no members, whatever their nodes hold.
  for (const char* text : {"5000000", "\"faces\"", "[1]", "[[1,2,3,4,5],\"x\"]"}) {
    EXPECT_FALSE(parse_ok(text).root().find("faces")) << text;
    EXPECT_TRUE(parse_ok(text).root().members().empty()) << text;
  }
}

TEST(JsonValue, ArraysKeepTheirElementsInOrderAcrossNestedValues) {
  auto doc = parse_ok(R"( [ 1 , [2, {"k": [3]}], "s", {}, [], null ] )");
  std::vector<Kind> kinds;
  for (Value v : doc.root().elements()) kinds.push_back(v.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::UInt, Kind::Array, Kind::String, Kind::Object,
                                      Kind::Array, Kind::Null}));
  // size() counts only direct elements, not nested ones.
  EXPECT_EQ(doc.root().size(), 6u);
}

TEST(JsonValue, StringsAreUnescapedInPlace) {
  auto doc = parse_ok(
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u0639\ud83d\ude00", "x\u0000y", "plain", "\n"])");
  std::vector<std::string> strings;
  for (Value v : doc.root().elements()) strings.emplace_back(v.as_string());
  EXPECT_EQ(strings, (std::vector<std::string>{"a\"b\\c/d\b\f\n\r\t", "é\u0639\U0001F600",
                                               std::string("x\0y", 3), "plain", "\n"}));
}

TEST(JsonValue, NestingUpTo128LevelsParses) {
  EXPECT_TRUE(parse(std::string(128, '[') + std::string(128, ']')));
  // 127 arrays plus the object make 128 levels, the same as the line above.
  EXPECT_TRUE(parse(std::string(127, '[') + "{\"a\":1}" + std::string(127, ']')));
  auto deep = parse(std::string(129, '[') + std::string(129, ']'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
  // Far deeper input fails the same way, without recursion.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')));
  // max_depth counts array and object levels, so [[1]] needs 2.
  EXPECT_TRUE(parse("[[1]]", {.max_depth = 2}));
  EXPECT_FALSE(parse("[[1]]", {.max_depth = 1}));
}

// big has 50001 elements. For each text, every expected_nodes value, from 0 up to far more than
// needed, must give the same size and a readable last element.
TEST(JsonValue, ACountedNodeNumberOnlySizesTheTable) {
  std::string big = "[";
  for (int i = 0; i < 50'000; ++i) big += R"({"k":[1,"v"]},)";
  big += "0]";
  for (const std::string& text : {std::string(R"([{"a":[1,2,{"b":null}]},"c"])"), big}) {
    std::vector<std::size_t> sizes;
    for (const std::size_t expected : {0, 1, 7, 1'000'000}) {
      auto doc = parse(text, {.expected_nodes = expected});
      ASSERT_TRUE(doc) << doc.error();
      sizes.push_back(doc->root().size());
      const Value last = *std::next(doc->root().elements().begin(), doc->root().size() - 1);
      EXPECT_TRUE(last.kind() == Kind::UInt || last.kind() == Kind::String);
    }
    EXPECT_EQ(sizes, std::vector<std::size_t>(4, sizes[0]));
  }
}

TEST(JsonValue, TextNodeCountOfAValueAndOfItsParts) {
  struct Case {
    std::string text;
    std::uint64_t nodes;
  };
  // Numbers and literals count 0; a lone string, an empty array or an empty object counts 1.
  const std::vector<Case> cases = {
      {"123", 0},
      {"null", 0},
      {R"("a")", 1},
      {"[]", 1},
      {"{}", 1},
      {R"({"a":1})", 2},
      {R"({"a":[1,2,3]})", 5},
      {R"(["x,[{", "y"])", 4},
      {R"({"a":1,"a":2})", 4},  // a repeated key counts as written
      {R"([[],[[]],{"k":["v",null]}])", 11},
  };
  for (const auto& c : cases) {
    const Document doc = parse_ok(c.text);
    EXPECT_EQ(text_node_count(doc.root()), c.nodes) << c.text;
  }
  // Inside a document: only the value's own part of the text.
  const Document doc = parse_ok(R"({"a":[1,"b",[]],"c":"d"})");
  // For a value inside a document, only its own text is counted, not the whole document.
  EXPECT_EQ(text_node_count(*doc.root().find("a")), 5u);
  EXPECT_EQ(text_node_count(*doc.root().find("c")), 1u);
}

TEST(JsonValue, SyntaxErrorsNameTheProblemAndPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns are 1-based and point past any whitespace already read, e.g. "   " fails at column 4.
  // Invalid UTF-8 is reported before parsing and carries no position.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"[1,2", "EOF while parsing a list at line 1 column 5"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"[tru]", "expected value at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {"01", "trailing characters at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12g4")", "invalid \\u escape at line 1 column 2"},
      {R"("\ud800x")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\udc00")", "lone trailing surrogate in hex escape at line 1 column 8"},
      {"[\n  1,\n  x]", "expected value at line 3 column 3"},
      {std::string("[1]\0", 4), "trailing characters at line 1 column 4"},
      {"[\"\xC3\x28\"]", "JSON text is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto doc = parse(c.text);
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error(), c.error) << c.text;
  }
}

// The Value is taken before the move and still reads correctly afterwards, so it cannot depend on
// where the Document object itself sits.
TEST(JsonValue, ValuesStayValidWhenTheDocumentMoves) {
  auto doc = parse_ok("\"short\"");
  const Value v = doc.root();
  Document moved = std::move(doc);
  EXPECT_EQ(v.as_string(), "short");
  EXPECT_EQ(moved.root().as_string(), "short");
}

}  // namespace
}  // namespace tolvane::json
