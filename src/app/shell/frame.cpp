/*
 * Runs one frame of the window over the shared AppState. update_frame drains up to
 * kIndexMessagesPerFrame worker messages through handle_worker_message, which routes start-up
 * data, progress, a new face library, the skipped-file list and scan failures into the state. It
 * then takes a finished language re-detection and the preview fonts' replies. After that it draws
 * the bars, side panels, preview and central panel, the open windows and one notice at a time. It
 * then syncs the preview fonts, shows the splash and writes the start-up trace. rows_dirty and
 * cards_stale are the flags these steps raise for the library's rows and cards.
 */
#include "app/shell/frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <variant>

#include "app/library/library_view.h"
#include "app/preview/preview_panel.h"
#include "app/shell/notice.h"
#include "app/shell/startup_overlay.h"
#include "app/windows/windows.h"
#include "base/memory.h"
#include "base/thread.h"
#include "dialogs/external_text.h"
#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"
#include "worker/preferences.h"

namespace tolvane {

namespace {

// Fixed sizes of the title bar, the status bar, the navigation panel's width and the central
// panel's inner margin.
constexpr float kTitleBarHeight = 43.0f;
constexpr float kStatusBarHeight = 29.0f;
constexpr float kNavigationWidth = 220.0f;
constexpr float kCentralMargin = 18.0f;
// The Preferences window opens at a height of its own (the screen's at most): its language
// list takes what the other controls leave, so the window cannot take its height from them.
constexpr float kPreferencesHeight = 600.0f;

// The first face with `id` and the first family whose faces hold it.
std::optional<std::pair<std::size_t, std::size_t>> find_face_in_families(
    const std::vector<FaceRecord>& faces, const std::vector<Family>& families, const FaceId& id) {
  // A linear search by id, then a search of each family's face indices. The pair is (family index,
  // face index). A face that is found but listed in no family still yields nothing.
  const auto face =
      std::find_if(faces.begin(), faces.end(), [&](const FaceRecord& f) { return f.id == id; });
  if (face == faces.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(face - faces.begin());
  for (std::size_t i = 0; i < families.size(); ++i) {
    const std::vector<std::size_t>& members = families[i].faces;
    if (std::find(members.begin(), members.end(), index) != members.end()) {
      return std::pair{i, index};
    }
  }
  return std::nullopt;
}

void take_startup_data(AppState& state, StartupData data) {
  // The profile and the saved preferences are taken only from the first start-up message. Later
  // messages only refresh the detected languages, the data directory and the notice.
  if (!state.scan.startup_profile_taken) {
    state.scan.startup_profile_taken = true;
    state.profile = std::move(data.profile);
    if (data.data_dir) {
      auto preferences = load_preferences(*data.data_dir);
      // When the preferences fail to load, the error becomes the notice and
      // show_system_private_fonts keeps its current value.
      if (preferences) {
        state.library.show_system_private_fonts = preferences->show_system_private_fonts;
      } else {
        state.notice = preferences.error();
      }
    }
  }
  state.scan.detected_languages = std::move(data.detected);
  state.scan.data_dir = std::move(data.data_dir);
  state.scan.startup_data_ready = true;
  state.library.rows_dirty = true;
  // A message without a notice leaves any earlier notice in place.
  if (data.notice) state.notice = std::move(data.notice);
  // The splash is dismissed as soon as start-up data arrives.
  if (state.startup.splash) dismiss_splash(*state.startup.splash, state.now());
}

// A limit is news only when the library changed since it was last shown: over an unchanged
// library it would greet every start. Its notice waits behind that of a fault, the same
// library's own included, which needs the user more.
void take_library_warning(AppState& state, FaceLibrary& library) {
  // When limits are reported, a warning that is only the scan-limit text is not shown as a fault.
  // The limit notice stands for it instead, and that only when the library changed.
  const bool limit_only = library.limits && library.warning == kScanLimitWarning;
  if (library.warning && !limit_only) state.notice = std::move(library.warning);
  if (library.limits && !library.unchanged) state.limit_notice = library.limits;
}

void take_face_library(AppState& state, FaceLibrary library) {
  // The skipped count is taken even from an unchanged library.
  state.scan.scan_skipped = library.skipped;
  take_library_warning(state, library);
  // The same faces as the library taken before: the model built from them stands.
  if (library.unchanged) {
    // The unused faces are handed to free_in_background rather than destroyed in this frame.
    free_in_background(std::move(library.faces));
    return;
  }
  // preview->face indexes the old faces vector, so its id is read before the faces are replaced.
  // The bounds check skips an index that is already out of range.
  std::optional<FaceId> previewed;
  if (state.preview.preview && state.preview.preview->face < state.library.faces.size()) {
    previewed = state.library.faces[state.preview.preview->face].id;
  }
  LibraryModel model =
      build_library_model(std::move(library.faces), state.library.show_system_private_fonts);
  // The model's build on all cores freed much in heaps the frame does not use.
  release_free_heap_pages_aside();
  state.library.search_index = std::move(model.search_index);
  state.library.families = std::move(model.families);
  state.library.faces = std::move(model.faces);
  // library_version rises once for each changed library, never for an unchanged one.
  ++state.library.library_version;

  // A focused face that survives moves to its family's representative. For example, a focused face
  // at index 7 in family 3, whose representative is face 5, becomes face 5's id. A face that
  // vanished clears the focus.
  if (state.library.focused_face) {
    const auto found = find_face_in_families(state.library.faces, state.library.families,
                                             *state.library.focused_face);
    if (found) {
      state.library.focused_face =
          state.library.faces[state.library.families[found->first].representative].id;
    } else {
      state.library.focused_face.reset();
    }
  }
  // The preview keeps its face by id: the family and face indices are both recomputed against the
  // new model. The preview closes when the face is gone.
  if (previewed) {
    const auto found =
        find_face_in_families(state.library.faces, state.library.families, *previewed);
    if (found && state.preview.preview) {
      state.preview.preview->family = found->first;
      state.preview.preview->face = found->second;
    } else {
      state.preview.preview.reset();
    }
  }
  state.library.rows_dirty = true;
}

void take_skipped_files(AppState& state, SkippedFiles skipped) {
  // Per-file trace lines are written only with the start-up trace on. The list is stored either
  // way.
  if (state.startup.trace_startup) {
    for (const SkippedFile& file : skipped.files) {
      state.err(fmt::format("AMBREL_SKIPPED file={} bytes={} reason={}",
                            // Escaped as the audit's JSON escapes a name, and the characters
                            // that act on a terminal or on the reading order too.
                            escape_controls(file.path.native(), true), file.bytes,
                            skip_reason_debug_text(file.reason)));
    }
  }
  state.scan.skipped_files = std::move(skipped.files);
  // The list comes with its count, so the status bar and the line above the grid never give
  // two figures, not even between this message and the library that follows it.
  state.scan.scan_skipped = state.scan.skipped_files.size();
}

// Rows run in reading order: left to right in English, right to left otherwise.
gui::PanelOptions row_panel(bool english) {
  gui::PanelOptions options;
  options.layout = english ? gui::Layout::left_to_right() : gui::Layout::right_to_left();
  return options;
}

// Columns run top down, aligned to the start side: Min in English, Max otherwise.
gui::PanelOptions column_panel(bool english) {
  gui::PanelOptions options;
  options.layout = gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max);
  return options;
}

void draw_panels(AppState& state, gui::Context& ctx, bool focus_search) {
  gui::top_panel(
      ctx, "titlebar", kTitleBarHeight,
      [&](gui::Ui& ui) { title_bar(ui, state.library, state.windows, state.english); },
      row_panel(state.english));
  gui::bottom_panel(
      ctx, "statusbar", kStatusBarHeight,
      [&](gui::Ui& ui) { status_bar(ui, state.library, state.scan, state.preview, state.english); },
      row_panel(state.english));
  // The navigation panel sits on the start side and the preview panel on the opposite side. Each
  // has a separate id per language.
  gui::side_panel(
      ctx, state.english ? "navigation-en" : "navigation-ar",
      state.english ? gui::Side::Left : gui::Side::Right, kNavigationWidth,
      [&](gui::Ui& ui) { navigation_panel(ui, state); }, column_panel(state.english));
  if (state.preview.preview) {
    // The width is taken from the space left after the bars and the navigation panel; see
    // preview_panel_width.
    const float width = preview_panel_width(gui::available_panel_rect(ctx).width());
    // preview_panel gets the state's other parts plus this local copy, and state.preview.preview
    // stays empty while the panel draws. The copy is put back unless the panel set `close`.
    PreviewState preview = std::move(*state.preview.preview);
    state.preview.preview.reset();
    bool close = false;
    gui::side_panel(
        ctx, state.english ? "preview-en" : "preview-ar",
        state.english ? gui::Side::Right : gui::Side::Left, width,
        [&](gui::Ui& ui) {
          preview_panel(ui, state.library, preview, state.preview.preview_fonts, state.profile,
                        state.english, close);
        },
        column_panel(state.english));
    if (close) {
      // Closing leaves the preview empty and sets scroll_to_selection.
      state.library.scroll_to_selection = true;
    } else {
      state.preview.preview = std::move(preview);
    }
  }
  gui::PanelOptions central = column_panel(state.english);
  central.fill = gui::palette::kCentralBackground;
  central.inner_margin = gui::Margin::same(kCentralMargin);
  gui::central_panel(
      ctx, [&](gui::Ui& ui) { central_panel(ui, state, focus_search, ctx); }, central);
}

void draw_windows(AppState& state, gui::Context& ctx) {
  const bool rtl = !state.english;
  if (state.windows.preferences_open) {
    bool profile_changed = false;
    gui::window(
        ctx,
        gui::WindowOptions{.id = "preferences",
                           .title = window_title_text(
                               ctx, localized_text(TextKey::Preferences, state.english), rtl),
                           .open = &state.windows.preferences_open,
                           .default_size = {630.0f, kPreferencesHeight},
                           .resizable = true},
        [&](gui::Ui& ui) { preferences_body(ui, state, profile_changed, ctx); });
    // A profile change made in Preferences marks the rows dirty and saves the profile through
    // save_profile_if_known.
    if (profile_changed) {
      state.library.rows_dirty = true;
      save_profile_if_known(state);
    }
  }
  if (state.windows.about_open) {
    gui::window(ctx,
                gui::WindowOptions{.id = "about",
                                   .title = window_title_text(
                                       ctx, localized_text(TextKey::About, state.english), rtl),
                                   .open = &state.windows.about_open,
                                   .default_size = {420.0f, 0.0f},
                                   .resizable = false},
                [&](gui::Ui& ui) { about_body(ui, state.windows, state.english); });
  }
  if (state.windows.licences_open) {
    gui::window(ctx,
                gui::WindowOptions{.id = "licences",
                                   .title = window_title_text(
                                       ctx, localized_text(TextKey::Licences, state.english), rtl),
                                   .open = &state.windows.licences_open,
                                   .default_size = {680.0f, 540.0f},
                                   .resizable = true},
                [&](gui::Ui& ui) { licences_window(ui, state.english); });
  }
}

}  // namespace

// 52% of the available width, kept between 350 and 740. For example, 1000 gives 520, 600 gives 350
// (312 raised) and 1600 gives 740 (832 lowered).
float preview_panel_width(float available_width) {
  return std::clamp(0.52f * available_width, 350.0f, 740.0f);
}

std::uint64_t elapsed_ms(MonoTime started, MonoTime now) {
  // Keeps the unsigned result from wrapping when `now` is not after `started`. For example, 1.5 s
  // later gives 1500.
  if (now <= started) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count());
}

