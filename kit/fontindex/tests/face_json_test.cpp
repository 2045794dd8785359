/*
 * Tests the JSON form of FaceRecord by writing a fully filled record and one with its optional
 * parts cleared, comparing each with an exact expected text and reading that text back to an equal
 * record. The expected texts are built from shared fragments, so the two fixtures differ only in
 * names, axes, instances, metrics, preview metrics and the arabic fields. The helpers wrap the
 * writer and parser: read_text adds a "parse: " prefix to parse failures, read_error turns success
 * into "ok", edit swaps one unique substring, and array_form writes the record's leading fields by
 * position. The remaining tests pin exact error strings, absent and unknown keys, the positional
 * array form, language coverage rows and the single enum readers.
 */
#include "fontindex/face_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

// Sets every field, each optional included, so the written text must carry every key; the digest
// bytes are i*8, giving 0, 8, 16 … 248 across the 32 bytes listed in kId.
FaceRecord full_record() {
  FaceRecord r;
  for (std::size_t i = 0; i < r.id.sha256.size(); ++i)
    r.id.sha256[i] = static_cast<std::uint8_t>(i * 8);
  r.id.index = 1;
  r.path = "/usr/share/fonts/test/Sample.ttc";
  r.format = FontFormat::Ttc;
  r.cmap_kind = CmapKind::unicode();
  r.names.family = "Sample";
  r.names.subfamily = "Regular";
  r.names.full_name = "Sample";
  // The values repeat the family and subfamily strings, and "en-US" appears twice, so the written
  // names object shares one string table: kFullText stores "en-US" once at index 4, and the
  // "Sample" value reuses index 0.
  r.names.localized = {{"ar", 1, "عينة"}, {"en-US", 1, "Sample"}, {"en-US", 2, "Regular"}};
  r.weight = 700;
  r.width = 5;
  r.slope = Slope::Italic;
  r.axes = {{"wght", 62.5f, 400.0f, 900.0f, "Weight"}};
  r.instances = {{"Bold", "Sample-Bold", {700.0f}}};
  r.metrics = {1000, 800, -200, 90, 500, 700};
  r.preview_metrics = PreviewMetrics{800, -200, 780, -220, 1000, 300, 520, 610};
  r.fs_type = {8, Embedding::Editable, true, false};
  r.glyph_count = 512;
  // The second table's value 4294967295 is the largest u32, so the round trip covers the full
  // unsigned range.
  r.tables = {{"GSUB", 305419896, 300, 1200}, {"cmap", 4294967295u, 1500, 800}};
  r.features = {{"init", "rlig"}, {"mark"}};
  r.color = {ColorTech::ColrV1, ColorTech::Svg};
  r.hinted = true;
  r.scripts = {{"Arab", 250, 260, Grade::Partial}, {"Latn", 0, 96, Grade::None}};
  // The missing list holds a double quote so the written text must escape it, as "\"" in kMiddle
  // shows.
  r.languages = {
      {"ar", Grade::Partial, {U'\u0671', U'"'}}, {"en", Grade::None, {}}, {"fa", Grade::Full, {}}};
  r.arabic = ArabicReadiness{true, true, true, true, ArabicVerdict::Ready};
  r.arabic_style = ArabicStyle::naskh;
  // file_size and modified lie beyond 32-bit ranges and created is negative, so the 64-bit signed
  // and unsigned fields are all exercised.
  r.file_size = 123456789012;
  r.created = -86400;
  r.modified = 3700000000;
  return r;
}

// Starts from the full record and clears each optional, empties names and the first instance, and
// keeps the axis tag and range, so only the optional paths change in kBareText.
FaceRecord record_without_optionals() {
  FaceRecord r = full_record();
  r.names = FaceNames{};
  r.axes[0].name.reset();
  r.instances[0] = Instance{};
  r.metrics.x_height.reset();
  r.metrics.cap_height.reset();
  // A cleared preview_metrics drops its key from the output, while the cleared arabic and
  // arabic_style are written as null, as kBareText shows.
  r.preview_metrics.reset();
  r.arabic.reset();
  r.arabic_style.reset();
  return r;
}

// Fragments shared by kFullText and kBareText, so a change to a common field is made in one place.
const std::string kId =
    R"("id":{"sha256":[0,8,16,24,32,40,48,56,64,72,80,88,96,104,112,120,128,136,144,152,160,)"
    R"(168,176,184,192,200,208,216,224,232,240,248],"index":1},)"
    R"("path":"/usr/share/fonts/test/Sample.ttc","format":"Ttc","cmap_kind":"Unicode",)";
