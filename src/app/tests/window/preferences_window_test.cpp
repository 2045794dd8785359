// The Preferences window in a real window under Xvfb, on the largest and the smallest window,
// in English and in Arabic: it opens centred, and its grip, dragged up and then down through
// the window's own events, leaves the language list the height the window has left, never a
// sliver; where the window is too short for a few rows, its body scrolls to the list's end.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "app/shell/frame.h"
#include "gui/runner.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr float kFewRows = 100.0f;  // the list never shows less than this
constexpr float kMargin = 12.0f;    // the window's inner margin below its body

struct Seen {
  gui::Rect window;
  gui::Rect list;
};

struct Measures {
  gui::Rect opened;
  Seen shorter;
  std::optional<gui::Rect> shorter_scrolled;  // the list after the body scrolled to its end
  Seen taller;
};

// Opens the window, then drives its grip and the wheel with injected pointer events, a few
// frames apart, and measures what the accessibility log shows.
class PreferencesApp final : public gui::App {
 public:
  PreferencesApp(bool english, Measures& out) : english_(english), out_(out) {}

  void raw_input_hook(gui::Context&, gui::RawInput& input) override {
    if (script_.empty()) return;
    for (gui::Event& e : script_.front()) input.events.push_back(std::move(e));
    script_.pop_front();
  }

  void update(gui::Context& ctx) override {
    if (!state_) start(ctx);
    update_frame(*state_, ctx);
    ++frame_;
    ctx.request_repaint();
    if (frame_ > 600) ctx.close();  // never hang the test
    if (frame_ % 6 != 0) return;    // each step is seen and settled before the next
    const std::string_view title = localized_text(TextKey::Preferences, english_);
    const gui::AccessNode* window = ctx.find_access(gui::Role::Window, title);
    const gui::AccessNode* list = ctx.find_access(gui::Role::ScrollArea, "catalogue-list");
    if (window == nullptr || list == nullptr) return;
    const gui::Rect w = window->rect;
    const gui::Vec2 grip =
        english_ ? w.max - gui::Vec2{5, 5} : gui::Vec2{w.min.x + 5.0f, w.max.y - 5.0f};
    switch (step_++) {
      case 0:
        out_.opened = w;
        drag(grip, grip + gui::Vec2{0.0f, -160.0f});
        break;
      case 1: {
        out_.shorter = {w, list->rect};
        const gui::AccessNode* heading =
            ctx.find_access(gui::Role::Label, localized_text(TextKey::Languages, english_));
        if (heading != nullptr) {
          script_.push_back({gui::Event::pointer_moved(heading->rect.center()),
                             gui::Event::scroll({0.0f, -1.0e5f})});
        }
        break;
      }
      case 2:
        out_.shorter_scrolled = list->rect;
        drag(grip, grip + gui::Vec2{0.0f, 260.0f});
        break;
      case 3:
        out_.taller = {w, list->rect};
        ctx.close();
        break;
      default: ctx.close();
    }
  }

 private:
  void start(gui::Context& ctx) {
    auto [tx, rx] = make_unbounded_channel<WorkerMessage>();
    tx_ = std::move(tx);
    state_ = init_app_state(ctx, std::move(rx), system_monotonic_clock().now());
    state_->english = english_;
    StartupData data;
    for (const char* code : {"ar", "en", "fr"}) {
      data.profile.entries.push_back({code, LanguageSource::added()});
    }
    handle_worker_message(*state_, std::move(data));
    state_->windows.preferences_open = true;
  }

  // The press, the move and the release, each in a frame of its own.
  void drag(gui::Vec2 from, gui::Vec2 to) {
    script_.push_back({gui::Event::pointer_moved(from),
                       gui::Event::pointer_button(from, gui::PointerButton::Primary, true)});
    script_.push_back({gui::Event::pointer_moved(to)});
    script_.push_back({gui::Event::pointer_button(to, gui::PointerButton::Primary, false)});
  }

  bool english_;
  Measures& out_;
  std::optional<AppState> state_;
  Sender<WorkerMessage> tx_;
  std::deque<std::vector<gui::Event>> script_;  // the injected events of the coming frames
  int frame_ = 0;
  int step_ = 0;
};

struct Scene {
  gui::Vec2 size;
  bool english = true;
};

// One scene a process: the test command runs each on a display of its own.
class PreferencesUnderXvfb : public ::testing::TestWithParam<Scene> {};

TEST_P(PreferencesUnderXvfb, OpensCentredAndItsListFollowsTheWindow) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display (run through run_under_xvfb.sh)";
  }
  const gui::Vec2 size = GetParam().size;
  const bool english = GetParam().english;
  const std::string what = std::to_string(static_cast<int>(size.x)) + "x" +
                           std::to_string(static_cast<int>(size.y)) +
                           (english ? " English" : " Arabic");
  Measures m;
  gui::NativeOptions options;
  options.title = "Tolvane Font";
  options.inner_size = size;
  auto ran = gui::run_native("Tolvane Font", options, [&](gui::CreationContext&) {
    return std::make_unique<PreferencesApp>(english, m);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ASSERT_TRUE(m.opened.is_finite() && m.taller.window.is_finite()) << what << ": not driven";

  EXPECT_NEAR(m.opened.center().x, size.x / 2.0f, 2.0f) << what;
  EXPECT_NEAR(m.opened.center().y, size.y / 2.0f, 2.0f) << what;
  std::printf(
      "%s: opened x %.0f-%.0f y %.0f-%.0f; shorter %.0f tall, list %.0f; taller %.0f "
      "tall, list %.0f\n",
      what.c_str(), m.opened.min.x, m.opened.max.x, m.opened.min.y, m.opened.max.y,
      m.shorter.window.height(), m.shorter.list.height(), m.taller.window.height(),
      m.taller.list.height());

  EXPECT_LT(m.shorter.window.height(), m.opened.height() - 100.0f) << what;
  EXPECT_GE(m.shorter.list.height(), kFewRows) << what << ": a sliver";
  if (m.shorter.list.height() > kFewRows + 20.0f) {
    EXPECT_NEAR(m.shorter.list.max.y, m.shorter.window.max.y - kMargin, 1.0f) << what;
  } else {
    ASSERT_TRUE(m.shorter_scrolled.has_value()) << what;
    EXPECT_LE(m.shorter_scrolled->max.y, m.shorter.window.max.y) << what << ": out of reach";
  }
  EXPECT_GT(m.taller.window.height(), m.shorter.window.height() + 100.0f) << what;
  EXPECT_NEAR(m.taller.list.max.y, m.taller.window.max.y - kMargin, 1.0f) << what;
  EXPECT_GT(m.taller.list.height(), m.shorter.list.height()) << what;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PreferencesUnderXvfb,
                         ::testing::Values(Scene{{1280, 840}, true}, Scene{{1280, 840}, false},
                                           Scene{{760, 520}, true}, Scene{{760, 520}, false}));

}  // namespace
}  // namespace tolvane