void handle_worker_message(AppState& state, WorkerMessage message) {
  std::visit(
      [&state](auto&& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, StartupData>) {
          take_startup_data(state, std::move(m));
        } else if constexpr (std::is_same_v<M, Progress>) {
          // Each progress message overwrites all three counts, so the latest one wins.
          state.scan.scan_processed = m.processed;
          state.scan.scan_total = m.total;
          state.scan.scan_skipped = m.skipped;
        } else if constexpr (std::is_same_v<M, FaceLibrary>) {
          take_face_library(state, std::move(m));
        } else if constexpr (std::is_same_v<M, SkippedFiles>) {
          take_skipped_files(state, std::move(m));
        } else if constexpr (std::is_same_v<M, ScanFailed>) {
          // A failed scan ends scanning and marks start-up data ready, so startup_trace can still
          // report the window interactive.
          state.notice = std::move(m.text);
          state.scan.startup_data_ready = true;
          state.scan.scanning = false;
        }
      },
      std::move(message));
}

void poll_redetection(AppState& state) {
  // No re-detection is in flight.
  if (!state.scan.redetect_rx) return;
  TryRecvError error = TryRecvError::Empty;
  std::optional<DetectedLanguages> detected = state.scan.redetect_rx->try_recv(&error);
  if (!detected) {
    // A closed channel without a result ends the wait. An empty one is polled again next frame.
    if (error == TryRecvError::Disconnected) state.scan.redetect_rx.reset();
    return;
  }
  // The result is merged into the profile before it is stored. The receiver is dropped after this
  // one result, and the profile is saved.
  merge_detected_languages(state.profile, *detected);
  state.scan.detected_languages = std::move(*detected);
  state.scan.redetect_rx.reset();
  state.library.rows_dirty = true;
  save_profile_if_known(state);
}

