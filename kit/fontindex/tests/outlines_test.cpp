/*
 * Covers three steps of face parsing over sfnt tables built by the test builder:
 * detect_truetype_hinting, the outline format and hinting flag that parse_faces stores in a
 * FaceRecord, and measure_preview_metrics. face_with_glyphs makes a minimal TrueType face whose
 * loca and glyf hold the given outlines. Cases then replace or remove single tables to reach each
 * branch. Every call runs with a fresh budget, and the tests check both the answer and the work
 * items charged, which show how far each scan got before it stopped or failed.
 */
#include "fontindex/outlines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fontindex/font_file.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

namespace t = testing;
using t::Bytes;
using t::Table;
using Tables = std::vector<Table>;

using t::composite_glyph;
using t::glyph_data;
using t::GlyphData;
using t::simple_glyph;

// Short names for the composite-glyph component flags that the builder exports.
constexpr std::uint16_t kWords = t::kArg1And2AreWords, kScale = t::kWeHaveAScale,
                        kMore = t::kMoreComponents, kXYScale = t::kWeHaveAnXAndYScale,
                        kTwoByTwo = t::kWeHaveATwoByTwo, kInstructions = t::kWeHaveInstructions;

// A TrueType face of `glyphs.size()` glyphs with these outlines, mapping 'A' to glyph 1.
Tables face_with_glyphs(const std::vector<Bytes>& glyphs, bool long_offsets = false) {
  testing::MinimalFont font;
  // The glyph count comes from the vector, so each case's loca has exactly one entry per glyph
  // plus the end entry.
  font.num_glyphs = static_cast<std::uint16_t>(glyphs.size());
  font.cmap_map = {{'A', 1}};
  // The head's index format must match the loca that glyph_data builds with the same long_offsets
  // flag.
  font.head.index_to_loc_format = long_offsets ? 1 : 0;
  Tables t = testing::minimal_font_tables(font);
  const GlyphData data = glyph_data(glyphs, long_offsets);
  testing::set_table(t, "loca", data.loca);
  testing::set_table(t, "glyf", data.glyf);
  return t;
}

TableMap map_of(const Tables& tables) {
  TableMap map;
  // The map holds views into the table bytes, so the tables must outlive the map.
  for (const Table& t : tables) map.insert(t.tag, ByteView(t.data.data(), t.data.size()));
  return map;
}

struct Run {
  Limits limits;
  ManualClock clock;
  Budget budget = start_budget(limits, clock).value();
};

std::string hinting(const Tables& tables, std::uint32_t num_glyphs, std::uint64_t* work = nullptr) {
  Run run;
  const FontResult<bool> r = detect_truetype_hinting(map_of(tables), num_glyphs, run.budget);
  // The work count is reported even when the call fails, so failing cases can show where the scan
  // stopped.
  if (work) *work = run.budget.work_items;
  if (!r) return font_index_error_text(r.error());
  return *r ? "hinted" : "not hinted";
}