const std::string kStyle = R"("weight":700,"width":5,"slope":"Italic",)";
const std::string kMiddle =
    R"("fs_type":{"raw":8,"embedding":"Editable","no_subsetting":true,"bitmap_only":false},)"
    R"("glyph_count":512,"tables":[["GSUB",305419896,300,1200],["cmap",4294967295,1500,800]],)"
    R"("features":{"gsub":["init","rlig"],"gpos":["mark"]},"color":["ColrV1","Svg"],)"
    R"("hinted":true,"scripts":[["Arab",250,260,"Partial"],["Latn",0,96,"None"]],)"
    R"("languages":[["ar","Partial",["ٱ","\""]],["en","None"],["fa","Full"]],)";
const std::string kEnd = R"("file_size":123456789012,"created":-86400,"modified":3700000000})";

// In names, "fields" holds one slot per name field, each either an index into "strings" or null;
// full_name equals family, so its slot reuses 0. Each localized triple is [language index, number,
// value index].
const std::string kFullText =
    "{" + kId +
    R"("names":{"strings":["Sample","Regular","ar","عينة","en-US"],"fields":[0,1,null,null,)"
    R"(null,null,0,null,null,null,null,null,null,null,null,null,null,null,null],)"
    R"("localized":[[2,1,3],[4,1,0],[4,2,1]]},)" +
    kStyle +
    R"("axes":[{"tag":"wght","min":62.5,"default":400.0,"max":900.0,"name":"Weight"}],)"
    R"("instances":[{"name":"Bold","postscript":"Sample-Bold","coordinates":[700.0]}],)"
    R"("metrics":{"upm":1000,"ascender":800,"descender":-200,"line_gap":90,"x_height":500,)"
    R"("cap_height":700},"preview_metrics":{"hhea_ascender":800,"hhea_descender":-200,)"
    R"("typo_ascender":780,"typo_descender":-220,"win_ascent":1000,"win_descent":300,)"
    R"("latin_body":520,"arabic_body":610},)" +
    kMiddle +
    R"("arabic":{"joining":true,"rlig":true,"mark":true,"init_medi_fina":true,)"
    R"("verdict":"Ready"},"arabic_style":"naskh",)" +
    kEnd;

// Each of the 19 field slots is null and both tables are empty; preview_metrics has no key at all,
// while arabic and arabic_style are written as null.
const std::string kBareText =
    "{" + kId +
    R"("names":{"strings":[],"fields":[null,null,null,null,null,null,null,null,null,null,)"
    R"(null,null,null,null,null,null,null,null,null],"localized":[]},)" +
    kStyle +
    R"("axes":[{"tag":"wght","min":62.5,"default":400.0,"max":900.0,"name":null}],)"
    R"("instances":[{"name":null,"postscript":null,"coordinates":[]}],)"
    R"("metrics":{"upm":1000,"ascender":800,"descender":-200,"line_gap":90,"x_height":null,)"
    R"("cap_height":null},)" +
    kMiddle + R"("arabic":null,"arabic_style":null,)" + kEnd;

// A failed write records a non-fatal test failure but still returns whatever text was produced.
std::string write_text(const FaceRecord& r) {
  std::string out;
  json::Writer w(out);
  EXPECT_TRUE(write_face_record(w, r));
  return out;
}

// Parse failures carry a "parse: " prefix so they can't be confused with record-reader errors in
// the expected strings.
json::JsonResult<FaceRecord> read_text(std::string text) {
  auto doc = json::parse(std::move(text));
  if (!doc) return fail("parse: " + doc.error());
  return read_face_record(doc->root());
}

// Turns a successful read into "ok" so error cases and accepted cases can sit in one table.
std::string read_error(std::string text) {
  auto r = read_text(std::move(text));
  return r ? "ok" : r.error();
}

