// The preview panel over face records built in code: its header, tabs and their choice, the
// style labels, the languages shown, the Details rows and the loading and failure texts.

#include "app/preview/preview_panel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/library/library_view.h"
#include "app_test_support.h"
#include "base/utf8.h"
#include "dialogs/external_text.h"
#include "fontindex/font_file.h"
#include "glyph_map/glyph_map.h"
#include "library_test_support.h"
#include "test_support/glyph_tables.h"
#include "test_support/temp_dir.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

using app_test::face;
using app_test::Window;
using app_test::with_language;

// Wraps the faces in a library message with its other two fields empty and zero.
FaceLibrary library(std::vector<FaceRecord> faces) {
  return FaceLibrary{std::move(faces), std::nullopt, 0};
}

// Each code is marked as added by the user, in the order given.
Profile profile_of(std::initializer_list<const char*> codes) {
  Profile p;
  for (const char* c : codes) p.entries.push_back({c, LanguageSource::added()});
  return p;
}

// The codes of a language list, in its order.
std::vector<std::string> codes_of(const std::vector<const CatalogueLanguage*>& languages) {
  std::vector<std::string> out;
  for (const CatalogueLanguage* l : languages) out.emplace_back(l->code);
  return out;
}

// The navigation panel beside the preview reports widgets of its own ("Languages" among them):
// only those inside the preview panel count, on the right in English and on the left in Arabic.
bool in_preview(gui::Context& ctx, const gui::AccessNode& n, bool english = true) {
  // The panel width comes from the screen width less 220. The panel lies along the right edge in
  // English and the left edge in Arabic, and a node counts by its centre alone.
  const float screen = ctx.screen_rect().width();
  const float width = preview_panel_width(screen - 220.0f);
  return english ? n.rect.center().x >= screen - width : n.rect.center().x <= width;
}

// Returns the first match among the last frame's nodes that lies in the panel, or null; the
// pointer points into that frame's log.
const gui::AccessNode* find_in_preview(gui::Context& ctx, gui::Role role, std::string_view label,
                                       bool english) {
  for (const gui::AccessNode& n : ctx.access_log()) {
    if (n.role == role && n.label == label && in_preview(ctx, n, english)) return &n;
  }
  return nullptr;
}

// The labels of the panel's tab buttons in the last frame, in drawing order.
std::vector<std::string> buttons(gui::Context& ctx) {
  std::vector<std::string> out;
  for (const gui::AccessNode& n : ctx.access_log()) {
    if (n.role != gui::Role::Button || !in_preview(ctx, n)) continue;
    for (const TextKey key :
         {TextKey::Languages, TextKey::Waterfall, TextKey::Glyphs, TextKey::Details})
      if (n.label == localized_text(key, true)) out.push_back(n.label);
  }
  return out;
}

// Searches the whole screen, not only the panel.
bool has_label(gui::Context& ctx, std::string_view text) {
  return ctx.find_access(gui::Role::Label, text) != nullptr;
}

// ---- Details

TEST(DetailRows, EmbeddingTexts) {
  // Each text joins its parts with " · " and ends with the redistribution caveat, whatever the
  // value.
  EXPECT_EQ(embedding_text(0, true),
            "Installable embedding (0x0000) · Embedding permission only; this does not grant "
            "redistribution rights.");
  EXPECT_EQ(embedding_text(0x0306, true),
            "Restricted licence embedding (0x0306) · Conflicting embedding levels — most "
            "restrictive applied · No subsetting · Bitmap embedding only · Embedding permission "
            "only; this does not grant redistribution rights.");
  // Only the leading part is compared, up to the value in parentheses.
  EXPECT_EQ(embedding_text(0x000C, true).substr(0, 50),
            "Preview & print (documents open read-only) (0x000C");
  EXPECT_EQ(embedding_text(0x0008, true).substr(0, 26), "Editable embedding (0x0008");
  // In Arabic, the text begins with the localized name of the level.
  EXPECT_EQ(
      embedding_text(0x0000, false).find(localized_text(TextKey::InstallableEmbedding, false)), 0u);
}

TEST(DetailRows, Encodings) {
  FaceRecord r = face("Old", "Regular");
  EXPECT_EQ(encoding_label(r, true), "Unicode");
  // A symbol map reads "Symbols". Code page 1256 gets the Arabic legacy wording, while 1252 gets
  // the generic one; both show the number in parentheses.
  r.cmap_kind = CmapKind::symbol();
  EXPECT_EQ(encoding_label(r, true), "Symbols");
  r.cmap_kind = CmapKind::legacy_codepage(1256);
  EXPECT_EQ(encoding_label(r, true), "Legacy Arabic encoding — not usable for Unicode text (1256)");
  r.cmap_kind = CmapKind::legacy_codepage(1252);
  EXPECT_EQ(encoding_label(r, true), "Legacy encoding — not usable for Unicode text (1252)");
}

