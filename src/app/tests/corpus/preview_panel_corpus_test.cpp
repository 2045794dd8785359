// The preview panel over installed Debian fonts, read through the accessibility log: the
// Languages tab of Amiri, the Details and Waterfall tabs of DejaVu Sans, the character map of
// Noto Naskh Arabic in both interface languages, and a symbol-encoded face.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/library/library_view.h"
#include "app/preview/preview_panel.h"
#include "app/tests/app_test_support.h"
#include "glyph_map/glyph_map.h"
#include "glyphs/tests/glyph_test_fonts.h"
#include "test_support/corpus.h"
#include "test_support/temp_dir.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

using app_test::Window;
using testing::corpus_faces;

StartupData profile_startup(std::initializer_list<const char*> codes) {
  StartupData data;
  for (const char* c : codes) data.profile.entries.push_back({c, LanguageSource::added()});
  return data;
}

// A window with one library, its first family's preview open.
struct Preview {
  Window w{};
  Preview(std::vector<FaceRecord> faces, std::initializer_list<const char*> profile,
          bool english = true) {
    w.runner.set_screen_size({1400, 1000});
    w.state.english = english;
    // A search that matches nothing keeps the family grid beside the panel empty.
    w.state.library.search_query = "zzzz-no-family";
    w.send(profile_startup(profile));
    w.send(FaceLibrary{std::move(faces), std::nullopt, 0});
    w.frame();
    select_family(w.state, 0);
    w.frame();
  }
  gui::Context& ctx() { return w.ctx(); }
  // Frames until `done` holds; the loader and the character map answer on their own threads.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
      w.frame();
      if (done()) {
        w.frame();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool font_ready() {
    const PreviewState& p = *w.state.preview.preview;
    return preview_family(w.state.preview.preview_fonts, w.state.library.faces[p.face].id)
        .has_value();
  }
  bool map_ready() {
    const PreviewState& p = *w.state.preview.preview;
    return p.glyph_map && !p.glyph_map->loading && !p.glyph_map->textures.empty();
  }
  void show(PreviewTab tab) {
    w.state.preview.preview->tab = tab;
    w.frame();
  }
  // The navigation panel (220 px, on the left in English) has widgets of its own, such as its
  // "Languages" button.
  bool in_navigation(const gui::AccessNode& n) {
    return w.state.english ? n.rect.max.x <= 220.0f
                           : n.rect.min.x >= ctx().screen_rect().width() - 220.0f;
  }
  // The index of the first node with that role and label in the last frame, outside the
  // navigation panel, or -1.
  long position(gui::Role role, std::string_view label) {
    const auto& log = ctx().access_log();
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].role == role && log[i].label == label && !in_navigation(log[i]))
        return static_cast<long>(i);
    return -1;
  }
  const gui::AccessNode* label_starting(std::string_view prefix) {
    for (const gui::AccessNode& n : ctx().access_log())
      if (n.role == gui::Role::Label && n.label.starts_with(prefix)) return &n;
    return nullptr;
  }
};

TEST(RealPreviewPanel, AmiriOpensOnLanguagesWithItsArabicSampleFirst) {
  auto faces = corpus_faces("Amiri-Regular.ttf");
  if (!faces) GTEST_SKIP() << "Amiri-Regular.ttf is not installed";
  Preview p(std::move(*faces), {"ar", "en"});
  ASSERT_TRUE(p.w.state.preview.preview);
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Languages);
  ASSERT_TRUE(p.until([&] { return p.font_ready(); }));
  const long arabic =
      p.position(gui::Role::Label, language_heading(*find_catalogue_language("ar"), true));
  const long english =
      p.position(gui::Role::Label, language_heading(*find_catalogue_language("en"), true));
  ASSERT_GE(arabic, 0);
  ASSERT_GE(english, 0);
  EXPECT_LT(arabic, english) << "the profile's first language comes first";
  EXPECT_GE(p.position(gui::Role::Label, "Catalogue sample"), 0);
  EXPECT_GE(p.position(gui::Role::Label, "AR"), 0);
  EXPECT_FALSE(p.w.state.preview.preview->loading);

  // The custom text takes a line feed and a character above U+FFFF, and replaces the samples.
  const gui::AccessNode* box =
      p.ctx().find_access(gui::Role::TextBox, "Clear to restore catalogue samples");
  ASSERT_TRUE(box);
  p.w.runner.click(box->rect.center());
  p.w.frame();
  p.w.runner.type_text("سلام");
  p.w.frame();
  p.w.runner.key(gui::Key::Enter);
  p.w.frame();
  p.w.runner.type_text("\U0001F600");
  p.w.frame();
  EXPECT_EQ(p.w.state.preview.preview->custom_text, "سلام\n\U0001F600");
  p.w.frame();
  EXPECT_EQ(p.position(gui::Role::Label, "Catalogue sample"), -1);
}