// Replaces the one occurrence of `from`.
std::string edit(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  // A missing or repeated `from` fails the test; when `from` is missing the text is returned
  // unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The record's first `count` fields as an array.
std::string array_form(const FaceRecord& r, std::size_t count) {
  std::string out;
  json::Writer w(out);
  w.begin_array();
  std::size_t i = 0;
  // The fold walks json::Record<FaceRecord>::fields in declaration order, and `i++ < count` writes
  // only the first `count` fields, each through its own FieldCodec. With count 25 this yields the
  // whole record as a positional array.
  std::apply(
      [&](const auto&... f) {
        (((i++ < count)
              ? (std::remove_cvref_t<decltype(f)>::FieldCodec::write(w, r.*(f.member)), void())
              : void()),
         ...);
      },
      json::Record<FaceRecord>::fields);
  w.end_array();
  return out;
}

// Writing must match the expected text byte for byte, and reading that text must give back the
// same record.
TEST(FaceJson, FullRecordIsWrittenExactly) {
  EXPECT_EQ(write_text(full_record()), kFullText);
  EXPECT_EQ(read_text(kFullText).value(), full_record());
}

TEST(FaceJson, RecordWithoutOptionalsIsWrittenExactly) {
  EXPECT_EQ(write_text(record_without_optionals()), kBareText);
  EXPECT_EQ(read_text(kBareText).value(), record_without_optionals());
}

// A legacy code page is written as a single-key map. Of 40 missing characters, 32 come back;
// LanguageRows shows that a 33-entry list fails to read, so the cut happens on write.
TEST(FaceJson, RoundTripKeepsALegacyCodePageAndCutsLongMissingLists) {
  FaceRecord r = full_record();
  r.cmap_kind = CmapKind::legacy_codepage(1256);
  std::vector<char32_t> forty;
  // 40 consecutive code points starting at U+0621.
  for (char32_t c = U'\u0621'; forty.size() < 40; ++c) forty.push_back(c);
  r.languages = {{"ar", Grade::Partial, forty}};
  const std::string text = write_text(r);
  EXPECT_NE(text.find(R"("cmap_kind":{"LegacyCodepage":1256})"), std::string::npos);

  FaceRecord back = read_text(text).value();
  // Trimmed after writing so the expected record matches what reading returns.
  r.languages[0].missing.resize(32);
  EXPECT_EQ(back, r);
  // The array form reads to the same record.
  EXPECT_EQ(read_text(array_form(r, 25)).value(), r);
}

// An empty preview_metrics is left out on write, an explicit null reads back as empty, and inside
// a present object each empty member is written as null.
TEST(FaceJson, PreviewMetricsAbsentOrNullReadAsAbsent) {
  const std::string text = write_text(record_without_optionals());
  EXPECT_EQ(text.find("preview_metrics"), std::string::npos);
  // Put just before fs_type, where preview_metrics sits in the full text.
  const std::string with_null = edit(text, R"("fs_type")", R"("preview_metrics":null,"fs_type")");
  EXPECT_FALSE(read_text(with_null).value().preview_metrics);
  std::string out;
  json::Writer w(out);
  write_preview_metrics(w, PreviewMetrics{1, -2, {}, {}, {}, {}, {}, 3});
  EXPECT_EQ(out,
            R"({"hhea_ascender":1,"hhea_descender":-2,"typo_ascender":null,"typo_descender":null,)"
            R"("win_ascent":null,"win_descent":null,"latin_body":null,"arabic_body":3})");
}

// Removes cmap_kind, preview_metrics, arabic_style and arabic from the full text; the record still
// reads, with cmap_kind defaulting to Unicode and the others empty.
TEST(FaceJson, OptionalKeysMayBeMissing) {
  std::string text = edit(kFullText, R"("cmap_kind":"Unicode",)", "");
  const std::size_t pm = text.find(R"("preview_metrics")");
  // Erases from the preview_metrics key up to the fs_type key, taking its value and trailing comma
  // with it.
  text.erase(pm, text.find(R"("fs_type")") - pm);
  text = edit(text, R"("arabic_style":"naskh",)", "");
  const std::size_t ar = text.find(R"("arabic":{)");
  // arabic_style is already gone, so this span holds only the arabic key, its object and its
  // comma.
  text.erase(ar, text.find(R"("file_size")") - ar);
  const FaceRecord r = read_text(text).value();
  EXPECT_EQ(r.cmap_kind, CmapKind::unicode());
  EXPECT_FALSE(r.preview_metrics);
  EXPECT_FALSE(r.arabic);
  EXPECT_FALSE(r.arabic_style);
  // A metrics object without x_height is also accepted.
  EXPECT_EQ(read_error(edit(kFullText, R"("x_height":500,)", "")), "ok");
}

// Each malformed text must give exactly this message. The no_id case shows that a bad value is
// reported ahead of a missing field, and 1e3 is reported as `1000.0`.
TEST(FaceJson, ObjectFormErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "missing field `id`"},
      {"5", "invalid type: integer `5`, expected struct FaceRecord"},
      {"\"face\"", "invalid type: string \"face\", expected struct FaceRecord"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":null)"),
       "invalid type: null, expected string or map"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":"LegacyCodepage")"),
       "invalid type: unit variant, expected newtype variant"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":{"LegacyCodepage":70000})"),
       "invalid value: integer `70000`, expected u16"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":{"LegacyCodepage":-1})"),
       "invalid value: integer `-1`, expected u16"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":{"LegacyCodepage":1.5})"),
       "invalid type: floating point `1.5`, expected u16"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":{"Symbol":1})"),
       "invalid type: integer `1`, expected unit"},
      {edit(kFullText, R"("cmap_kind":"Unicode")", R"("cmap_kind":{"Unicode":null,"Symbol":null})"),
       "invalid value: map, expected map with a single key"},
      {edit(kFullText, R"("slope":"Italic")", R"("slope":"Slanted")"),
       "unknown variant `Slanted`, expected one of `Upright`, `Italic`, `Oblique`"},
      {edit(kFullText, R"("slope")", R"("Slope")"), "missing field `slope`"},
      {edit(kFullText, R"("weight")", R"("Weight")"), "missing field `weight`"},
      {edit(kFullText, R"("weight":700)", R"("weight":70000)"),
       "invalid value: integer `70000`, expected u16"},
      {edit(edit(kFullText, R"("weight":700)", R"("weight":70000)"), R"("id")", R"("no_id")"),
       "invalid value: integer `70000`, expected u16"},
      {edit(edit(kFullText, R"("hinted":true)", R"("hinted":1)"), R"("width":5)", R"("width":-1)"),
       "invalid type: integer `1`, expected a boolean"},
      {edit(kFullText, R"("min":62.5)", R"("min":null)"), "invalid type: null, expected f32"},
      {edit(kFullText, R"("x_height":500)", R"("x_height":1.0)"),
       "invalid type: floating point `1.0`, expected i16"},
      {edit(kFullText, "[0,8,16,", "[8,16,"), "invalid length 31, expected an array of length 32"},
      {edit(kFullText, "[0,8,16,", "[0,0,8,16,"),
       "invalid length 33, expected fewer elements in array"},
      {edit(kFullText, "[0,8,16,", "[256,8,16,"), "invalid value: integer `256`, expected u8"},
      {edit(kFullText, R"("glyph_count":512)", R"("glyph_count":-1)"),
       "invalid value: integer `-1`, expected u32"},
      {edit(kFullText, R"("file_size":123456789012)", R"("file_size":1e3)"),
       "invalid type: floating point `1000.0`, expected u64"},
      {edit(kFullText, R"(["GSUB",305419896,300,1200])", R"(["head",1,2])"),
       "invalid length 3, expected a tuple of size 4"},
      {edit(kFullText, R"(["GSUB",305419896,300,1200])", R"(["head",1,2,3,4])"),
       "invalid length 5, expected fewer elements in array"},
      {edit(kFullText, R"(["Latn",0,96,"None"])", R"(["Latn",0,96,"Some"])"),
       "unknown variant `Some`, expected one of `Full`, `Partial`, `None`"},
      {edit(kFullText, R"("verdict":"Ready")", R"("verdict":"Done")"),
       "unknown variant `Done`, expected `Ready` or `MissingFeatures`"},
      {edit(kFullText, R"("arabic_style":"naskh")", R"("arabic_style":"Naskh")"),
       "unknown variant `Naskh`, expected one of `naskh`, `kufi`, `thuluth`, `diwani`, `ruqah`, "
       "`nastaliq`, `maghribi`, `modern`, `other`"},
      {edit(kFullText, R"("color":["ColrV1","Svg"])", R"("color":"Svg")"),
       "invalid type: string \"Svg\", expected a sequence"},
      {edit(kFullText, R"("instances":[{"name":"Bold")", R"("instances":[{"name":7)"),
       "invalid type: integer `7`, expected a string"},
      {edit(kFullText, R"("path":"/usr/share/fonts/test/Sample.ttc")", R"("path":null)"),
       "invalid type: null, expected path string"},
      {edit(kFullText, R"("localized":[[2,1,3])", R"("localized":[[2,1,9])"), "name string index"},
  };
  // The text is streamed on failure, so a mismatch shows which input caused it.
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error) << text;
}