TEST(TrueTypeHinting, Cases) {
  const Bytes plain = simple_glyph(700);
  const std::vector<Bytes> four_plain(4, plain);
  auto with = [](Tables t, const char* tag, Bytes data) {
    testing::set_table(t, tag, std::move(data));
    return t;
  };
  auto without = [](Tables t, const char* tag) {
    testing::remove_table(t, tag);
    return t;
  };
  const Tables base = face_with_glyphs(four_plain);
  testing::HeadOptions loca_format_2;
  loca_format_2.index_to_loc_format = 2;
  Bytes short_loca = glyph_data(four_plain).loca;
  short_loca.resize(short_loca.size() - 2);
  GlyphData decreasing = glyph_data(four_plain);
  // In short format, a loca entry is a big-endian offset divided by two. Setting bytes 4 and 5 to
  // 0x0001 puts entry 2 at offset 2, below entry 1.
  decreasing.loca[4] = 0, decreasing.loca[5] = 1;  // entry 2 below entry 1
  GlyphData past_glyf = glyph_data(four_plain);
  past_glyf.glyf.resize(past_glyf.glyf.size() - 2);
  Bytes two_contours_cut = simple_glyph(700, 0, 2);
  two_contours_cut.resize(15);  // 12 + 2 × 2 = 16 bytes needed
  Bytes head51 = testing::head_table();
  // A head table of 51 bytes is too short to hold indexToLocFormat, which is at offset 50.
  head51.resize(51);

  struct Case {
    const char* name;
    Tables tables;
    std::uint32_t num_glyphs;
    const char* answer;
    std::uint64_t work;
  } cases[] = {
      {"four plain glyphs", base, 4, "not hinted", 4},
      {"empty fpgm and prep", with(with(base, "fpgm", {}), "prep", {}), 4, "not hinted", 4},
      {"fpgm", with(base, "fpgm", {0xB0, 0}), 4, "hinted", 0},
      // prep answers before the damaged loca is looked at.
      {"prep with a damaged loca", with(with(base, "prep", {0xB0}), "loca", {1}), 4, "hinted", 0},
      {"no loca", without(base, "loca"), 4, "not hinted", 0},
      {"no glyf", without(base, "glyf"), 4, "not hinted", 0},
      {"no head", without(base, "head"), 4, "not hinted", 0},
      {"head of 51 bytes", with(base, "head", head51), 4, "malformed font: table bounds", 0},
      {"loca format 2", with(base, "head", testing::head_table(loca_format_2)), 4,
       "malformed font: loca format", 0},
      {"loca one entry short", with(base, "loca", short_loca), 4, "malformed font: table bounds",
       4},
      {"decreasing loca", with(with(base, "loca", decreasing.loca), "glyf", decreasing.glyf), 4,
       "malformed font: loca order", 2},
      {"glyph past the end of glyf",
       with(with(base, "loca", past_glyf.loca), "glyf", past_glyf.glyf), 4,
       "malformed font: table bounds", 4},
      {"glyph of one byte", face_with_glyphs({plain, Bytes{0}}, true), 2,
       "malformed font: table bounds", 2},
      {"two contours cut short", face_with_glyphs({two_contours_cut}, true), 1,
       "malformed font: table bounds", 1},
      {"instructions in glyph 2", face_with_glyphs({plain, Bytes{}, simple_glyph(700, 3), plain}),
       4, "hinted", 3},
      {"long offsets", face_with_glyphs({plain, simple_glyph(700, 1)}, true), 2, "hinted", 2},
      {"empty glyphs only", face_with_glyphs({Bytes{}, Bytes{}, Bytes{}}), 3, "not hinted", 3},
      // Composite glyphs: one work item per component besides the glyph's own.
      {"composite with instructions",
       face_with_glyphs({composite_glyph({kMore, kInstructions}, 5)}), 1, "hinted", 3},
      {"composite, instruction length 0", face_with_glyphs({composite_glyph({kInstructions}, 0)}),
       1, "not hinted", 2},
      {"composite, instructions on an earlier component only",
       face_with_glyphs({composite_glyph({kMore | kInstructions, 0})}), 1, "not hinted", 3},
      {"composite, instruction length missing",
       face_with_glyphs({composite_glyph({kInstructions})}), 1, "malformed font: table bounds", 2},
      {"composite transforms ending at the glyph's end",
       face_with_glyphs({composite_glyph({kMore | kWords | kScale, kMore | kXYScale, kTwoByTwo})}),
       1, "not hinted", 4},
      {"composite, more components promised", face_with_glyphs({composite_glyph({kMore})}), 1,
       "malformed font: table bounds", 3},
  };
  for (const Case& c : cases) {
    std::uint64_t work = 0;
    EXPECT_EQ(hinting(c.tables, c.num_glyphs, &work), c.answer) << c.name;
    EXPECT_EQ(work, c.work) << c.name;
  }

  // A transform one byte short of its room runs past the glyph.
  Bytes cut = composite_glyph({kTwoByTwo});
  cut.pop_back();
  EXPECT_EQ(hinting(face_with_glyphs({cut}, true), 1), "malformed font: table bounds");
}

std::string parse_one(const Bytes& bytes, FaceRecord* out = nullptr) {
  // Parses a whole font file with default limits and keeps only its first face.
  const auto r = parse_faces(ByteView(bytes.data(), bytes.size()), "f", Limits{});
  if (!r) return font_index_error_text(r.error());
  if (out) *out = r->front();
  return "ok";
}

