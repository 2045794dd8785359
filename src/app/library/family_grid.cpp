#include "app/library/family_grid.h"

#include <algorithm>
#include <cmath>

#include "app/library/family_card.h"
#include "app/library/library_rows.h"
#include "app/shared/controls.h"
#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr float kHeadingHeight = 40.0f;

// Top of row i in content coordinates.
float row_top(const std::vector<float>& offsets, std::size_t row) {
  return row == 0 || row > offsets.size() ? 0.0f : offsets[row - 1];
}

// The band of the focused row: from the bottom of the row before it to its own bottom. Under
// section headings it reaches a heading's height higher, so that the heading pinned at the top
// of the view does not cover the top of the card brought up to it.
std::pair<float, float> focused_band(const AppState& state) {
  const std::size_t row = state.library.focused_cell->first;
  const std::vector<float>& offsets = state.library.row_offsets;
  const float top = row == 0 || row - 1 >= offsets.size() ? 0.0f : offsets[row - 1];
  const float bottom = row < offsets.size() ? offsets[row] : top;
  const std::vector<GridRow>& rows = state.library.grid_rows;
  const bool headings = !rows.empty() && rows.front().header() != nullptr;
  return {headings ? std::max(top - kHeadingHeight, 0.0f) : top, bottom};
}

bool same_place(const gui::Rect& a, const gui::Rect& b) {
  return std::fabs(a.min.x - b.min.x) <= 0.5f && std::fabs(a.min.y - b.min.y) <= 0.5f &&
         std::fabs(a.max.x - b.max.x) <= 0.5f && std::fabs(a.max.y - b.max.y) <= 0.5f;
}

bool same_band(const std::pair<float, float>& a, const std::pair<float, float>& b) {
  return std::fabs(a.first - b.first) <= 0.5f && std::fabs(a.second - b.second) <= 0.5f;
}

// The heading kept at the top of the view: the nearest heading row at or before the first row
// in view whose top has scrolled above the view; its rectangle in content coordinates.
struct PinnedHeading {
  std::size_t row = 0;
  gui::Rect rect;
};

std::optional<PinnedHeading> pinned_heading(const AppState& state, std::size_t first,
                                            float view_top, float origin_x, float heading_width) {
  const std::vector<GridRow>& rows = state.library.grid_rows;
  if (rows.empty()) return std::nullopt;
  std::size_t i = std::min(first, rows.size() - 1);
  while (true) {
    if (rows[i].header() != nullptr) break;
    if (i == 0) return std::nullopt;
    --i;
  }
  if (!(row_top(state.library.row_offsets, i) < view_top)) return std::nullopt;
  float top = view_top;
  for (std::size_t next = i + 1; next < rows.size(); ++next) {
    if (rows[next].header() != nullptr) {
      top = std::min(view_top, row_top(state.library.row_offsets, next) - kHeadingHeight);
      break;
    }
  }
  return PinnedHeading{i,
                       gui::Rect::from_min_size({origin_x, top}, {heading_width, kHeadingHeight})};
}