// Unknown keys are skipped, a tag longer than four characters is kept as is, and an integer is
// accepted where an f32 is expected.
TEST(FaceJson, UnknownKeysAndOddTagsAreTakenAsTheyAre) {
  std::string text = edit(kFullText, R"("weight")", R"("extra":{"any":[1,null]},"weight")");
  text = edit(text, R"("tag":"wght")", R"("tag":"wghtx")");
  const FaceRecord r = read_text(text).value();
  EXPECT_EQ(r.axes[0].tag, "wghtx");
  EXPECT_EQ(read_text(edit(kFullText, R"("min":62.5)", R"("min":400)")).value().axes[0].min,
            400.0f);
  // A repeated key keeps its last value.
  EXPECT_EQ(
      read_text(edit(kFullText, R"("weight":700)", R"("weight":1,"weight":300)")).value().weight,
      300);
}

// The record can also be read as a positional array of exactly 25 values. The reported length is
// not always the element count: 3 elements report 4 and 11 report 12.
TEST(FaceJson, ArrayFormErrors) {
  const FaceRecord full = full_record();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "invalid length 0, expected struct FaceRecord with 25 elements"},
      {array_form(full, 3), "invalid length 4, expected struct FaceRecord with 25 elements"},
      {array_form(full, 11), "invalid length 12, expected struct FaceRecord with 25 elements"},
      {array_form(full, 24), "invalid length 24, expected struct FaceRecord with 25 elements"},
      {array_form(full, 25), "ok"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error) << text;
  std::string too_long = array_form(full, 25);
  // Adds ",0" before the closing bracket, making 26 elements.
  too_long.insert(too_long.size() - 1, ",0");
  EXPECT_EQ(read_error(too_long), "invalid length 26, expected fewer elements in array");
}

