#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "app/library/family_grid.h"
#include "app/library/keyboard_navigation.h"
#include "app/library/library_rows.h"
#include "app/library/library_view.h"
#include "gui/text_edit.h"
#include "gui/widgets.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr float kSampleMin = 10.0f;
constexpr float kSampleMax = 26.0f;
constexpr float kSliderLeast = 60.0f;

TextKey heading_key(NavView view) {
  if (is_arabic_style_view(view)) return TextKey::ArabicStyles;
  switch (view) {
    case NavView::YourLanguages: return TextKey::YourLanguages;
    case NavView::ByLanguage: return TextKey::ByLanguage;
    case NavView::InternationalOnly: return TextKey::InternationalOnly;
    case NavView::SymbolsLegacy: return TextKey::SymbolsAndLegacy;
    default: return TextKey::AllFonts;
  }
}

// The height of a row of buttons, so that its label and buttons share one centre line (the
// toolkit's row is only as high as its smallest widget).
float button_row_height(gui::Ui& ui, bool rtl, std::string_view tallest) {
  const gui::Style& s = ui.style();
  gui::TextFormat format;
  format.font = s.font(gui::TextStyle::Button);
  const BidiLayout laid =
      layout_bidi_text(ui.ctx(), tallest, rtl, format, std::numeric_limits<float>::infinity());
  return std::max(laid.height + 2.0f * s.button_padding.y, s.interact_size.y);
}

// A label and its controls on one line of `height` while both fit the panel's width, else the
// label on a line of its own above the controls, so that a narrow panel (the preview open on a
// small window) cuts nothing. `controls` returns the least width it can be drawn in; the
// choice is made from the widths of the last frame.
void labelled_row(gui::Ui& ui, std::string_view id, bool rtl, float height,
                  const std::function<gui::Response(gui::Ui&)>& label,
                  const std::function<float(gui::Ui&)>& controls) {
  struct Widths {
    float label = 0.0f;
    float controls = 0.0f;
  };
  gui::Context& ctx = ui.ctx();
  Widths& last = ctx.memory().data<Widths>(ui.make_id("labelled-row", id));
  const float spacing = ui.style().item_spacing.x;
  const bool one_line = last.label + spacing + last.controls <= ui.available_width() + 0.5f;
  auto line = [&](const std::function<void(gui::Ui&)>& body) {
    const gui::Rect rect = ui.allocate_space({ui.available_width(), height});
    gui::Ui row = ui.child(rect, rtl ? gui::Layout::right_to_left() : gui::Layout::left_to_right());
    body(row);
  };
  Widths now;
  if (one_line) {
    line([&](gui::Ui& row) {
      now.label = label(row).rect.width();
      now.controls = controls(row);
    });
  } else {
    line([&](gui::Ui& row) { now.label = label(row).rect.width(); });
    line([&](gui::Ui& row) { now.controls = controls(row); });
  }
  if (std::fabs(now.label - last.label) > 0.5f || std::fabs(now.controls - last.controls) > 0.5f) {
    last = now;
    ctx.request_repaint();
  }
}

}  // namespace

void central_panel(gui::Ui& ui, AppState& state, bool focus_search, gui::Context& ctx) {
  const bool english = state.english;
  const bool rtl = !english;
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;

  ui.horizontal_dir(rtl, [&](gui::Ui& row) {
    bidi_label(row, localized_text(heading_key(state.library.nav_view), english), rtl,
               {gui::FontId{24.0f}, TextRole::Strong, align});
  });
  ui.add_space(8.0f);
  ui.horizontal_dir(rtl, [&](gui::Ui& row) {
    if (focus_search) ctx.request_focus(font_search_id());
    gui::TextEditOptions options;
    options.id = font_search_id();
    options.hint = bidi_hint_text(row, localized_text(TextKey::SearchFonts, english), rtl);
    options.width = std::max(row.available_width(), 80.0f);
    options.rtl = rtl;
    // New results are shown from their best match, not at the depth the grid was left at.
    if (gui::text_field(row, state.library.search_query, options).changed) {
      state.library.rows_dirty = true;
      state.library.scroll_to_top = true;
    }
  });
  ui.add_space(4.0f);
  const gui::Style& style = ui.style();
  const float spacing = style.item_spacing.x;
  labelled_row(
      ui, "sort", rtl, button_row_height(ui, rtl, localized_text(TextKey::ByLanguage, english)),
      [&](gui::Ui& row) {
        return bidi_label(row, localized_text(TextKey::Sort, english), rtl,
                          {gui::FontId{13.0f}, TextRole::Normal, align});
      },
      [&](gui::Ui& row) {
        const gui::Response buttons = row.scope([&](gui::Ui& scoped) {
          for (const bool az : {false, true}) {
            const TextKey label = az ? TextKey::AToZ : TextKey::ByLanguage;
            const BidiButtonKind kind =
                state.library.sort_az == az ? BidiButtonKind::Selected : BidiButtonKind::Unselected;
            if (bidi_button(scoped, localized_text(label, english), rtl, kind).clicked) {
              state.library.sort_az = az;
              state.library.rows_dirty = true;
            }
          }
        });
        return buttons.rect.width();
      });
  // The slider gives up width down to kSliderLeast before its row wraps; its value, after it,
  // is as wide as the widest value.
  const float value_width = ctx.layout("26.00", style.font(gui::TextStyle::Body))->size().x;
  labelled_row(
      ui, "sample-size", rtl, style.interact_size.y,
      [&](gui::Ui& row) {
        return bidi_label(row, localized_text(TextKey::SampleSize, english), rtl,
                          {gui::FontId{13.0f}, TextRole::Normal, align});
      },
      [&](gui::Ui& row) {
        gui::SliderOptions options;
        options.width = std::clamp(row.available_width() - spacing - value_width, kSliderLeast,
                                   style.slider_width);
        if (gui::slider(row, state.library.sample_size, kSampleMin, kSampleMax, options).changed) {
          state.library.rows_dirty = true;
        }
        return kSliderLeast + spacing + value_width;
      });
  ui.add_space(8.0f);
  skipped_files_line(ui, state.scan, state.windows, state.english);

  const GridMetrics metrics = grid_metrics(ui.available_width());
  const bool new_metrics = metrics.columns != state.library.grid_columns ||
                           !(std::fabs(metrics.card_width - state.library.card_width) <= 0.5f);
  if (new_metrics) {
    state.library.grid_columns = metrics.columns;
    state.library.card_width = metrics.card_width;
  }
  // A new width alone (the preview opening or closing, the window resized) changes no search
  // result and no card's texts: the rows are cut again and the cards placed again.
  if (state.library.rows_dirty) {
    rebuild_library_rows(ui, state);
  } else if (new_metrics) {
    reflow_library_rows(ui, state);
  } else if (state.library.cards_stale) {
    refresh_library_cards(ui, state);
  }

  keyboard_navigation(state, ctx);
  family_grid(ui, state);
}

}  // namespace tolvane