TEST(DetailRows, SixteenRowsWithNamesOrNotRecorded) {
  FaceRecord r = face("Sans", "Book");
  // Without name ID 1, the family row falls back to the typographic family.
  r.names.family.reset();
  r.names.typographic_family = "Sans Display";
  // A designer made only of spaces counts as absent.
  r.names.designer = "   ";
  r.names.version = "Version 2.37";
  r.weight = 400;
  r.glyph_count = 6253;
  // Scripts show as "code: grade (covered/total)", one per line.
  r.scripts = {{"Latn", 30, 30, Grade::Full}, {"Grek", 5, 10, Grade::Partial}};
  // French misses two letters, and xx has no catalogue entry, so its code stands in for its name.
  r.languages = {
      {"en", Grade::Full, {}}, {"fr", Grade::Partial, {U'œ', U'Œ'}}, {"xx", Grade::Full, {}}};
  const auto rows = detail_rows(r, true);
  // A face without Arabic gets 16 rows, the last reading "Not applicable".
  ASSERT_EQ(rows.size(), 16u);
  std::vector<TextKey> keys;
  for (const auto& [key, value] : rows) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<TextKey>{TextKey::Family, TextKey::Subfamily, TextKey::Version,
                                        TextKey::Designer, TextKey::Manufacturer,
                                        TextKey::Copyright, TextKey::Licence, TextKey::LicenceUrl,
                                        TextKey::Embedding, TextKey::Encoding, TextKey::Weight,
                                        TextKey::Glyphs, TextKey::FilePath, TextKey::Scripts,
                                        TextKey::LanguageCoverage, TextKey::ArabicReadiness}));
  EXPECT_EQ(rows[0].second, "Sans Display") << "the display name without name ID 1";
  EXPECT_EQ(rows[1].second, "Book");
  EXPECT_EQ(rows[2].second, "Version 2.37");
  EXPECT_EQ(rows[3].second, "Not recorded") << "a blank designer";
  EXPECT_EQ(rows[4].second, "Not recorded");
  EXPECT_EQ(rows[10].second, "400");
  EXPECT_EQ(rows[11].second, "6253");
  // The face helper's default puts this face at /fonts/1.ttf.
  EXPECT_EQ(rows[12].second, "/fonts/1.ttf");
  EXPECT_EQ(rows[13].second, "Latn: Full (30/30)\nGrek: Partial (5/10)");
  EXPECT_EQ(rows[14].second,
            "English (en): Full\nFrench (fr): Partial · 2 missing letters\nxx (xx): Full");
  EXPECT_EQ(rows[15].second, "Not applicable");

  // An empty name ID 1 is shown as it is stored; the typographic family is not used then.
  r.names.family = "";
  EXPECT_EQ(detail_rows(r, true)[0].second, "") << "name ID 1 as stored, even blank";
  // With empty script and language lists, both rows read "Not applicable".
  r.scripts.clear();
  r.languages.clear();
  EXPECT_EQ(detail_rows(r, true)[13].second, "Not applicable");
  EXPECT_EQ(detail_rows(r, true)[14].second, "Not applicable");
}

TEST(DetailRows, TwentyRowsWithArabicReadinessInEitherLanguage) {
  // Adds Arabic coverage in Arabic script, which brings the readiness rows.
  FaceRecord r = with_language(face("Amiri", "Regular"), "ar", "Arab");
  r.arabic = ArabicReadiness{true, false, true, true, ArabicVerdict::MissingFeatures};
  r.names.designer = "خالد حسني";
  auto rows = detail_rows(r, true);
  // The readiness record brings the count to 20 rows. Its verdict gives the text of the row after
  // coverage, and the rows that follow read Present or Absent.
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[15].second, "Arabic shaping features incomplete");
  EXPECT_EQ(rows[16].second, "Present");
  EXPECT_EQ(rows[17].second, "Absent");
  EXPECT_EQ(rows[14].second, "Arabic (ar): Full");
  // In the Arabic interface, the language takes its catalogue Arabic name and the grade its Arabic
  // word.
  rows = detail_rows(r, false);
  EXPECT_EQ(rows[14].second, std::string(find_catalogue_language("ar")->arabic_name) +
                                 " (ar): " + std::string(localized_text(TextKey::Full, false)));
  EXPECT_EQ(rows[16].second, localized_text(TextKey::Present, false));
  // The designer written in Arabic script is detected as right-to-left text; Latin letters are
  // not.
  EXPECT_TRUE(has_right_to_left_char(rows[3].second));
  EXPECT_FALSE(has_right_to_left_char("Khaled Hosny"));
  EXPECT_TRUE(has_right_to_left_char("\uFEFC"));
  // Bytes that are not valid UTF-8 contain no right-to-left character.
  EXPECT_FALSE(has_right_to_left_char("\xFF\xFE"));
}

TEST(DetailRows, MissingLettersCountedInEitherLanguage) {
  // The English text keeps one pattern for every count, while the Arabic one changes with it: for
  // 1 and 2 it has no digits, for 15 it shows the number.
  const std::pair<std::size_t, std::pair<std::string_view, std::string_view>> cases[] = {
      {1, {"French (fr): Partial · 1 missing letters", "الفرنسية (fr): جزئية · حرف واحد ناقص"}},
      {2, {"French (fr): Partial · 2 missing letters", "الفرنسية (fr): جزئية · حرفان ناقصان"}},
      {15, {"French (fr): Partial · 15 missing letters", "الفرنسية (fr): جزئية · 15 حرفًا ناقصًا"}},
  };
  for (const auto& [count, texts] : cases) {
    FaceRecord r = face("Sans", "Book");
    r.languages = {{"fr", Grade::Partial, std::vector<char32_t>(count, U'œ')}};
    EXPECT_EQ(detail_rows(r, true)[14].second, texts.first);
    EXPECT_EQ(detail_rows(r, false)[14].second, texts.second);
  }
}

// ---- style labels and languages

