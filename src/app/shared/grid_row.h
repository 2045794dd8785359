#pragma once

// One row of the family grid: the heading of a language section, or a row of family cards; and
// the families of the grid before they are cut into rows.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "langs/catalogue.h"
#include "model/languages.h"

namespace tolvane {

struct GridRow {
  struct Header {
    const CatalogueLanguage* language = nullptr;  // null: the "symbols" section
    std::size_t count = 0;                        // families in the section, folded or not
  };
  struct Cards {
    std::vector<std::size_t> families;        // 1 to grid_columns, first at the reading start
    std::optional<std::string> section_code;  // absent in the A–Z grid and "symbols"
  };

  std::variant<Header, Cards> row;

  const Header* header() const { return std::get_if<Header>(&row); }
  const Cards* cards() const { return std::get_if<Cards>(&row); }
};

// The families the grid shows, found by the search, the view and the sort, before they are cut
// into rows of the grid's width: the language sections, each under its heading, or (the A–Z
// grid) one list without a heading. Kept from the rebuild, so that a new column count cuts them
// again without searching.
struct GridSections {
  std::vector<LanguageSection> sections;
  bool headings = true;
};

// Height of a heading row; its heading takes the top 40 px.
inline constexpr float kHeaderRowHeight = 44.0f;
// Gap below a row of cards.
inline constexpr float kCardRowGap = 12.0f;

}  // namespace tolvane
