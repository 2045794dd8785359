/*
 * Each frame, unless a preview, a window, a notice or the search field takes the keyboard, takes
 * the first of the arrow, Enter and Space keys pressed without Ctrl or Command and acts on it. The
 * rows with cards are listed, and the focused cell is found among them, or the first card is used.
 * Enter and Space pass that card's family to select_family. The arrows move the cell, with
 * sideways moves crossing rows, and store it with its face. They also set scroll_to_selection for
 * family_grid.
 */
#include "app/library/keyboard_navigation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/library/library_view.h"

namespace tolvane {

gui::Id font_search_id() {
  return gui::Id::make("font-search");
}

bool search_has_focus(const gui::Context& ctx) {
  return ctx.has_focus(font_search_id());
}

bool consume_plain_key(gui::Context& ctx, gui::Key key) {
  gui::InputState& input = ctx.input();
  bool consumed = false;
  // Walks backwards so that remove_event(i) leaves the events still to be visited at their
  // indices.
  for (std::size_t i = input.events().size(); i-- > 0;) {
    const gui::Event& e = input.events()[i];
    if (e.kind == gui::Event::Kind::Key && e.pressed && e.key == key && !e.modifiers.ctrl &&
        !e.modifiers.super) {
      input.remove_event(i);
      consumed = true;
    }
  }
  return consumed;
}

void keyboard_navigation(AppState& state, gui::Context& ctx) {
  // The notice sits over the grid: Enter is meant for its OK button, not for a preview behind it.
  if (state.preview.preview || state.windows.preferences_open || state.windows.about_open ||
      state.windows.licences_open || state.notice_pending() || search_has_focus(ctx)) {
    return;
  }
  const auto has_cards = [](const GridRow& row) {
    const GridRow::Cards* cards = row.cards();
    return cards != nullptr && !cards->families.empty();
  };
  // Runs every frame: the rows, as many as the library's families, are listed only for a key.
  const std::vector<GridRow>& rows = state.library.grid_rows;
  if (std::none_of(rows.begin(), rows.end(), has_cards)) return;

  using gui::Key;
  constexpr std::array<Key, 6> kKeys = {Key::Left, Key::Right, Key::Up,
                                        Key::Down, Key::Enter, Key::Space};
  std::optional<Key> key;
  // kKeys order decides between keys pressed together: after the first match, the other keys'
  // presses stay in the input.
  for (const Key k : kKeys) {
    if (consume_plain_key(ctx, k)) {
      key = k;
      break;
    }
  }
  if (!key) return;

  std::vector<std::size_t> card_rows;  // indices into grid_rows
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (has_cards(rows[r])) card_rows.push_back(r);
  }

  std::size_t i = 0;  // position in card_rows
  std::size_t column = 0;
  // A focused row that is now a heading or gone leaves i and column at 0, the first card.
  if (state.library.focused_cell) {
    for (std::size_t k = 0; k < card_rows.size(); ++k) {
      if (card_rows[k] == state.library.focused_cell->first) {
        i = k;
        column = state.library.focused_cell->second;
        break;
      }
    }
  }
  const auto row_size = [&](std::size_t k) {
    return state.library.grid_rows[card_rows[k]].cards()->families.size();
  };
  // card_rows holds only non-empty rows, so row_size is at least 1. For example, column 4 in a row
  // of 2 becomes 1.
  column = std::min(column, row_size(i) - 1);

  if (*key == Key::Enter || *key == Key::Space) {
    select_family(state, state.library.grid_rows[card_rows[i]].cards()->families[column]);
    return;
  }
  // In Arabic the grid is mirrored: the left arrow moves on to the next card.
  const bool next = state.english ? *key == Key::Right : *key == Key::Left;
  const bool previous = state.english ? *key == Key::Left : *key == Key::Right;
  if (next) {
    // At a row's end the move goes to column 0 of the next card row. At the very last card nothing
    // moves.
    if (column + 1 < row_size(i)) {
      ++column;
    } else if (i + 1 < card_rows.size()) {
      ++i;
      column = 0;
    }
  } else if (previous) {
    if (column > 0) {
      --column;
    } else if (i > 0) {
      --i;
      column = row_size(i) - 1;
    }
  } else if (*key == Key::Down) {
    if (i + 1 < card_rows.size()) ++i;
  } else if (*key == Key::Up) {
    if (i > 0) --i;
  }
  column = std::min(column, row_size(i) - 1);
  const std::size_t family = state.library.grid_rows[card_rows[i]].cards()->families[column];
  // The face changes only for valid indices, but the cell below is stored either way.
  if (family < state.library.families.size() &&
      state.library.families[family].representative < state.library.faces.size()) {
    state.library.focused_face =
        state.library.faces[state.library.families[family].representative].id;
  }
  state.library.focused_cell = std::pair{card_rows[i], column};
  state.library.scroll_to_selection = true;
}

}  // namespace tolvane
