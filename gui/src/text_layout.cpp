/*
 * Answers geometric queries on a laid-out text (the caret's x and row, the caret nearest a point,
 * selection rectangles, the font keys its glyphs use) and builds one laid-out text out of already
 * laid-out pieces. The queries read only the per-character boxes (row, x, width, direction,
 * grapheme start) and the rows' character ranges and rects. compose_text copies each piece's
 * glyphs and boxes into the new text, shifted by the piece's offset, with fonts merged into shared
 * slots. It then gives every character no piece covers a zero-width box at its row's end, so the
 * queries can still place a caret there.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/text.h"

namespace tolvane::gui {

namespace {

// The x of a caret before character `caret` on row `r`: the leading edge of that character, or
// for the row's end the trailing edge of its last character.
float caret_x(const LaidOutText& t, const TextRow& r, std::size_t caret) {
  const auto chars = t.chars();
  // The size check keeps a caret past the last character from indexing the boxes.
  if (caret < r.char_end && caret < chars.size()) {
    const CharBox& b = chars[caret];
    // A right-to-left box leads on its right side: x 10 and width 6 give 16.
    return b.rtl ? b.x + b.width : b.x;
  }
  if (r.char_end > r.char_begin) {
    const CharBox& b = chars[r.char_end - 1];
    return b.rtl ? b.x : b.x + b.width;
  }
  // A row without characters puts the caret on the side where the text starts.
  return t.format().rtl ? r.rect.max.x : r.rect.min.x;
}

std::size_t row_of_caret(const LaidOutText& t, std::size_t caret) {
  const auto rows = t.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool last = i + 1 == rows.size();
    // A caret at a row's end stays on that row after a line feed, on the last row, or when a gap
    // follows. At a soft wrap, where the next row starts at the same character, it moves to that
    // row's start.
    if (caret < rows[i].char_end ||
        (caret == rows[i].char_end &&
         (rows[i].ends_with_newline || last || rows[i + 1].char_begin > caret))) {
      if (caret >= rows[i].char_begin) return i;
    }
  }
  return rows.empty() ? 0 : rows.size() - 1;
}

}  // namespace

std::size_t LaidOutText::caret_at(Vec2 p) const {
  if (rows_.empty()) return 0;
  std::size_t ri = rows_.size() - 1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Rows are tried from the top; a point below all of them takes the last row.
    if (p.y < rows_[i].rect.max.y) {
      ri = i;
      break;
    }
  }
  const TextRow& r = rows_[ri];
  std::size_t best = r.char_begin;
  float best_d = std::numeric_limits<float>::infinity();
  // Candidates are the row's grapheme starts plus its end; the strict comparison keeps the earlier
  // caret on a tie.
  for (std::size_t c = r.char_begin; c <= r.char_end; ++c) {
    if (c < r.char_end && !chars_[c].grapheme_start) continue;
    const float d = std::fabs(caret_x(*this, r, c) - p.x);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return best;
}

Rect LaidOutText::caret_rect(std::size_t caret) const {
  caret = std::min(caret, char_count());
  if (rows_.empty()) return Rect{};
  const TextRow& r = rows_[row_of_caret(*this, caret)];
  const float x = caret_x(*this, r, caret);
  return Rect{{x, r.rect.min.y}, {x, r.rect.max.y}};
}

std::vector<Rect> LaidOutText::selection_rects(std::size_t begin, std::size_t end) const {
  std::vector<Rect> out;
  if (begin > end) std::swap(begin, end);
  for (const TextRow& r : rows_) {
    std::vector<std::pair<float, float>> spans;
    for (std::size_t c = std::max<std::size_t>(begin, r.char_begin);
         c < std::min<std::size_t>(end, r.char_end); ++c) {
      // Zero-width boxes add nothing, and sorting by x lets boxes of reordered runs join.
      if (chars_[c].width > 0.0f) spans.emplace_back(chars_[c].x, chars_[c].x + chars_[c].width);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [a, b] : spans) {
      // A span starting within half a pixel of the previous rect on the same row widens it, giving
      // one rect per visual stretch.
      if (!out.empty() && out.back().min.y == r.rect.min.y && a <= out.back().max.x + 0.5f) {
        out.back().max.x = std::max(out.back().max.x, b);
      } else {
        out.push_back(Rect{{a, r.rect.min.y}, {b, r.rect.max.y}});
      }
    }
  }
  return out;
}

std::vector<std::string> LaidOutText::glyph_font_keys() const {
  std::vector<std::string> keys;
  for (const TextGlyph& g : glyphs_) {
    const std::string& k = fonts_[g.font].key;
    // Keys come out in first-use order; the linear search costs glyphs times distinct keys.
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
  return keys;
}

TextRef compose_text(std::string text, TextFormat format, std::span<const ComposedRow> rows) {
  auto out = std::make_shared<LaidOutText>();
  out->text_ = std::move(text);
  out->format_ = std::move(format);
  out->resolved_family_ = out->format_.font.family;
  out->index_ = TextIndex(out->text_);
  const std::size_t n = out->index_.char_count();
  out->chars_.resize(n);
  std::vector<bool> placed(n, false);
  // Pieces share a slot when face, key and size all match.
  std::map<std::pair<const FontFace*, std::string>, std::uint16_t> font_slots;
  float width = 0.0f;
  float bottom = 0.0f;
  Rect ink = Rect::nothing();
  for (const ComposedRow& row : rows) {
    const auto ri = static_cast<std::uint32_t>(out->rows_.size());
    TextRow tr;
    tr.glyph_begin = static_cast<std::uint32_t>(out->glyphs_.size());
    tr.char_begin = static_cast<std::uint32_t>(n);
    tr.char_end = 0;
    // Without pieces the baseline sits at 80% of the row: y 40 and height 20 give 56. The first
    // piece with rows replaces it with its own first baseline.
    tr.baseline = row.y + row.height * 0.8f;
    bool have_baseline = false;
    for (const ComposedPiece& piece : row.pieces) {
      if (!piece.text) continue;
      const LaidOutText& p = *piece.text;
      const Vec2 off{piece.offset.x, row.y + piece.offset.y};
      std::vector<std::uint16_t> remap(p.fonts_.size());
      for (std::size_t f = 0; f < p.fonts_.size(); ++f) {
        auto key = std::make_pair(p.fonts_[f].face.get(),
                                  p.fonts_[f].key + "@" + std::to_string(p.fonts_[f].size));
        auto it = font_slots.find(key);
        if (it == font_slots.end()) {
          it = font_slots.emplace(key, static_cast<std::uint16_t>(out->fonts_.size())).first;
          out->fonts_.push_back(p.fonts_[f]);
        }
        remap[f] = it->second;
      }
      // Piece glyphs and boxes index the piece's own characters; this shifts them into the
      // composed text.
      const std::size_t first_char = out->index_.char_of_byte(piece.byte_start);
      for (const TextGlyph& g : p.glyphs_) {
        TextGlyph moved = g;
        moved.pos += off;
        moved.font = remap[g.font];
        moved.row = ri;
        moved.char_index = static_cast<std::uint32_t>(std::min(first_char + g.char_index, n));
        out->glyphs_.push_back(moved);
      }
      if (!have_baseline && !p.rows_.empty()) {
        tr.baseline = p.rows_.front().baseline + off.y;
        have_baseline = true;
      }
      for (std::size_t k = 0; k < p.chars_.size() && first_char + k < n; ++k) {
        CharBox box = p.chars_[k];
        // Boxes carry no y; their row index gives the vertical place.
        box.x += off.x;
        box.row = ri;
        out->chars_[first_char + k] = box;
        placed[first_char + k] = true;
        tr.char_begin =
            std::min<std::uint32_t>(tr.char_begin, static_cast<std::uint32_t>(first_char + k));
        tr.char_end =
            std::max<std::uint32_t>(tr.char_end, static_cast<std::uint32_t>(first_char + k + 1));
      }
      if (p.ink_.is_finite()) ink = ink.union_with(p.ink_.translate(off));
    }
    // A row no box landed on becomes empty at the previous row's end, or at 0 for the first row.
    if (tr.char_begin > tr.char_end)
      tr.char_begin = tr.char_end = out->rows_.empty() ? 0 : out->rows_.back().char_end;
    tr.glyph_end = static_cast<std::uint32_t>(out->glyphs_.size());
    tr.rect = Rect{{0.0f, row.y}, {row.width, row.y + row.height}};
    tr.ends_with_newline = row.ends_with_newline;
    out->rows_.push_back(tr);
    width = std::max(width, row.width);
    bottom = std::max(bottom, row.y + row.height);
  }
  // Characters no piece holds (line feeds, controls) stand with zero width at their row's end.
  std::uint32_t row = 0;
  // Each unplaced character takes the row of the last placed one before it, row 0 before any.
  for (std::size_t c = 0; c < n; ++c) {
    if (placed[c]) {
      row = out->chars_[c].row;
      continue;
    }
    CharBox& box = out->chars_[c];
    box.row = row;
    box.width = 0.0f;
    box.x = out->rows_.empty() ? 0.0f : (out->format_.rtl ? 0.0f : out->rows_[row].rect.max.x);
    box.rtl = out->format_.rtl;
  }
  out->rect_ = Rect{{0.0f, 0.0f}, {std::max(width, 0.0f), bottom}};
  out->ink_ = ink;
  return out;
}

}  // namespace tolvane::gui
