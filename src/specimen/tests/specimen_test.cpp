/*
 * Unit tests for the specimen module, using synthetic fonts built in memory. block_face builds
 * fonts of rectangular glyphs half an em wide, so widths and ink heights are exact numbers: at 20
 * px a glyph is 10 px wide and 12 px tall. SpecimenTest installs the "latin" and "mixed" faces and
 * runs one frame before each test. Tests that add more faces install them and run another frame
 * before using them. The tests cover the caches of preview checks and catalogue samples, the runs
 * of specimen jobs, painting, wrapping into rows, and how preview sizes are chosen.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "fontindex/coverage.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "langs/catalogue.h"
#include "specimen/checked_runs.h"
#include "specimen/specimen_layout.h"
#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using namespace testing;
using gui::Color;
using gui::FontFamily;
using gui::FontId;
using gui::Rect;
using gui::Vec2;

// Used as a requested size, to check the fallback for values that are not finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A face of block glyphs 500 units wide (1000 per em), one per character, `heights` giving the
// ink height of a character in font units (600 otherwise).
Bytes block_face(std::u32string_view chars, const std::map<char32_t, std::int16_t>& heights = {}) {
  // Glyph 0 stays an empty glyph for unmapped characters, and each character maps to the next
  // index, in the order given. A repeated character would be remapped to its later glyph, which is
  // why chars is deduplicated before it is passed in.
  std::map<std::uint32_t, std::uint16_t> map;
  std::vector<Bytes> glyphs{Bytes{}};
  for (const char32_t c : chars) {
    map[c] = static_cast<std::uint16_t>(glyphs.size());
    // At 20 px with 1000 units per em, 600 units give the 12 px ascent the tests expect.
    const auto h = heights.contains(c) ? heights.at(c) : std::int16_t{600};
    // The space gets an empty outline, so it adds width but no ink.
    glyphs.push_back(c == U' ' ? Bytes{} : outline_glyph({rectangle(50, 0, 450, h)}));
  }
  // A format 4 subtable under platform 3, encoding 1, maps Basic Multilingual Plane code points,
  // which covers every character used here.
  return build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4(map)}}));
}

const std::u32string_view kLatin = U"abx() ";
// Adds Arabic letters, Hebrew letters and the Arabic-Indic digits one and two to the Latin set.
// U+0632 is not included, so the marking test can show it as missing.
const std::u32string_view kMixed = U"abx() \u0628\u062A\u0633\u0647\u0645\u05E9\u05DC\u0661\u0662";

// Installs each face as a one-key family of its name; in effect from the next frame.
void install(gui::Context& ctx, const std::vector<std::pair<std::string, Bytes>>& faces) {
  gui::FontDefinitions defs = ctx.next_font_definitions();
  for (const auto& [name, bytes] : faces) {
    // insert_or_assign replaces a face already installed under the same name.
    defs.font_data.insert_or_assign(name, gui::make_font_data(gui::FontBytes::owned(bytes)));
    defs.families.insert_or_assign(FontFamily::named(name), std::vector{name});
  }
  ctx.set_font_definitions(std::move(defs));
}

class SpecimenTest : public ::testing::Test {
 protected:
  SpecimenTest() {
    install(runner_.ctx(), {{"latin", block_face(kLatin)}, {"mixed", block_face(kMixed)}});
    runner_.run_frame({});
  }
  gui::Context& ctx() { return runner_.ctx(); }
  // Runs one frame with a central panel.
  void in_panel(const std::function<void(gui::Ui&)>& body) {
    runner_.run_frame([&](gui::Context& c) { gui::central_panel(c, body); });
  }
  std::vector<std::string> run_texts(const SpecimenJob& job) {
    std::vector<std::string> texts;
    for (const SpecimenRun& r : job.runs) texts.push_back(r.text->text());
    return texts;
  }

  gui::HeadlessRunner runner_;
  const FontFamily latin_ = FontFamily::named("latin");
  const FontFamily mixed_ = FontFamily::named("mixed");
};

// ---- checks of installed faces

TEST_F(SpecimenTest, ChecksOfFamiliesThatCannotBeCheckedAreNotKept) {
  // "two" has two keys and "empty-key" names a key with no font data; neither can be checked.
  gui::FontDefinitions defs = ctx().next_font_definitions();
  defs.families[FontFamily::named("two")] = {"latin", "mixed"};
  defs.families[FontFamily::named("empty-key")] = {"nothing-here"};
  ctx().set_font_definitions(defs);
  runner_.run_frame({});
  struct Case {
    FontFamily family;
    std::string_view error;
  };
  const Case cases[] = {
      {FontFamily::named("not-installed"), kCheckFaceNotInstalled},
      {FontFamily::named("two"), kCheckFamilyNotSingle},
      {FontFamily::named("empty-key"), kCheckFaceBytesUnavailable},
  };
  for (const Case& c : cases) {
    const PreviewCheck check = checked_preview_run(ctx(), c.family, "ab");
    EXPECT_EQ(check.error, std::string(c.error)) << c.family.name();
    EXPECT_TRUE(check.missing.empty());
  }
  // A check that ended in an error is not cached.
  EXPECT_EQ(checked_preview_runs(ctx()).size(), 0u);
}

TEST_F(SpecimenTest, ACheckMadeBeforeTheFaceIsInstalledIsMadeAgain) {
  const FontFamily late = FontFamily::named("late");
  EXPECT_EQ(checked_preview_run(ctx(), late, "ab").error, std::string(kCheckFaceNotInstalled));
  install(ctx(), {{"late", block_face(U"ab")}});
  runner_.run_frame({});
  const PreviewCheck check = checked_preview_run(ctx(), late, "ab");
  EXPECT_TRUE(check.passes());
  EXPECT_EQ(check.shaped_glyphs, 2u);
  ASSERT_EQ(checked_preview_runs(ctx()).size(), 1u);
  // The cache is keyed by the family's identity together with the text.
  EXPECT_TRUE(checked_preview_runs(ctx()).find({late.identity(), "ab"}));
  // A miss is a result like any other: kept.
  EXPECT_EQ(checked_preview_run(ctx(), late, "abc").missing, std::vector<char32_t>{U'c'});
  EXPECT_EQ(checked_preview_runs(ctx()).size(), 2u);
}

TEST_F(SpecimenTest, TheCacheIsEmptiedWholeWhenFull) {
  // Lengths 0 to 255 give 256 distinct texts, which fill the cache. The next new text empties it
  // completely, leaving only that entry.
  for (int i = 0; i < 256; ++i) checked_preview_run(ctx(), latin_, std::string(i, 'a'));
  EXPECT_EQ(checked_preview_runs(ctx()).size(), 256u);
  checked_preview_run(ctx(), latin_, "b");
  EXPECT_EQ(checked_preview_runs(ctx()).size(), 1u);
}

TEST_F(SpecimenTest, CatalogueSampleOfALanguageWithAnUnmappedExemplarLetter) {
  // The first language with an exemplar letter that its sample does not use; that letter is
  // left out of the face.
  const CatalogueLanguage* language = nullptr;
  std::u32string sample_chars, letters;
  char32_t absent = 0;
  // For the first language with an exemplar row, absent ends up as the last exemplar letter its
  // sample does not use; if there is no such letter, the search moves on to the next language.
  for (const CatalogueLanguage& l : catalogue_languages()) {
    const ExemplarRow* row = find_exemplar_row(l.code);
    if (!row) continue;
    sample_chars.clear();
    letters.clear();
    for_each_code_point(l.sample, [&](char32_t c) { sample_chars += c; });
    for_each_code_point(row->characters, [&](char32_t c) { letters += c; });
    for (const char32_t c : letters)
      if (sample_chars.find(c) == std::u32string::npos) absent = c;
    if (absent != 0) {
      language = &l;
      break;
    }
  }
  ASSERT_TRUE(language);
  // The face covers the sample's characters and every exemplar letter except absent. The list is
  // sorted and deduplicated because block_face gives each entry its own glyph.
  std::u32string chars = sample_chars;
  std::string covered;
  for (const char32_t c : letters)
    if (c != absent) {
      chars += c;
      append_utf8(covered, c);
    }
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());

  const FontFamily family = FontFamily::named("language");
  // Before the face exists the result is empty and incomplete, and it is not cached.
  const CatalogueSample before = catalogue_sample(ctx(), family, *language);
  EXPECT_TRUE(before.text.empty());
  EXPECT_FALSE(before.complete);
  EXPECT_EQ(checked_catalogue(ctx()).size(), 0u) << "made without the face: not kept";

  install(ctx(), {{"language", block_face(chars)}});
  runner_.run_frame({});
  const CatalogueSample sample = catalogue_sample(ctx(), family, *language);
  EXPECT_FALSE(sample.complete);
  // When an exemplar letter is missing, the text is the exemplar letters the face does map, in the
  // row's order, not the language sample.
  EXPECT_EQ(sample.text, covered);
  EXPECT_EQ(sample.missing, std::vector<char32_t>{absent});
  EXPECT_EQ(checked_catalogue(ctx()).size(), 1u);
  // A repeat call returns the cached result, which must equal the first one.
  EXPECT_EQ(catalogue_sample(ctx(), family, *language), sample);
}

TEST_F(SpecimenTest, InterfaceFontsAndCodePointTexts) {
  EXPECT_TRUE(interface_font_maps_char(ctx(), U'a'));
  EXPECT_TRUE(interface_font_maps_char(ctx(), 0x0628));  // the built-in Arabic font
  // A private-use code point that no interface font maps.
  EXPECT_FALSE(interface_font_maps_char(ctx(), 0xE000));
  EXPECT_EQ(join_codepoint_texts(ctx(), {0x0628}), "\u0628 (U+0628)");
  // Entries are joined by a middle dot. A character the interface fonts cannot show appears as its
  // code in place of the glyph.
  EXPECT_EQ(join_codepoint_texts(ctx(), {0xE000, U'a'}), "U+E000 (U+E000) \u00B7 a (U+0061)");
  EXPECT_EQ(join_codepoint_texts(ctx(), {}), "");
}

// ---- specimen jobs

TEST_F(SpecimenTest, AnEmptyTextIsAnEmptyJob) {
  const SpecimenJob job = build_specimen_job(ctx(), "", FontId{20, latin_}, false, Color::white());
  EXPECT_TRUE(job.runs.empty());
  EXPECT_EQ(job.width, 0.0f);
  EXPECT_EQ(job.ascent, 0.0f);
  EXPECT_EQ(job.descent, 0.0f);
  EXPECT_FALSE(job.refused);
  EXPECT_EQ(specimen_height(ctx(), "", latin_, 20, false), 8.0f);
}

TEST_F(SpecimenTest, ALatinRunTakesItsWidthAndInkFromTheFace) {
  const SpecimenJob job =
      build_specimen_job(ctx(), "ab", FontId{20, latin_}, false, Color::white());
  ASSERT_EQ(job.runs.size(), 1u);
  // 2 glyphs × 500/1000 em × 20 px = 20 px.
  EXPECT_FLOAT_EQ(job.width, 20.0f);  // two glyphs of half an em
  EXPECT_NEAR(job.ascent, 12.0f, 0.01f);
  EXPECT_NEAR(job.descent, 0.0f, 0.01f);
  EXPECT_EQ(job.runs[0].text->resolved_family(), latin_);
  EXPECT_EQ(specimen_height(ctx(), "ab", latin_, 20, false), 20.0f);
}

TEST_F(SpecimenTest, SegmentsBecomeRuns) {
  const FontId font{20, mixed_};
  struct Case {
    const char* what;
    std::string text;
    bool rtl;
    std::vector<std::string> runs;  // visual order
    std::vector<bool> run_rtl;
  };
  // Runs are listed in visual order, and run_rtl gives each run's direction as the text engine
  // laid it out.
  const Case cases[] = {
      {"Latin", "ab", false, {"ab"}, {false}},
      {"Latin then Arabic-Indic digits: one run per character",
       "ab\u0661\u0662",
       false,
       {"a", "b", "\u0661", "\u0662"},
       {false, false, false, false}},
      {"Arabic in logical order", "\u0628\u062A", false, {"\u0628\u062A"}, {true}},
      {"Hebrew right to left in logical order", "\u05E9\u05DC", false, {"\u05E9\u05DC"}, {true}},
      {"a right-to-left base puts the Arabic at the left",
       "ab \u0628\u062A",
       true,
       {"\u0628\u062A", " ", "ab"},
       {true, true, false}},
      {"a left-to-right base",
       "ab \u0628\u062A",
       false,
       {"ab", " ", "\u0628\u062A"},
       {false, false, true}},
  };
  for (const Case& c : cases) {
    const SpecimenJob job = build_specimen_job(ctx(), c.text, font, c.rtl, Color::white());
    EXPECT_FALSE(job.refused) << c.what;
    EXPECT_EQ(run_texts(job), c.runs) << c.what;
    std::vector<bool> rtl;
    // Runs must abut: each run's x is the sum of the widths before it, and the job's width is the
    // total.
    float x = 0.0f;
    for (const SpecimenRun& r : job.runs) {
      rtl.push_back(r.text->format().rtl);
      EXPECT_FLOAT_EQ(r.x, x) << c.what;
      x += r.text->rect().width();
    }
    EXPECT_EQ(rtl, c.run_rtl) << c.what;
    EXPECT_FLOAT_EQ(job.width, x) << c.what;
  }
}

TEST_F(SpecimenTest, RightToLeftRunsAreOrderedAndMirroredByTheTextEngine) {
  const SpecimenJob hebrew =
      build_specimen_job(ctx(), "\u05E9\u05DC", FontId{20, mixed_}, false, Color::white());
  ASSERT_EQ(hebrew.runs.size(), 1u);
  const auto glyphs = hebrew.runs[0].text->glyphs();
  ASSERT_EQ(glyphs.size(), 2u);
  // Visual order: the glyph at the left belongs to the second character.
  EXPECT_EQ(glyphs[0].char_index, 1u) << "the second letter stands at the left";

  // "(" alone in a right-to-left segment shows as ")".
  const SpecimenJob paren =
      build_specimen_job(ctx(), "(", FontId{20, latin_}, true, Color::white());
  ASSERT_EQ(paren.runs.size(), 1u);
  ASSERT_EQ(paren.runs[0].text->glyphs().size(), 1u);
  const SpecimenJob closing =
      build_specimen_job(ctx(), ")", FontId{20, latin_}, false, Color::white());
  // Mirroring in a right-to-left segment gives "(" the same glyph id as ")".
  EXPECT_EQ(paren.runs[0].text->glyphs()[0].glyph_id, closing.runs[0].text->glyphs()[0].glyph_id);
}

TEST_F(SpecimenTest, ARunTheFaceCannotDrawIsLeftOut) {
  const SpecimenJob job =
      build_specimen_job(ctx(), "ab \u0628", FontId{20, latin_}, false, Color::white());
  EXPECT_TRUE(job.refused);
  // The Arabic run is dropped, and the job is marked refused.
  EXPECT_EQ(run_texts(job), (std::vector<std::string>{"ab", " "}));
}

TEST_F(SpecimenTest, MarkingShowsMissingCharactersInTheInterfaceFont) {
  const SpecimenJob job =
      paint_specimen(ctx(), "aXb", FontId{20, latin_}, false, Color::white(), true);
  EXPECT_FALSE(job.refused);
  // With marking on, the text is split into runs around the missing character. That character is
  // drawn in the proportional interface font, in the marker color.
  ASSERT_EQ(run_texts(job), (std::vector<std::string>{"a", "X", "b"}));
  EXPECT_EQ(job.runs[1].missing, U'X');
  EXPECT_FALSE(job.runs[0].missing);
  EXPECT_EQ(job.runs[1].text->resolved_family(), FontFamily::proportional());
  EXPECT_EQ(job.runs[1].text->format().color, kMissingMarkerColor);
  // The marker run takes its own width, so the run after it starts past both.
  EXPECT_FLOAT_EQ(job.runs[2].x,
                  job.runs[0].text->rect().width() + job.runs[1].text->rect().width());

  // A character no interface font has is shown by its code.
  const SpecimenJob coded =
      paint_specimen(ctx(), "a\uE000", FontId{20, latin_}, false, Color::white(), true);
  ASSERT_EQ(coded.runs.size(), 2u);
  EXPECT_EQ(coded.runs[1].text->text(), "U+E000");

  // Right to left: the pieces of the segment are placed from the right.
  const SpecimenJob arabic =
      paint_specimen(ctx(), "\u0628\u0632\u062A", FontId{20, mixed_}, true, Color::white(), true);
  // With a right-to-left base the per-character runs come in reversed, visual order.
  ASSERT_EQ(run_texts(arabic), (std::vector<std::string>{"\u062A", "\u0632", "\u0628"}));
  EXPECT_EQ(arabic.runs[1].missing, U'\u0632');
}

TEST_F(SpecimenTest, TheMarkerIsUnderlinedAndTellsWhatIsMissing) {
  const Rect rect{{100, 100}, {400, 160}};
  Rect marker_box;
  const auto body = [&](gui::Ui& ui) {
    SpecimenJob job =
        paint_specimen(ui.ctx(), "aXb", FontId{20, latin_}, false, Color::white(), true);
    // The copy is kept because job is moved into paint_specimen_job. The marker's box is its run
    // rectangle shifted by the panel's left edge plus the run's x.
    const SpecimenJob copy = job;
    const SpecimenPaint paint =
        paint_specimen_job(ui, rect, std::move(job), false, Color::white(), 4, 4);
    EXPECT_FALSE(paint.truncated);
    marker_box = copy.runs[1].text->rect().translate({rect.min.x + copy.runs[1].x, 0.0f});
  };
  in_panel(body);
  // After the pointer moves onto the marker, two more frames are run before the tooltip is looked
  // for.
  runner_.move_pointer({marker_box.center().x, 130});
  in_panel(body);
  in_panel(body);
  // U+0058 is the code of "X".
  EXPECT_TRUE(ctx().find_access(gui::Role::Tooltip, "not in this font: U+0058"));
}

TEST_F(SpecimenTest, ARefusedJobPaintsOnlyItsMessage) {
  in_panel([&](gui::Ui& ui) {
    SpecimenJob job =
        build_specimen_job(ui.ctx(), "\u0628", FontId{20, latin_}, false, Color::white());
    ASSERT_TRUE(job.refused);
    ImDrawList* list = ui.painter().draw_list();
    const int before = list->VtxBuffer.Size;
    const SpecimenPaint paint =
        paint_specimen_job(ui, {{10, 10}, {300, 50}}, std::move(job), false, Color::white(), 4, 4);
    EXPECT_FALSE(paint.truncated);
    // An ink rectangle that is not finite means no specimen glyphs were drawn.
    EXPECT_FALSE(paint.ink.is_finite());
    const auto message = ui.ctx().layout(kSpecimenRefusedText,
                                         FontId{11, FontFamily::proportional()}, Color::white());
    EXPECT_GT(list->VtxBuffer.Size, before);
    // Only the refusal message at 11 px is drawn, at no more than four vertices per glyph.
    EXPECT_LE(list->VtxBuffer.Size - before, static_cast<int>(message->glyphs().size()) * 4);
  });
}

TEST_F(SpecimenTest, AWideSpecimenFadesOutTowardsItsFarEdge) {
  // 50 glyphs of 10 px: 500 px in a rectangle of 200.
  const std::string text(50, 'a');
  for (const bool rtl : {false, true}) {
    in_panel([&](gui::Ui& ui) {
      const Rect rect{{100, 100}, {300, 140}};
      SpecimenJob job = build_specimen_job(ui.ctx(), text, FontId{20, latin_}, rtl, Color::white());
      ASSERT_FLOAT_EQ(job.width, 500.0f);
      ImDrawList* list = ui.painter().draw_list();
      const int before = list->VtxBuffer.Size;
      const SpecimenPaint paint =
          paint_specimen_job(ui, rect, std::move(job), rtl, Color::white(), 4, 4);
      EXPECT_TRUE(paint.truncated);
      EXPECT_GE(paint.ink.min.x, rect.min.x);
      EXPECT_LE(paint.ink.max.x, rect.max.x);
      int seen = 0;
      for (int i = before; i < list->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = list->VtxBuffer[i];
        // Distance in from the far edge: the right edge for left-to-right text, the left edge for
        // right-to-left.
        const float inward = rtl ? v.pos.x - rect.min.x : rect.max.x - v.pos.x;
        const unsigned alpha = v.col >> IM_COL32_A_SHIFT;
        // The fade is 32 px wide: alpha rises linearly from 0 at the edge to 255 at 32 px in. For
        // example, 16 px in gives about 127.5.
        if (inward >= 32.0f) {
          EXPECT_EQ(alpha, 255u) << inward;
        } else if (inward <= 0.0f) {
          EXPECT_EQ(alpha, 0u) << inward;
        } else {
          EXPECT_NEAR(alpha, 255.0f * inward / 32.0f, 1.5f) << inward;
          ++seen;
        }
      }
      EXPECT_GT(seen, 0) << "some glyph edges lie inside the fade";
    });
  }
}

TEST_F(SpecimenTest, JobsArePlacedAtTheReadingStartOnOneBaseline) {
  for (const bool rtl : {false, true}) {
    in_panel([&](gui::Ui& ui) {
      const Rect rect{{100, 100}, {400, 160}};
      SpecimenJob job = build_specimen_job(ui.ctx(), "ab", FontId{20, latin_}, rtl, Color::white());
      const Rect ink = job.runs.at(0).text->ink();
      const SpecimenPaint paint =
          paint_specimen_job(ui, rect, std::move(job), rtl, Color::white(), 16, 4);
      // Ink 12 px above the baseline; top pad 16, bottom 4, 40 px free: baseline at 100 + 36.
      EXPECT_NEAR(paint.ink.max.y, 136.0f, 0.01f);
      // 136 minus the 12 px of ink above the baseline.
      EXPECT_NEAR(paint.ink.min.y, 124.0f, 0.01f);
      if (rtl) {
        // In a 300 px wide rectangle the 20 px job starts at 400 − 20 = 380.
        EXPECT_NEAR(paint.ink.max.x, 380.0f + ink.max.x, 0.01f);  // the 20 px end at the right
      } else {
        EXPECT_NEAR(paint.ink.min.x, 100.0f + ink.min.x, 0.01f);
      }
    });
  }
}

TEST_F(SpecimenTest, LinesWrapByWordsAndKeepALongWordAlone) {
  const float size = 20;  // a glyph is 10 px wide; every row is 12 + 0 + 8 = 20 high
  struct Case {
    const char* what;
    std::string text;
    float width;
    int rows;
  };
  const Case cases[] = {
      {"one row", "ab ab", 200, 1},
      {"two words per row", "ab ab ab ab ab", 60, 3},
      {"a line feed, and a trailing one", "ab\nab\n", 200, 3},
      {"a word wider than the row", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa ab", 100, 2},
  };
  for (const Case& c : cases) {
    in_panel([&](gui::Ui& ui) {
      gui::Ui column = ui.child({{0, 0}, {c.width, 800}}, gui::Layout::top_down());
      const gui::Response r =
          specimen_lines(column, c.text, latin_, size, false, Color::white(), false);
      // The response spans the column's full width, however wide the rows are.
      EXPECT_FLOAT_EQ(r.rect.width(), c.width) << c.what;
      EXPECT_FLOAT_EQ(r.rect.height(), 20.0f * static_cast<float>(c.rows)) << c.what;
    });
  }
}

TEST_F(SpecimenTest, RowsBreakAfterWhiteSpaceAndBetweenTheCharactersOfChinese) {
  install(ctx(), {{"cjk", block_face(U"ab 天地玄黄，宇宙")}});
  runner_.run_frame({});
  struct Case {
    const char* what;
    std::string text;
    float width;  // a glyph is 10 px wide
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"white space collapses to one space and leaves the ends",
       " ab\t ab  ab ab\u3000ab ",
       60,
       {"ab ab", "ab ab", "ab"}},
      {"Chinese breaks between characters, never before a comma",
       "天地玄黄，宇宙",
       40,
       {"天地玄", "黄，宇宙"}},
      {"after a space and then between characters",
       "ab 天地玄黄，宇宙",
       60,
       {"ab 天地玄", "黄，宇宙"}},
      {"a character wider than the row stands alone", "天地", 5, {"天", "地"}},
      {"an empty line", "", 60, {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const SpecimenRow& row : specimen_rows(ctx(), c.text, FontId{20, FontFamily::named("cjk")},
                                                false, Color::white(), false, c.width)) {
      texts.push_back(row.text);
      EXPECT_FALSE(row.job.refused) << c.what;
    }
    EXPECT_EQ(texts, c.rows) << c.what;
  }
}

// ---- sizes

TEST(PreviewSizes, FromTheFaceMetrics) {
  const auto face = [](std::uint16_t upm, std::optional<std::int16_t> x_height,
                       std::optional<std::int16_t> cap_height,
                       std::optional<PreviewMetrics> preview = std::nullopt) {
    FaceRecord r;
    r.metrics.upm = upm;
    r.metrics.x_height = x_height;
    r.metrics.cap_height = cap_height;
    r.preview_metrics = preview;
    return r;
  };
  PreviewMetrics bodies;
  bodies.latin_body = 400;
  bodies.arabic_body = 250;
  struct Case {
    const char* what;
    FaceRecord face;
    std::string_view script;
    float requested;
    float expected;
  };
  // Worked examples: an x-height of 500/1000 em turns 16 px into 16 / 0.5 = 32, and a Latin body
  // of 400 gives 16 / 0.4 = 40. Out-of-range bodies are raised or cut: 1 unit becomes a tenth of
  // the em (16 / 0.1 = 160), and 30 em becomes 1.5 em (30 / 1.5 = 20). A request of 0.5 becomes 1,
  // giving 2, which is raised to 6; 200 gives 400, which is cut to 240.
  const Case cases[] = {
      {"Latin from the cap height", face(1000, std::nullopt, 700), "Latn", 16, 16 * 1000 / 504.0f},
      {"Latin from the x-height", face(1000, 500, 700), "Latn", 16, 32},
      {"a zero x-height is not set", face(1000, 0, 700), "Cyrl", 16, 16 * 1000 / 504.0f},
      {"Latin body first", face(1000, 500, 700, bodies), "Grek", 16, 40},
      {"Latin without metrics: half the em", face(1000, std::nullopt, std::nullopt), "Latn", 16,
       32},
      {"Arabic body", face(1000, 500, 700, bodies), "Arab", 10, 40},
      {"Arabic without: 0.42 em", face(1000, 500, 700), "Aran", 16, 16 / 0.42f},
      {"other scripts from the cap height", face(2000, 1000, 1400), "Hani", 14, 20},
      {"a tag of another length", face(1000, 500, 700), "Latin", 14, 20},
      {"upm 0 is one unit", face(0, std::nullopt, std::nullopt), "Latn", 16, 32},
      {"NaN asks for 18", face(1000, 500, 700), "Latn", kNaN, 36},
      {"infinity asks for 18", face(1000, 500, 700), "Latn", std::numeric_limits<float>::infinity(),
       36},
      {"0.5 asks for 1, then 6", face(1000, 500, 700), "Latn", 0.5f, 6},
      {"clamped to 240", face(1000, 500, 700), "Latn", 200, 240},
      {"a tiny body is a tenth of the em", face(1000, 1, 700), "Latn", 16, 160},
      {"a huge body is 1.5 em", face(1000, std::nullopt, 30000), "Hebr", 30, 20},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(optical_preview_size(c.face, c.script, c.requested), c.expected, 1e-3f) << c.what;
}

TEST_F(SpecimenTest, FromTheInkOfSampleLetters) {
  // Seen, heh and meem at 9.6, 14.4 and 12 px when drawn at 32: the median is 12.
  install(
      ctx(),
      {{"arabic", block_face(U"\u0633\u0647\u0645", {{0x0633, 300}, {0x0647, 450}, {0x0645, 375}})},
       {"tiny", block_face(U"x", {{U'x', 50}})}});
  runner_.run_frame({});
  FaceRecord face;
  face.metrics.upm = 1000;
  face.metrics.x_height = 500;
  face.metrics.cap_height = 700;
  const FontFamily arabic = FontFamily::named("arabic");
  // Heights of 300, 450 and 375 units give 9.6, 14.4 and 12 px at 32 px; the median is 12, so 16 ×
  // 32 / 12 ≈ 42.67.
  EXPECT_NEAR(script_preview_size(ctx(), face, arabic, "Arab", 16), 16 * 32 / 12.0f, 0.01f);
  // "x" is 600 units: 19.2 px at 32.
  EXPECT_NEAR(script_preview_size(ctx(), face, latin_, "Latn", 16), 16 * 32 / 19.2f, 0.01f);
  // NaN is taken as 1, giving 1 × 32 / 19.2 ≈ 1.67, which is raised to 6.
  EXPECT_EQ(script_preview_size(ctx(), face, latin_, "Latn", kNaN), 6.0f);  // asked as 1
  // 1.6 px of ink: clamped to 240.
  EXPECT_EQ(script_preview_size(ctx(), face, FontFamily::named("tiny"), "Latn", 16), 240.0f);
  // No letter to measure, or no sample letters for the script: from the metrics.
  EXPECT_NEAR(script_preview_size(ctx(), face, arabic, "Latn", 16), 32.0f, 0.01f);
  EXPECT_NEAR(script_preview_size(ctx(), face, latin_, "Cyrl", 16), 32.0f, 0.01f);
  // From the cap height: 700/1000 em turns 14 px into 14 / 0.7 = 20.
  EXPECT_NEAR(script_preview_size(ctx(), face, latin_, "Hani", 14), 20.0f, 0.01f);
}

}  // namespace
}  // namespace tolvane
