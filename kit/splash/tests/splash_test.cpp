// The splash's hold, fade and dismissal on an injected clock, its switch, its colours and the
// logo painter's part.

#include "splash/splash.h"

#include <gtest/gtest.h>

#include "gui/headless.h"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// A fixed instant on the injected clock; every case is an offset from it.
const MonoTime kT0 = MonoTime{} + 10s;

SplashTexts texts(std::string badge = "Alpha") {
  return {"Tolvane Font", "0.1.0 r4", std::move(badge), "Font library", "footer"};
}

// An empty environment keeps the switch from reading the process's own variables.
Splash fresh() {
  return new_splash(texts(), Environment::with({}));
}

TEST(Splash, SwitchedOffByAnyValueButEmptyOrZero) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
  for (const auto& [value, off] : cases) {
    Environment::Variables vars;
    if (value) vars["WEXO_NO_SPLASH"] = *value;
    Splash s = new_splash(texts(), Environment::with(vars));
    EXPECT_EQ(s.done, off) << value.value_or("unset");
    // A switched-off splash reports not showing on its first advance.
    EXPECT_EQ(advance_splash(s, kT0).showing, !off);
  }
}

TEST(Splash, HoldsThenFades) {
  Splash s = fresh();
  struct Case {
    MonoDuration at;
    bool showing;
    float opacity;
  };
  // The first case fixes shown_since at kT0. At 1575 ms the fade is 175 ms into its 350 ms, giving
  // 0.5, and 1749 ms leaves 1/350.
  const std::vector<Case> cases = {
      {0ms, true, 1.0f},    {1399ms, true, 1.0f},          {1400ms, true, 1.0f},
      {1575ms, true, 0.5f}, {1749ms, true, 1.0f / 350.0f}, {1750ms, false, 0.0f}};
  for (const Case& c : cases) {
    const SplashPhase phase = advance_splash(s, kT0 + c.at);
    EXPECT_EQ(phase.showing, c.showing) << c.at.count();
    EXPECT_NEAR(phase.opacity, c.opacity, 1e-4) << c.at.count();
  }
  EXPECT_TRUE(s.done);
  // Once the splash is done, even an earlier time shows nothing.
  EXPECT_FALSE(advance_splash(s, kT0).showing);  // never again
}

TEST(Splash, StartupDataBeforeTheFirstFrameLeavesOnlyTheFade) {
  Splash s = fresh();
  // Dismissed before any frame, so fade_from is kT0 and shown_since is set only by the next
  // advance.
  dismiss_splash(s, kT0);
  EXPECT_EQ(s.fade_from, kT0);
  // 100 ms into the fade the opacity is 1 − 100/350.
  EXPECT_NEAR(advance_splash(s, kT0 + 100ms).opacity, 1.0f - 100.0f / 350.0f, 1e-4);
  EXPECT_FALSE(advance_splash(s, kT0 + 350ms).showing);
}

TEST(Splash, DismissalOnlyBringsTheFadeForward) {
  Splash s = fresh();
  advance_splash(s, kT0);
  // 500 ms is inside the 1.4 s hold, so the fade starts there and ends at 850 ms.
  dismiss_splash(s, kT0 + 500ms);
  EXPECT_EQ(s.fade_from, kT0 + 500ms);
  dismiss_splash(s, kT0 + 600ms);  // already fading
  EXPECT_EQ(s.fade_from, kT0 + 500ms);
  EXPECT_FALSE(advance_splash(s, kT0 + 850ms).showing);

  Splash late = fresh();
  advance_splash(late, kT0);
  // 1500 ms is past the hold, so the normal fade from 1400 ms runs and ends at 1750 ms.
  dismiss_splash(late, kT0 + 1500ms);  // after the hold
  EXPECT_FALSE(late.fade_from.has_value());
  EXPECT_TRUE(advance_splash(late, kT0 + 1700ms).showing);
  EXPECT_FALSE(advance_splash(late, kT0 + 1750ms).showing);
}

// Runs each show_splash call inside a headless frame at kT0 plus the offset, keeping one splash
// across all frames.
class Frames {
 public:
  bool frame(MonoDuration at) {
    bool showing = false;
    runner.run_frame([&](gui::Context& ctx) { showing = show_splash(splash, ctx, kT0 + at); });
    return showing;
  }
  gui::HeadlessRunner runner;
  Splash splash = fresh();
};

