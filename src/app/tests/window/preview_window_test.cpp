// The preview panel of an Arabic family (Amiri) in a real window under Xvfb: its Languages and
// Glyphs tabs, in English and in Arabic, each captured once its preview font or its first glyph
// pages have arrived. Set TOLVANE_PREVIEW_SCREENSHOTS to a directory to keep the four PNGs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/library/library_view.h"
#include "app/shell/app_state.h"
#include "app/shell/frame.h"
#include "glyph_map/glyph_map.h"
#include "gui/runner.h"
#include "test_support/corpus.h"
#include "test_support/png_file.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr int kWidth = 1400;
constexpr int kHeight = 900;

struct Scene {
  std::string name;
  bool english = true;
  PreviewTab tab = PreviewTab::Languages;
};

struct Shot {
  Scene scene;
  std::shared_ptr<const gui::ColorImage> image;
  gui::Rect close_button;    // where the panel's Close button was
  bool beh_in_view = false;  // the cell of U+0628 was drawn
};

class PreviewApp final : public gui::App {
 public:
  PreviewApp(std::vector<FaceRecord> faces, std::vector<Shot>& shots)
      : faces_(std::move(faces)), shots_(shots) {}

  void update(gui::Context& ctx) override {
    if (!state_) start(ctx);
    for (const gui::Event& e : ctx.input().events()) {
      if (e.kind == gui::Event::Kind::Screenshot && e.image && waiting_) {
        shots_.back().image = e.image;
        waiting_ = false;
        ++scene_;
        ready_frames_ = 0;
      }
    }
    if (scene_ >= scenes().size() || ++frames_ > 3000) {  // never hang the test
      ctx.close();
      return;
    }
    const Scene& scene = scenes()[scene_];
    state_->english = scene.english;
    if (state_->preview.preview) state_->preview.preview->tab = scene.tab;
    update_frame(*state_, ctx);
    if (!waiting_ && ready()) {
      if (++ready_frames_ == 3) {  // the fonts and textures of the last arrival are drawn
        shots_.push_back({scene, nullptr, {}});
        if (const auto* close =
                ctx.find_access(gui::Role::Button, localized_text(TextKey::Close, scene.english)))
          shots_.back().close_button = close->rect;
        shots_.back().beh_in_view = ctx.find_access(gui::Role::Button, "U+0628") != nullptr;
        ctx.request_screenshot();
        waiting_ = true;
      }
    }
    ctx.request_repaint();
  }

 private:
  static const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"preview-languages-en", true, PreviewTab::Languages},
        {"preview-glyphs-en", true, PreviewTab::Glyphs},
        {"preview-languages-ar", false, PreviewTab::Languages},
        {"preview-glyphs-ar", false, PreviewTab::Glyphs},
    };
    return all;
  }

  void start(gui::Context& ctx) {
    auto [tx, rx] = make_unbounded_channel<WorkerMessage>();
    state_ = init_app_state(ctx, std::move(rx), system_monotonic_clock().now());
    // A search that matches nothing keeps the family grid empty: the ink compared below is the
    // panel's.
    state_->library.search_query = "zzzz-no-family";
    StartupData data;
    data.profile.entries = {{"ar", LanguageSource::added()}, {"en", LanguageSource::added()}};
    handle_worker_message(*state_, std::move(data));
    handle_worker_message(*state_, FaceLibrary{faces_, std::nullopt, 0});
    select_family(*state_, 0);
  }

  bool ready() const {
    if (!state_->preview.preview) return false;
    const PreviewState& p = *state_->preview.preview;
    if (p.tab == PreviewTab::Glyphs)
      return p.glyph_map && !p.glyph_map->loading && p.glyph_map->pending.empty() &&
             !p.glyph_map->textures.empty();
    return !p.loading &&
           preview_family(state_->preview.preview_fonts, state_->library.faces[p.face].id)
               .has_value();
  }

  std::vector<FaceRecord> faces_;
  std::vector<Shot>& shots_;
  std::optional<AppState> state_;
  std::size_t scene_ = 0;
  int frames_ = 0;
  int ready_frames_ = 0;
  bool waiting_ = false;
};

// The share of pixels in the band x0..x1 (all rows) that are brighter than the panels.
double ink_share(const gui::ColorImage& img, int x0, int x1) {
  std::size_t bright = 0, all = 0;
  for (int y = 0; y < img.height; y += 2) {
    for (int x = std::max(x0, 0); x < std::min(x1, img.width); x += 2) {
      const gui::Color c = img.at(x, y);
      bright += (c.r > 140 && c.g > 140 && c.b > 140) ? 1 : 0;
      ++all;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(bright) / static_cast<double>(all);
}

TEST(PreviewWindow, ArabicFamilyLanguagesAndGlyphsInEnglishAndArabic) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display (run through run_under_xvfb.sh)";
  }
  const auto path = testing::find_corpus_font("Amiri-Regular.ttf");
  if (!path) GTEST_SKIP() << "Amiri-Regular.ttf is not installed";
  auto faces = parse_font_file(*path, Limits{});
  ASSERT_TRUE(faces);

  std::vector<Shot> shots;
  gui::NativeOptions options;
  options.title = "Tolvane Font";
  options.inner_size = {kWidth, kHeight};
  auto result = gui::run_native("Tolvane Font", options, [&](gui::CreationContext&) {
    return std::make_unique<PreviewApp>(*faces, shots);
  });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_EQ(shots.size(), 4u) << "every scene became ready";

  const char* keep = std::getenv("TOLVANE_PREVIEW_SCREENSHOTS");
  for (const Shot& shot : shots) {
    ASSERT_TRUE(shot.image) << shot.scene.name;
    const gui::ColorImage& img = *shot.image;
    if (keep != nullptr) {
      const std::string file = (std::filesystem::path(keep) / (shot.scene.name + ".png")).string();
      ASSERT_TRUE(
          test_support::write_rgba_png(file, img.width, img.height, gui::straight_rgba_bytes(img)));
    }
    // The panel is on the right in English and on the left in Arabic, its Close button at its
    // reading start; the panel side holds the most ink (specimens and glyphs).
    const float width = static_cast<float>(img.width);
    // The map of an Arabic face opens at its Arabic block and keeps its place when the
    // interface language changes.
    if (shot.scene.tab == PreviewTab::Glyphs) {
      EXPECT_TRUE(shot.beh_in_view) << shot.scene.name;
    }
    ASSERT_TRUE(shot.close_button.is_finite()) << shot.scene.name;
    if (shot.scene.english) {
      EXPECT_GT(shot.close_button.min.x, width / 2) << shot.scene.name;
      EXPECT_GT(ink_share(img, img.width / 2, img.width), ink_share(img, 0, img.width / 2));
    } else {
      EXPECT_LT(shot.close_button.max.x, width / 2) << shot.scene.name;
      EXPECT_GT(ink_share(img, 0, img.width / 2), ink_share(img, img.width / 2, img.width));
    }
  }
}

}  // namespace
}  // namespace tolvane
