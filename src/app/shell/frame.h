#pragma once

// The per-frame update: what the worker threads sent, the two global shortcuts, the five
// panels, the three windows, the notice, the font sync, the splash, the start-up trace and the
// program's end-of-frame step, in this order.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/app_state.h"
#include "gui/context.h"

namespace tolvane {

// Index messages taken in one frame at most; the rest wait for the next frames.
inline constexpr std::size_t kIndexMessagesPerFrame = 16;

void update_frame(AppState& state, gui::Context& ctx);

// One index message, as the frame handles it.
void handle_worker_message(AppState& state, WorkerMessage message);

// Takes the result of a re-detection in flight, if it has arrived.
void poll_redetection(AppState& state);

// Whole milliseconds from `started` to `now` (0 when `now` is earlier).
std::uint64_t elapsed_ms(MonoTime started, MonoTime now);

// The start-up trace's step of a frame; `splash_shown` says whether the splash drew in it.
void startup_trace(AppState& state, bool splash_shown);

// "AMBREL_LIBRARY faces={} families={} interface_fonts={} visible_cards={} scan_skipped={}
// preview_failed={} rejected_files={}".
std::string library_trace_line(const AppState& state);

// The names of the detected languages the catalogue knows, in the interface language, joined
// with " · ".
std::string detected_language_names(const AppState& state);

// Width of the preview panel from the width left after the bars and the navigation panel.
float preview_panel_width(float available_width);

}  // namespace tolvane