std::string library_trace_line(const AppState& state) {
  const PreviewFonts& fonts = state.preview.preview_fonts;
  // interface_fonts counts the base fonts and the loaded preview fonts together.
  return fmt::format(
      "AMBREL_LIBRARY faces={} families={} interface_fonts={} visible_cards={} scan_skipped={} "
      "preview_failed={} rejected_files={}",
      state.library.faces.size(), state.library.families.size(),
      fonts.base_fonts.font_count() + fonts.fonts.size(), state.library.visible_cards,
      state.scan.scan_skipped, fonts.failures, state.scan.skipped_files.size());
}

void startup_trace(AppState& state, bool splash_shown) {
  const MonoTime now = state.now();
  // first_frame_ms is set once, on the first call, and traced only with the trace on.
  if (!state.startup.first_frame_ms) {
    state.startup.first_frame_ms = elapsed_ms(state.startup.started_at, now);
    if (state.startup.trace_startup) {
      state.err(fmt::format("AMBREL_STARTUP first_frame_ms={}", *state.startup.first_frame_ms));
    }
  }
  // Interactive once start-up data is in, the splash did not draw, and either cards are visible or
  // scanning has ended. It is reported at most once.
  if (state.scan.startup_data_ready && !splash_shown && !state.startup.interactive_reported &&
      (state.library.visible_cards != 0 || !state.scan.scanning)) {
    state.startup.interactive_reported = true;
    if (state.startup.trace_startup) {
      state.err(fmt::format("AMBREL_STARTUP interactive_ms={}",
                            elapsed_ms(state.startup.started_at, now)));
    }
  }
  // The library line waits until scanning has ended, no preview font is pending or dirty and at
  // least one family exists. It is written once, and only with the trace on.
  if (state.startup.trace_startup && !state.scan.scanning &&
      state.preview.preview_fonts.pending.empty() && !state.preview.preview_fonts.fonts_dirty &&
      !state.startup.library_reported && !state.library.families.empty()) {
    state.err(library_trace_line(state));
    state.startup.library_reported = true;
  }
}

