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
#include "base/utf8.h"
#include "gui/containers.h"
#include "json/writer.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"
#include "worker/preferences.h"

namespace tolvane {

namespace {

constexpr float kTitleBarHeight = 43.0f;
constexpr float kStatusBarHeight = 29.0f;
constexpr float kNavigationWidth = 220.0f;
constexpr float kCentralMargin = 18.0f;

constexpr TextKey kPreferencesTitle = 12;
constexpr TextKey kAboutTitle = 14;
constexpr TextKey kLicencesTitle = 15;
constexpr TextKey kNoticeTitle = 53;

// The first face with `id` and the first family whose faces hold it.
std::optional<std::pair<std::size_t, std::size_t>> find_face_in_families(
    const std::vector<FaceRecord>& faces, const std::vector<Family>& families, const FaceId& id) {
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
  if (!state.startup_profile_taken) {
    state.startup_profile_taken = true;
    state.profile = std::move(data.profile);
    if (data.data_dir) {
      auto preferences = load_preferences(*data.data_dir);
      if (preferences) {
        state.show_system_private_fonts = preferences->show_system_private_fonts;
      } else {
        state.notice = preferences.error();
      }
    }
  }
  state.detected_languages = std::move(data.detected);
  state.data_dir = std::move(data.data_dir);
  state.startup_data_ready = true;
  state.rows_dirty = true;
  if (data.notice) state.notice = std::move(data.notice);
  if (state.splash) dismiss_splash(*state.splash, state.now());
}

void take_face_library(AppState& state, FaceLibrary library) {
  state.scan_skipped = library.skipped;
  if (library.warning) state.notice = std::move(library.warning);
  // The same faces as the library taken before: the model built from them stands.
  if (library.unchanged) return;
  std::optional<FaceId> previewed;
  if (state.preview && state.preview->face < state.faces.size()) {
    previewed = state.faces[state.preview->face].id;
  }
  LibraryModel model =
      build_library_model(std::move(library.faces), state.show_system_private_fonts);
  state.search_index = std::move(model.search_index);
  state.families = std::move(model.families);
  state.faces = std::move(model.faces);
  ++state.library_version;

  if (state.focused_face) {
    const auto found = find_face_in_families(state.faces, state.families, *state.focused_face);
    if (found) {
      state.focused_face = state.faces[state.families[found->first].representative].id;
    } else {
      state.focused_face.reset();
    }
  }
  if (previewed) {
    const auto found = find_face_in_families(state.faces, state.families, *previewed);
    if (found && state.preview) {
      state.preview->family = found->first;
      state.preview->face = found->second;
    } else {
      state.preview.reset();
    }
  }
  state.rows_dirty = true;
}

void take_skipped_files(AppState& state, SkippedFiles skipped) {
  if (state.trace_startup) {
    for (const SkippedFile& file : skipped.files) {
      // Escaped as the audit's JSON escapes paths: a control character in a file name must
      // neither reach a terminal nor split the line.
      state.err(fmt::format("AMBREL_SKIPPED file={} bytes={} reason={}",
                            json::escaped(to_valid_utf8_lossy(file.path.native())), file.bytes,
                            skip_reason_debug_text(file.reason)));
    }
  }
  state.skipped_files = std::move(skipped.files);
}

gui::PanelOptions row_panel(bool english) {
  gui::PanelOptions options;
  options.layout = english ? gui::Layout::left_to_right() : gui::Layout::right_to_left();
  return options;
}

gui::PanelOptions column_panel(bool english) {
  gui::PanelOptions options;
  options.layout = gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max);
  return options;
}

void draw_panels(AppState& state, gui::Context& ctx, bool focus_search) {
  gui::top_panel(
      ctx, "titlebar", kTitleBarHeight,
      [&](gui::Ui& ui) {
        title_bar(ui, state.english, state.preferences_open, state.about_open, state.rows_dirty);
      },
      row_panel(state.english));
  gui::bottom_panel(
      ctx, "statusbar", kStatusBarHeight,
      [&](gui::Ui& ui) {
        status_bar(ui, state.english, state.families, state.preview_fonts.failures, state.scanning,
                   state.scan_processed, state.scan_total, state.scan_skipped);
      },
      row_panel(state.english));
  gui::side_panel(
      ctx, state.english ? "navigation-en" : "navigation-ar",
      state.english ? gui::Side::Left : gui::Side::Right, kNavigationWidth,
      [&](gui::Ui& ui) { navigation_panel(state, ui); }, column_panel(state.english));
  if (state.preview) {
    const float width = preview_panel_width(gui::available_panel_rect(ctx).width());
    PreviewState preview = std::move(*state.preview);
    state.preview.reset();
    bool close = false;
    gui::side_panel(
        ctx, state.english ? "preview-en" : "preview-ar",
        state.english ? gui::Side::Right : gui::Side::Left, width,
        [&](gui::Ui& ui) {
          preview_panel(ui, preview, state.english, state.profile, state.faces, state.families,
                        state.preview_fonts, close);
        },
        column_panel(state.english));
    if (close) {
      state.scroll_to_selection = true;
    } else {
      state.preview = std::move(preview);
    }
  }
  gui::PanelOptions central = column_panel(state.english);
  central.fill = gui::palette::kCentralBackground;
  central.inner_margin = gui::Margin::same(kCentralMargin);
  gui::central_panel(
      ctx, [&](gui::Ui& ui) { central_panel(state, ui, focus_search, ctx); }, central);
}

void draw_windows(AppState& state, gui::Context& ctx) {
  const bool rtl = !state.english;
  if (state.preferences_open) {
    bool profile_changed = false;
    gui::window(ctx,
                gui::WindowOptions{.id = "preferences",
                                   .title = window_title_text(
                                       ctx, localized_text(kPreferencesTitle, state.english), rtl),
                                   .open = &state.preferences_open,
                                   .default_size = {630.0f, 0.0f},
                                   .resizable = true},
                [&](gui::Ui& ui) { preferences_body(ui, state, profile_changed, ctx); });
    if (profile_changed) {
      state.rows_dirty = true;
      save_profile_if_known(state);
    }
  }
  if (state.about_open) {
    gui::window(ctx,
                gui::WindowOptions{.id = "about",
                                   .title = window_title_text(
                                       ctx, localized_text(kAboutTitle, state.english), rtl),
                                   .open = &state.about_open,
                                   .default_size = {420.0f, 0.0f},
                                   .resizable = false},
                [&](gui::Ui& ui) { about_body(ui, state.english, state.licences_open); });
  }
  if (state.licences_open) {
    gui::window(ctx,
                gui::WindowOptions{.id = "licences",
                                   .title = window_title_text(
                                       ctx, localized_text(kLicencesTitle, state.english), rtl),
                                   .open = &state.licences_open,
                                   .default_size = {680.0f, 540.0f},
                                   .resizable = true},
                [&](gui::Ui& ui) { licences_window(ui, state.english); });
  }
}

}  // namespace