void grid_content(gui::Ui& content, AppState& state, gui::ScrollFrame& frame,
                  const std::optional<std::pair<float, float>>& target) {
  const std::vector<float>& offsets = state.library.row_offsets;
  const float height = offsets.empty() ? 0.0f : offsets.back();
  frame.declare_height(height);
  const gui::Vec2 base = content.max_rect().min;  // the content's top left on screen
  const float available = content.max_rect().width();
  const float origin_x = state.english ? 0.0f : kGridGutter;
  const float heading_width = available - kGridGutter;

  if (target) {
    content.scroll_to_rect(
        gui::Rect{{base.x + origin_x, base.y + target->first},
                  {base.x + origin_x + state.library.card_width, base.y + target->second}});
  }
  if (offsets.empty() || state.library.grid_rows.empty()) return;

  const std::size_t last_row = std::min(offsets.size(), state.library.grid_rows.size()) - 1;
  const float view_top = frame.viewport.min.y;
  const float view_bottom = frame.viewport.max.y;
  const auto first_it = std::lower_bound(offsets.begin(), offsets.end(), view_top);
  const auto last_it = std::lower_bound(offsets.begin(), offsets.end(), view_bottom);
  const std::size_t first =
      std::min(static_cast<std::size_t>(first_it - offsets.begin()), last_row);
  const std::size_t last = std::min(static_cast<std::size_t>(last_it - offsets.begin()), last_row);

  // The pinned heading is drawn last, over the rows; what lies under it must not take the
  // pointer meant for it, and one click folds one section.
  const std::optional<PinnedHeading> pinned =
      pinned_heading(state, first, view_top, origin_x, heading_width);
  std::optional<gui::Rect> pinned_screen;
  if (pinned) pinned_screen = pinned->rect.translate(base);
  const std::optional<gui::Vec2> pointer = content.ctx().input().pointer_pos();
  const auto under_pinned = [&](const gui::Rect& r) {
    return pinned_screen && pointer && pinned_screen->contains(*pointer) && r.contains(*pointer);
  };
  bool folded_this_frame = false;

  for (std::size_t r = first; r <= last; ++r) {
    const float top = row_top(offsets, r);
    const GridRow& row = state.library.grid_rows[r];
    if (const GridRow::Header* header = row.header()) {
      const gui::Rect rect = gui::Rect::from_min_size({base.x + origin_x, base.y + top},
                                                      {heading_width, kHeadingHeight});
      section_heading(content, state, rect, header->language, header->count, r, false,
                      HeadingInput{under_pinned(rect), &folded_this_frame});
      continue;
    }
    const GridRow::Cards* cards = row.cards();
    const float bottom = offsets[r] - kCardRowGap;
    const std::size_t columns = std::max<std::size_t>(state.library.grid_columns, 1);
    for (std::size_t c = 0; c < cards->families.size(); ++c) {
      const std::size_t p = state.english || c >= columns ? c : columns - 1 - c;
      const float left = origin_x + (state.library.card_width + kCardGap) * static_cast<float>(p);
      const gui::Rect rect{{base.x + left, base.y + top},
                           {base.x + left + state.library.card_width, base.y + bottom}};
      if (!content.is_rect_visible(rect)) continue;
      family_card(content, state, rect, r, c, cards->families[c], under_pinned(rect));
    }
  }

  if (pinned) {
    // The clip reaches up to a whole pixel above the view, and the heading's corners are round:
    // what scrolls under the heading would show there as a line of dots.
    const gui::Rect under{{pinned_screen->min.x, content.clip_rect().min.y}, pinned_screen->max};
    content.painter().rect_filled(under, 0.0f, gui::palette::kCentralBackground);
    const GridRow::Header* header = state.library.grid_rows[pinned->row].header();
    section_heading(content, state, *pinned_screen, header->language, header->count, pinned->row,
                    true, HeadingInput{false, &folded_this_frame});
  }
}

}  // namespace

void family_grid(gui::Ui& ui, AppState& state) {
  const bool english = state.english;
  AppLibrary& library = state.library;
  if (library.grid_rows.empty()) {
    library.selection_shown.reset();
    bidi_label(
        ui,
        localized_text(state.scan.scanning ? TextKey::IndexingFonts : TextKey::NoFontsMatch,
                       english),
        !english,
        {gui::FontId{13.0f}, TextRole::Normal, english ? TextAlign::Left : TextAlign::Right});
    return;
  }

  // A request is carried out at the grid's place and heights of this frame; a preview panel
  // takes its width a frame later, and previews arriving change the heights after that. So the
  // selection is brought into view again wherever its band or the grid moves, until the user
  // takes the grid over.
  const gui::Rect place = ui.available_rect();
  std::optional<std::pair<float, float>> band;
  if (library.focused_cell) band = focused_band(state);
  std::optional<SelectionShown>& shown = library.selection_shown;
  if (shown && (!band || library.focused_face != shown->face)) shown.reset();
  const bool requested = library.scroll_to_selection && band;
  library.scroll_to_selection = false;
  const bool to_top = library.scroll_to_top;
  library.scroll_to_top = false;
  if (to_top) shown.reset();

  std::optional<std::pair<float, float>> target;
  gui::ScrollAreaOptions options;
  options.id_salt = "family-grid";
  options.bar = gui::ScrollBar::Hidden;
  const gui::ScrollAreaOutput area =
      gui::scroll_area(ui, options, [&](gui::Ui& content, gui::ScrollFrame& frame) {
        const bool same_grid = shown && same_place(shown->grid, place);
        // Scrolled by the wheel in this frame, or by the bar in the last one.
        if (same_grid && !requested && std::fabs(frame.viewport.min.y - shown->offset) > 0.5f)
          shown.reset();
        const bool moved = shown && (!same_grid || !same_band(shown->band, *band));
        if (to_top) {
          target = std::pair{0.0f, 0.0f};
        } else if (requested || moved) {
          target = band;
        }
        grid_content(content, state, frame, target);
      });
  if (target && !to_top && library.focused_face) {
    shown = SelectionShown{*library.focused_face, place, *band, area.offset};
  } else if (shown) {
    shown->offset = area.offset;
  }
  mirrored_scroll_bar(ui, english, area);
}

}  // namespace tolvane
