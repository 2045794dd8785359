// A real window under Xvfb with English and Arabic labels and buttons of the bidirectional
// widgets and the dialog icons, captured through the runner's screenshot. The Arabic row is
// mirrored to the right and its words read from the right. Set TOLVANE_UI_TEXT_SCREENSHOT to a path
// to keep the PNG.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_icons.h"
#include "gui/containers.h"
#include "gui/runner.h"
#include "test_support/png_file.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

// Window inner size in pixels; the right-edge check below is measured from kWidth.
constexpr int kWidth = 720;
constexpr int kHeight = 380;

// Screen rectangles recorded during the frame so the test body can check placement and ink after
// the window closes.
struct Marks {
  gui::Rect english_label;
  gui::Rect arabic_label;
  // Each word rectangle is built from the laid-out title pieces and placed relative to
  // arabic_label.
  gui::Rect arabic_first_word;  // where the first word of the Arabic title was painted
  gui::Rect arabic_last_word;
};

// Draws one English row, one mirrored Arabic row and icons, then asks for a screenshot and closes
// once it arrives.
class ShotApp final : public gui::App {
 public:
  // Holds references, not copies: the screenshot pointer and marks are the test's locals and must
  // outlive run_native.
  ShotApp(std::shared_ptr<const gui::ColorImage>& out, Marks& marks) : out_(out), marks_(marks) {}
  void update(gui::Context& ctx) override {
    for (const gui::Event& e : ctx.input().events()) {
      // The screenshot requested on frame 4 arrives as an event in a later frame; storing it and
      // closing the window ends run_native.
      if (e.kind == gui::Event::Kind::Screenshot && e.image) {
        out_ = e.image;
        ctx.close();
      }
    }
    gui::central_panel(
        ctx,
        [&](gui::Ui& ui) {
          const BidiTextFormat heading{gui::FontId{22.0f}, TextRole::Strong, TextAlign::Left};
          ui.horizontal_dir(false, [&](gui::Ui& row) {
            dialog_icon(row, DialogIcon::AppBadge, 28.0f);
            marks_.english_label =
                bidi_label(row, std::string(localized_text(TextKey::FontLibrary, true)), false,
                           heading)
                    .rect;
          });
          ui.horizontal_dir(false, [&](gui::Ui& row) {
            // TextKey values 2 to 5 are consecutive rows of the table (AllFonts onward), one per
            // button kind 0 to 3.
            for (int k = 0; k < 4; ++k) {
              bidi_button(row, std::string(localized_text(static_cast<TextKey>(2 + k), true)),
                          false, static_cast<BidiButtonKind>(k));
            }
          });
          bidi_label(ui, "Noto Naskh Arabic \u2014 2 styles (Regular, Bold)", false,
                     {gui::FontId{14.0f}, TextRole::Weak, TextAlign::Left});
          ui.add_space(20.0f);
          // The title joins two Arabic rows with a space, so its first word comes from the
          // FontLibrary text and its last from AllFonts.
          const std::string title = std::string(localized_text(TextKey::FontLibrary, false)) + " " +
                                    std::string(localized_text(TextKey::AllFonts, false));
          // true lays the row right to left, so the warning icon sits at the right edge and the
          // label ends to its left.
          ui.horizontal_dir(true, [&](gui::Ui& row) {
            dialog_icon(row, DialogIcon::Warning, 28.0f);
            BidiTextFormat ar = heading;
            ar.align = TextAlign::Right;
            marks_.arabic_label = bidi_label(row, title, true, ar).rect;
          });
          ui.horizontal_dir(true, [&](gui::Ui& row) {
            for (int k = 0; k < 4; ++k) {
              bidi_button(row, std::string(localized_text(static_cast<TextKey>(2 + k), false)),
                          true, static_cast<BidiButtonKind>(k));
            }
          });
          ui.with_layout(gui::Layout::top_down(gui::Align::Max), [&](gui::Ui& col) {
            bidi_label(col, "الخط Noto Naskh Arabic بنسخة 2.004 (٣ أنماط)", true,
                       {gui::FontId{30.0f}, TextRole::Normal, TextAlign::Right});
          });
          ui.horizontal_dir(false, [&](gui::Ui& row) {
            for (int k = 0; k < 6; ++k) dialog_icon(row, static_cast<DialogIcon>(k), 48.0f);
          });
          // Where the title's first and last words went.
          const BidiLayout l = layout_bidi_text(ctx, title, true, gui::TextFormat{gui::FontId{22}});
          // The first word is the FontLibrary Arabic text up to its first space; the whole text is
          // used if there is no space.
          const std::string first(
              localized_text(TextKey::FontLibrary, false)
                  .substr(0, localized_text(TextKey::FontLibrary, false).find(' ')));
          // Only the first row of the layout is scanned, which assumes the title fits on one line
          // at this size.
          for (const BidiPiece& p : l.rows[0].pieces) {
            // The label is right-aligned, so its text starts at max.x minus the layout width; each
            // piece is then offset by its own x.
            const gui::Rect r = gui::Rect::from_min_size(
                {marks_.arabic_label.max.x - l.width + p.x, marks_.arabic_label.min.y},
                p.text->size());
            if (l.text.substr(p.start, p.end - p.start) == first) marks_.arabic_first_word = r;
            // The last word is whichever piece ends where the whole laid-out text ends.
            if (p.end == l.text.size()) marks_.arabic_last_word = r;
          }
        },
        gui::PanelOptions{.fill = gui::Color::rgb(16, 14, 21),
                          .inner_margin = gui::Margin::same(16.0f)});
    // Waits a few frames so that the layout and fonts have settled before capturing.
    if (++frames_ == 4) ctx.request_screenshot();
    if (frames_ > 200) ctx.close();  // never hang the test
    ctx.request_repaint();
  }

