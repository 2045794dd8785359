#include "ui_text/bidi_layout.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dialogs/external_text.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "gui/itemize.h"

namespace tolvane {
namespace {

// A piece written as its text, with "<" before a piece the engine shaped right to left.
std::string describe(const BidiLayout& l, const BidiPiece& p) {
  return (p.text->format().rtl ? "<" : "") + l.text.substr(p.start, p.end - p.start);
}

std::vector<std::string> describe(const BidiLayout& l, const BidiRow& row) {
  std::vector<std::string> out;
  for (const BidiPiece& p : row.pieces) out.push_back(describe(l, p));
  return out;
}

std::vector<std::vector<std::string>> describe(const BidiLayout& l) {
  std::vector<std::vector<std::string>> out;
  for (const BidiRow& r : l.rows) out.push_back(describe(l, r));
  return out;
}

class BidiLayoutTest : public ::testing::Test {
 protected:
  BidiLayout lay(std::string_view text, bool rtl,
                 float wrap = std::numeric_limits<float>::infinity()) {
    return layout_bidi_text(h_.ctx(), text, rtl, format_, wrap);
  }
  float width_of(std::string_view text) { return h_.ctx().layout(text, format_)->size().x; }
  float space_height() { return h_.ctx().layout(" ", format_)->size().y; }

