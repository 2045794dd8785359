// A real window under Xvfb: a frame of English and Arabic text is captured through the runner's
// screenshot command and written as a PNG; the file has the window's size and straight alpha,
// and the ink lies where the layout put it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/runner.h"
#include "gui/widgets.h"
#include "test_support/png_file.h"

namespace tolvane::gui {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
const Color kBackground = Color::rgb(16, 14, 21);

class ShotApp final : public App {
 public:
  explicit ShotApp(std::shared_ptr<const ColorImage>& out) : out_(out) {}
  void update(Context& ctx) override {
    for (const Event& e : ctx.input().events()) {
      if (e.kind == Event::Kind::Screenshot && e.image) {
        out_ = e.image;
        ctx.close();
      }
    }
    central_panel(
        ctx,
        [&](Ui& ui) {
          const Rect r = ui.max_rect();
          const TextRef english = ctx.layout("Font library: Tolvane", FontId{22});
          ui.painter().text({r.min.x + 10, r.min.y + 20}, *english, Color::rgb(239, 234, 244));
          // Right-aligned Arabic line in the lower half.
          const TextRef arabic =
              ctx.layout("\u0645\u0643\u062A\u0628\u0629 \u0627\u0644\u062E\u0637\u0648\u0637",
                         FontId{28}, std::nullopt, true);
          ui.painter().text({r.max.x - 10 - arabic->size().x, r.min.y + 200}, *arabic,
                            Color::rgb(239, 234, 244));
        },
        PanelOptions{.fill = kBackground, .inner_margin = Margin{}});
    if (++frames_ == 3) ctx.request_screenshot();
    if (frames_ > 200) ctx.close();  // never hang the test
    ctx.request_repaint();
  }
  std::array<float, 4> clear_color() const override {
    return {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f};
  }

 private:
  std::shared_ptr<const ColorImage>& out_;
  int frames_ = 0;
};

// The columns that hold text ink (bright pixels) between rows y0 and y1.
std::pair<int, int> ink_columns(const test_support::RgbaPng& png, int y0, int y1) {
  int lo = png.width;
  int hi = -1;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p = &png.rgba[(static_cast<std::size_t>(y) * png.width + x) * 4];
      if (p[0] > 120 && p[1] > 120 && p[2] > 120) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  return {lo, hi};
}

TEST(Window, ScreenshotOfEnglishAndArabicText) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display (run through run_under_xvfb.sh)";
  }
  std::shared_ptr<const ColorImage> shot;
  NativeOptions options;
  options.title = "Tolvane Font";
  options.app_id = "org.tolvane.Font";
  options.inner_size = {kWidth, kHeight};
  options.min_inner_size = {320, 200};
  auto result = run_native("Tolvane Font", options,
                           [&](CreationContext&) { return std::make_unique<ShotApp>(shot); });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_NE(shot, nullptr) << "no screenshot arrived";
  ASSERT_EQ(shot->width, kWidth);
  ASSERT_EQ(shot->height, kHeight);

  const char* keep = std::getenv("TOLVANE_GUI_SCREENSHOT");
  const std::string path = keep != nullptr
                               ? std::string(keep)
                               : (std::filesystem::temp_directory_path() /
                                  ("tolvane-gui-window-" + std::to_string(::getpid()) + ".png"))
                                     .string();
  const std::vector<std::uint8_t> straight = straight_rgba_bytes(*shot);
  ASSERT_TRUE(test_support::write_rgba_png(path, shot->width, shot->height, straight));
  const test_support::RgbaPng png = test_support::read_rgba_png(path);
  if (keep == nullptr) std::filesystem::remove(path);
  EXPECT_EQ(png.width, kWidth);
  EXPECT_EQ(png.height, kHeight);
  EXPECT_TRUE(png.has_alpha);
  EXPECT_FALSE(png.sixteen_bit);
  ASSERT_EQ(png.rgba, straight);
  // Straight alpha: a pixel of the panel's opaque fill reads back as that colour, whatever the
  // alpha of the framebuffer.
  const std::uint8_t* corner = &png.rgba[(static_cast<std::size_t>(kHeight - 5) * kWidth + 5) * 4];
  EXPECT_NEAR(corner[0], 16, 2);
  EXPECT_NEAR(corner[1], 14, 2);
  EXPECT_NEAR(corner[2], 21, 2);

  // The English line is at the left of the top band; the Arabic line, right-aligned, ends at the
  // right edge of the lower band.
  const auto [en_lo, en_hi] = ink_columns(png, 15, 60);
  ASSERT_GE(en_hi, 0) << "no English ink";
  EXPECT_LT(en_lo, 30);
  EXPECT_LT(en_hi, kWidth / 2);
  const auto [ar_lo, ar_hi] = ink_columns(png, 195, 260);
  ASSERT_GE(ar_hi, 0) << "no Arabic ink";
  EXPECT_GT(ar_lo, kWidth / 2);
  EXPECT_GT(ar_hi, kWidth - 30);
}

}  // namespace
}  // namespace tolvane::gui