float preview_panel_width(float available_width) {
  return std::clamp(0.52f * available_width, 350.0f, 740.0f);
}

std::uint64_t elapsed_ms(MonoTime started, MonoTime now) {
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
          state.scan_processed = m.processed;
          state.scan_total = m.total;
          state.scan_skipped = m.skipped;
        } else if constexpr (std::is_same_v<M, FaceLibrary>) {
          take_face_library(state, std::move(m));
        } else if constexpr (std::is_same_v<M, SkippedFiles>) {
          take_skipped_files(state, std::move(m));
        } else if constexpr (std::is_same_v<M, ScanFailed>) {
          state.notice = std::move(m.text);
          state.startup_data_ready = true;
          state.scanning = false;
        }
      },
      std::move(message));
}

void poll_redetection(AppState& state) {
  if (!state.redetect_rx) return;
  TryRecvError error = TryRecvError::Empty;
  std::optional<DetectedLanguages> detected = state.redetect_rx->try_recv(&error);
  if (!detected) {
    if (error == TryRecvError::Disconnected) state.redetect_rx.reset();
    return;
  }
  merge_detected_languages(state.profile, *detected);
  state.detected_languages = std::move(*detected);
  state.redetect_rx.reset();
  state.rows_dirty = true;
  save_profile_if_known(state);
}