TEST(OutlineStep, FormatAndHintingSource) {
  // Outline tables of a face with 2 glyphs; "CFF " is hinted, the glyf outlines are not.
  const Tables truetype = face_with_glyphs({simple_glyph(700), simple_glyph(700)});
  auto outlines = [&](std::vector<Table> extra, bool keep_glyf) {
    Tables t = truetype;
    if (!keep_glyf) {
      testing::remove_table(t, "glyf");
      testing::remove_table(t, "loca");
    }
    for (Table& e : extra) testing::set_table(t, e.tag, e.data);
    return t;
  };
  const Table cff{"CFF ", t::cff_table(2, true)};
  const Table cff2{"CFF2", Bytes{2, 0, 5, 0, 0}};
  const Table prep{"prep", Bytes{0xB0}};
  struct Case {
    const char* name;
    Tables face;
    bool collection;
    const char* result;
    FontFormat format;
    bool hinted;
  } cases[] = {
      {"glyf", truetype, false, "ok", FontFormat::Ttf, false},
      {"glyf in a collection", truetype, true, "ok", FontFormat::Ttc, false},
      {"CFF", outlines({cff}, false), false, "ok", FontFormat::OtfCff, true},
      {"CFF beside glyf", outlines({cff}, true), false, "ok", FontFormat::OtfCff, true},
      // CFF2 is never examined: hinting comes from "CFF " when present, else from fpgm/prep.
      {"CFF and CFF2", outlines({cff, cff2}, false), false, "ok", FontFormat::OtfCff2, true},
      {"CFF2 alone", outlines({cff2}, false), false, "ok", FontFormat::OtfCff2, false},
      {"CFF2 with prep", outlines({cff2, prep}, false), false, "ok", FontFormat::OtfCff2, true},
      {"CFF2 in a collection", outlines({cff2}, false), true, "ok", FontFormat::Otc, false},
      {"CFF in a collection", outlines({cff}, false), true, "ok", FontFormat::Otc, true},
      {"no outlines", outlines({}, false), false, "malformed font: missing outline table",
       FontFormat::Ttf, false},
      {"broken CFF", outlines({{"CFF ", Bytes{1, 0}}}, false), false, "malformed font: CFF",
       FontFormat::Ttf, false},
  };
  for (const Case& c : cases) {
    const Bytes file =
        c.collection ? testing::build_ttc({c.face, c.face}) : testing::build_sfnt(c.face);
    FaceRecord record;
    ASSERT_EQ(parse_one(file, &record), c.result) << c.name;
    // Format and hinting are checked only for cases that parse.
    if (std::string(c.result) != "ok") continue;
    EXPECT_EQ(record.format, c.format) << c.name;
    EXPECT_EQ(record.hinted, c.hinted) << c.name;
  }
}

struct MetricsFace {
  std::map<char32_t, std::uint32_t> cmap;  // code point to glyph
  std::vector<Bytes> glyphs;
  // Cases use designated initializers over these defaults: a Unicode cmap, sxHeight 1000, an OS/2
  // table present and short loca offsets.
  CmapKind kind = CmapKind::unicode();
  std::optional<std::int16_t> x_height = 1000;
  bool os2 = true;
  bool long_offsets = false;
  Tables adjust;  // tables replaced after the glyph data is made
};

struct Measured {
  PreviewMetrics metrics;
  std::uint64_t work = 0;
};

Measured measure(const MetricsFace& f) {
  Tables tables =
      face_with_glyphs(f.glyphs.empty() ? std::vector<Bytes>{Bytes{}} : f.glyphs, f.long_offsets);
  for (const Table& t : f.adjust) {
    // An empty replacement removes the table, as the no-glyf and CFF cases use.
    if (t.data.empty())
      testing::remove_table(tables, t.tag);
    else
      testing::set_table(tables, t.tag, t.data);
  }
  // Fixed OS/2 and hhea values, so each vertical metric can be traced back to its source table.
  testing::Os2Options os2_options;
  os2_options.typo_ascender = 900;
  os2_options.typo_descender = -300;
  os2_options.win_ascent = 1100;
  os2_options.win_descent = 400;
  const Bytes os2 = testing::os2_table(os2_options);
  testing::HheaOptions hhea_options;
  hhea_options.ascender = 850;
  hhea_options.descender = -250;
  const Bytes hhea = testing::hhea_table(hhea_options);
  Metrics metrics;
  metrics.x_height = f.x_height;
  // Unmapped code points return glyph 0.
  const GlyphLookup lookup = [&](char32_t c) {
    const auto it = f.cmap.find(c);
    return it == f.cmap.end() ? 0u : it->second;
  };
  Run run;
  const auto r = measure_preview_metrics(
      map_of(tables), lookup, ByteView(hhea.data(), hhea.size()),
      f.os2 ? std::optional(ByteView(os2.data(), os2.size())) : std::nullopt, f.kind, metrics,
      run.budget);
  EXPECT_TRUE(r);
  // Failure is flagged by EXPECT_TRUE, and default metrics are then returned so the caller's
  // checks still run.
  return {r.value_or(PreviewMetrics{}), run.budget.work_items};
}

TEST(PreviewMetrics, VerticalMetrics) {
  const Measured with_os2 = measure({});
  EXPECT_EQ(with_os2.metrics.hhea_ascender, 850);
  EXPECT_EQ(with_os2.metrics.hhea_descender, -250);
  EXPECT_EQ(with_os2.metrics.typo_ascender, 900);
  EXPECT_EQ(with_os2.metrics.typo_descender, -300);
  EXPECT_EQ(with_os2.metrics.win_ascent, 1100);
  EXPECT_EQ(with_os2.metrics.win_descent, 400);
  MetricsFace no_os2;
  no_os2.os2 = false;
  const Measured without = measure(no_os2);
  EXPECT_EQ(without.metrics.hhea_ascender, 850);
  // Without OS/2, only the hhea metrics are set.
  EXPECT_FALSE(without.metrics.typo_ascender || without.metrics.typo_descender ||
               without.metrics.win_ascent || without.metrics.win_descent);
}

