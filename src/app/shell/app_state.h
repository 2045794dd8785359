#pragma once

// The one application object of the window (AppState): the library, the scan, the preview,
// the windows and the start, each in its own part, and the few values read everywhere.
// Built once when the window exists (new_app_state), then changed only by the per-frame update
// and the panels and windows it draws, all on the interface thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/shared/card_model.h"
#include "app/shared/grid_row.h"
#include "app/shared/preview_state.h"
#include "app/shell/line_sink.h"
#include "base/channel.h"
#include "base/clock.h"
#include "base/environment.h"
#include "fontindex/face_record.h"
#include "gui/context.h"
#include "gui/geometry.h"
#include "gui/style.h"
#include "langs/detection.h"
#include "langs/profile.h"
#include "model/library.h"
#include "previews/preview_fonts.h"
#include "splash/splash.h"
#include "worker/scan.h"

namespace tolvane {

struct AppState;

// A step a program adds to the end of every frame (the screenshot tour is one); it returns false
// once it has finished, and is then dropped.
using FrameHook = std::function<bool(AppState& state, gui::Context& ctx)>;

// How the grid last brought the selection into view. While the layout moves under it, the
// selection is brought into view again: a preview panel takes or gives back its width a frame
// after it opens or closes, and previews arriving or leaving change the cards' heights. Until
// the user scrolls, another card is selected or the rows are rebuilt.
struct SelectionShown {
  FaceId face;                   // the selected face
  gui::Rect grid;                // the grid's place
  std::pair<float, float> band;  // the selected row's band, in content coordinates
  float offset = 0.0f;           // where the grid was left scrolled
};

// The library and how the central panel shows it: the faces and their families, the search,
// the navigation view and sort, the grid's rows and cards, and the selection.
struct AppLibrary {
  std::vector<FaceRecord> faces;             // face order; replaced by each FaceLibrary
  std::vector<Family> families;              // from faces and show_system_private_fonts
  SearchIndex search_index;                  // from the faces' search entries
  std::string search_query;                  // the search box
  std::set<std::string> collapsed_sections;  // folded section keys
  std::vector<GridRow> grid_rows;
  std::vector<float> row_offsets;                // bottom of each grid row
  GridSections grid_sections;                    // what grid_rows were cut from
  std::vector<CardModel> card_models;            // one per family
  std::vector<CardContent> card_contents;        // one per family: card_models placed
  std::optional<CardInputs> cards_laid_out_for;  // what card_models were made from
  std::uint64_t card_contents_made = 0;          // a count, for tests: a new width makes none
  std::optional<std::pair<std::size_t, std::size_t>> focused_cell;  // grid row, column
  std::optional<FaceId> focused_face;                               // the selected face
  std::uint64_t visible_cards = 0;                                  // cards drawn in this frame
  std::size_t grid_columns = 0;
  std::uint64_t library_version = 0;  // grows whenever faces or families are replaced
  float sample_size = 16.0f;
  float card_width = 0.0f;
  bool sort_az = false;
  bool show_system_private_fonts = false;  // the one saved preference
  bool rows_dirty = true;
  bool cards_stale = false;  // previews changed: the cards that show them are laid out again
  bool scroll_to_selection = false;
  std::optional<SelectionShown> selection_shown;
  bool scroll_to_top = false;
  NavView nav_view = kDefaultNavView;
};

// What the index thread sends and what it found: the running scan, its progress, the files it
// skipped, the data directory and the detected languages.
struct AppScan {
  Receiver<WorkerMessage> worker_rx;                       // the running scan; replaced by Rescan
  std::optional<std::filesystem::path> data_dir;           // as the last StartupData reported it
  DetectedLanguages detected_languages;                    // last StartupData or re-detection
  std::vector<SkippedFile> skipped_files;                  // last SkippedFiles
  std::optional<Receiver<DetectedLanguages>> redetect_rx;  // a re-detection in flight
  std::uint64_t scan_processed = 0;
  std::uint64_t scan_total = 0;
  std::uint64_t scan_skipped = 0;
  bool startup_data_ready = false;  // the first StartupData or ScanFailed has arrived
  bool scanning = true;             // an index thread is running

  // The first StartupData has been taken: the profile and the preference came from it. Until
  // then the profile is a placeholder and nothing may save profile.json or preferences.json.
  // Set by that message only (a failed scan does not set it, so a Rescan's StartupData still
  // brings the saved profile).
  bool startup_profile_taken = false;
};

// The open preview and the faces loaded to draw previews with.
struct AppPreview {
  std::optional<PreviewState> preview;  // the open preview
  PreviewFonts preview_fonts;           // loaded preview faces, requests, failures, generation
  std::uint64_t preview_generation_seen = 0;
};

// Which windows and folded lists are open, and the Preferences window's catalogue filter.
struct AppWindows {
  std::string catalogue_query;  // Preferences' catalogue filter
  bool preferences_open = false;
  bool skipped_list_open = false;
  bool about_open = false;
  bool licences_open = false;
};

// The start: the splash, and the start-up trace's clock zero and what it has reported.
struct AppStartup {
  std::optional<Splash> splash;  // until the splash has finished
  MonoTime started_at;           // zero of the start-up trace
  std::optional<std::uint64_t> first_frame_ms;
  bool trace_startup = false;  // AMBREL_TRACE_STARTUP is exactly "1"
  bool interactive_reported = false;
  bool library_reported = false;
};

struct AppState {
  AppLibrary library;
  AppScan scan;
  AppPreview preview;
  AppWindows windows;
  AppStartup startup;

  Profile profile;                    // replaced by the first StartupData, edited by Preferences
  bool english = true;                // the interface language; English at every start, never saved
  std::optional<std::string> notice;  // the one pending notice of a fault
  // A limit the scan reached, told once no notice of a fault is pending.
  std::optional<ScanLimitReport> limit_notice;

  // Where the window reads time and the environment (Rescan and re-detection use the same),
  // and writes its standard-error lines.
  const MonotonicClock* clock = &system_monotonic_clock();
  Environment env = Environment::process();
  LineSink err = stderr_line_sink();

  FrameHook end_of_frame;  // none unless the program set one up

  MonoTime now() const { return clock->now(); }
  bool notice_pending() const { return notice || limit_notice; }
};

// The outside world of the window: production values by default, fixed ones in tests.
struct AppOptions {
  Environment env = Environment::process();
  const MonotonicClock* clock = &system_monotonic_clock();
  LineSink err = stderr_line_sink();
};

// The whole start: the data directory, the index thread "ambrel-index", the state, the
// preview fonts and the splash. Cannot fail: failures arrive as notices, a ScanFailed message
// or a failure count.
AppState new_app_state(gui::Context& ctx, MonoTime started, const AppOptions& options = {});

// Every field at its start value, the scan's messages from `worker_rx`, no splash. Sets the
// visuals and text styles, and makes the preview fonts.
AppState init_app_state(gui::Context& ctx, Receiver<WorkerMessage> worker_rx, MonoTime started,
                        const AppOptions& options = {});

// The dark theme with the interface's colours, and the interface's text sizes and spacing.
gui::Style app_visuals();
void apply_ui_style(gui::Context& ctx);

// True when AMBREL_TRACE_STARTUP is exactly "1".
bool trace_startup_from_env(const Environment& env);

// The splash the window starts with, its logo painter attached; off when WEXO_NO_SPLASH says.
Splash startup_splash(const Environment& env);

// Saves the profile when the first StartupData has been taken and the data directory is
// known; a failure's text becomes the notice. Returns whether the file was written.
bool save_profile_if_known(AppState& state);

}  // namespace tolvane
