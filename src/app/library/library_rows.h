#pragma once

// The library rows: how the search text, the navigation view, the sort choice, the language
// sections and the folded sections turn the family list into the rows the family grid draws;
// the grid's column count and card width from the panel's width; and the section heading.

#include <cstddef>
#include <string>

#include "app/shell/app_state.h"
#include "gui/geometry.h"
#include "gui/ui.h"
#include "langs/catalogue.h"

namespace tolvane {

// The gap between two cards of a row, and the gutter the grid keeps for its scroll bar (on the
// reading end's side), in pixels: the metrics below and the grid's drawing use the same ones.
inline constexpr float kCardGap = 12.0f;
inline constexpr float kGridGutter = 14.0f;

struct GridMetrics {
  std::size_t columns = 1;
  float card_width = 60.0f;
};

// Columns max(1, ⌊(W + 12) / 315⌋) and card width max(60, (W − 14 − 12 × (columns − 1)) /
// columns), for any W (a window being resized can give a negative one).
GridMetrics grid_metrics(float width);

// Rebuilds card_models, grid_sections, grid_rows and row_offsets, finds the focused card again
// and clears rows_dirty. Card models are laid out again only where something they show changed.
void rebuild_library_rows(gui::Ui& ui, AppState& state);

// After a new column count or card width, when nothing else asks for a rebuild: the cards placed
// at the new width and the kept grid_sections cut into rows again, with their offsets and the
// focus; the same rows and cards as a rebuild, without searching or measuring a card.
void reflow_library_rows(gui::Ui& ui, AppState& state);

// After previews changed (cards_stale): lays out again the cards whose lines show a changed
// preview, and the row offsets when a card's height changed. Clears cards_stale.
void refresh_library_cards(gui::Ui& ui, AppState& state);

// The key of a section: its catalogue code, or "symbols".
std::string section_key(const CatalogueLanguage* language);

// How the pointer reaches a heading in this frame.
struct HeadingInput {
  bool ignore_pointer = false;        // the pointer is over the pinned heading above it
  bool* folded_this_frame = nullptr;  // a heading has folded or unfolded in this frame
};

// Draws one section heading in `rect` (screen coordinates) and folds or unfolds its section on
// a click. `pinned` for the heading kept at the top of the view.
void section_heading(gui::Ui& ui, AppState& state, const gui::Rect& rect,
                     const CatalogueLanguage* language, std::size_t count, std::size_t row,
                     bool pinned, HeadingInput input = {});

}  // namespace tolvane
