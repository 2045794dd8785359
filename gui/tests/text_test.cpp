#include "gui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/context.h"
#include "gui/headless.h"

namespace tolvane::gui {
namespace {

TextFormat format(float size, bool rtl, FontFamily family = FontFamily::proportional()) {
  TextFormat f;
  f.font = FontId{size, std::move(family)};
  f.rtl = rtl;
  return f;
}

const std::string& key_of(const LaidOutText& t, const TextGlyph& g) {
  return t.fonts()[g.font].key;
}

// The glyph whose cluster starts at character `c`.
const TextGlyph* glyph_of_char(const LaidOutText& t, std::uint32_t c) {
  for (const TextGlyph& g : t.glyphs()) {
    if (g.char_index == c) return &g;
  }
  return nullptr;
}

TEST(TextShaping, ArabicWordJoinsAndRunsRightToLeft) {
  Context ctx;
  // Beh, yeh, teh: all three join, so every letter takes a contextual form.
  const std::string word = "\u0628\u064A\u062A";
  const TextRef joined = ctx.layout(word, format(24, true));
  ASSERT_EQ(joined->glyphs().size(), 3u);
  const char* letters[] = {"\u0628", "\u064A", "\u062A"};
  for (std::uint32_t c = 0; c < 3; ++c) {
    const TextRef alone = ctx.layout(letters[c], format(24, true));
    ASSERT_EQ(alone->glyphs().size(), 1u);
    const TextGlyph* g = glyph_of_char(*joined, c);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(key_of(*joined, *g), kArabicUiFontKey);
    EXPECT_NE(g->glyph_id, alone->glyphs()[0].glyph_id)
        << "letter " << c << " kept its isolated form";
  }
  // Right to left: the first letter stands rightmost, the last leftmost.
  EXPECT_GT(glyph_of_char(*joined, 0)->pos.x, glyph_of_char(*joined, 1)->pos.x);
  EXPECT_GT(glyph_of_char(*joined, 1)->pos.x, glyph_of_char(*joined, 2)->pos.x);
  EXPECT_GT(joined->chars()[0].x, joined->chars()[2].x);
  EXPECT_TRUE(joined->chars()[0].rtl);

  // The same word laid out left to right (as the caller asks) keeps logical order on screen.
  const TextRef ltr = ctx.layout(word, format(24, false));
  EXPECT_LT(glyph_of_char(*ltr, 0)->pos.x, glyph_of_char(*ltr, 2)->pos.x);
}

TEST(TextShaping, EachCharacterTakesTheFamilysFirstFontThatMapsIt) {
  Context ctx;
  // H, a space, alef, lam, a small right-pointing triangle, a check mark and a right arrow.
  const std::string text = "H \u0627\u0644 \u25B8\u2713\u2192";
  const TextRef t = ctx.layout(text, format(16, false));
  struct Case {
    std::uint32_t ch;
    std::string_view key;
  };
  const Case cases[] = {{0, kProportionalFontKey}, {2, kArabicUiFontKey}, {3, kArabicUiFontKey},
                        {5, kSymbolsFontKey},      {6, kSymbolsFontKey},  {7, kSymbolsAltFontKey}};
  for (const Case& c : cases) {
    const TextGlyph* g = glyph_of_char(*t, c.ch);
    ASSERT_NE(g, nullptr) << c.ch;
    EXPECT_EQ(key_of(*t, *g), c.key) << "character " << c.ch;
    EXPECT_NE(g->glyph_id, 0u) << c.ch;
  }
}

TEST(TextShaping, LaterFontsServeOnlyWhatEarlierOnesLackAndOnlyWithinTheFamily) {
  HeadlessRunner h;
  FontDefinitions defs = FontDefinitions::interface_defaults();
  defs.families[FontFamily::named("mono-first")] = {std::string(kMonospaceFontKey),
                                                    std::string(kProportionalFontKey)};
  defs.families[FontFamily::named("latin-only")] = {std::string(kProportionalFontKey)};
  h.ctx().set_font_definitions(defs);
  h.run_frame({});
  Context& ctx = h.ctx();
  // Both fonts map "A": the earlier one gives it. Only Noto Sans maps U+1E9E (capital sharp s).
  const TextRef t = ctx.layout("A\u1E9E", format(16, false, FontFamily::named("mono-first")));
  EXPECT_EQ(key_of(*t, *glyph_of_char(*t, 0)), kMonospaceFontKey);
  EXPECT_EQ(key_of(*t, *glyph_of_char(*t, 1)), kProportionalFontKey);
  // Arabic outside the family's fonts is not taken from the interface's Arabic font: it stays
  // in the family's first font as .notdef.
  const TextRef a = ctx.layout("\u0628", format(16, false, FontFamily::named("latin-only")));
  ASSERT_EQ(a->glyphs().size(), 1u);
  EXPECT_EQ(key_of(*a, a->glyphs()[0]), kProportionalFontKey);
  EXPECT_EQ(a->glyphs()[0].glyph_id, 0u);
}

TEST(TextShaping, GlyphsCarryCodePointIndicesAcrossSurrogatesAndMarks) {
  Context ctx;
  // a, U+1F600 (one code point, two UTF-16 units), b, then e with a combining acute.
  const TextRef t = ctx.layout("a\U0001F600be\u0301", format(16, false));
  ASSERT_EQ(t->char_count(), 5u);
  std::vector<std::uint32_t> starts;
  for (const TextGlyph& g : t->glyphs()) starts.push_back(g.char_index);
  EXPECT_EQ(starts.front(), 0u);
  EXPECT_NE(std::find(starts.begin(), starts.end(), 2u), starts.end()) << "b is character 2";
  EXPECT_NE(std::find(starts.begin(), starts.end(), 3u), starts.end());
  // The mark shares its base's grapheme: no caret stands before it and it has no width.
  EXPECT_FALSE(t->chars()[4].grapheme_start);
  EXPECT_EQ(t->chars()[4].width, 0.0f);
  EXPECT_GT(t->chars()[3].width, 0.0f);
  EXPECT_EQ(t->index().byte_of_char(2), 5u);
}

TEST(TextLayout, RowsLineFeedsAndWrapping) {
  Context ctx;
  const TextRef empty = ctx.layout("", format(13, false));
  ASSERT_EQ(empty->rows().size(), 1u);
  EXPECT_GT(empty->size().y, 0.0f);
  EXPECT_EQ(empty->size().x, 0.0f);
  EXPECT_FALSE(empty->ink().is_finite());

  const TextRef two = ctx.layout("a\n", format(13, false));
  ASSERT_EQ(two->rows().size(), 2u);
  EXPECT_TRUE(two->rows()[0].ends_with_newline);
  EXPECT_FALSE(two->rows()[1].ends_with_newline);
  EXPECT_EQ(two->rows()[1].char_begin, two->rows()[1].char_end);
  EXPECT_FLOAT_EQ(two->rows()[1].rect.min.y, two->rows()[0].rect.max.y);

  TextFormat wrapped = format(13, false);
  wrapped.wrap_width = 60.0f;
  const TextRef w = ctx.layout("alpha beta gamma delta", wrapped);
  ASSERT_GT(w->rows().size(), 1u);
  for (const TextRow& r : w->rows()) {
    // A row's visible width stays within the wrap width (its trailing space may hang).
    float visible = 0.0f;
    for (std::uint32_t c = r.char_begin; c < r.char_end; ++c) {
      if (w->text()[w->index().byte_of_char(c)] != ' ')
        visible = std::max(visible, w->chars()[c].x + w->chars()[c].width);
    }
    EXPECT_LE(visible, 60.0f + 0.01f);
  }
  // Rows break between words: "alpha " ends the first row.
  EXPECT_EQ(w->rows()[0].char_end, 6u);

  // A word longer than the width is cut at a grapheme boundary rather than overflowing.
  wrapped.wrap_width = 20.0f;
  const TextRef cut = ctx.layout("abcdefghij", wrapped);
  EXPECT_GT(cut->rows().size(), 1u);
}

TEST(TextLayout, InkLiesWithinTheGlyphsAndTheCacheSharesTexts) {
  Context ctx;
  const TextRef t = ctx.layout("Hx", format(32, false));
  ASSERT_TRUE(t->ink().is_finite());
  EXPECT_GE(t->ink().min.x, -1.0f);
  EXPECT_LE(t->ink().max.x, t->size().x + 1.0f);
  EXPECT_GT(t->ink().min.y, 0.0f);  // below the top of the row (ascender space)
  EXPECT_LE(t->ink().max.y, t->rows()[0].baseline + 1.0f);  // H and x sit on the baseline

  EXPECT_EQ(ctx.layout("Hx", format(32, false)), t);
  EXPECT_NE(ctx.layout("Hx", format(32, true)), t);
  TextFormat coloured = format(32, false);
  coloured.color = Color::rgb(1, 2, 3);
  EXPECT_NE(ctx.layout("Hx", coloured), t);
}

TEST(TextLayout, CaretsHitTestsAndSelections) {
  Context ctx;
  const TextRef t = ctx.layout("abc", format(20, false));
  const float mid_b = t->chars()[1].x + t->chars()[1].width * 0.75f;
  EXPECT_EQ(t->caret_at({mid_b, 5.0f}), 2u);
  EXPECT_EQ(t->caret_at({-50.0f, 5.0f}), 0u);
  EXPECT_EQ(t->caret_at({500.0f, 5.0f}), 3u);
  EXPECT_FLOAT_EQ(t->caret_rect(3).min.x, t->size().x);
  const auto sel = t->selection_rects(0, 2);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_FLOAT_EQ(sel[0].min.x, 0.0f);
  EXPECT_FLOAT_EQ(sel[0].max.x, t->chars()[2].x);

  // In a right-to-left text the caret before the first letter is at its right edge.
  const TextRef r = ctx.layout("\u0628\u064A\u062A", format(20, true));
  EXPECT_NEAR(r->caret_rect(0).min.x, r->size().x, 0.5f);
  EXPECT_NEAR(r->caret_rect(3).min.x, 0.0f, 0.5f);
}

TEST(TextLayout, BidiLayoutOrdersEmbeddedRuns) {
  Context ctx;
  TextFormat f = format(16, true);
  f.bidi = true;
  // In a right-to-left paragraph the Latin word is a left-to-right run at its left.
  const TextRef t = ctx.layout("\u0633\u0644\u0627\u0645 abc", f);
  EXPECT_TRUE(t->chars()[0].rtl);
  EXPECT_FALSE(t->chars()[5].rtl);
  EXPECT_LT(t->chars()[5].x, t->chars()[0].x);
  EXPECT_LT(t->chars()[5].x, t->chars()[6].x);
}

TEST(TextLayout, ComposedTextKeepsPiecesGlyphsAndLogicalCharacters) {
  Context ctx;
  const std::string text = "ab \u0628\u062A";
  const TextRef latin = ctx.layout("ab ", format(16, false));
  const TextRef arabic = ctx.layout("\u0628\u062A", format(16, true));
  ComposedRow row;
  row.height = latin->size().y;
  row.width = latin->size().x + arabic->size().x;
  // Display order: the Arabic piece first (left), then the Latin one.
  row.pieces = {{arabic, {0.0f, 0.0f}, 3}, {latin, {arabic->size().x, 0.0f}, 0}};
  const TextRef merged =
      compose_text(text, format(16, false), std::span<const ComposedRow>(&row, 1));
  EXPECT_EQ(merged->char_count(), 5u);
  EXPECT_EQ(merged->glyphs().size(), latin->glyphs().size() + arabic->glyphs().size());
  EXPECT_FLOAT_EQ(merged->size().x, row.width);
  EXPECT_GT(merged->chars()[0].x, merged->chars()[3].x);  // "a" stands right of the Arabic
  EXPECT_EQ(merged->glyph_font_keys().size(), 2u);
}

TEST(FontDefinitions, ReplacedWholeFromTheNextFrameAndReadable) {
  HeadlessRunner h;
  Context& ctx = h.ctx();
  EXPECT_EQ(ctx.font_definitions()->font_count(), 5u);
  EXPECT_EQ(FontDefinitions::defaults().font_count(), 4u);
  const auto& prop = ctx.font_definitions()->families.at(FontFamily::proportional());
  EXPECT_EQ(prop.back(), kArabicUiFontKey);

  FontDefinitions defs = FontDefinitions::interface_defaults();
  std::vector<std::uint8_t> copy(arabic_ui_font_bytes().begin(), arabic_ui_font_bytes().end());
  defs.font_data["preview-x-0"] = make_font_data(FontBytes::owned(std::move(copy)));
  defs.families[FontFamily::named("preview-x-0")] = {"preview-x-0"};
  ctx.set_font_definitions(defs);
  EXPECT_EQ(ctx.font_definitions()->font_count(), 5u) << "not before the next frame";
  EXPECT_EQ(ctx.next_font_definitions().font_count(), 6u);
  h.run_frame({});
  EXPECT_EQ(ctx.font_definitions()->font_count(), 6u);
  const TextRef t = ctx.layout("\u0628", format(16, true, FontFamily::named("preview-x-0")));
  ASSERT_EQ(t->glyphs().size(), 1u);
  EXPECT_EQ(key_of(*t, t->glyphs()[0]), "preview-x-0");
  EXPECT_NE(t->glyphs()[0].glyph_id, 0u);
  EXPECT_EQ(t->resolved_family(), FontFamily::named("preview-x-0"));
  // A family that is not installed lays out in the proportional one, and says so.
  const TextRef missing = ctx.layout("a", format(16, false, FontFamily::named("preview-gone")));
  EXPECT_EQ(missing->resolved_family(), FontFamily::proportional());

  // A laid-out text keeps its face alive after the definitions drop it.
  ctx.set_font_definitions(FontDefinitions::interface_defaults());
  h.run_frame([&](Context& c) { EXPECT_EQ(c.font_definitions()->font_count(), 5u); });
  EXPECT_NE(t->fonts()[0].face, nullptr);
}

TEST(FontBytes, MapsFilesAndRefusesWhatIsNotARegularFile) {
  auto dir = FontBytes::map_file("/");
  EXPECT_FALSE(dir.has_value());
  auto missing = FontBytes::map_file("/nonexistent/font.ttf");
  EXPECT_FALSE(missing.has_value());
}

TEST(FontBytes, SharedBytesLiveAsLongAsAnyCopy) {
  auto buffer = std::make_shared<const std::vector<std::uint8_t>>(arabic_ui_font_bytes().begin(),
                                                                  arabic_ui_font_bytes().end());
  const std::uint8_t* first = buffer->data();
  FontBytes shared = FontBytes::shared(buffer, *buffer);
  buffer.reset();  // the copy inside `shared` keeps the buffer
  EXPECT_EQ(shared.span().data(), first);
  ASSERT_EQ(shared.size(), arabic_ui_font_bytes().size());
  EXPECT_TRUE(
      std::equal(shared.span().begin(), shared.span().end(), arabic_ui_font_bytes().begin()));
}

TEST(FontFace, HostileBytesLayOutAsMissingGlyphs) {
  HeadlessRunner h;
  FontDefinitions defs = FontDefinitions::interface_defaults();
  defs.font_data["junk"] = make_font_data(FontBytes::owned(std::string("OTTO\0\0\0\0junk", 12)));
  defs.families[FontFamily::named("junk")] = {"junk"};
  h.ctx().set_font_definitions(defs);
  h.run_frame([](Context& ctx) {
    const TextRef t = ctx.layout("abc", format(16, false, FontFamily::named("junk")));
    ASSERT_EQ(t->glyphs().size(), 3u);
    for (const TextGlyph& g : t->glyphs()) EXPECT_EQ(g.glyph_id, 0u);
    EXPECT_GT(t->size().y, 0.0f);
  });
}

}  // namespace
}  // namespace tolvane::gui