// An Instance can be read as a three-element array, where a null name is accepted but an array in
// the name slot is not.
TEST(FaceJson, InstancesInArrayForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[null,null,[]]", "ok"},
      {"[null]", "invalid length 1, expected struct Instance with 3 elements"},
      {"[[]]", "invalid type: sequence, expected a string"},
  };
  for (const auto& [text, error] : cases) {
    auto doc = json::parse(text).value();
    auto r = read_instance(doc.root());
    EXPECT_EQ(r ? "ok" : r.error(), error) << text;
  }
}

// A row is either two elements, [code, grade] for Full or None, or three, [code, "Partial", list
// of one-character strings]. A shape that fits neither gives the untagged-enum message. A
// well-shaped row whose grade and list disagree, or whose list is longer than 32, gives "invalid
// language coverage row".
TEST(FaceJson, LanguageRows) {
  struct Case {
    std::string row;
    std::string error;  // empty: accepted
    Grade grade = Grade::None;
    std::size_t missing = 0;
  };
  std::string chars32;
  // Exactly 32 entries, the largest list that is accepted.
  for (int i = 0; i < 32; ++i) chars32 += i == 0 ? "\"a\"" : ",\"a\"";
  const std::string no_variant = "data did not match any variant of untagged enum Row";
  const std::string invalid = "invalid language coverage row";
  const std::vector<Case> cases = {
      {R"(["en","Full"])", "", Grade::Full},
      {R"(["en",{"Full":null}])", "", Grade::Full},
      {R"(["en","None"])", "", Grade::None},
      {R"(["en","Partial"])", invalid},
      {R"(["ar","Full",[]])", invalid},
      {R"(["ar","Partial",[]])", "", Grade::Partial, 0},
      {R"(["ar","Partial",["ع","غ"]])", "", Grade::Partial, 2},
      {R"(["ar","Partial",[)" + chars32 + "]]", "", Grade::Partial, 32},
      {R"(["ar","Partial",[)" + chars32 + R"(,"b"]])", invalid},
      {R"(["ar","Partial",["ab"]])", no_variant},
      {R"(["ar","Partial",[""]])", no_variant},
      {R"(["ar","Partial",[5]])", no_variant},
      {R"(["ar","Partial","ab"])", no_variant},
      {R"(["ar",{"Full":1}])", no_variant},
      {R"(["ar","Most"])", no_variant},
      {R"([1,"Full"])", no_variant},
      {R"(["ar"])", no_variant},
      {R"(["ar","Partial",[],1])", no_variant},
      {R"({"code":"ar","grade":"Full"})", no_variant},
      {"null", no_variant},
  };
  for (const auto& c : cases) {
    // The row functions on their own agree with the record reader.
    auto doc = json::parse(c.row).value();
    auto row = read_coverage_row(doc.root());
    // The row is read and then checked on its own, so the two-stage error can be compared with the
    // record reader's.
    auto checked = row ? check_language_rows({*row}) : fail(row.error());
    EXPECT_EQ(checked ? "" : checked.error(), c.error) << c.row;

    // Swaps out the "en" row, so the result is read from languages[1].
    const std::string text = edit(kFullText, R"(["en","None"])", c.row);
    auto r = read_text(text);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.row << ": " << r.error();
      EXPECT_EQ(r->languages[1].grade, c.grade) << c.row;
      EXPECT_EQ(r->languages[1].missing.size(), c.missing) << c.row;
    } else {
      ASSERT_FALSE(r) << c.row;
      EXPECT_EQ(r.error(), c.error) << c.row;
    }
  }
  // Every row's shape is read before the first failed check is reported.
  EXPECT_EQ(read_error(edit(kFullText, R"(["en","None"],["fa","Full"])",
                            R"(["en","Partial"],["fa","Full",7])")),
            no_variant);
  // A Partial row keeps its code, grade and decoded characters.
  EXPECT_EQ(read_coverage_row(json::parse(R"(["fa","Partial",["ع"]])").value().root()).value(),
            (Row{Row::Partial{"fa", Grade::Partial, {U'\u0639'}}}));
  // The characters themselves, in order.
  const FaceRecord r = read_text(kFullText).value();
  EXPECT_EQ(r.languages[0].missing, (std::vector<char32_t>{U'\u0671', U'"'}));
}