TEST(RealPreviewPanel, DejaVuSansDetailsAndWaterfall) {
  auto faces = corpus_faces("DejaVuSans.ttf");
  if (!faces) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  ASSERT_EQ(faces->front().metrics.upm, 2048);
  Preview p(std::move(*faces), {"en"});
  p.show(PreviewTab::Details);
  p.w.frame();
  EXPECT_GE(p.position(gui::Role::Label, "DejaVu Sans"), 0);
  EXPECT_GE(p.position(gui::Role::Label, "Book"), 0);
  EXPECT_GE(p.position(gui::Role::Label, "6253"), 0) << "its glyph count";
  EXPECT_GE(p.position(gui::Role::Label,
                       "Installable embedding (0x0000) · Embedding permission "
                       "only; this does not grant redistribution rights."),
            0);
  const FaceRecord& face = p.w.state.library.faces[p.w.state.preview.preview->face];
  const auto rows = detail_rows(face, true);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_GE(p.position(gui::Role::Label, rows[13].second), 0) << rows[13].second;
  EXPECT_NE(rows[13].second.find("Latn: Full"), std::string::npos) << rows[13].second;
  EXPECT_TRUE(p.label_starting("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));

  p.show(PreviewTab::Waterfall);
  ASSERT_TRUE(p.until([&] { return p.font_ready(); }));
  EXPECT_GE(p.position(gui::Role::Label, "English · English"), 0);
  long last = -1;
  for (const char* size : {"12 pt", "16 pt", "24 pt", "36 pt", "48 pt", "72 pt"}) {
    const long at = p.position(gui::Role::Label, size);
    if (at < 0) break;  // the rest are below the fold of the scroll area
    EXPECT_GT(at, last) << size;
    last = at;
  }
  EXPECT_GE(p.position(gui::Role::Label, "24 pt"), 0);
}

TEST(RealPreviewPanel, NotoNaskhArabicCharacterMap) {
  auto faces = corpus_faces("NotoNaskhArabic-Regular.ttf");
  if (!faces) GTEST_SKIP() << "NotoNaskhArabic-Regular.ttf is not installed";
  for (const bool english : {true, false}) {
    Preview p(*faces, {"ar"}, english);
    p.show(PreviewTab::Glyphs);
    ASSERT_TRUE(p.until([&] { return p.map_ready(); }));
    const GlyphMapState& map = *p.w.state.preview.preview->glyph_map;
    std::uint64_t arabic = 0;
    for (const GlyphMapRow& row : map.rows)
      if (const auto* h = std::get_if<GlyphMapHeading>(&row); h && h->block == "Arabic")
        arabic = h->count;
    ASSERT_GT(arabic, 100u);
    const std::string heading =
        std::string(arabic_block_name("Arabic", english)) + " · " + std::to_string(arabic);
    EXPECT_GE(p.position(gui::Role::Label, heading), 0) << heading;
    if (!english) {
      EXPECT_EQ(p.position(gui::Role::Label, "Arabic · " + std::to_string(arabic)), -1);
      continue;
    }

    // Opened at the Arabic block, so BEH is in view.
    const gui::AccessNode* beh = p.ctx().find_access(gui::Role::Button, "U+0628");
    ASSERT_TRUE(beh);
    p.w.runner.move_pointer(beh->rect.center());
    p.w.frame();
    p.w.frame();
    const gui::AccessNode* tip = nullptr;
    for (const gui::AccessNode& n : p.ctx().access_log())
      if (n.role == gui::Role::Tooltip) tip = &n;
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->label.starts_with("U+0628 · glyph ")) << tip->label;
    EXPECT_TRUE(tip->label.ends_with("\nARABIC LETTER BEH")) << tip->label;
    p.w.runner.click(beh->rect.center());
    EXPECT_EQ(p.w.frame().copied_text, "ب");
  }
}

TEST(RealPreviewPanel, ALegacyFaceOpensOnItsCharacterMap) {
  // No Debian font package of the corpus has a symbol or legacy face: one is built here, its
  // (3, 0) map beside an OS/2 table that names code page 1252.
  testing::TempDir dir;
  const auto path = dir / "dings.ttf";
  const testing::Bytes font = testing::build_sfnt(testing::outline_font_tables(
      testing::block_glyphs(11), {{3, 0, testing::cmap_format4(testing::consecutive(0xF021, 11))}},
      "Dings Test"));
  testing::write_file(path, std::string(font.begin(), font.end()));
  auto records = parse_font_file(path, Limits{});
  ASSERT_TRUE(records);
  ASSERT_EQ(records->front().cmap_kind, CmapKind::legacy_codepage(1252));
  const std::string encoding = encoding_label(records->front(), true);
  Preview p(std::move(*records), {"en"});
  EXPECT_EQ(p.w.state.preview.preview->tab, PreviewTab::Glyphs);
  ASSERT_TRUE(p.until([&] { return p.map_ready(); }));
  EXPECT_GE(p.position(gui::Role::Label, "10 mapped characters · click to copy"), 0);
  EXPECT_GE(p.position(gui::Role::Button, "U+F021"), 0);
  EXPECT_GE(p.position(gui::Role::Label, encoding), 0);
  EXPECT_EQ(encoding, "Legacy encoding — not usable for Unicode text (1252)");
  EXPECT_EQ(p.position(gui::Role::Button, "Languages"), -1);
  EXPECT_EQ(p.position(gui::Role::Button, "Waterfall"), -1);
  EXPECT_GE(p.position(gui::Role::Button, "Details"), 0);
}

}  // namespace
}  // namespace tolvane