TEST(FaceStyleLabel, TypographicNameFirstRegularForBlankAndFileNameOnTies) {
  // "bold" and "Bold" differ only in case, " " is blank, and the fourth face has a typographic
  // subfamily.
  std::vector<FaceRecord> faces = {face("Sans", "bold", 1), face("Sans", "Bold", 2),
                                   face("Sans", " ", 3), face("Sans", "Italic", 4)};
  faces[3].names.typographic_subfamily = "Light Italic";
  // A subfamily of only a tab counts as blank too.
  faces[2].names.wws_subfamily = "\t";
  Family family;
  // Index 99 is past the end of faces; the expected labels show it is skipped.
  family.faces = {0, 1, 2, 3, 99};
  // The two Bold labels tie although their case differs, so both get their file names, and each
  // file name is the file name alone, without its folder.
  EXPECT_EQ(face_style_label(faces[0], family, faces), "bold · 1.ttf");
  EXPECT_EQ(face_style_label(faces[1], family, faces), "Bold · 2.ttf");
  // With no other Regular in the family yet, the blank style reads plain "Regular".
  EXPECT_EQ(face_style_label(faces[2], family, faces), "Regular");
  // The typographic subfamily wins over the plain subfamily.
  EXPECT_EQ(face_style_label(faces[3], family, faces), "Light Italic");
  faces.push_back(face("Sans", "Regular", 5));
  family.faces.push_back(4);
  EXPECT_EQ(face_style_label(faces[2], family, faces), "Regular · 3.ttf")
      << "a blank style counts as Regular";
  // A line feed in the file name would break the combo box's line: it reads "\n".
  faces.push_back(face("Sans", "Regular", 6));
  faces.back().path = "/fonts/a\nb.ttf";
  family.faces.push_back(5);
  EXPECT_EQ(face_style_label(faces[5], family, faces), "Regular · a\\nb.ttf");
  // An Arabic file name keeps its own order beside the style in a right-to-left label too.
  faces[5].path = "/fonts/\u062E\u0637\n\u0639\u0631\u0628\u064A.otf";
  EXPECT_EQ(face_style_label(faces[5], family, faces),
            "Regular · \u2066\u062E\u0637\\n\u0639\u0631\u0628\u064A.otf\u2069");
}

TEST(PreviewLanguages, ProfileFirstThenTheCatalogueEachOnce) {
  FaceRecord r = face("Multi", "Regular");
  r.languages = {{"fr", Grade::Full, {}},
                 {"en", Grade::Partial, {U'x'}},
                 {"ar", Grade::Full, {}},
                 {"de", Grade::None, {}}};
  // With an empty profile, only the languages the face covers, Full or Partial, appear in
  // catalogue order; de with Grade::None is dropped.
  const auto catalogue_order = codes_of(preview_languages(r, Profile{}));
  std::vector<std::string> expected;
  for (const CatalogueLanguage& l : catalogue_languages()) {
    if (l.code == "fr" || l.code == "en" || l.code == "ar") expected.emplace_back(l.code);
  }
  EXPECT_EQ(catalogue_order, expected);
  // An unknown code is skipped, a language the face does not cover too, and "en" follows once.
  EXPECT_EQ(codes_of(preview_languages(r, profile_of({"zz", "fr", "de", "ar"}))),
            (std::vector<std::string>{"fr", "ar", "en"}));
  // A symbol face gets no preview languages, even for a language in the profile.
  r.cmap_kind = CmapKind::symbol();
  EXPECT_TRUE(preview_languages(r, profile_of({"fr"})).empty());
}

TEST(PreviewLanguages, HeadingsOfEnglish) {
  const CatalogueLanguage& en = *find_catalogue_language("en");
  // The English interface pairs the English name with the catalogue's Arabic name; the Arabic
  // interface gives "English" for both halves of this language.
  EXPECT_EQ(language_heading(en, true), "English · " + std::string(en.arabic_name));
  EXPECT_EQ(language_heading(en, false), "English · English");
}

// ---- the panel in frames

struct Panel {
  Window w;
  explicit Panel(std::vector<FaceRecord> faces) {
    // A search that matches nothing keeps the family grid empty: its cards would ask for the
    // same previews as the panel, and the panel's loading state would race with them.
    w.state.library.search_query = "zzzz-no-family";
    w.send(library(std::move(faces)));
    // One frame takes in the library before any family is selected.
    w.frame();
  }
  // The first frame after the selection opens the panel and the second draws it laid out.
  void open(std::size_t family) {
    select_family(w.state, family);
    w.frame();
    w.frame();
  }
  gui::Context& ctx() { return w.ctx(); }
};

TEST(PreviewPanelFrames, ASymbolFamilyOffersGlyphsAndDetailsWithItsEncodingNote) {
  FaceRecord symbol = face("Dings", "Regular", 4);
  symbol.cmap_kind = CmapKind::symbol();
  Panel p({symbol});
  p.open(0);
  // A symbol face opens on Glyphs and offers only Glyphs and Details.
  ASSERT_TRUE(p.w.state.preview.preview);
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Glyphs);
  const auto labels = buttons(p.ctx());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Glyphs"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Details"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "Languages"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "Waterfall"), labels.end());
  EXPECT_TRUE(has_label(p.ctx(), "Symbols"));
  EXPECT_TRUE(has_label(p.ctx(), localized_text(TextKey::SymbolEncodingNote, true)));
  EXPECT_TRUE(has_label(p.ctx(), "Dings"));
  const gui::AccessNode* glyphs = p.ctx().find_access(gui::Role::Button, "Glyphs");
  ASSERT_TRUE(glyphs);
  EXPECT_TRUE(glyphs->selected);
  // The character map was started for this preview.
  EXPECT_TRUE(p.w.state.preview.preview->glyph_map);
}