// One text carries both a bad localized index and a bad language row; the object form reports the
// language row, while the array form reports the name index.
TEST(FaceJson, LanguagesAreCheckedBeforeNamesInTheObjectFormAndAfterInTheArrayForm) {
  FaceRecord r = full_record();
  const std::string bad_rows = R"([["en","Partial"]])";
  const std::string good_rows = R"([["ar","Partial",["ٱ","\""]],["en","None"],["fa","Full"]])";
  // Index 9 is past the five strings in the table.
  std::string object = edit(kFullText, R"("localized":[[2,1,3])", R"("localized":[[2,1,9])");
  object = edit(object, good_rows, bad_rows);
  EXPECT_EQ(read_error(object), "invalid language coverage row");

  std::string array = array_form(r, 25);
  array = edit(array, R"([[2,1,3])", R"([[2,1,9])");
  array = edit(array, good_rows, bad_rows);
  EXPECT_EQ(read_error(array), "name string index");
}

// A path whose bytes are not valid UTF-8 makes write_face_record fail with this message instead of
// writing it.
TEST(FaceJson, PathsThatAreNotUtf8FailTheWrite) {
  FaceRecord r = full_record();
  r.path = "/fonts/\xC3\x28.ttf";
  std::string out;
  json::Writer w(out);
  auto result = write_face_record(w, r);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "path contains invalid UTF-8 characters");
}

// Enum readers accept a variant as a plain string or as a single-key map with a null value; an
// array gives a type error.
TEST(FaceJson, EnumReaders) {
  const auto value = [](std::string text) { return json::parse(std::move(text)).value(); };
  EXPECT_EQ(read_font_format(value(R"("OtfCff2")").root()).value(), FontFormat::OtfCff2);
  EXPECT_EQ(read_cmap_kind(value(R"({"LegacyCodepage":1256})").root()).value(),
            CmapKind::legacy_codepage(1256));
  EXPECT_EQ(read_cmap_kind(value(R"({"Symbol":null})").root()).value(), CmapKind::symbol());
  EXPECT_EQ(read_embedding(value(R"("PreviewPrint")").root()).value(), Embedding::PreviewPrint);
  EXPECT_EQ(read_color_tech(value(R"("Sbix")").root()).value(), ColorTech::Sbix);
  EXPECT_EQ(read_arabic_style(value(R"({"maghribi":null})").root()).value(), ArabicStyle::maghribi);
  EXPECT_EQ(read_grade(value("[]").root()).error(),
            "invalid type: sequence, expected string or map");
}

}  // namespace
}  // namespace tolvane
