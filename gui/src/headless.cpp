/*
 * Drives a Context without a window: each run_frame() builds input from queued events, modifiers
 * and a simulated clock, runs the body between begin_frame() and end_frame(), frees released
 * textures and reports counts taken from the draw data.
 */
#include "gui/headless.h"

#include <imgui.h>

#include "context_impl.h"

namespace tolvane::gui {

HeadlessRunner::HeadlessRunner(HeadlessOptions options)
    : options_(options), time_(options.start_time) {}

HeadlessFrame HeadlessRunner::run_frame(const std::function<void(Context&)>& body) {
  // The first frame uses start_time; later ones add frame_interval unless a time was set for this
  // frame.
  if (next_time_) {
    time_ = *next_time_;
    next_time_.reset();
  } else if (!first_) {
    time_ += options_.frame_interval;
  }
  first_ = false;
  RawInput raw;
  raw.screen_size = options_.screen_size;
  raw.time = time_;
  raw.events = std::move(events_);
  // The moved-from vector is left unspecified, so it is cleared for the next frame's events.
  events_.clear();
  raw.modifiers = modifiers_;
  ContextImpl& impl = ctx_.impl();
  impl.begin_frame(std::move(raw));
  if (body) body(ctx_);
  FrameOutput out = impl.end_frame();
  impl.free_released_textures();
  HeadlessFrame f;
  f.repaint = out.repaint;
  f.repaint_after = out.repaint_after;
  f.close = out.close;
  f.copied_text = std::move(out.copied_text);
  if (out.draw_data != nullptr) {
    f.vertex_count = static_cast<std::size_t>(out.draw_data->TotalVtxCount);
    for (int i = 0; i < out.draw_data->CmdListsCount; ++i) {
      f.draw_commands += static_cast<std::size_t>(out.draw_data->CmdLists[i]->CmdBuffer.Size);
    }
  }
  return f;
}

bool HeadlessRunner::take_repaint_request() {
  return ctx_.impl().take_repaint_signal();
}

HeadlessFrame HeadlessRunner::run_frames(int n, const std::function<void(Context&)>& body) {
  // An n of zero or less returns a default frame.
  HeadlessFrame last;
  for (int i = 0; i < n; ++i) last = run_frame(body);
  return last;
}

}  // namespace tolvane::gui
