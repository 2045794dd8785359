#pragma once

// The bidirectional layout of interface texts. The text engine lays out one piece of text in
// one direction; this cuts a text into paragraphs at line feeds, resolves embedding levels at
// the paragraph level the caller gives (never guessed), cuts each paragraph into runs, has the
// engine lay out each run, wraps runs into lines at a width, has the toolkit order the runs of
// each line for display (gui::order_line: rules L1 and L2) and stacks the lines into rows.
// Right-to-left runs are handed to the engine in logical order with the right-to-left
// direction, so the shaper orders and mirrors them; characters are never reversed or swapped
// here.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gui/context.h"
#include "gui/geometry.h"
#include "gui/painter.h"
#include "gui/text.h"

namespace tolvane {

// One part of a row laid out by the engine as a unit.
struct BidiPiece {
  gui::TextRef text;      // the piece, laid out on one line
  std::size_t start = 0;  // byte offsets of its characters in BidiLayout::text, logical order
  std::size_t end = 0;
  float x = 0.0f;  // left edge relative to the row's left edge
};

// One display line: pieces from left to right.
struct BidiRow {
  std::vector<BidiPiece> pieces;
  float width = 0.0f;   // sum of the piece widths
  float height = 0.0f;  // the tallest piece (at least a space) plus 2
  bool ends_with_newline = false;
};

struct BidiLayout {
  gui::TextFormat format;  // font and colour it was laid out with
  bool rtl = false;        // the paragraph direction it was laid out in
  std::vector<BidiRow> rows;
  std::string text;
  float width = 0.0f;   // the widest row
  float height = 0.0f;  // sum of the row heights
};

// Lays `text` out with the font and colour of `format` (its other fields are ignored): right to
// left paragraphs when `rtl`, rows wrapped at `wrap_width` between words of the paragraph's own
// direction (infinity: only at line feeds). Any text, hostile ones included, gives a layout.
BidiLayout layout_bidi_text(gui::Context& ctx, std::string_view text, bool rtl,
                            const gui::TextFormat& format,
                            float wrap_width = std::numeric_limits<float>::infinity());

// Paints the rows top down from the rectangle's top: each row flush left (align 0), centred
// (1) or flush right (any other value) in the rectangle, its pieces centred vertically in the
// row. `color` is used where the format has none. Rows are not clipped to the rectangle.
void paint_bidi_layout(const BidiLayout& layout, const gui::Painter& painter, const gui::Rect& rect,
                       std::uint8_t align, gui::Color color);

// The layout as one laid-out text (for a widget): one row per layout row at the same places,
// every character's box in logical order, the rectangle (0, 0)–(width, height).
gui::TextRef merge_bidi_layout(const BidiLayout& layout, gui::Context& ctx);

}  // namespace tolvane