std::string library_trace_line(const AppState& state) {
  const PreviewFonts& fonts = state.preview_fonts;
  return fmt::format(
      "AMBREL_LIBRARY faces={} families={} interface_fonts={} visible_cards={} scan_skipped={} "
      "preview_failed={} rejected_files={}",
      state.faces.size(), state.families.size(), fonts.base_fonts.font_count() + fonts.fonts.size(),
      state.visible_cards, state.scan_skipped, fonts.failures, state.skipped_files.size());
}

void startup_trace(AppState& state, bool splash_shown) {
  const MonoTime now = state.now();
  if (!state.first_frame_ms) {
    state.first_frame_ms = elapsed_ms(state.started_at, now);
    if (state.trace_startup) {
      state.err(fmt::format("AMBREL_STARTUP first_frame_ms={}", *state.first_frame_ms));
    }
  }
  if (state.startup_data_ready && !splash_shown && !state.interactive_reported &&
      (state.visible_cards != 0 || !state.scanning)) {
    state.interactive_reported = true;
    if (state.trace_startup) {
      state.err(fmt::format("AMBREL_STARTUP interactive_ms={}", elapsed_ms(state.started_at, now)));
    }
  }
  if (state.trace_startup && !state.scanning && state.preview_fonts.pending.empty() &&
      !state.preview_fonts.fonts_dirty && !state.library_reported && !state.families.empty()) {
    state.err(library_trace_line(state));
    state.library_reported = true;
  }
}

std::string detected_language_names(const AppState& state) {
  std::string names;
  for (const DetectedLanguage& detected : state.detected_languages) {
    const CatalogueLanguage* language = find_catalogue_language(detected.code);
    if (language == nullptr) continue;
    if (!names.empty()) names += " \u00B7 ";
    names += state.english ? language->english_name : language->arabic_name;
  }
  return names;
}

void select_family(AppState& state, std::size_t family) {
  if (family >= state.families.size()) return;
  const std::size_t face = state.families[family].representative;
  if (face >= state.faces.size()) return;
  const FaceRecord& record = state.faces[face];
  state.focused_face = record.id;
  const bool languages = shows_text_samples(record);
  state.preview.reset();  // ends the old preview's character-map worker first
  PreviewState preview;
  preview.family = family;
  preview.face = face;
  preview.preview_size = kPreviewOpeningSize;
  preview.loading = false;
  preview.tab = languages ? PreviewTab::Languages : PreviewTab::Glyphs;
  state.preview = std::move(preview);
  state.scroll_to_selection = true;
}

void update_frame(AppState& state, gui::Context& ctx) {
  for (std::size_t taken = 0; taken < kIndexMessagesPerFrame; ++taken) {
    TryRecvError error = TryRecvError::Empty;
    std::optional<WorkerMessage> message = state.worker_rx.try_recv(&error);
    if (!message) {
      if (error == TryRecvError::Disconnected) state.scanning = false;
      break;
    }
    handle_worker_message(state, std::move(*message));
  }

  poll_redetection(state);

  drain_preview_replies(state.preview_fonts, ctx);
  if (state.preview_fonts.generation != state.preview_generation_seen) {
    state.preview_generation_seen = state.preview_fonts.generation;
    state.cards_stale = true;
  }

  state.preview_fonts.requested.clear();
  state.visible_cards = 0;

  const bool focus_search = ctx.input().consume_key(gui::Modifiers::ctrl_only(), gui::Key::F);
  if (ctx.input().consume_key(gui::Modifiers::none(), gui::Key::Escape) && state.preview) {
    state.preview.reset();
    state.scroll_to_selection = true;
  }

  draw_panels(state, ctx, focus_search);
  draw_windows(state, ctx);

  if (state.notice) {
    const std::string_view title = localized_text(kNoticeTitle, state.english);
    const std::string_view message = notice_message(*state.notice, state.english);
    if (notice_modal(ctx, state.english, title, message)) state.notice.reset();
  }

  sync_preview_fonts(state.preview_fonts, ctx);

  bool splash_shown = false;
  if (state.splash) {
    splash_shown = show_splash(*state.splash, ctx, state.now());
    if (splash_shown) {
      startup_languages_overlay(ctx, state.english, detected_language_names(state));
    } else {
      state.splash.reset();
    }
  }

  startup_trace(state, splash_shown);

  if (state.end_of_frame && !state.end_of_frame(state, ctx)) state.end_of_frame = nullptr;
}

}  // namespace tolvane
