#include "ui_text/bidi_layout.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dialogs/bidi_segments.h"
#include "gui/itemize.h"

namespace tolvane {
namespace {

// A run of one paragraph: byte offsets and character offsets in the paragraph.
struct BidiRun {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t first_char = 0;
  std::size_t end_char = 0;
  std::uint8_t level = 0;
  bool is_whitespace = false;
  bool is_control = false;
};

struct LaidRun {
  BidiRun run;
  std::vector<BidiPiece> pieces;  // offsets relative to the paragraph, x unset
  float width = 0.0f;
};

float text_width(const gui::TextRef& t) {
  return t->size().x;
}

float text_height(const gui::TextRef& t) {
  return t->size().y;
}

std::vector<BidiRun> build_runs(const gui::TextIndex& index, std::span<const std::uint8_t> levels) {
  std::vector<BidiRun> runs;
  bool previous_arabic = false;
  for (std::size_t c = 0; c < index.char_count(); ++c) {
    const char32_t ch = index.chars()[c];
    const std::size_t b = index.byte_of_char(c);
    const std::size_t e = index.byte_of_char(c + 1);
    const std::uint8_t level = levels[c];
    const bool ws = gui::is_white_space(ch);
    const gui::BidiClass cls = gui::bidi_class(ch);
    const bool control = gui::is_bidi_control(cls);
    // A combining mark goes with its letter, so it is never shaped apart from it.
    const bool arabic = cls == gui::BidiClass::NSM ? previous_arabic : is_arabic_char(ch);
    const bool starts = runs.empty() || runs.back().level != level ||
                        runs.back().is_whitespace != ws || runs.back().is_control != control ||
                        (level % 2 == 1 && arabic != previous_arabic) || ws;
    if (starts) {
      runs.push_back(BidiRun{b, e, c, c + 1, level, ws, control});
    } else {
      runs.back().end = e;
      runs.back().end_char = c + 1;
    }
    previous_arabic = arabic;
  }
  return runs;
}

gui::TextRef lay_piece(gui::Context& ctx, std::string_view text, const gui::TextFormat& base,
                       bool rtl) {
  gui::TextFormat f;
  f.font = base.font;
  f.color = base.color;
  f.rtl = rtl;
  f.bidi = false;
  return ctx.layout(text, f);
}

// The pieces of one run. A right-to-left run goes to the engine whole, in logical order, with
// the right-to-left direction (the shaper puts its glyphs in display order and mirrors its
// brackets); Arabic at an even level (only under an override or embedding) is laid out one
// character at a time so it reads left to right as the override asks.
LaidRun lay_run(gui::Context& ctx, std::string_view paragraph, const BidiRun& run,
                const gui::TextFormat& format) {
  LaidRun out{run, {}, 0.0f};
  if (run.is_control) return out;
  const std::string_view text = paragraph.substr(run.start, run.end - run.start);
  auto add = [&](std::size_t start, std::size_t end, bool rtl) {
    gui::TextRef t = lay_piece(ctx, paragraph.substr(start, end - start), format, rtl);
    out.width += text_width(t);
    out.pieces.push_back(BidiPiece{std::move(t), start, end, 0.0f});
  };
  if (run.level % 2 == 1) {
    add(run.start, run.end, true);
    return out;
  }
  const gui::TextIndex index(text);
  const bool has_arabic = std::any_of(index.chars().begin(), index.chars().end(),
                                      [](char32_t c) { return is_arabic_char(c); });
  if (has_arabic) {
    for (std::size_t c = 0; c < index.char_count(); ++c) {
      add(run.start + index.byte_of_char(c), run.start + index.byte_of_char(c + 1), false);
    }
  } else {
    add(run.start, run.end, false);
  }
  return out;
}

// Lines of a paragraph as [begin, end) ranges of run indices. White space at the paragraph's
// own level parity is a break opportunity, so a phrase of the other direction is not broken
// unless it is wider than a whole line: then its own white space breaks it too, rather than
// let it run out of the line. White space before a word stays at the end of the line it
// closes.
std::vector<std::pair<std::size_t, std::size_t>> break_lines(const std::vector<LaidRun>& runs,
                                                             std::uint8_t paragraph_level,
                                                             float wrap_width) {
  const std::size_t n = runs.size();
  std::vector<bool> breaks(n);
  for (std::size_t i = 0; i < n; ++i)
    breaks[i] = runs[i].run.is_whitespace && runs[i].run.level % 2 == paragraph_level;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    float phrase = 0.0f;
    while (j < n && !breaks[j]) phrase += runs[j++].width;
    if (phrase > wrap_width)
      for (std::size_t k = i; k < j; ++k) breaks[k] = runs[k].run.is_whitespace;
    i = j == i ? i + 1 : j;
  }
  auto breakable = [&](std::size_t i) { return breaks[i]; };
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t line_start = 0;
  std::size_t i = 0;
  float w = 0.0f;
  while (i < n) {
    while (i < n && breakable(i)) w += runs[i++].width;
    std::size_t j = i;
    float u = 0.0f;
    while (j < n && !breakable(j)) u += runs[j++].width;
    // White space at the end of the paragraph hangs on its line instead of opening an empty
    // one.
    if (j > i && w + u > wrap_width) {
      const bool has_content = std::any_of(runs.begin() + static_cast<std::ptrdiff_t>(line_start),
                                           runs.begin() + static_cast<std::ptrdiff_t>(i),
                                           [](const LaidRun& r) { return !r.run.is_whitespace; });
      if (has_content) {
        lines.emplace_back(line_start, i);
        line_start = i;
        w = 0.0f;
      }
    }
    w += u;
    i = j;
  }
  lines.emplace_back(line_start, n);
  return lines;
}

// A paragraph cut into runs, each laid out by the engine.
struct LaidParagraph {
  gui::TextIndex index;
  std::vector<std::uint8_t> levels;     // resolved embedding levels, one per character
  std::vector<LaidRun> runs;            // logical order
  std::vector<std::size_t> run_starts;  // the first character of each run
};

LaidParagraph lay_paragraph(gui::Context& ctx, std::string_view paragraph,
                            std::uint8_t paragraph_level, const gui::TextFormat& format) {
  LaidParagraph p{gui::TextIndex(paragraph), {}, {}, {}};
  p.levels = gui::char_levels(p.index, 0, p.index.char_count(), paragraph_level);
  for (const BidiRun& r : build_runs(p.index, p.levels)) {
    p.runs.push_back(lay_run(ctx, paragraph, r, format));
    p.run_starts.push_back(r.first_char);
  }
  return p;
}

// The row of the runs [first, last) of a paragraph that starts at byte `offset` of the text:
// the runs in display order (the toolkit's reordering of a line: rule L1, then rule L2), their
// pieces placed from the left.
BidiRow place_row(const LaidParagraph& p, std::size_t first, std::size_t last,
                  std::uint8_t paragraph_level, std::size_t offset, float space_height) {
  BidiRow row;
  float tallest = space_height;
  if (last > first) {
    const std::size_t begin = p.runs[first].run.first_char;
    const std::size_t end = p.runs[last - 1].run.end_char;
    const auto order =
        gui::order_line(p.index, begin, end, std::span(p.levels).subspan(begin, end - begin),
                        paragraph_level, p.run_starts);
    for (const gui::LineRun& line_run : order) {
      // White space and controls are runs of their own and separators already stand at the
      // paragraph level, so rule L1 moves whole runs and a run comes back in one piece; a run
      // laid out whole stands where its first character goes.
      const LaidRun& laid = p.runs[line_run.unit];
      if (line_run.begin != laid.run.first_char) continue;
      for (const BidiPiece& piece : laid.pieces) {
        BidiPiece placed = piece;
        placed.start += offset;
        placed.end += offset;
        placed.x = row.width;
        row.width += text_width(piece.text);
        tallest = std::max(tallest, text_height(piece.text));
        row.pieces.push_back(std::move(placed));
      }
    }
  }
  row.height = tallest + 2.0f;
  return row;
}

}  // namespace