  gui::HeadlessRunner h_;
  gui::TextFormat format_{gui::FontId{16.0f}};
};

// The pieces tile each row from 0, in display order, and the sizes add up.
void expect_consistent(const BidiLayout& l) {
  float height = 0.0f;
  float width = 0.0f;
  for (const BidiRow& r : l.rows) {
    float x = 0.0f;
    for (const BidiPiece& p : r.pieces) {
      EXPECT_FLOAT_EQ(p.x, x);
      EXPECT_LE(p.start, p.end);
      EXPECT_LE(p.end, l.text.size());
      x += p.text->size().x;
    }
    EXPECT_FLOAT_EQ(r.width, x);
    height += r.height;
    width = std::max(width, r.width);
  }
  EXPECT_FLOAT_EQ(l.height, height);
  EXPECT_FLOAT_EQ(l.width, width);
}

using Rows = std::vector<std::vector<std::string>>;

struct RowCase {
  const char* text;
  bool rtl;
  Rows rows;
};

TEST_F(BidiLayoutTest, RowsInEitherDirection) {
  const RowCase cases[] = {
      {"", false, {{}}},
      {"", true, {{}}},
      {"a\n", false, {{"a"}, {}}},
      {"abc def", false, {{"abc", " ", "def"}}},
      // Latin words and the space between them form one left-to-right stretch.
      {"abc def", true, {{"abc", " ", "def"}}},
      // Rule L1 puts the trailing space at the paragraph level, left of the word.
      {"abc ", true, {{"< ", "abc"}}},
      // The closing bracket goes to the shaper in logical order, right to left, and comes out
      // leftmost (drawn as an opening bracket); the digit is a left-to-right run.
      {"مرحبا (1)", true, {{"<)", "1", "<(", "< ", "<مرحبا"}}},
      {"عدد 123", true, {{"123", "< ", "<عدد"}}},
      {"سلام world", true, {{"world", "< ", "<سلام"}}},
      {"سلام world", false, {{"<سلام", " ", "world"}}},
      {"Open ملف الخط now", false, {{"Open", " ", "<الخط", "< ", "<ملف", " ", "now"}}},
      // Hebrew reads right to left on either base; its words are whole pieces in logical
      // order, so points stay on their letters.
      {"שלום עולם", true, {{"<עולם", "< ", "<שלום"}}},
      {"שלום עולם", false, {{"<עולם", "< ", "<שלום"}}},
      {"שנת 2024", true, {{"2024", "< ", "<שנת"}}},
      {"שנת 2024", false, {{"2024", "< ", "<שנת"}}},
      {"בְּרֵאשִׁית", true, {{"<בְּרֵאשִׁית"}}},
      // A combining mark from outside the Arabic blocks stays with its Arabic letter.
      {"سلام\u0301 x", true, {{"x", "< ", "<سلام\u0301"}}},
      // Persian: Extended Arabic-Indic digits are Arabic characters at an even level, laid out
      // one by one from the left; ASCII digits with their separator form one piece.
      {"سال ۱۴۰۲", true, {{"۱", "۴", "۰", "۲", "< ", "<سال"}}},
      {"سال ۱۴۰۲", false, {{"۱", "۴", "۰", "۲", "< ", "<سال"}}},
      {"نسخه 2.0", true, {{"2.0", "< ", "<نسخه"}}},
      {"فایل 12 از 30", true, {{"30", "< ", "<از", "< ", "12", "< ", "<فایل"}}},
      // On a left-to-right base the numbers between Arabic words join their right-to-left
      // stretch.
      {"فایل 12 از 30", false, {{"30", "< ", "<از", "< ", "12", "< ", "<فایل"}}},
      // Line feeds end paragraphs; each paragraph is laid out on its own.
      {"one\nدو", true, {{"one"}, {"<دو"}}},
      {"\n\n", false, {{}, {}, {}}},
  };
  for (const RowCase& c : cases) {
    const BidiLayout l = lay(c.text, c.rtl);
    EXPECT_EQ(describe(l), c.rows) << c.text << (c.rtl ? " rtl" : " ltr");
    expect_consistent(l);
  }
}

TEST_F(BidiLayoutTest, EmptyTextAndLineFeeds) {
  const BidiLayout empty = lay("", false);
  ASSERT_EQ(empty.rows.size(), 1u);
  EXPECT_EQ(empty.width, 0.0f);
  EXPECT_FLOAT_EQ(empty.height, space_height() + 2.0f);
  EXPECT_FALSE(empty.rows[0].ends_with_newline);

  const BidiLayout two = lay("a\n", false);
  ASSERT_EQ(two.rows.size(), 2u);
  EXPECT_TRUE(two.rows[0].ends_with_newline);
  EXPECT_FALSE(two.rows[1].ends_with_newline);
  EXPECT_TRUE(two.rows[1].pieces.empty());

  // Offsets address the whole text.
  const BidiLayout later = lay("ab\ncd", false);
  ASSERT_EQ(later.rows.size(), 2u);
  EXPECT_EQ(later.rows[1].pieces[0].start, 3u);
  EXPECT_EQ(later.rows[1].pieces[0].end, 5u);
}

TEST_F(BidiLayoutTest, ALoneBracketAtAnOddLevelIsDrawnMirrored) {
  const BidiLayout l = lay("مرحبا (1)", true);
  ASSERT_EQ(l.rows[0].pieces.size(), 5u);
  const auto& leftmost = *l.rows[0].pieces[0].text;
  const auto& third = *l.rows[0].pieces[2].text;
  const auto open = h_.ctx().layout("(", format_);
  const auto close = h_.ctx().layout(")", format_);
  ASSERT_EQ(leftmost.glyphs().size(), 1u);
  ASSERT_EQ(third.glyphs().size(), 1u);
  EXPECT_EQ(leftmost.glyphs()[0].glyph_id, open->glyphs()[0].glyph_id);
  EXPECT_EQ(third.glyphs()[0].glyph_id, close->glyphs()[0].glyph_id);
}

TEST_F(BidiLayoutTest, RightToLeftPiecesAreShapedInLogicalOrder) {
  // The Arabic word is joined (fewer or other glyphs than its isolated letters), and its first
  // letter is drawn rightmost.
  const BidiLayout l = lay("سلام", true);
  ASSERT_EQ(l.rows[0].pieces.size(), 1u);
  const gui::LaidOutText& t = *l.rows[0].pieces[0].text;
  ASSERT_FALSE(t.glyphs().empty());
  EXPECT_EQ(t.glyphs().back().char_index, 0u);
  EXPECT_EQ(t.glyphs().front().char_index, 3u);
  const auto isolated = h_.ctx().layout("س", format_);
  EXPECT_NE(t.glyphs().back().glyph_id, isolated->glyphs()[0].glyph_id);
  // A Hebrew word with points: every mark stays in its letter's cluster.
  const BidiLayout he = lay("שָׁלוֹם", true);
  const gui::LaidOutText& ht = *he.rows[0].pieces[0].text;
  EXPECT_EQ(ht.glyphs().back().char_index, 0u);
}

TEST_F(BidiLayoutTest, ControlsMakeNoPieceAndMarksAreCharacters) {
  const char* controls[] = {"a\u200Db",       "a\u202Ab\u202C", "a\u202Bb\u202C", "a\u202Db\u202C",
                            "a\u2066b\u2069", "a\u2067b\u2069", "a\u2068b\u2069", "\u202E"};
  for (const char* text : controls) {
    for (bool rtl : {false, true}) {
      const BidiLayout l = lay(text, rtl);
      for (const BidiRow& r : l.rows) {
        for (const BidiPiece& p : r.pieces) {
          for_each_code_point(l.text.substr(p.start, p.end - p.start), [&](char32_t c) {
            EXPECT_FALSE(gui::is_bidi_control(gui::bidi_class(c))) << text;
          });
        }
      }
      expect_consistent(l);
    }
  }
  EXPECT_FLOAT_EQ(lay("a\u200Db", false).width, width_of("a") + width_of("b"));
  // Left-to-right and right-to-left marks are ordinary characters of their classes.
  EXPECT_EQ(describe(lay("a\u200Eb", false)), (Rows{{"a\u200Eb"}}));
  EXPECT_EQ(describe(lay("\u200F", false)), (Rows{{"<\u200F"}}));
}

TEST_F(BidiLayoutTest, WrapsBetweenWordsOfTheParagraphDirection) {
  const float one = width_of("one");
  const float space = width_of(" ");
  const float two = width_of("two");
  // Room for "one two" but not "one two three".
  const float w = one + space + two + space + 1.0f;
  EXPECT_EQ(describe(lay("one two three", false, w)), (Rows{{"one", " ", "two", " "}, {"three"}}));
  // A word wider than the width stands alone, overflowing.
  const BidiLayout narrow = lay("extraordinary word", false, 10.0f);
  EXPECT_EQ(describe(narrow), (Rows{{"extraordinary", " "}, {"word"}}));
  EXPECT_GT(narrow.width, 10.0f);
  // Two spaces at a line end stay on it; the next line starts with a word.
  EXPECT_EQ(describe(lay("one  two", false, one + 1.0f)), (Rows{{"one", " ", " "}, {"two"}}));
  // Trailing white space hangs on the last line rather than opening an empty one.
  EXPECT_EQ(describe(lay("one ", false, one)), (Rows{{"one", " "}}));
  // Arabic wraps from the right; the space before the moved word ends the first row, at its
  // left (rule L1).
  const float a1 = h_.ctx().layout("واحد", format_)->size().x;
  const float a2 = h_.ctx().layout("اثنان", format_)->size().x;
  EXPECT_EQ(describe(lay("واحد اثنان ثلاثة", true, a1 + a2 + 2 * space + 1.0f)),
            (Rows{{"< ", "<اثنان", "< ", "<واحد"}, {"<ثلاثة"}}));
  // A Latin phrase inside Arabic text is not broken at its own spaces while it fits a line...
  const float phrase = width_of("one two three");
  EXPECT_EQ(describe(lay("كلمة one two three كلمة", true, phrase + 1.0f)),
            (Rows{{"< ", "<كلمة"}, {"< ", "one", " ", "two", " ", "three"}, {"<كلمة"}}));
  // ... and one wider than a line breaks there rather than run out of it.
  EXPECT_EQ(describe(lay("كلمة one two three كلمة", true, 20.0f)),
            (Rows{{"< ", "<كلمة"}, {" ", "one"}, {" ", "two"}, {"< ", "three"}, {"<كلمة"}}));
  // Line feeds still end rows inside a wrapped text.
  EXPECT_EQ(describe(lay("one\ntwo", false, 1000.0f)), (Rows{{"one"}, {"two"}}));
}

// The display string of a layout: each piece's characters in the order they appear on screen
// (a right-to-left piece reversed and mirrored, as the shaper draws it), without the marks and
// controls that ICU's reordering removes.
std::u32string display_string(const BidiLayout& l) {
  std::u32string out;
  for (const BidiRow& r : l.rows) {
    for (const BidiPiece& p : r.pieces) {
      std::u32string chars;
      for_each_code_point(l.text.substr(p.start, p.end - p.start),
                          [&](char32_t c) { chars.push_back(c); });
      if (p.text->format().rtl) {
        std::reverse(chars.begin(), chars.end());
        for (char32_t& c : chars) c = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c)));
      }
      for (char32_t c : chars) {
        if (c != 0x200E && c != 0x200F) out.push_back(c);
      }
    }
  }
  return out;
}