TEST(PreviewPanelFrames, TabsSwitchAndTheMapStaysWithThePreview) {
  Panel p({with_language(face("Amiri", "Regular", 2), "ar", "Arab")});
  p.open(0);
  ASSERT_TRUE(p.w.state.preview.preview);
  // A face covering Arabic opens on Languages and shows all four tabs in this order.
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Languages);
  EXPECT_EQ(buttons(p.ctx()),
            (std::vector<std::string>{"Languages", "Waterfall", "Glyphs", "Details"}));
  EXPECT_TRUE(p.ctx().find_access(gui::Role::Button, "Close"));
  EXPECT_FALSE(p.w.state.preview.preview->glyph_map) << "made only when Glyphs is shown";
  const gui::AccessNode* glyphs = p.ctx().find_access(gui::Role::Button, "Glyphs");
  ASSERT_TRUE(glyphs);
  // The first frame after the click switches the tab and the next one builds the character map.
  p.w.runner.click(glyphs->rect.center());
  p.w.frame();
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Glyphs);
  p.w.frame();
  ASSERT_TRUE(p.w.state.preview.preview->glyph_map);
  // The address is kept, to show the same map survives a tab change and is not rebuilt.
  const GlyphMapState* map = p.w.state.preview.preview->glyph_map.get();
  const gui::AccessNode* details = p.ctx().find_access(gui::Role::Button, "Details");
  ASSERT_TRUE(details);
  p.w.runner.click(details->rect.center());
  p.w.frame();
  p.w.frame();
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Details);
  EXPECT_EQ(p.w.state.preview.preview->glyph_map.get(), map) << "kept while other tabs show";
  EXPECT_TRUE(has_label(p.ctx(), "Family"));
  EXPECT_TRUE(has_label(p.ctx(), "Family file paths"));
  // The path of the face made with id 2.
  EXPECT_TRUE(has_label(p.ctx(), "/fonts/2.ttf"));
  EXPECT_TRUE(p.ctx().find_access(gui::Role::ScrollArea, "preview-details"));
}

// The characters of a laid-out text in the order they stand on screen from the left (each at the
// middle of its box), and whether every glyph drawn is a real one (not .notdef).
struct OnScreen {
  // The code points sorted by their screen position, from the left.
  std::u32string chars;
  // Becomes false as soon as one drawn glyph has id 0.
  bool real_glyphs = true;
};

// Each piece's code points are paired with its character boxes by index, each placed at its box's
// centre plus the piece's offset. Only as many as both lists hold are kept. The stable sort keeps
// equal positions in logical order.
OnScreen on_screen(const BidiLayout& laid) {
  OnScreen out;
  std::vector<std::pair<float, char32_t>> placed;
  for (const BidiRow& row : laid.rows) {
    for (const BidiPiece& piece : row.pieces) {
      std::u32string chars;
      for_each_code_point(laid.text.substr(piece.start, piece.end - piece.start),
                          [&](char32_t c) { chars.push_back(c); });
      const auto boxes = piece.text->chars();
      for (std::size_t i = 0; i < chars.size() && i < boxes.size(); ++i)
        placed.emplace_back(piece.x + boxes[i].x + boxes[i].width / 2.0f, chars[i]);
      for (const gui::TextGlyph& g : piece.text->glyphs()) out.real_glyphs &= g.glyph_id != 0;
    }
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [x, c] : placed) out.chars.push_back(c);
  return out;
}

// The layout formats for the two places the path shows: size 13 for the File path row and size 11
// monospace for the path list.
const gui::FontId kFilePathFont{13.0f};
const gui::FontId kPathListFont{11.0f, gui::FontFamily::monospace()};

// A path with an Arabic folder and an Arabic file name that holds a line feed, in either
// interface language: the File path row and the family's path list show it left to right in
// file-system order, each Arabic name right to left in its own place, the line feed as "\n",
// and every character with a real glyph, in the path list's monospace font too.
TEST(PreviewPanelFrames, DetailsShowsAnArabicPathLeftToRightInFileSystemOrder) {
  const std::string path = "/home/u/.fonts/odd/خط/عربي\nنسخ.otf";
  // The folders and file name keep file-system order from the left. The letters of each Arabic
  // name come out reversed because they run right to left, and the line feed becomes a backslash
  // followed by n.
  const std::u32string expected = U"/home/u/.fonts/odd/طخ/يبرع\\nخسن.otf";
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Arabic");
    FaceRecord odd = with_language(face("Odd", "Regular", 2), "ar", "Arab");
    odd.path = path;
    Panel p({odd});
    p.w.state.english = english;
    p.open(0);
    ASSERT_TRUE(p.w.state.preview.preview);
    p.w.state.preview.preview->tab = PreviewTab::Details;
    p.w.frame();
    p.w.frame();
    std::vector<std::string> shown;
    for (const gui::AccessNode& n : p.ctx().access_log()) {
      // Only the File path row and the path list hold ".otf", once each.
      if (n.role == gui::Role::Label && n.label.find(".otf") != std::string::npos)
        shown.push_back(n.label);
    }
    // The File path row and the path list, each one line.
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& label : shown) EXPECT_EQ(label, path_display_text(path));
    for (const gui::FontId& font : {kFilePathFont, kPathListFont}) {
      SCOPED_TRACE(font.family.identity());
      const OnScreen laid =
          on_screen(layout_bidi_text(p.ctx(), shown[0], false, gui::TextFormat{font}));
      EXPECT_EQ(laid.chars, expected);
      EXPECT_TRUE(laid.real_glyphs);
    }
  }
}

