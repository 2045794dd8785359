#pragma once

// A window state driven by scripted index messages in a headless UI context, with a clock that
// moves only when told to and the standard-error lines kept.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/shell/app_state.h"
#include "app/shell/frame.h"
#include "gui/headless.h"
#include "test_support/face_records.h"

namespace tolvane::app_test {

using namespace std::chrono_literals;

using testing::face;

inline FaceRecord with_language(FaceRecord r, const char* code, const char* script) {
  r.languages.push_back({code, Grade::Full, {}});
  r.scripts.push_back({script, 10, 10, Grade::Full});
  return r;
}

class Window {
 public:
  explicit Window(Environment::Variables env = {}) {
    auto [tx, rx] = make_unbounded_channel<WorkerMessage>();
    tx_ = std::move(tx);
    AppOptions options{Environment::with(std::move(env)), &clock,
                       [this](std::string_view line) { lines.emplace_back(line); }};
    state = init_app_state(runner.ctx(), std::move(rx), clock.now(), options);
  }

  void send(WorkerMessage m) { tx_.send(std::move(m)); }
  // The index thread ends.
  void end_scan() { tx_ = Sender<WorkerMessage>(); }
  // A Rescan: a new channel whose messages the next frames take.
  void rescan() {
    auto [tx, rx] = make_unbounded_channel<WorkerMessage>();
    tx_ = std::move(tx);
    state.scan.worker_rx = std::move(rx);
    state.scan.scanning = true;
  }

  gui::HeadlessFrame frame() {
    return runner.run_frame([this](gui::Context& ctx) { update_frame(state, ctx); });
  }

  // Frames as the window draws them after an event: this one, then one more only when the
  // frame before or a worker thread asked for it. With `previews`, the preview loader's
  // replies still due are waited for (a minute at most).
  void settle(bool previews = false) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool due = true;
    for (int drawn = 0; drawn < 2000;) {
      if (due || runner.take_repaint_request()) {
        due = frame().repaint;
        ++drawn;
      } else if (previews && !state.preview.preview_fonts.pending.empty() &&
                 std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      } else {
        return;
      }
    }
    ADD_FAILURE() << "the window never settled";
  }
  gui::Context& ctx() { return runner.ctx(); }

  gui::HeadlessRunner runner;
  ManualClock clock{MonoTime{} + 1h};
  std::vector<std::string> lines;
  AppState state;

 private:
  Sender<WorkerMessage> tx_;
};

}  // namespace tolvane::app_test