std::u32string icu_display_string(const std::string& text, bool rtl) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
  ubidi_setPara(bidi.get(), u.getBuffer(), u.length(), rtl ? 1 : 0, nullptr, &err);
  std::vector<UChar> out(static_cast<std::size_t>(u.length()) * 2 + 8);
  const int32_t n = ubidi_writeReordered(bidi.get(), out.data(), static_cast<int32_t>(out.size()),
                                         UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &err);
  EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
  std::string utf8;
  icu::UnicodeString(out.data(), n).toUTF8String(utf8);
  std::u32string chars;
  for_each_code_point(utf8, [&](char32_t c) { chars.push_back(c); });
  return chars;
}

TEST_F(BidiLayoutTest, DisplayOrderEqualsFullReordering) {
  const char* lines[] = {
      "abc",
      "سلام world",
      "مرحبا (1)",
      "الخط [Noto Sans] بنسخة 2.004",
      "Font «خط النسخ» 12 pt",
      "عدد الخطوط: 1,234 من 5,000.",
      "שלום עולם",
      "שנת 2024",
      "سال ۱۴۰۲ و نسخه 3.1",
      "٣ أنماط (Bold, Italic)",
      "A (b [c] d) e",
      "abc \u200Fdef",
      "عربي \u200Eabc",
      "x \u2067عربي 12\u2069 y",
      "\u202Eabc def\u202C ghi",
      "\u202Dعربي\u202C 1",
      "end with spaces   ",
      "نهاية بمسافات   ",
      "tab\tعربي\tx",
  };
  for (const char* line : lines) {
    for (bool rtl : {false, true}) {
      EXPECT_EQ(display_string(lay(line, rtl)), icu_display_string(line, rtl))
          << line << (rtl ? " rtl" : " ltr");
    }
  }
}