// In the Arabic interface the Style box reads right to left, the file name of a tied style keeping
// its own order at the far end: it ran backwards from ".otf", the line feed's escape with it.
TEST(PreviewPanelFrames, TheStyleBoxKeepsAnArabicFileNameInItsOwnOrder) {
  FaceRecord plain = with_language(face("Odd", "Regular", 2), "ar", "Arab");
  plain.path = "/fonts/Odd.otf";
  FaceRecord odd = with_language(face("Odd", "Regular", 3), "ar", "Arab");
  // Two Regular faces tie, so each label gets its file name, and this one is Arabic with a line
  // feed.
  odd.path = "/fonts/خط\nعربي.otf";
  Panel p({plain, odd});
  p.w.state.english = false;
  p.open(0);
  ASSERT_TRUE(p.w.state.preview.preview);
  // The second face is chosen directly rather than through the list.
  p.w.state.preview.preview->face = 1;
  p.w.frame();
  p.w.frame();
  const gui::AccessNode* box = nullptr;
  for (const gui::AccessNode& n : p.ctx().access_log()) {
    // The last combo box in the log is the Style box.
    if (n.role == gui::Role::ComboBox) box = &n;
  }
  ASSERT_NE(box, nullptr);
  const OnScreen laid = on_screen(layout_bidi_text(
      p.ctx(), box->label, true, gui::TextFormat{p.ctx().style().font(gui::TextStyle::Body)}));
  // The style label reads right to left: the file name and ".otf" stand at the left end and " ·
  // Regular" at the right, the Arabic letters reversed on screen.
  EXPECT_EQ(laid.chars, U"طخ\\nيبرع.otf · Regular");
}

// Two Regular faces that only their file names tell apart: the Style list shows both labels
// whole, opening from the box's reading edge; the box, too narrow for them, shows the whole
// label on hover.
TEST(PreviewPanelFrames, TwoStylesOfOneNameCanBeToldApartInTheStyleList) {
  // The two labels differ only by their file names.
  const std::string labels[] = {"Regular \u00B7 NotoSansArabic-Regular.ttf",
                                "Regular \u00B7 NotoSansArabic-Regular-copy.ttf"};
  for (const gui::Vec2 screen : {gui::Vec2{1280.0f, 840.0f}, gui::Vec2{760.0f, 520.0f}}) {
    for (const bool english : {true, false}) {
      const std::string where = fmt::format("{}x{} {}", screen.x, screen.y, english ? "en" : "ar");
      FaceRecord installed = with_language(face("Noto Sans Arabic", "Regular", 2), "ar", "Arab");
      installed.path = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
      FaceRecord copy = with_language(face("Noto Sans Arabic", "Regular", 3), "ar", "Arab");
      copy.path = "/home/user/.fonts/NotoSansArabic-Regular-copy.ttf";
      Panel p({installed, copy});
      p.w.runner.set_screen_size(screen);
      p.w.state.english = english;
      p.open(0);
      const auto node_of = [&](gui::Role role, std::string_view label) {
        return p.ctx().find_access(role, label);
      };
      const auto tooltips = [&] {
        std::vector<std::string> out;
        for (const gui::AccessNode& n : p.ctx().access_log())
          if (n.role == gui::Role::Tooltip) out.push_back(n.label);
        return out;
      };
      const gui::AccessNode* found = nullptr;
      for (const gui::AccessNode& n : p.ctx().access_log())
        if (n.role == gui::Role::ComboBox) found = &n;
      ASSERT_NE(found, nullptr) << where;
      const gui::AccessNode box = *found;
      // The box shows one of the two full labels, whichever face is open.
      ASSERT_TRUE(box.label == labels[0] || box.label == labels[1]) << where << ": " << box.label;

      p.w.runner.move_pointer(box.rect.center());
      for (int i = 0; i < 3; ++i) p.w.frame();
      // Hovering the narrow box gives the whole label as its single tooltip.
      EXPECT_EQ(tooltips(), std::vector<std::string>{box.label}) << where;

      p.w.runner.click(box.rect.center());
      for (int i = 0; i < 3; ++i) p.w.frame();
      for (const std::string& label : labels) {
        const gui::AccessNode* item = node_of(gui::Role::ListItem, label);
        ASSERT_NE(item, nullptr) << where << ": " << label;
        // Each list item is wider than the box, yet it stays on screen.
        EXPECT_GT(item->rect.width(), box.rect.width()) << where;
        EXPECT_GE(item->rect.min.x, 0.0f) << where;
        EXPECT_LE(item->rect.max.x, screen.x) << where;
        // Items start 4 pixels in from the box's leading edge: its left in English and its right
        // in Arabic.
        if (english)
          EXPECT_NEAR(item->rect.min.x, box.rect.min.x + 4.0f, 0.5f) << where;
        else
          EXPECT_NEAR(item->rect.max.x, box.rect.max.x - 4.0f, 0.5f) << where;
        // Shown whole: its hover text is the face's path alone, not the label again.
        p.w.runner.move_pointer(item->rect.center());
        for (int i = 0; i < 3; ++i) p.w.frame();
        const std::vector<std::string> tips = tooltips();
        ASSERT_EQ(tips.size(), 1u) << where;
        // From "Noto" on, the label is the file name, which the path in the tooltip ends with.
        EXPECT_TRUE(tips[0].ends_with(label.substr(label.find("Noto"))))
            << where << ": " << tips[0];
      }
    }
  }
}