 private:
  std::shared_ptr<const gui::ColorImage>& out_;
  Marks& marks_;
  int frames_ = 0;
};

// Whether any bright pixel lies in the rectangle.
bool has_ink(const gui::ColorImage& img, const gui::Rect& r) {
  // Clamps the rectangle to the image, so rectangles that are partly or wholly off-screen are
  // scanned only where they overlap.
  for (int y = std::max(0, static_cast<int>(r.min.y));
       y < std::min(img.height, static_cast<int>(r.max.y)); ++y) {
    for (int x = std::max(0, static_cast<int>(r.min.x));
         x < std::min(img.width, static_cast<int>(r.max.x)); ++x) {
      const gui::Color c = img.at(x, y);
      // The panel fill is near black, so a pixel above 150 in every channel can only be drawn text
      // or an icon.
      if (c.r > 150 && c.g > 150 && c.b > 150) return true;
    }
  }
  return false;
}

TEST(BidiWindow, EnglishAndArabicWidgets) {
  // Without an X or Wayland display no window can open, so the test is skipped rather than failed.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display (run through run_under_xvfb.sh)";
  }
  std::shared_ptr<const gui::ColorImage> shot;
  Marks marks;
  gui::NativeOptions options;
  options.title = "Tolvane Font";
  options.inner_size = {kWidth, kHeight};
  auto result = gui::run_native("Tolvane Font", options, [&](gui::CreationContext&) {
    return std::make_unique<ShotApp>(shot, marks);
  });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // A null pointer here means the window closed, for example after 200 frames, before any
  // screenshot event came.
  ASSERT_NE(shot, nullptr) << "no screenshot arrived";
  if (const char* keep = std::getenv("TOLVANE_UI_TEXT_SCREENSHOT")) {
    ASSERT_TRUE(test_support::write_rgba_png(keep, shot->width, shot->height,
                                             gui::straight_rgba_bytes(*shot)));
  }
  // The English heading starts at the left, the Arabic one ends at the right; the Arabic
  // title's first word is drawn right of its last word, and both have ink.
  EXPECT_LT(marks.english_label.min.x, kWidth / 2);
  // Expected right edge: kWidth less the 16-pixel panel margin, the 28-pixel icon and a further 8
  // pixels, within one pixel.
  EXPECT_NEAR(marks.arabic_label.max.x, kWidth - 16.0f - 28.0f - 8.0f, 1.0f);
  // In right-to-left order the first word must lie wholly to the right of the last word.
  EXPECT_GT(marks.arabic_first_word.min.x, marks.arabic_last_word.max.x);
  EXPECT_TRUE(has_ink(*shot, marks.english_label));
  EXPECT_TRUE(has_ink(*shot, marks.arabic_first_word));
  EXPECT_TRUE(has_ink(*shot, marks.arabic_last_word));
}

}  // namespace
}  // namespace tolvane