std::string detected_language_names(const AppState& state) {
  std::string names;
  for (const DetectedLanguage& detected : state.scan.detected_languages) {
    const CatalogueLanguage* language = find_catalogue_language(detected.code);
    if (language == nullptr) continue;
    // The separator goes only between names, so a single name has none. Codes the catalogue lacks
    // are skipped without leaving an empty slot.
    if (!names.empty()) names += " \u00B7 ";
    names += state.english ? language->english_name : language->arabic_name;
  }
  return names;
}

void update_frame(AppState& state, gui::Context& ctx) {
  // At most kIndexMessagesPerFrame (16) messages per frame. A backlog of 40 takes three frames:
  // 16, 16, then 8.
  for (std::size_t taken = 0; taken < kIndexMessagesPerFrame; ++taken) {
    TryRecvError error = TryRecvError::Empty;
    std::optional<WorkerMessage> message = state.scan.worker_rx.try_recv(&error);
    if (!message) {
      // A disconnected channel ends scanning. Either way, this frame's loop stops.
      if (error == TryRecvError::Disconnected) state.scan.scanning = false;
      break;
    }
    handle_worker_message(state, std::move(*message));
  }

  poll_redetection(state);

  drain_preview_replies(state.preview.preview_fonts, ctx);
  // A new preview-font generation marks the cards stale once per change.
  if (state.preview.preview_fonts.generation != state.preview.preview_generation_seen) {
    state.preview.preview_generation_seen = state.preview.preview_fonts.generation;
    state.library.cards_stale = true;
  }

  // Both start each frame empty and at zero before the panels draw. The font sync and
  // startup_trace below read them after the drawing.
  state.preview.preview_fonts.requested.clear();
  state.library.visible_cards = 0;

  // Ctrl+F is consumed before drawing and passed to the central panel as focus_search.
  const bool focus_search = ctx.input().consume_key(gui::Modifiers::ctrl_only(), gui::Key::F);
  // An open drop-down list takes Escape to close itself; the next one closes the preview.
  if (!ctx.popup_was_open() && ctx.input().consume_key(gui::Modifiers::none(), gui::Key::Escape) &&
      state.preview.preview) {
    state.preview.preview.reset();
    state.library.scroll_to_selection = true;
  }

  draw_panels(state, ctx, focus_search);
  draw_windows(state, ctx);

  // One notice at a time: a fault notice goes first, and the limit notice waits until the fault
  // notice is dismissed. Dismissal clears only the one shown.
  if (state.notice_pending()) {
    const std::string_view title = localized_text(TextKey::Notice, state.english);
    const std::string message = state.notice
                                    ? notice_message(*state.notice, state.english)
                                    : limit_notice_message(*state.limit_notice, state.english);
    if (notice_modal(ctx, state.english, title, message)) {
      if (state.notice) {
        state.notice.reset();
      } else {
        state.limit_notice.reset();
      }
    }
  }

  // Runs after drawing, once this frame's font requests have been made.
  sync_preview_fonts(state.preview.preview_fonts, ctx);

  bool splash_shown = false;
  // A splash that did not draw is dropped for good. The languages overlay appears only in frames
  // where the splash drew.
  if (state.startup.splash) {
    splash_shown = show_splash(*state.startup.splash, ctx, state.now());
    if (splash_shown) {
      startup_languages_overlay(ctx, state.english, detected_language_names(state));
    } else {
      state.startup.splash.reset();
    }
  }

  startup_trace(state, splash_shown);

  // The end-of-frame step stays installed while it returns true. Returning false removes it.
  if (state.end_of_frame && !state.end_of_frame(state, ctx)) state.end_of_frame = nullptr;
}

}  // namespace tolvane