// A long path wraps after a "/" at the panel's width, in the File path row and in the path list.
TEST(PreviewPanelFrames, ALongPathWrapsAfterItsSeparators) {
  // 40 folders, /folder00 to /folder39, then /Sans.ttf: far wider than the panel.
  std::string path;
  for (int i = 0; i < 40; ++i) path += fmt::format("/folder{:02}", i);
  path += "/Sans.ttf";
  FaceRecord long_path = with_language(face("Sans", "Regular", 2), "en", "Latn");
  long_path.path = path;
  Panel p({long_path});
  p.open(0);
  p.w.state.preview.preview->tab = PreviewTab::Details;
  p.w.frame();
  p.w.frame();
  const float panel = preview_panel_width(p.ctx().screen_rect().width() - 220.0f);
  std::vector<gui::AccessNode> shown;
  for (const gui::AccessNode& n : p.ctx().access_log()) {
    // Both the row and the path list begin with the path's first folder.
    if (n.role == gui::Role::Label && n.label.starts_with("/folder00/")) shown.push_back(n);
  }
  ASSERT_EQ(shown.size(), 2u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    std::string joined = shown[i].label;
    // Wrapping only inserts line feeds; removing them gives back the path unchanged.
    std::erase(joined, '\n');
    EXPECT_EQ(joined, path);
    const BidiLayout laid = layout_bidi_text(
        p.ctx(), shown[i].label, false, gui::TextFormat{i == 0 ? kFilePathFont : kPathListFont});
    EXPECT_GT(laid.rows.size(), 3u) << i;
    EXPECT_LE(laid.width, panel) << i;
    // Every row but the last ends on a '/', so breaks fall after separators only.
    for (std::size_t r = 0; r + 1 < laid.rows.size(); ++r) {
      const BidiPiece& last = laid.rows[r].pieces.back();
      EXPECT_EQ(laid.text[last.end - 1], '/') << i << " row " << r;
    }
  }
}

TEST(PreviewPanelFrames, ALegacyFaceChosenOnTheWaterfallTabSwitchesToGlyphs) {
  FaceRecord regular = with_language(face("Naskh", "Regular", 2), "ar", "Arab");
  FaceRecord bold = with_language(face("Naskh", "Bold", 3), "ar", "Arab");
  Panel p({regular, bold});
  ASSERT_EQ(p.w.state.library.families.size(), 1u);
  p.open(0);
  p.w.state.preview.preview->tab = PreviewTab::Waterfall;
  p.w.frame();
  // Choose the other style in the combo box.
  const gui::AccessNode* combo = nullptr;
  for (const gui::AccessNode& n : p.ctx().access_log())
    if (n.role == gui::Role::ComboBox) combo = &n;
  ASSERT_TRUE(combo);
  // The panel opens on the first face, the Regular one.
  EXPECT_EQ(combo->label, "Regular");
  p.w.runner.click(combo->rect.center());
  p.w.frame();
  p.w.frame();
  // The list needs the two frames after the click to open.
  const gui::AccessNode* item = p.ctx().find_access(gui::Role::ListItem, "Bold");
  ASSERT_TRUE(item);
  p.w.runner.click(item->rect.center());
  p.w.frame();
  const std::size_t chosen = p.w.state.preview.preview->face;
  EXPECT_EQ(p.w.state.library.faces[chosen].names.subfamily, "Bold");
  // Choosing a Unicode face keeps the Waterfall tab.
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Waterfall);

  // The same, when the chosen face is a legacy code page face (set directly: the family of a
  // legacy face is its own, so only a hostile list puts one here).
  p.w.state.library.faces[chosen].cmap_kind = CmapKind::legacy_codepage(1256);
  p.w.frame();
  // The next frame moves the tab to Glyphs and shows the encoding label.
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Glyphs);
  EXPECT_TRUE(has_label(p.ctx(), "Legacy Arabic encoding — not usable for Unicode text (1256)"));
}

TEST(PreviewPanelFrames, AUnicodeFaceWithoutAPreviewLanguage) {
  // A face with no languages opens on Glyphs.
  Panel p({face("Plain", "Regular", 6)});
  p.open(0);
  ASSERT_TRUE(p.w.state.preview.preview);
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Glyphs);
  // Forcing either text tab shows the note and starts no loading.
  for (const PreviewTab tab : {PreviewTab::Languages, PreviewTab::Waterfall}) {
    p.w.state.preview.preview->tab = tab;
    p.w.frame();
    EXPECT_TRUE(has_label(p.ctx(), "No catalogue language supported"));
    EXPECT_FALSE(p.w.state.preview.preview->loading);
  }
}

