#pragma once

// Laid-out text: what the text engine makes of one text in one font family at one size and one
// direction (`Context::layout`). It holds rows, the shaped glyphs (each tagged with its
// character, font key and glyph id), one box per character for carets and hit tests, the layout
// rectangle and the ink bounds. Shared and immutable once made.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/itemize.h"

namespace tolvane::gui {

class FontFace;  // one loaded face (HarfBuzz and FreeType), owned by the font registry

struct TextFormat {
  FontId font;
  // None: the text takes the colour it is painted with (the placeholder colour).
  std::optional<Color> color;
  // The direction the caller gives; never guessed from the text. Every run of the text is
  // shaped in this direction and the runs of a row are placed in it (right to left: the first
  // run at the right), unless `bidi` is set.
  bool rtl = false;
  // Resolve embedded runs by the bidirectional algorithm at paragraph level `rtl` (the text
  // field does this); each run is shaped in the direction of its level.
  bool bidi = false;
  // Rows break at line-break opportunities to stay within this width; infinity: only at "\n".
  float wrap_width = std::numeric_limits<float>::infinity();

  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A font used by a laid-out text.
struct TextFont {
  std::string key;                       // the font key in the font definitions
  std::shared_ptr<const FontFace> face;  // kept alive as long as the text
  float size = 0.0f;                     // pixel size with the font's tweak applied
  float y_offset = 0.0f;                 // the tweak's vertical offset in pixels
};

struct TextGlyph {
  Vec2 pos;                      // glyph origin on its baseline, relative to the text's top left
  float advance = 0.0f;          // pen advance in pixels
  std::uint32_t char_index = 0;  // first character (code point index) of the glyph's cluster
  std::uint32_t glyph_id = 0;    // in its font; 0 is .notdef
  std::uint16_t font = 0;        // index into LaidOutText::fonts()
  std::uint32_t row = 0;
};

// Geometry of one character: its box on its row. Characters of one cluster share the cluster's
// width evenly between their grapheme starts; marks and other non-starts have width 0.
struct CharBox {
  float x = 0.0f;
  float width = 0.0f;
  std::uint32_t row = 0;
  bool rtl = false;            // shaped right to left
  bool grapheme_start = true;  // a caret may stand before this character
};

struct TextRow {
  Rect rect;                      // relative to the text's top left
  float baseline = 0.0f;          // y of the baseline
  std::uint32_t glyph_begin = 0;  // glyphs in display order, left to right
  std::uint32_t glyph_end = 0;
  std::uint32_t char_begin = 0;  // characters of the row, logical order
  std::uint32_t char_end = 0;
  bool ends_with_newline = false;
};

class LaidOutText;
using TextRef = std::shared_ptr<const LaidOutText>;

// Assembling one laid-out text from laid-out pieces (the bidirectional layout of interface
// texts builds its rows this way): each piece is a laid-out text of the bytes of `text` from
// `byte_start` on, placed at `offset` from the row's top left. Glyphs keep their fonts;
// characters take the boxes of the pieces that hold them, in logical order; a character that no
// piece holds gets an empty box at its row's end.
struct ComposedPiece {
  TextRef text;
  Vec2 offset;
  std::size_t byte_start = 0;
};
struct ComposedRow {
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool ends_with_newline = false;
  std::vector<ComposedPiece> pieces;
};
TextRef compose_text(std::string text, TextFormat format, std::span<const ComposedRow> rows);

class LaidOutText {
 public:
  const std::string& text() const { return text_; }
  const TextFormat& format() const { return format_; }
  std::span<const TextRow> rows() const { return rows_; }
  std::span<const TextGlyph> glyphs() const { return glyphs_; }
  std::span<const CharBox> chars() const { return chars_; }
  std::span<const TextFont> fonts() const { return fonts_; }
  const TextIndex& index() const { return index_; }
  // The family the glyphs were chosen from: the format's, or the proportional family standing
  // in for a family the installed definitions do not have.
  const FontFamily& resolved_family() const { return resolved_family_; }

  // The layout rectangle, from (0, 0) to (widest row, sum of row heights).
  Rect rect() const { return rect_; }
  Vec2 size() const { return rect_.size(); }
  // Union of the glyphs' outline boxes; Rect::nothing() when nothing is inked.
  Rect ink() const { return ink_; }
  std::size_t char_count() const { return index_.char_count(); }

  // Caret positions are character offsets 0..char_count(). The caret nearest to a point (row by
  // y, then the nearer edge of the character under x), and the caret's rectangle.
  std::size_t caret_at(Vec2 p) const;
  Rect caret_rect(std::size_t caret) const;
  // Boxes covering the characters [begin, end), one or more per row.
  std::vector<Rect> selection_rects(std::size_t begin, std::size_t end) const;
  // Texts of the keys of the fonts that drew glyphs, in first-use order.
  std::vector<std::string> glyph_font_keys() const;

 private:
  friend class TextEngine;
  friend TextRef compose_text(std::string, TextFormat, std::span<const ComposedRow>);
  std::string text_;
  TextFormat format_;
  FontFamily resolved_family_;
  TextIndex index_;
  std::vector<TextRow> rows_;
  std::vector<TextGlyph> glyphs_;
  std::vector<CharBox> chars_;
  std::vector<TextFont> fonts_;
  Rect rect_;
  Rect ink_ = Rect::nothing();
};

}  // namespace tolvane::gui