TEST_F(BidiLayoutTest, CraftedNameCannotReorderTheLabelAroundIt) {
  const std::string crafted = "Evil\u202Eemaf (bold";
  // Plain concatenation lets the override turn the rest of the label around.
  const std::string raw = "Family: " + crafted + " (3 styles)";
  const std::u32string raw_shown = display_string(lay(raw, false));
  const std::u32string expected = U"Family: Evilemaf (bold (3 styles)";
  EXPECT_NE(raw_shown, expected);
  // Through the external-text helper the override is gone and the name is isolated.
  const std::string label = "Family: " + isolate_external_text(crafted) + " (3 styles)";
  EXPECT_EQ(display_string(lay(label, false)), expected);

  // The Arabic label keeps its own order around the name: its first word at the right, the
  // count at the left, the name between them, whatever the name holds.
  for (const char* name : {"Evil\u202Eemaf", "\u202Bشرير\u202C", "\u2067abc", "x\u2029y\u202E"}) {
    const std::string ar = "العائلة: " + isolate_external_text(name) + " (٣ أنماط)";
    const BidiLayout l = lay(ar, true);
    ASSERT_EQ(l.rows.size(), 1u) << name;
    float family_x = -1, count_x = -1, name_min = 1e9f, name_max = -1;
    const std::size_t name_start = std::string("العائلة: ").size();
    const std::size_t name_end = ar.size() - std::string(" (٣ أنماط)").size();
    for (const BidiPiece& p : l.rows[0].pieces) {
      const std::string s = l.text.substr(p.start, p.end - p.start);
      if (s == "العائلة") family_x = p.x;
      if (s == "أنماط") count_x = p.x;
      if (p.start >= name_start && p.end <= name_end) {
        name_min = std::min(name_min, p.x);
        name_max = std::max(name_max, p.x);
      }
    }
    EXPECT_GT(family_x, name_max) << name;
    EXPECT_LT(count_x, name_min) << name;
    EXPECT_EQ(display_string(l), icu_display_string(ar, true)) << name;
  }
}

TEST_F(BidiLayoutTest, HostileTextsLayOut) {
  std::string bad = "\xFF\xFE\xC0\x80 \xED\xA0\x80 abc";
  std::string many_controls;
  for (int i = 0; i < 200; ++i) many_controls += "\u202B\u2067";
  std::string long_word(5000, 'x');
  const std::string texts[] = {bad, many_controls, long_word, "\r\u2029\u2028\t\v\f", "\n\n\n"};
  for (const std::string& t : texts) {
    for (bool rtl : {false, true}) {
      for (float w : {std::numeric_limits<float>::infinity(), 0.0f, -5.0f, NAN, 30.0f}) {
        const BidiLayout l = lay(t, rtl, w);
        EXPECT_FALSE(l.rows.empty());
        expect_consistent(l);
        for (const BidiRow& r : l.rows) {
          for (const BidiPiece& p : r.pieces) {
            // Offsets fall on character boundaries of the text.
            const gui::TextIndex index(l.text);
            EXPECT_EQ(index.byte_of_char(index.char_of_byte(p.start)), p.start);
          }
        }
      }
    }
  }
}