TEST(PreviewPanelFrames, LoadingThenTheFailureAndItsText) {
  // The face's file does not exist: the loader answers with a failure.
  Panel p({with_language(face("Amiri", "Regular", 2), "ar", "Arab")});
  // Only the selection: the first frame below already finds the preview loading.
  select_family(p.w.state, 0);
  p.w.frame();
  EXPECT_TRUE(p.w.state.preview.preview->loading);
  EXPECT_TRUE(has_label(p.ctx(), "Loading preview…"));
  // Polls for at most 4000 frames of 1 ms each, about four seconds, until the load has answered.
  for (int i = 0; i < 4000 && p.w.state.preview.preview->loading; ++i) {
    p.w.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  p.w.frame();
  EXPECT_FALSE(p.w.state.preview.preview->loading);
  EXPECT_TRUE(has_label(p.ctx(), "Cannot render this font"));
  // The failure is recorded by face id, and its code picks the message shown.
  const auto code =
      preview_error_code(p.w.state.preview.preview_fonts, p.w.state.library.faces[0].id);
  ASSERT_TRUE(code);
  EXPECT_TRUE(has_label(p.ctx(), preview_error_text(static_cast<std::uint8_t>(*code), true)));
}

TEST(PreviewPanelFrames, TheSizeSliderStaysWithinEightTo144InWholeNumbers) {
  Panel p({face("Plain", "Regular", 6)});
  p.open(0);
  // 500 is pulled down to 144 and 2 up to 8 in the very next frame.
  p.w.state.preview.preview->preview_size = 500.0f;
  p.w.frame();
  EXPECT_EQ(p.w.state.preview.preview->preview_size, 144.0f);
  p.w.state.preview.preview->preview_size = 2.0f;
  p.w.frame();
  EXPECT_EQ(p.w.state.preview.preview->preview_size, 8.0f);
  const gui::AccessNode* slider = nullptr;
  for (const gui::AccessNode& n : p.ctx().access_log())
    if (n.role == gui::Role::Slider && in_preview(p.ctx(), n)) slider = &n;
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->value, "8 pt");
  // A click at 37% of the slider's width lands between the ends and gives a whole number.
  p.w.runner.click({slider->rect.min.x + slider->rect.width() * 0.37f, slider->rect.center().y});
  p.w.frame();
  const float size = p.w.state.preview.preview->preview_size;
  EXPECT_GT(size, 8.0f);
  EXPECT_LT(size, 144.0f);
  EXPECT_EQ(size, std::round(size));
}

TEST(PreviewPanelFrames, CloseAndAFamilyThatNoLongerFits) {
  Panel p({face("Plain", "Regular", 6)});
  p.open(0);
  const gui::AccessNode* close = p.ctx().find_access(gui::Role::Button, "Close");
  ASSERT_TRUE(close);
  p.w.runner.click(close->rect.center());
  p.w.frame();
  EXPECT_FALSE(p.w.state.preview.preview);

  p.open(0);
  ASSERT_TRUE(p.w.state.preview.preview);
  // There is only one family, so index 7 closes the preview in the next frame.
  p.w.state.preview.preview->family = 7;
  p.w.frame();
  EXPECT_FALSE(p.w.state.preview.preview);

  // A face index outside the list leaves the Close button alone.
  p.open(0);
  // The face index is past the list: the preview stays, with no tabs but still its Close button.
  p.w.state.library.families[0].faces = {42};
  p.w.state.library.families[0].representative = 42;
  p.w.frame();
  ASSERT_TRUE(p.w.state.preview.preview);
  EXPECT_TRUE(buttons(p.ctx()).empty());
  EXPECT_TRUE(p.ctx().find_access(gui::Role::Button, "Close"));
}

// A Latin face of its own file, every letter one box, so that its preview font loads.
std::vector<FaceRecord> latin_family(const testing::TempDir& dir, const std::string& family) {
  using namespace testing;
  // Every Latin letter maps to glyph 1, the rectangle; glyph 0 is left empty.
  std::map<std::uint32_t, std::uint16_t> map;
  for (char32_t c = 'a'; c <= 'z'; ++c) map[c] = 1;
  for (char32_t c = 'A'; c <= 'Z'; ++c) map[c] = 1;
  // The character map is registered as platform 3, encoding 1, format 4: the Windows Unicode BMP
  // form.
  const Bytes font = build_sfnt(outline_font_tables(
      {Bytes{}, outline_glyph({rectangle(50, 0, 450, 600)})}, {{3, 1, cmap_format4(map)}}, family));
  const std::filesystem::path path = dir / (family + ".ttf");
  write_file(path, std::string(font.begin(), font.end()));
  // A failed parse is reported under the family's name and yields no faces.
  auto faces = parse_font_file(path, Limits{});
  EXPECT_TRUE(faces.has_value()) << family;
  return faces ? std::move(*faces) : std::vector<FaceRecord>{};
}

TEST(PreviewPanelFrames, AnotherFamilysTabsStartAtTheTopAndATabKeepsItsPlaceInItsPreview) {
  testing::TempDir dir;
  std::vector<FaceRecord> faces = latin_family(dir, "Alpha");
  for (FaceRecord& f : latin_family(dir, "Beta")) faces.push_back(std::move(f));
  // The small screen, together with previews that really load, makes each area's content run past
  // the panel.
  library_test::LibraryWindow w({760.0f, 520.0f}, /*real_previews=*/true);
  w.load({"en"}, std::move(faces));
  // Returns -1 when the area is not in the log, after reporting it.
  const auto offset = [&](const char* area) {
    const gui::AccessNode* n = w.node(gui::Role::ScrollArea, area);
    EXPECT_NE(n, nullptr) << area;
    return n != nullptr ? gui::ScrollState::load(w.ctx(), n->id).offset : -1.0f;
  };
  // Settles the frames after the change so the area's offset is read stable.
  const auto show = [&](PreviewTab tab) {
    w.state.preview.preview->tab = tab;
    w.settle(true);
  };
  // A negative scroll of 300 moves the content down.
  const auto scroll_down = [&](const char* area) {
    const gui::AccessNode* n = w.node(gui::Role::ScrollArea, area);
    ASSERT_NE(n, nullptr) << area;
    w.runner.move_pointer(n->rect.center());
    w.runner.push_event(gui::Event::scroll({0.0f, -300.0f}));
    w.settle(true);
  };
  for (const auto& [tab, area] : {std::pair{PreviewTab::Languages, "preview-languages"},
                                  std::pair{PreviewTab::Waterfall, "preview-waterfall"},
                                  std::pair{PreviewTab::Details, "preview-details"}}) {
    // Any tab other than the one under test.
    const PreviewTab other =
        tab == PreviewTab::Details ? PreviewTab::Languages : PreviewTab::Details;
    select_family(w.state, w.family("Alpha"));
    show(tab);
    scroll_down(area);
    ASSERT_GT(offset(area), 0.0f) << area << ": the content runs past the panel";

    select_family(w.state, w.family("Beta"));
    show(tab);
    // Switching to another family starts the same tab at the top again.
    EXPECT_EQ(offset(area), 0.0f) << area << " of another family";

    scroll_down(area);
    const float left_at = offset(area);
    show(other);
    show(tab);
    // Leaving for another tab of the same preview and coming back keeps the offset.
    EXPECT_EQ(offset(area), left_at) << area << " after another tab of the same preview";
  }

  // The panel of the other interface language keeps areas of its own: they too start at the top.
  w.state.english = false;
  select_family(w.state, w.family("Alpha"));
  show(PreviewTab::Details);
  scroll_down("preview-details");
  ASSERT_GT(offset("preview-details"), 0.0f);
  w.state.english = true;
  select_family(w.state, w.family("Beta"));
  show(PreviewTab::Details);
  w.state.english = false;
  w.settle(true);
  EXPECT_EQ(offset("preview-details"), 0.0f) << "in Arabic after English";
}