BidiLayout layout_bidi_text(gui::Context& ctx, std::string_view text, bool rtl,
                            const gui::TextFormat& format, float wrap_width) {
  BidiLayout out;
  out.format = format;
  out.format.rtl = rtl;
  out.format.bidi = false;
  out.format.wrap_width = std::numeric_limits<float>::infinity();
  out.rtl = rtl;
  out.text = std::string(text);
  if (std::isnan(wrap_width)) wrap_width = std::numeric_limits<float>::infinity();
  const std::uint8_t paragraph_level = rtl ? 1 : 0;
  const float space_height = text_height(lay_piece(ctx, " ", format, false));

  std::size_t para_start = 0;
  while (true) {
    const std::size_t lf = out.text.find('\n', para_start);
    const std::size_t para_end = lf == std::string::npos ? out.text.size() : lf;
    const bool followed_by_newline = lf != std::string::npos;
    const std::string_view paragraph =
        std::string_view(out.text).substr(para_start, para_end - para_start);

    const LaidParagraph laid = lay_paragraph(ctx, paragraph, paragraph_level, format);
    const auto lines = break_lines(laid.runs, paragraph_level, wrap_width);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      BidiRow row = place_row(laid, lines[li].first, lines[li].second, paragraph_level, para_start,
                              space_height);
      row.ends_with_newline = followed_by_newline && li + 1 == lines.size();
      out.width = std::max(out.width, row.width);
      out.height += row.height;
      out.rows.push_back(std::move(row));
    }
    if (!followed_by_newline) break;
    para_start = lf + 1;
  }
  out.width = std::max(out.width, 0.0f);
  return out;
}

void paint_bidi_layout(const BidiLayout& layout, const gui::Painter& painter, const gui::Rect& rect,
                       std::uint8_t align, gui::Color color) {
  float top = rect.min.y;
  for (const BidiRow& row : layout.rows) {
    float left = rect.max.x - row.width;
    if (align == 0) left = rect.min.x;
    if (align == 1) left = rect.center().x - row.width / 2.0f;
    for (const BidiPiece& p : row.pieces) {
      const float y = top + (row.height - 2.0f - text_height(p.text)) / 2.0f;
      painter.text({left + p.x, y}, *p.text, color);
    }
    top += row.height;
  }
}

gui::TextRef merge_bidi_layout(const BidiLayout& layout, gui::Context& ctx) {
  (void)ctx;  // the pieces were laid out already; the engine holds their fonts
  std::vector<gui::ComposedRow> rows;
  rows.reserve(layout.rows.size());
  float y = 0.0f;
  for (const BidiRow& row : layout.rows) {
    gui::ComposedRow cr;
    cr.y = y;
    cr.width = row.width;
    cr.height = row.height;
    cr.ends_with_newline = row.ends_with_newline;
    for (const BidiPiece& p : row.pieces) {
      cr.pieces.push_back(gui::ComposedPiece{
          p.text, {p.x, (row.height - 2.0f - text_height(p.text)) / 2.0f}, p.start});
    }
    rows.push_back(std::move(cr));
    y += row.height;
  }
  return gui::compose_text(layout.text, layout.format, rows);
}

}  // namespace tolvane