namespace tolvane::gui {
namespace {

TEST(TextLayout, HostileTextsAndSizesLayOutWithoutHarm) {
  HeadlessRunner h;
  std::string marks = "\u0628";
  for (int i = 0; i < 500; ++i) marks += "\u064E";
  const std::string texts[] = {
      std::string("\xED\xA0\x80\xC0\xAF\xFF", 6),  // a surrogate, an overlong, a stray byte
      std::string("a\0b\r\n\t\u2029c", 9),
      marks,
      "\u202E\u2067abc\u2069\u202C \u200D\u200C\uFEFF",
      "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1F8\U0001F1E6",
      std::string(3000, 'W'),
  };
  const float sizes[] = {13.0f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 5000.0f};
  const float wraps[] = {std::numeric_limits<float>::infinity(), 0.0f, 30.0f};
  h.run_frame([&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      for (const std::string& text : texts) {
        for (float size : sizes) {
          for (float wrap : wraps) {
            for (int mode = 0; mode < 3; ++mode) {
              TextFormat f = format(size, mode > 0);
              f.bidi = mode == 2;
              f.wrap_width = wrap;
              const TextRef t = ctx.layout(text, f);
              EXPECT_EQ(t->chars().size(), t->char_count());
              EXPECT_FALSE(t->rows().empty());
              for (const TextGlyph& g : t->glyphs()) EXPECT_LE(g.char_index, t->char_count());
              (void)t->caret_at({5.0f, 5.0f});
              (void)t->caret_rect(t->char_count());
              (void)t->selection_rects(0, t->char_count());
              ui.painter().text({10.0f, 10.0f}, *t, Color::white());
            }
          }
        }
      }
    });
  });
}

}  // namespace
}  // namespace tolvane::gui