TEST(PreviewPanelFrames, ArabicInterfaceMirrorsThePanel) {
  Panel p({with_language(face("Amiri", "Regular", 2), "ar", "Arab")});
  p.w.state.english = false;
  p.open(0);
  const gui::AccessNode* close =
      p.ctx().find_access(gui::Role::Button, localized_text(TextKey::Close, false));
  // The navigation panel also has a Languages button, so the search is limited to the panel.
  const gui::AccessNode* languages =
      find_in_preview(p.ctx(), gui::Role::Button, localized_text(TextKey::Languages, false), false);
  const gui::AccessNode* details =
      p.ctx().find_access(gui::Role::Button, localized_text(TextKey::Details, false));
  ASSERT_TRUE(close && languages && details);
  // The whole Close button lies left of the screen's middle, and the tabs run leftward from
  // Languages.
  EXPECT_LT(close->rect.max.x, p.ctx().screen_rect().center().x) << "the panel is on the left";
  EXPECT_GT(languages->rect.min.x, details->rect.max.x) << "tabs run from the right";
}

// A family name of 12,000 characters stays on one line of the header, shortened with "…" to the
// panel's width, and the header's tooltip holds the whole name; in both interface languages,
// with and without spaces in the name.
TEST(PreviewPanelFrames, ALongFamilyNameIsShortenedWithItsNameInATooltipInsideTheWindow) {
  // Words repeat to 12,000 characters; a trailing space is replaced, so the name never ends blank.
  std::string words;
  while (words.size() < 12000) words += "Longname ";
  words.resize(12000);
  if (words.back() == ' ') words.back() = 'x';
  // One name without spaces and one with, so the shortening is checked with and without word
  // breaks.
  for (const std::string& name : {std::string(12000, 'W'), words}) {
    for (const bool english : {true, false}) {
      Panel p({with_language(face(name, "Regular", 2), "en", "Latn")});
      p.w.state.english = english;
      p.open(0);
      const std::string& whole = p.w.state.library.families.at(0).name;
      // At least 11,000 bytes must reach the family name, so the shortening is the panel's doing.
      ASSERT_GE(whole.size(), 11000u);
      std::optional<gui::AccessNode> header;
      for (const gui::AccessNode& n : p.ctx().access_log()) {
        // The header is the label ending with the three-byte ellipsis whose remaining text starts
        // the whole name.
        if (n.role == gui::Role::Label && n.label.ends_with("\u2026") &&
            whole.starts_with(n.label.substr(0, n.label.size() - 3))) {
          header = n;
        }
      }
      ASSERT_TRUE(header.has_value()) << english;
      const float screen = p.ctx().screen_rect().width();
      const float panel = preview_panel_width(screen - 220.0f);
      // One line, within the panel's width and on its side of the screen.
      EXPECT_LE(header->rect.width(), panel) << english;
      EXPECT_LT(header->rect.height(), 40.0f) << english << ": one line";
      EXPECT_GE(header->rect.min.x, english ? screen - panel : 0.0f) << english;
      EXPECT_LE(header->rect.max.x, english ? screen : panel) << english;

      // The hover text is the name from its start, wrapped inside the window and cut with "…"
      // where it is taller than the window.
      p.w.runner.move_pointer(header->rect.center());
      p.w.frame();
      p.w.frame();
      const gui::AccessNode* tip = nullptr;
      for (const gui::AccessNode& n : p.ctx().access_log())
        if (n.role == gui::Role::Tooltip) tip = &n;
      ASSERT_NE(tip, nullptr) << english;
      // The tooltip is cut with an ellipsis too; without its line feeds it starts the name and
      // holds more than 100 characters.
      ASSERT_TRUE(tip->label.ends_with("\u2026")) << english;
      std::string shown = tip->label.substr(0, tip->label.size() - 3);
      std::erase(shown, '\n');
      EXPECT_TRUE(whole.starts_with(shown)) << english;
      EXPECT_GT(shown.size(), 100u) << english;
      const gui::Rect screen_rect = p.ctx().screen_rect();
      // The tooltip lies entirely inside the screen.
      EXPECT_TRUE(tip->rect.min.x >= screen_rect.min.x && tip->rect.min.y >= screen_rect.min.y &&
                  tip->rect.max.x <= screen_rect.max.x && tip->rect.max.y <= screen_rect.max.y)
          << english;
    }
  }
}

}  // namespace
}  // namespace tolvane