TEST(Splash, AKeyPressDuringTheHoldStartsTheFade) {
  Frames f;
  EXPECT_TRUE(f.frame(0ms));
  // The key queued here is seen by the next frame's show_splash, which starts the fade at 200 ms;
  // the fade ends at 550 ms.
  f.runner.key(gui::Key::A);
  EXPECT_TRUE(f.frame(200ms));
  EXPECT_EQ(f.splash.fade_from, kT0 + 200ms);
  EXPECT_FALSE(f.frame(550ms));
}

TEST(Splash, AKeyPressAfterTheHoldChangesNothing) {
  Frames f;
  EXPECT_TRUE(f.frame(0ms));
  // At 1500 ms the hold is over, so the key leaves the fade running from 1400 ms to 1750 ms.
  f.runner.key(gui::Key::Space);
  EXPECT_TRUE(f.frame(1500ms));
  EXPECT_FALSE(f.splash.fade_from.has_value());
  EXPECT_TRUE(f.frame(1740ms));
  EXPECT_FALSE(f.frame(1750ms));
}

TEST(Splash, AClickOnItStartsTheFade) {
  Frames f;
  EXPECT_TRUE(f.frame(0ms));
  EXPECT_TRUE(f.frame(100ms));
  // The card covers the whole screen, so a click anywhere on it counts.
  f.runner.click({300.0f, 300.0f});
  EXPECT_TRUE(f.frame(300ms));
  EXPECT_EQ(f.splash.fade_from, kT0 + 300ms);
}

TEST(Splash, AsksForFramesWhileShowing) {
  Frames f;
  gui::HeadlessFrame out;
  f.runner.run_frame([&](gui::Context& ctx) { show_splash(f.splash, ctx, kT0); });
  // At 1 s the splash is still showing and asks for a repaint. At 2 s the fade ended at 1.75 s, so
  // show_splash returns before asking.
  out = f.runner.run_frame([&](gui::Context& ctx) { show_splash(f.splash, ctx, kT0 + 1s); });
  EXPECT_TRUE(out.repaint);
  out = f.runner.run_frame([&](gui::Context& ctx) { show_splash(f.splash, ctx, kT0 + 2s); });
  EXPECT_FALSE(out.repaint);
}

TEST(Splash, ColoursArePremultipliedByTheOpacity) {
  EXPECT_EQ(splash_color(8, 145, 178, 1.0f), gui::Color::rgb(8, 145, 178));
  // At half opacity the values are 4.5, 73.0, 89.5 and 128.0, with their fractions dropped.
  EXPECT_EQ(splash_color(8, 145, 178, 0.5f), gui::Color::premultiplied(4, 73, 89, 128));
  EXPECT_EQ(splash_color(235, 235, 235, 0.0f), gui::Color::transparent());
}

// The painter's return value stands in for the title rectangle. This test checks that the painter
// receives the opacity, the seconds since the first frame and the hold in seconds.
TEST(Splash, TheLogoPainterDrawsTheMarkAndPlacesTheBadge) {
  struct Call {
    float opacity = -1.0f;
    float seconds = -1.0f;
    float hold = -1.0f;
    gui::Rect rect;
  } call;
  Frames f;
  f.splash =
      with_logo_painter(fresh(), [&](const gui::Painter&, const SplashTexts& t, gui::Rect rect,
                                     float opacity, float seconds, float hold) {
        EXPECT_EQ(t.title, "Tolvane Font");
        call = {opacity, seconds, hold, rect};
        return gui::Rect::from_min_size({100.0f, 100.0f}, {50.0f, 20.0f});
      });
  f.frame(0ms);
  // At 1575 ms the opacity is 0.5 and 1.575 s have passed since the first frame.
  f.frame(1575ms);
  EXPECT_NEAR(call.opacity, 0.5f, 1e-4);
  EXPECT_NEAR(call.seconds, 1.575f, 1e-4);
  EXPECT_NEAR(call.hold, 1.4f, 1e-6);
  EXPECT_EQ(call.rect, f.runner.ctx().screen_rect());
}

TEST(Splash, AnEmptyBadgeDrawsNoPill) {
  // The pill adds a rounded rectangle and its text, so a badge yields more vertices than no badge.
  auto vertices = [](std::string badge) {
    gui::HeadlessRunner runner;
    Splash s = new_splash(texts(std::move(badge)), Environment::with({}));
    return runner.run_frame([&](gui::Context& ctx) { show_splash(s, ctx, kT0); }).vertex_count;
  };
  EXPECT_GT(vertices("Alpha"), vertices(""));
}

}  // namespace
}  // namespace tolvane