TEST_F(BidiLayoutTest, PaintingAlignsEveryRow) {
  // Two rows: each painted flush with the rectangle's side the alignment names.
  const BidiLayout l = lay("short\nmuch longer row", false);
  ASSERT_EQ(l.rows.size(), 2u);
  for (std::uint8_t align : {0, 1, 2}) {
    std::vector<std::pair<float, float>> rows;  // min and max x of each row's glyph quads
    h_.run_frame([&](gui::Context& ctx) {
      gui::central_panel(ctx, [&](gui::Ui& ui) {
        const gui::Painter p = ui.painter();
        const gui::Rect rect{{100, 100}, {500, 200}};
        for (std::size_t r = 0; r < l.rows.size(); ++r) {
          BidiLayout one = l;
          one.rows = {l.rows[r]};
          ImDrawList* list = p.draw_list();
          const int before = list->VtxBuffer.Size;
          gui::Rect row_rect = rect;
          for (std::size_t k = 0; k < r; ++k) row_rect.min.y += l.rows[k].height;
          paint_bidi_layout(one, p, row_rect, align, gui::Color::white());
          float lo = 1e9f, hi = -1e9f;
          for (int i = before; i < list->VtxBuffer.Size; ++i) {
            lo = std::min(lo, list->VtxBuffer[i].pos.x);
            hi = std::max(hi, list->VtxBuffer[i].pos.x);
          }
          rows.emplace_back(lo, hi);
        }
      });
    });
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      const float row_width = l.rows[r].width;
      const float expected = align == 0 ? 100.0f : (align == 1 ? 300.0f : 500.0f);
      const float actual = align == 0   ? rows[r].first
                           : align == 1 ? (rows[r].first + rows[r].second) / 2.0f
                                        : rows[r].second;
      EXPECT_NEAR(actual, expected, 3.0f) << r << " align " << int{align};
      EXPECT_NEAR(rows[r].second - rows[r].first, row_width, 4.0f) << r;
    }
  }
}

TEST_F(BidiLayoutTest, MergedTextKeepsRowsAndLogicalCharacters) {
  const std::string text = "مرحبا (1)\nabc def";
  const BidiLayout l = lay(text, true);
  const gui::TextRef merged = merge_bidi_layout(l, h_.ctx());
  EXPECT_EQ(merged->text(), text);
  EXPECT_TRUE(merged->format().rtl);
  EXPECT_EQ(merged->rect(), (gui::Rect{{0, 0}, {l.width, l.height}}));
  ASSERT_EQ(merged->rows().size(), 2u);
  EXPECT_FLOAT_EQ(merged->rows()[1].rect.min.y, l.rows[0].height);
  EXPECT_TRUE(merged->rows()[0].ends_with_newline);
  ASSERT_EQ(merged->chars().size(), gui::TextIndex(text).char_count());
  // Each character's box lies inside the piece that holds it.
  const gui::TextIndex index(text);
  for (std::size_t ri = 0; ri < l.rows.size(); ++ri) {
    for (const BidiPiece& p : l.rows[ri].pieces) {
      for (std::size_t c = index.char_of_byte(p.start); c < index.char_of_byte(p.end); ++c) {
        const gui::CharBox& box = merged->chars()[c];
        EXPECT_EQ(box.row, ri);
        EXPECT_GE(box.x, p.x - 0.01f) << c;
        EXPECT_LE(box.x + box.width, p.x + p.text->size().x + 0.01f) << c;
      }
    }
  }
  // The glyphs of the merged text are those of the pieces.
  std::size_t glyphs = 0;
  for (const BidiRow& r : l.rows)
    for (const BidiPiece& p : r.pieces) glyphs += p.text->glyphs().size();
  EXPECT_EQ(merged->glyphs().size(), glyphs);
  // An empty text merges into one empty row.
  const gui::TextRef empty = merge_bidi_layout(lay("", false), h_.ctx());
  EXPECT_EQ(empty->rows().size(), 1u);
  EXPECT_TRUE(empty->glyphs().empty());
}

}  // namespace
}  // namespace tolvane
