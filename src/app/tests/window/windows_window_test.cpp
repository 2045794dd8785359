// The Preferences and Licences windows in a real window under Xvfb, in English and in Arabic:
// screenshots written as PNG files for a person to look at (screenshots/ in the working
// directory).

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "app/shell/app_state.h"
#include "app/shell/entry.h"
#include "app/shell/frame.h"
#include "gui/runner.h"
#include "test_support/png_file.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

// A gui::App that steps through kNames in order, showing one window in one language at each step
// and storing that step's screenshot in the caller's map under the step's name.
class WindowsApp final : public gui::App {
 public:
  WindowsApp(AppState state, std::map<std::string, std::shared_ptr<const gui::ColorImage>>& shots)
      : state_(std::move(state)), shots_(shots) {}

  void update(gui::Context& ctx) override {
    for (const gui::Event& e : ctx.input().events()) {
      // Only screenshot events that carry an image count, and any that arrive after the fourth are
      // ignored; each one that counts moves to the next step, clears the pending flag and restarts
      // the settle count.
      if (e.kind == gui::Event::Kind::Screenshot && e.image && step_ < kNames.size()) {
        shots_[std::string(kNames[step_])] = e.image;
        ++step_;
        waiting_ = false;
        settle_ = 0;
      }
    }
    // The language and the single open window are set from the step's name before the frame is
    // built, so "licences-ar" gives Arabic with only the licences window open and the preferences
    // window closed.
    if (step_ < kNames.size()) {
      const std::string_view name = kNames[step_];
      state_.english = name.ends_with("-en");
      state_.windows.preferences_open = name.starts_with("preferences");
      state_.windows.licences_open = name.starts_with("licences");
    }
    update_frame(state_, ctx);
    const bool settled = !state_.scan.scanning && state_.scan.startup_profile_taken;
    // settle_ advances only on frames where no screenshot is pending and the scan is done with the
    // start-up profile taken; the sixth such frame since the last screenshot requests the next
    // one.
    if (!waiting_ && step_ < kNames.size() && settled && ++settle_ >= 6) {
      ctx.request_screenshot();
      waiting_ = true;
    }
    // Closes once all four screenshots are in, or after 20000 frames if they never arrive, so a
    // stuck run ends instead of hanging.
    if (step_ == kNames.size() || ++frames_ > 20000) ctx.close();
    // Keeps frames coming without any input, so the settle count can advance between screenshots.
    ctx.request_repaint_after(0.02);
  }

  static constexpr std::array<std::string_view, 4> kNames = {"preferences-en", "preferences-ar",
                                                             "licences-en", "licences-ar"};

 private:
  AppState state_;
  // Refers to the test's own map, which lives until run_native has returned and the images are
  // read.
  std::map<std::string, std::shared_ptr<const gui::ColorImage>>& shots_;
  std::size_t step_ = 0;
  int frames_ = 0;
  int settle_ = 0;
  bool waiting_ = false;
};

TEST(WindowsUnderXvfb, PreferencesAndLicencesInBothLanguages) {
  testing::TempDir home;
  testing::TempDir data;
  std::map<std::string, std::shared_ptr<const gui::ColorImage>> shots;
  // HOME and AMBREL_DATA_DIR point into fresh temporary directories, so the run starts from empty
  // ones; the third option is a callback that ignores its text.
  const AppOptions options{Environment::with({{"HOME", home.path().string()},
                                              {"AMBREL_DATA_DIR", data.path().string()},
                                              {"LANGUAGE", "ar:fr:en"},
                                              {"WEXO_NO_SPLASH", "1"}}),
                           &system_monotonic_clock(), [](std::string_view) {}};
  auto ran = gui::run_native("Tolvane Font", window_options(options.env),
                             [&](gui::CreationContext& cc) -> std::unique_ptr<gui::App> {
                               return std::make_unique<WindowsApp>(
                                   new_app_state(cc.ctx, options.clock->now(), options), shots);
                             });
  ASSERT_TRUE(ran) << ran.error().message;
  const std::filesystem::path out = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(out);
  for (std::string_view name : WindowsApp::kNames) {
    // A missing name means the run closed before that step's screenshot arrived, for example when
    // it hit the frame limit.
    ASSERT_TRUE(shots.count(std::string(name))) << name;
    const gui::ColorImage& image = *shots.at(std::string(name));
    ASSERT_TRUE(test_support::write_rgba_png((out / (std::string(name) + ".png")).string(),
                                             image.width, image.height,
                                             gui::straight_rgba_bytes(image)))
        << name;
    // Every screenshot is expected to be the full 1280 by 840 window.
    EXPECT_EQ(image.width, 1280) << name;
    EXPECT_EQ(image.height, 840) << name;
  }
  std::printf("screenshots in %s\n", out.c_str());
}

}  // namespace
}  // namespace tolvane
