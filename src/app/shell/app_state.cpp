/*
 * Builds the window's AppState and its style. new_app_state resolves the data directory and spawns
 * the scan worker. The worker's receiver goes to init_app_state, which sets the style and start
 * values. The splash is attached afterwards. save_profile_if_known writes the profile only after
 * the first StartupData has replaced the placeholder.
 */
#include "app/shell/app_state.h"

#include "app/shared/product.h"
#include "app/shell/startup_overlay.h"
#include "ui_text/text_table.h"
#include "worker/profile_store.h"

namespace tolvane {

gui::Style app_visuals() {
  using gui::Color;
  // Starts from the library's dark style; only the fills, text colours and strokes below change.
  gui::Style style = gui::Style::dark();
  const Color surface = Color::rgb(24, 21, 31);
  const Color raised = Color::rgb(34, 29, 44);
  // Alpha 128 makes the pressed fill about half transparent over what lies beneath.
  const Color pressed = Color::unmultiplied(81, 14, 88, 128);
  style.panel_fill = surface;
  style.window_fill = surface;
  style.inactive.weak_bg_fill = surface;
  style.hovered.bg_fill = raised;
  style.hovered.weak_bg_fill = raised;
  style.active.bg_fill = pressed;
  style.active.weak_bg_fill = pressed;
  style.faint_bg = raised;
  style.extreme_bg = Color::rgb(16, 14, 21);
  style.override_text_color = Color::rgb(239, 234, 244);
  style.weak_text = Color::rgb(182, 172, 195);
  style.noninteractive.bg_stroke = gui::Stroke{1.0f, Color::rgb(59, 52, 71)};
  style.selection_bg = Color::unmultiplied(65, 11, 70, 102);
  style.selection_stroke = gui::Stroke{1.0f, Color::rgb(228, 143, 242)};
  return style;
}

void apply_ui_style(gui::Context& ctx) {
  // Copies the current style, so this must run after app_visuals has been set or those colours are
  // lost.
  gui::Style style = ctx.style();
  const gui::FontFamily proportional = gui::FontFamily::proportional();
  style.text_styles[gui::TextStyle::Body] = gui::FontId{13.0f, proportional};
  style.text_styles[gui::TextStyle::Button] = gui::FontId{13.0f, proportional};
  style.text_styles[gui::TextStyle::Small] = gui::FontId{11.0f, proportional};
  style.item_spacing = {8.0f, 6.0f};
  style.button_padding = {9.0f, 5.0f};
  ctx.set_style(std::move(style));
}

bool trace_startup_from_env(const Environment& env) {
  // An unset variable and any value other than exactly "1" both give false.
  return env.get("AMBREL_TRACE_STARTUP") == std::optional<std::string>("1");
}

Splash startup_splash(const Environment& env) {
  SplashTexts texts{
      std::string(kProductName), std::string(kProductVersion), std::string(kReleaseStage),
      std::string(localized_text(TextKey::FontLibrary, true)), std::string(kSplashFooter)};
  return with_logo_painter(new_splash(std::move(texts), env), paint_splash_logo);
}

AppState init_app_state(gui::Context& ctx, Receiver<WorkerMessage> worker_rx, MonoTime started,
                        const AppOptions& options) {
  // Visuals first: apply_ui_style builds on the style set here.
  ctx.set_style(app_visuals());
  apply_ui_style(ctx);
  AppState state;
  state.clock = options.clock;
  state.env = options.env;
  state.err = options.err;
  // Empty until faces arrive, so searching before the first scan finds nothing.
  state.library.search_index = build_search_index({});
  state.preview.preview_fonts = init_preview_fonts(ctx);
  state.startup.trace_startup = trace_startup_from_env(state.env);
  state.scan.worker_rx = std::move(worker_rx);
  state.startup.started_at = started;
  return state;
}

AppState new_app_state(gui::Context& ctx, MonoTime started, const AppOptions& options) {
  DataDir data_dir = resolve_data_dir(options.env);
  ScanOptions scan;
  scan.env = options.env;
  scan.clock = options.clock;
  scan.latest_progress_only = true;  // the status bar shows the latest progress only
  Receiver<WorkerMessage> rx = spawn_scan_worker(ctx.repaint_handle(), std::move(data_dir), scan);
  AppState state = init_app_state(ctx, std::move(rx), started, options);
  state.startup.splash = startup_splash(state.env);
  return state;
}

bool save_profile_if_known(AppState& state) {
  // Before the first StartupData the profile is a placeholder, and writing it would overwrite the
  // saved one.
  if (!state.scan.startup_profile_taken || !state.scan.data_dir) return false;
  auto saved = save_profile(*state.scan.data_dir, state.profile);
  if (!saved) {
    // The error text replaces any notice already pending.
    state.notice = saved.error();
    return false;
  }
  return true;
}

}  // namespace tolvane
