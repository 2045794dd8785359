#include <array>

#include "app/library/library_view.h"
#include "app/shared/controls.h"
#include "gui/containers.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr float kMainWidth = 196.0f;
constexpr float kMainHeight = 31.0f;
constexpr float kStyleWidth = 185.0f;
constexpr float kStyleHeight = 25.0f;
constexpr float kButtonRounding = 4.0f;
constexpr const char* kNoDataDirectory = "Data directory unavailable";

struct MainEntry {
  NavView view;
  TextKey text;
};

constexpr std::array<MainEntry, 6> kMainEntries = {{
    {NavView::AllFonts, TextKey::AllFonts},
    {NavView::YourLanguages, TextKey::YourLanguages},
    {NavView::ByLanguage, TextKey::ByLanguage},
    {NavView::InternationalOnly, TextKey::InternationalOnly},
    {NavView::AllArabicStyles, TextKey::ArabicStyles},
    {NavView::SymbolsLegacy, TextKey::SymbolsAndLegacy},
}};

constexpr std::array<ArabicStyle, 9> kStyles = {
    ArabicStyle::naskh,    ArabicStyle::kufi,   ArabicStyle::thuluth,
    ArabicStyle::diwani,   ArabicStyle::ruqah,  ArabicStyle::nastaliq,
    ArabicStyle::maghribi, ArabicStyle::modern, ArabicStyle::other};

}  // namespace

std::string_view arabic_style_label(ArabicStyle style, bool english) {
  const ArabicStyleNames names = arabic_style_names(style);
  return english ? names.english : names.arabic;
}

gui::Response nav_button(gui::Ui& ui, std::string_view text, bool english, bool selected,
                         float width, float height) {
  gui::Response r = ui.allocate_exact_size({width, height}, gui::Sense::click_only());
  ui.report(gui::Role::ListItem, std::string(text), r, selected);
  if (!ui.is_rect_visible(r.rect)) return r;
  const gui::Style& s = ui.style();
  const gui::WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
  const gui::Painter painter = ui.painter();
  if (selected) {
    painter.rect_filled(r.rect, kButtonRounding, gui::Color::premultiplied(57, 10, 61, 89));
  } else if (r.hovered) {
    painter.rect_filled(r.rect, kButtonRounding, gui::palette::kRaised);
  }
  gui::TextFormat format;
  format.font = s.font(gui::TextStyle::Button);
  const BidiLayout laid = layout_bidi_text(ui.ctx(), text, !english, format, width - 18.0f);
  const gui::Rect inner{{r.rect.min.x + 9.0f, r.rect.center().y - laid.height / 2.0f},
                        {r.rect.max.x - 9.0f, r.rect.center().y + laid.height / 2.0f}};
  const gui::Color color = selected ? s.strong_text : v.fg_stroke.color;
  paint_bidi_layout(laid, painter, inner, english ? 0 : 2, color);
  return r;
}

void start_rescan(AppState& state, gui::Context& ctx) {
  DataDir dir = state.scan.data_dir ? DataDir(*state.scan.data_dir)
                                    : DataDir(fail(std::string(kNoDataDirectory)));
  ScanOptions options;
  options.env = state.env;
  options.clock = state.clock;
  // The previous receiver goes, so a scan still running stops at its next message.
  state.scan.worker_rx =
      spawn_scan_worker(ctx.repaint_handle(), std::move(dir), std::move(options));
  state.scan.scanning = true;
}

namespace {

void navigation_entries(gui::Ui& ui, AppState& state) {
  const bool english = state.english;
  const bool rtl = !english;
  ui.add_space(12.0f);
  bidi_label(ui, localized_text(TextKey::Fonts, english), rtl,
             {gui::FontId{13.0f}, TextRole::Normal, english ? TextAlign::Left : TextAlign::Right});
  ui.add_space(10.0f);
  for (const MainEntry& entry : kMainEntries) {
    if (nav_button(ui, localized_text(entry.text, english), english,
                   state.library.nav_view == entry.view, kMainWidth, kMainHeight)
            .clicked) {
      state.library.nav_view = entry.view;
      state.library.rows_dirty = true;
    }
  }
  if (is_arabic_style_view(state.library.nav_view)) {
    for (const ArabicStyle style : kStyles) {
      const NavView view = nav_view_of_style(style);
      if (nav_button(ui, arabic_style_label(style, english), english,
                     state.library.nav_view == view, kStyleWidth, kStyleHeight)
              .clicked) {
        state.library.nav_view = view;
        state.library.rows_dirty = true;
      }
    }
  }
  ui.add_space(18.0f);
  gui::separator(ui);
  if (bidi_button(ui, localized_text(TextKey::Languages, english), rtl, BidiButtonKind::Unselected)
          .clicked) {
    state.windows.preferences_open = true;
  }
  bool rescan = false;
  ui.scope([&](gui::Ui& row) {
    row.set_enabled(!state.scan.scanning);
    const gui::WidgetText text = bidi_widget_text(
        row, localized_text(TextKey::RescanFonts, english), rtl,
        row.style().font(gui::TextStyle::Body), std::numeric_limits<float>::infinity());
    rescan = gui::button(row, text).clicked;
  });
  if (rescan && !state.scan.scanning) start_rescan(state, ui.ctx());
}

}  // namespace

void navigation_panel(gui::Ui& ui, AppState& state) {
  const bool english = state.english;
  // On a small window the style list pushes the last entries below the panel: it scrolls,
  // with its bar in the margin at the window's edge, away from the grid.
  gui::ScrollAreaOptions options;
  options.id_salt = "navigation";
  options.bar = gui::ScrollBar::Hidden;
  const gui::ScrollAreaOutput area =
      gui::scroll_area(ui, options, [&](gui::Ui& content, gui::ScrollFrame&) {
        content.with_layout(gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max),
                            [&](gui::Ui& column) { navigation_entries(column, state); });
      });
  const gui::Rect inner = area.inner_rect;
  scroll_bar_at(ui, english ? inner.min.x - kScrollTrackWidth : inner.max.x, area);
}

}  // namespace tolvane