TEST(PreviewMetrics, BodyHeights) {
  using Opt = std::optional<std::uint16_t>;
  const Bytes none = {};
  testing::HeadOptions loca_format_2;
  loca_format_2.index_to_loc_format = 2;
  // An extra byte gives loca an odd length, so the x glyph cannot be measured and sxHeight is
  // used.
  Bytes odd_loca = glyph_data({none, simple_glyph(1062)}).loca;
  odd_loca.push_back(0);
  Bytes eleven = simple_glyph(1062);
  // At 11 bytes this simple glyph is not measurable, while the 10-byte composite below is
  // measured, which shows that 10 bytes are enough to read its height.
  eleven.resize(11);
  Bytes composite10 = composite_glyph({0}, std::nullopt, 880);
  composite10.resize(10);
  struct Case {
    const char* name;
    MetricsFace face;
    Opt latin, arabic;
    std::uint64_t work;
  } cases[] = {
      {"x measured over sxHeight", {{{U'x', 1}}, {none, simple_glyph(1062)}}, 1062, {}, 3},
      {"no x: sxHeight", {}, 1000, {}, 3},
      {"no x, sxHeight 0", {.x_height = 0}, {}, {}, 3},
      {"no x, no sxHeight", {.x_height = std::nullopt}, {}, {}, 3},
      {"x with yMax 0: sxHeight", {{{U'x', 1}}, {none, simple_glyph(0)}}, 1000, {}, 3},
      {"x with negative yMax, sxHeight -5",
       {.cmap = {{U'x', 1}}, .glyphs = {none, simple_glyph(-3)}, .x_height = -5},
       {},
       {},
       3},
      {"x of 11 bytes is not measurable",
       {.cmap = {{U'x', 1}}, .glyphs = {none, eleven}, .long_offsets = true},
       1000,
       {},
       3},
      {"composite x of 10 bytes", {{{U'x', 1}}, {none, composite10}}, 880, {}, 3},
      {"x past the loca entries", {{{U'x', 5}}, {none, simple_glyph(1062)}}, 1000, {}, 3},
      {"long offsets",
       {.cmap = {{U'x', 1}}, .glyphs = {none, simple_glyph(1062)}, .long_offsets = true},
       1062,
       {},
       3},
      // Any format but 1 reads as short offsets here.
      {"loca format 2",
       {.cmap = {{U'x', 1}},
        .glyphs = {none, simple_glyph(1062)},
        .adjust = {{"head", testing::head_table(loca_format_2)}}},
       1062,
       {},
       3},
      {"odd loca length",
       {.cmap = {{U'x', 1}}, .glyphs = {none, simple_glyph(1062)}, .adjust = {{"loca", odd_loca}}},
       1000,
       {},
       3},
      {"no glyf",
       {.cmap = {{U'x', 1}}, .glyphs = {none, simple_glyph(1062)}, .adjust = {{"glyf", {}}}},
       1000,
       {},
       3},
      {"three Arabic letters: the median",
       {{{0x0633, 1}, {0x0647, 2}, {0x0645, 3}},
        {none, simple_glyph(1400), simple_glyph(900), simple_glyph(1100)}},
       1000,
       1100,
       3},
      {"two Arabic letters: the larger",
       {{{0x0633, 1}, {0x0645, 2}}, {none, simple_glyph(900), simple_glyph(1400)}},
       1000,
       1400,
       3},
      {"only meem", {{{0x0645, 1}}, {none, simple_glyph(1250)}}, 1000, 1250, 3},
      {"Arabic letters with empty glyphs", {{{0x0633, 1}, {0x0645, 1}}, {none, none}}, 1000, {}, 3},
      {"symbol face",
       {{{U'x', 1}, {0x0645, 1}}, {none, simple_glyph(1062)}, CmapKind::symbol()},
       1000,
       {},
       0},
      {"legacy code page face, no sxHeight",
       {{{U'x', 1}}, {none, simple_glyph(1062)}, CmapKind::legacy_codepage(1256), std::nullopt},
       {},
       {},
       0},
      // A CFF face has no glyf or loca: nothing is measured, the work is still charged.
      {"CFF face",
       {.cmap = {{U'x', 1}, {0x0645, 1}},
        .glyphs = {none, simple_glyph(1062)},
        .adjust = {{"glyf", {}}, {"loca", {}}}},
       1000,
       {},
       3},
  };
  for (const Case& c : cases) {
    const Measured m = measure(c.face);
    EXPECT_EQ(m.metrics.latin_body, c.latin) << c.name;
    EXPECT_EQ(m.metrics.arabic_body, c.arabic) << c.name;
    EXPECT_EQ(m.work, c.work) << c.name;
  }
}

}  // namespace
}  // namespace tolvane
