/*
 * Tests json::Record specialisations that map struct fields to JSON keys. Sample covers a nested
 * record, an enum, optionals, a list of records, a field read and written through its own codec,
 * and the defaulted, defaulted_always and omitted_when_absent modifiers. Records round-trip
 * through write_text and read_text in object form with keys in declaration order, and can also be
 * read from the array form, one element per field in the same order. The error tests pin which
 * error wins when several apply, and how strict mode reports repeated keys.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

enum class Mood : std::uint8_t { Calm, Busy };

struct Part {
  std::string tag;
  float min = 0;
  std::optional<std::string> name;

  bool operator==(const Part&) const = default;
};

// Written as a number of tens; read back from it.
struct TensCodec {
  static json::JsonResult<std::uint32_t> read(json::Value v, const json::ReadOptions& o) {
    auto n = json::read<std::uint32_t>(v, o);
    if (!n) return n;
    return *n * 10;
  }
  static void write(json::Writer& w, std::uint32_t value) { w.integer(value / 10); }
};

struct Sample {
  Part id;
  std::uint16_t weight = 0;
  Mood mood = Mood::Calm;
  std::optional<std::int16_t> height;
  bool hinted = false;
  std::vector<Part> parts;
  std::uint32_t tens = 0;
  std::optional<Part> extra;
  // 4 is the value a missing "lines" key leaves, since that field is defaulted.
  std::uint8_t lines = 4;

  bool operator==(const Sample&) const = default;
};

}  // namespace

TOLVANE_ENUM_NAMES(Mood, "Calm", "Busy");

template <>
struct json::Record<Part> {
  // The name appears in messages such as "expected struct Part".
  static constexpr std::string_view name = "Part";
  static constexpr auto fields =
      std::tuple{json::field("tag", &Part::tag), json::field("min", &Part::min),
                 json::field("name", &Part::name)};
};

template <>
struct json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  // The tuple order is both the key order on output and the element order in the array form. The
  // tests show that defaulted_always fields may be missing and, together with omitted_when_absent,
  // an empty optional is left out when written.
  static constexpr auto fields = std::tuple{
      json::field("id", &Sample::id),
      json::field("weight", &Sample::weight),
      json::field("mood", &Sample::mood).defaulted_always(),
      json::field("height", &Sample::height),
      json::field("hinted", &Sample::hinted),
      json::field("parts", &Sample::parts),
      json::field("tens", &Sample::tens).with<TensCodec>(),
      json::field("extra", &Sample::extra).defaulted_always().omitted_when_absent(),
      json::field("lines", &Sample::lines).defaulted(),
  };
};

namespace json {
namespace {

// tens is written as 4 because the codec divides 40 by ten, and floats keep a ".0".
const std::string kFull =
    R"({"id":{"tag":"wght","min":100.0,"name":null},"weight":700,"mood":"Busy","height":-3,)"
    R"("hinted":true,"parts":[{"tag":"a","min":0.5,"name":"A"}],"tens":4,)"
    R"("extra":{"tag":"x","min":0.0,"name":null},"lines":9})";

Sample full_sample() {
  Sample s;
  s.id = {"wght", 100.0f, std::nullopt};
  s.weight = 700;
  s.mood = Mood::Busy;
  s.height = -3;
  s.hinted = true;
  s.parts = {{"a", 0.5f, "A"}};
  s.tens = 40;
  s.extra = Part{"x", 0.0f, std::nullopt};
  s.lines = 9;
  return s;
}

std::string read_error(std::string text, ReadOptions options = {}) {
  auto r = read_text<Sample>(std::move(text), options);
  return r ? "ok" : r.error();
}

TEST(JsonRecord, WritesKeysInDeclarationOrderAndReadsBack) {
  const Sample s = full_sample();
  EXPECT_EQ(write_text(s).value(), kFull);
  EXPECT_EQ(read_text<Sample>(kFull).value(), s);
}

TEST(JsonRecord, AnAbsentOptionalIsNullOrLeftOutWhenTheFieldSaysSo) {
  Sample s = full_sample();
  s.extra.reset();
  s.height.reset();
  const std::string text = write_text(s).value();
  EXPECT_NE(text.find(R"("height":null)"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  // The written text reads back equal, so the null height and the missing extra both give empty
  // optionals.
  EXPECT_EQ(read_text<Sample>(text).value(), s);
}

// The expected messages show the order of checks: a bad value wins over a missing key, and of two
// bad values, the one under the byte-wise smaller key is reported. "hinted" comes before "weight",
// and "parts" comes before "weight" as well.
TEST(JsonRecord, ObjectForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "missing field `id`"},
      {R"({"id":{"tag":"t","min":1}})", "missing field `weight`"},
      // A bad value is reported before a missing key.
      {R"({"weight":70000})", "invalid value: integer `70000`, expected u16"},
      // Of two bad values, the one whose key comes first in byte order.
      {R"({"weight":-1,"hinted":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"parts":[{"tag":"a","min":null}],"weight":-1})", "invalid type: null, expected f32"},
      {R"({"id":{"tag":[],"min":1}})", "invalid type: sequence, expected a string"},
      {R"({"id":5})", "invalid type: integer `5`, expected struct Part"},
      {"\"x\"", "invalid type: string \"x\", expected struct Sample"},
      {"null", "invalid type: null, expected struct Sample"},
      // Another case of a key is another key.
      {R"({"id":{"tag":"t","min":1},"Weight":1,"hinted":true,"parts":[],"tens":1})",
       "missing field `weight`"},
      // Optional fields and defaulted ones may be missing.
      {R"({"id":{"tag":"t","min":1},"weight":1,"hinted":true,"parts":[],"tens":1})", "ok"},
      // Unknown keys are skipped whatever they hold.
      {R"({"zz":{"a":[1,{"b":null}]},"id":{"tag":"t","min":1,"q":[]},"weight":1,)"
       R"("hinted":true,"parts":[],"tens":1,"":0})",
       "ok"},
      {R"({"id":{"tag":"t","min":1},"weight":1,"hinted":true,"parts":[],"tens":1,"mood":null})",
       "invalid type: null, expected string or map"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error) << text;

  const Sample minimal =
      read_text<Sample>(
          R"({"id":{"tag":"t","min":1},"weight":1,"hinted":true,"parts":[],"tens":1})")
          .value();
  EXPECT_EQ(minimal.mood, Mood::Calm);
  EXPECT_EQ(minimal.lines, 4);
  EXPECT_FALSE(minimal.height);
  EXPECT_FALSE(minimal.extra);
  EXPECT_FALSE(minimal.id.name);
  // tens was given as 1 and the codec scales it to 10.
  EXPECT_EQ(minimal.tens, 10u);
}

// Without strict, the last value of a repeated key is kept, at every level. With strict, a
// repeated known field fails, and the outer record reports its own repeat before any nested value
// is read.
TEST(JsonRecord, RepeatedKeysKeepTheLastValueUnlessStrict) {
  const std::string text =
      R"({"id":{"tag":"t","min":1,"min":2},"weight":1,"hinted":true,"parts":[],"tens":1,)"
      R"("weight":5,"other":1,"other":2})";
  const Sample s = read_text<Sample>(text).value();
  EXPECT_EQ(s.weight, 5);
  EXPECT_EQ(s.id.min, 2.0f);
  // The outer record's keys are checked before its values are read.
  EXPECT_EQ(read_error(text, {.strict = true}), "duplicate field `weight`");
  const std::string nested_repeat =
      R"({"id":{"tag":"t","min":1,"min":2},"weight":1,"hinted":true,"parts":[],"tens":1})";
  EXPECT_EQ(read_error(nested_repeat), "ok");
  EXPECT_EQ(read_error(nested_repeat, {.strict = true}), "duplicate field `min`");

  const std::string top_level_repeat =
      R"({"id":{"tag":"t","min":1},"weight":1,"weight":1,"hinted":true,"parts":[],"tens":1})";
  EXPECT_EQ(read_error(top_level_repeat, {.strict = true}), "duplicate field `weight`");
  // Unknown keys may repeat in strict mode too.
  const std::string unknown_repeat =
      R"({"id":{"tag":"t","min":1},"weight":1,"hinted":true,"parts":[],"tens":1,"x":1,"x":2})";
  EXPECT_EQ(read_error(unknown_repeat, {.strict = true}), "ok");
  // A repeat is found before any value is read.
  EXPECT_EQ(read_error(R"({"weight":-1,"hinted":1,"hinted":2})", {.strict = true}),
            "duplicate field `hinted`");
}

// In the expected messages, the length named is the index of the first missing element that isn't
// defaulted_always. Two elements leave mood (index 2) out, so height at index 3 gives "invalid
// length 3". Seven elements leave extra out, so lines at index 8 gives 8.
TEST(JsonRecord, ArrayForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "invalid length 0, expected struct Sample with 9 elements"},
      {R"([["t",1,null],1,"Calm",null,true,[],1,null,4])", "ok"},
      // Defaulted-always fields may be cut from the end; the element after is then missing.
      {R"([["t",1,null],1])", "invalid length 3, expected struct Sample with 9 elements"},
      {R"([["t",1,null],1,"Calm",null,true,[],1])",
       "invalid length 8, expected struct Sample with 9 elements"},
      {R"([["t",1,null],1,"Calm",null,true,[],1,null,4,0])",
       "invalid length 10, expected fewer elements in array"},
      // An optional must be there in the array form.
      {R"([["t",1],1])", "invalid length 2, expected struct Part with 3 elements"},
      {R"([[[],1,null]])", "invalid type: sequence, expected a string"},
      {R"([["t",1,null],1,"Calm",1.0])", "invalid type: floating point `1.0`, expected i16"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error) << text;
  const Sample s = read_text<Sample>(R"([["t",1,null],1,"Busy",2,true,[],3,null,4])").value();
  EXPECT_EQ(s.mood, Mood::Busy);
  EXPECT_EQ(s.height, 2);
  // The eighth element, 3, goes through TensCodec and becomes 30.
  EXPECT_EQ(s.tens, 30u);
}

}  // namespace
}  // namespace json
}  // namespace tolvane
