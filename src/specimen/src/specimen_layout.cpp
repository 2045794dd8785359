/*
 * Turns text into specimen jobs and paints them. build_specimen_job splits the text into bidi
 * segments in visual order and makes runs of them. It checks each run through checked_preview_run
 * and lines up the runs that pass, tracking width, ascent and descent. paint_specimen checks each
 * character alone instead, so missing ones become marker runs. wrap_line and specimen_rows cut
 * text into rows by measuring candidate jobs, and paint_specimen_job places a job's runs on one
 * baseline in a rectangle. The two size functions derive a font size from face metrics or from the
 * measured ink of sample letters.
 */
#include "specimen/specimen_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "dialogs/bidi_segments.h"
#include "gui/itemize.h"
#include "gui/painter.h"
#include "gui/style.h"
#include "specimen/checked_runs.h"
#include "specimen/preview_checks.h"

namespace tolvane {
namespace {

// Five code point ranges count as joining script.
bool is_joining_script_char(char32_t c) {
  return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

bool holds_joining_script(std::string_view text) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c) { found = found || is_joining_script_char(c); });
  return found;
}

// The y of the first row's baseline, or 0.8 of the height when that row draws nothing.
float baseline_of(const gui::LaidOutText& text) {
  const auto rows = text.rows();
  if (!rows.empty() && rows.front().glyph_end > rows.front().glyph_begin)
    return rows.front().baseline;
  // For a text 20 high that draws nothing, the baseline is at 16.
  return 0.8f * text.size().y;
}

bool has_ink(const gui::Rect& ink) {
  // Rejects infinite, NaN and inverted rectangles, such as an empty ink rect, so they never widen
  // the extents.
  return ink.is_finite() && ink.min.x <= ink.max.x && ink.min.y <= ink.max.y;
}

// Raises the job's ascent and descent to the run's ink (NaN never wins).
void raise_extents(SpecimenJob& job, const gui::LaidOutText& text, float baseline) {
  const gui::Rect ink = text.ink();
  if (!has_ink(ink)) return;
  // Both extents are measured from the baseline: ink spanning y 4 to 30 with a baseline at 24
  // gives an ascent of 20 and a descent of 6.
  const float ascent = baseline - ink.min.y;
  const float descent = ink.max.y - baseline;
  if (ascent > job.ascent) job.ascent = ascent;
  if (descent > job.descent) job.descent = descent;
}

void append_run(SpecimenJob& job, gui::TextRef text, std::optional<char32_t> missing) {
  const float baseline = baseline_of(*text);
  raise_extents(job, *text, baseline);
  // Each run starts at the job's current width, so runs abut left to right and the width is their
  // sum; the width is read before `text` is moved.
  const float width = text->rect().width();
  job.runs.push_back(SpecimenRun{std::move(text), job.width, baseline, missing});
  job.width += width;
}

gui::TextFormat run_format(const gui::FontId& font, gui::Color color, bool rtl) {
  gui::TextFormat format;
  format.font = font;
  format.color = color;
  format.rtl = rtl;
  return format;
}

float positive_or_zero(float v) {
  // NaN becomes 0, and negative values are raised to 0.
  return std::isnan(v) ? 0.0f : std::max(v, 0.0f);
}

// Characters [begin, end) of a line as a row shows them: every run of white space becomes one
// space, and none is left at either end.
std::string row_text(const gui::TextIndex& line, std::size_t begin, std::size_t end) {
  std::string out;
  bool space = false;
  for (std::size_t c = begin; c < end; ++c) {
    const char32_t ch = line.chars()[c];
    if (gui::is_white_space(ch)) {
      // A space becomes pending only once something has been written, so leading white space is
      // dropped; a pending space at the end is never written. "  a  b " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    append_utf8(out, ch);
  }
  return out;
}

// The rows of one line, appended. The line is cut into units where line breaking allows: after
// white space, and also between the characters of scripts written without spaces (ICU's rules,
// with its dictionaries for Thai and its neighbours). A row takes as many units as fit, the
// first one even when it alone is wider. Candidates are few, as each is shaped and checked: a
// row first tries as many units as the row before it took, then twice as many more each time
// until it no longer fits, and halves the last step; about 2 log n measurements for a row of n
// units instead of n, none longer than twice the row.
void wrap_line(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
               gui::Color color, bool mark_missing, float max_width,
               std::vector<SpecimenRow>& rows) {
  const gui::TextIndex line(text);
  // The break positions are character indices where a new unit may begin; the line's end is
  // appended so that the last unit is closed.
  std::vector<std::size_t> ends = gui::line_break_chars(line, 0, line.char_count());
  ends.push_back(line.char_count());
  // Unit u is the characters [ends[u - 1], ends[u]), the first starting at 0.
  const auto unit_start = [&](std::size_t u) { return u == 0 ? 0 : ends[u - 1]; };
  const auto measure = [&](std::size_t first, std::size_t end) {
    // A candidate spans units [first, end) and is built through paint_specimen, so its width is
    // that of the real checked, and possibly marked, job.
    std::string row = row_text(line, unit_start(first), ends[end - 1]);
    SpecimenJob job = paint_specimen(ctx, row, font, rtl, color, mark_missing);
    return SpecimenRow{std::move(row), std::move(job)};
  };

  const std::size_t units = ends.size();
  const std::size_t rows_before = rows.size();
  std::size_t first = 0;
  std::size_t last_units = 0;
  while (first < units) {
    // Units of white space alone go with the unit after them.
    std::size_t least = first;
    while (least < units && row_text(line, unit_start(least), ends[least]).empty()) ++least;
    if (least == units) break;
    // Ends of the row, in units: `fits` is known to fit (or is the first unit with content),
    // `over` is the least known not to; `row` is measured at `fits` when it was.
    std::size_t fits = least + 1;
    std::size_t over = units + 1;
    std::optional<SpecimenRow> row;
    const auto try_end = [&](std::size_t end) {
      SpecimenRow candidate = measure(first, end);
      // Written as a negation so that a NaN width counts as not fitting.
      if (!(candidate.job.width <= max_width)) {
        over = end;
        return;
      }
      fits = end;
      row = std::move(candidate);
    };
    // Rows of one text are much alike: first try as many units as the row before took.
    if (first + last_units > fits && first + last_units <= units) try_end(first + last_units);
    // Tries steps of 1, 2, 4 and so on past `fits` until a try overflows; `over` starts at units +
    // 1, so no end past the last unit is tried.
    for (std::size_t step = 1; fits + step < over; step *= 2) try_end(fits + step);
    while (over - fits > 1) try_end(fits + (over - fits) / 2);
    // `row` is only empty when no candidate fitted, and then `fits` is still the first content
    // unit, which is measured here.
    rows.push_back(row ? std::move(*row) : measure(first, fits));
    // Remembered so that the next row's search starts at the same unit count.
    last_units = fits - first;
    first = fits;
  }
  // A line with nothing but white space is one empty row.
  if (rows.size() == rows_before)
    rows.push_back(SpecimenRow{{}, paint_specimen(ctx, "", font, rtl, color, mark_missing)});
}

}  // namespace

SpecimenJob build_specimen_job(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                               bool rtl, gui::Color color) {
  // Segments come in logical order; bidi_visual_order gives their indices for display, so runs are
  // collected left to right.
  const std::vector<BidiSegment> segments = bidi_segments(text, rtl);
  struct Run {
    std::string text;
    bool rtl;
  };
  std::vector<Run> runs;
  for (const std::size_t i : bidi_visual_order(segments, rtl)) {
    const BidiSegment& segment = segments[i];
    if (segment.rtl) {
      // Logical order: the text engine shapes it right to left and orders the glyphs itself.
      runs.push_back({segment.text, true});
    } else if (holds_joining_script(segment.text)) {
      for_each_code_point(segment.text, [&](char32_t c) { runs.push_back({utf8_of(c), false}); });
    } else {
      runs.push_back({segment.text, false});
    }
  }

  SpecimenJob job;
  for (const Run& run : runs) {
    // Each run is checked whole. A failing run is dropped and marks the job refused, and the runs
    // after it close up.
    if (!checked_preview_run(ctx, font.family, run.text).passes()) {
      job.refused = true;
      continue;
    }
    append_run(job, ctx.layout(run.text, run_format(font, color, run.rtl)), std::nullopt);
  }
  return job;
}

SpecimenJob paint_specimen(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                           bool rtl, gui::Color color, bool mark_missing) {
  if (!mark_missing) return build_specimen_job(ctx, text, font, rtl, color);
  const std::vector<BidiSegment> segments = bidi_segments(text, rtl);
  SpecimenJob job;
  for (const std::size_t i : bidi_visual_order(segments, rtl)) {
    const BidiSegment& segment = segments[i];
    struct Piece {
      std::string text;
      std::optional<char32_t> missing;
    };
    std::vector<Piece> pieces;
    for_each_code_point(segment.text, [&](char32_t c) {
      const std::string alone = utf8_of(c);
      // Each character is checked alone; consecutive passing characters join one piece, which
      // build_specimen_job checks again as a whole below.
      if (checked_preview_run(ctx, font.family, alone).passes()) {
        if (pieces.empty() || pieces.back().missing) pieces.push_back({{}, std::nullopt});
        pieces.back().text += alone;
      } else {
        // A missing character is a piece of its own, holding the character or its U+ label,
        // depending on whether the interface font maps it.
        pieces.push_back({char_or_codepoint_text(ctx, c), c});
      }
    });
    // Pieces were gathered in logical order; in a right-to-left segment they are reversed to stand
    // left to right, while each piece's text stays logical for the engine.
    if (segment.rtl && pieces.size() >= 2) std::reverse(pieces.begin(), pieces.end());
    for (const Piece& piece : pieces) {
      if (piece.missing) {
        // Markers use the specimen's size, but in the proportional interface family, left to right
        // and in the marker colour.
        const gui::FontId marker_font{font.size, gui::FontFamily::proportional()};
        append_run(job, ctx.layout(piece.text, run_format(marker_font, kMissingMarkerColor, false)),
                   piece.missing);
        continue;
      }
      // A passing piece becomes a nested job in the segment's direction; its runs are shifted by
      // the current width, and its extents and refusal are merged in.
      SpecimenJob part = build_specimen_job(ctx, piece.text, font, segment.rtl, color);
      for (SpecimenRun& run : part.runs) {
        run.x += job.width;
        job.runs.push_back(std::move(run));
      }
      job.refused = job.refused || part.refused;
      if (part.ascent > job.ascent) job.ascent = part.ascent;
      if (part.descent > job.descent) job.descent = part.descent;
      job.width += part.width;
    }
  }
  return job;
}

SpecimenPaint paint_specimen_job(gui::Ui& ui, const gui::Rect& rect, SpecimenJob job, bool rtl,
                                 gui::Color color, float top_pad, float bottom_pad) {
  SpecimenPaint out;
  out.rect = rect;
  gui::Context& ctx = ui.ctx();
  if (job.refused) {
    // A refused job paints only the message at 11 px, vertically centred at the rectangle's left
    // and clipped to it.
    const gui::TextRef message = ctx.layout(
        kSpecimenRefusedText, gui::FontId{11.0f, gui::FontFamily::proportional()}, color);
    ui.painter().with_clip_rect(rect).text({rect.min.x, rect.center().y - message->size().y / 2.0f},
                                           *message, color);
    return out;
  }

  constexpr float inf = std::numeric_limits<float>::infinity();
  // Clipped only horizontally, so ink above or below the rectangle still shows.
  const gui::Painter painter = ui.painter().with_clip_rect({{rect.min.x, -inf}, {rect.max.x, inf}});
  // A right-to-left job ends at the right edge; when it is wider than the rect it starts left of
  // it, and its left part is clipped.
  const float start_x = rtl ? rect.max.x - job.width : rect.min.x;
  // Each padding is at least the ink plus 1, and spare height is split evenly: rect height 60, top
  // 30 and bottom 10 put the baseline at min.y + 40.
  const float top = std::max(top_pad, job.ascent + 1.0f);
  const float bottom = std::max(bottom_pad, job.descent + 1.0f);
  const float free = std::max(rect.height() - (top + bottom), 0.0f);
  const float baseline_y = rect.min.y + top + free / 2.0f;
  // The fade is 16% of the width, held within 12..36: a rect 100 wide fades over 16, one 400 wide
  // over 36.
  const float fade = std::clamp(0.16f * rect.width(), 12.0f, 36.0f);
  const bool fits = job.width <= rect.width();
  const gui::VertexColorFn fade_out = [&](gui::Vec2 v, gui::Color c) {
    // Distance from the far edge, which is the left one for right-to-left; the colour is faded by
    // this distance over the fade length, clamped to 0..1.
    const float inward = rtl ? v.x - rect.min.x : rect.max.x - v.x;
    return c.faded(std::clamp(inward / fade, 0.0f, 1.0f));
  };

  for (const SpecimenRun& run : job.runs) {
    // run.baseline is the baseline's y inside the run's text, so subtracting it puts every run's
    // baseline on baseline_y.
    const gui::Vec2 pos{start_x + run.x, baseline_y - run.baseline};
    if (run.missing) {
      // The marker box is clipped to the rect; the underline sits 1 px above its bottom, and the
      // same box is the hover area.
      const gui::Rect box = run.text->rect().translate(pos).intersect(rect);
      painter.line_segment({box.min.x, box.max.y - 1.0f}, {box.max.x, box.max.y - 1.0f},
                           gui::Stroke{1.5f, kMissingMarkerColor});
      const auto c = static_cast<std::uint32_t>(*run.missing);
      // The id carries the code point and position, so repeated missing characters each get their
      // own id.
      ui.interact(box, ui.id().with("missing-character", c, pos.x, pos.y), gui::Sense::hover())
          .on_hover_text(fmt::format("not in this font: U+{:04X}", c), false);
    }
    if (fits)
      painter.text(pos, *run.text, color);
    else
      painter.text(pos, *run.text, color, fade_out);
    if (has_ink(run.text->ink())) out.ink = out.ink.union_with(run.text->ink().translate(pos));
  }
  // The ink is clamped to the rect's x range only, since drawing is not clipped vertically.
  if (has_ink(out.ink)) {
    out.ink.min.x = std::max(out.ink.min.x, rect.min.x);
    out.ink.max.x = std::min(out.ink.max.x, rect.max.x);
  }
  out.truncated = rect.width() < job.width;
  return out;
}

SpecimenPaint card_specimen(gui::Ui& ui, const gui::Rect& rect, std::string_view text,
                            const gui::FontFamily& family, float size, bool rtl, gui::Color color) {
  SpecimenJob job = build_specimen_job(ui.ctx(), text, gui::FontId{size, family}, rtl, color);
  // These paddings exceed paint_specimen_job's minimum of ink plus 1, so they set the baseline.
  const float top = std::max(job.ascent, 0.0f) + 4.0f;
  const float bottom = std::max(job.descent, 0.0f) + 4.0f;
  return paint_specimen_job(ui, rect, std::move(job), rtl, color, top, bottom);
}

float specimen_height(gui::Context& ctx, std::string_view text, const gui::FontFamily& family,
                      float size, bool rtl) {
  const SpecimenJob job =
      build_specimen_job(ctx, text, gui::FontId{size, family}, rtl, gui::Color::white());
  // Matches card_specimen's paddings: an ascent of 20.3 and a descent of 5.1 give ceil(33.4) = 34.
  return std::ceil(positive_or_zero(job.ascent) + 4.0f + positive_or_zero(job.descent) + 4.0f);
}

std::vector<SpecimenRow> specimen_rows(gui::Context& ctx, std::string_view text,
                                       const gui::FontId& font, bool rtl, gui::Color color,
                                       bool mark_missing, float max_width) {
  std::vector<SpecimenRow> rows;
  std::size_t line_start = 0;
  for (;;) {
    // find gives npos when no line feed remains, which min turns into the text size; a trailing
    // line feed yields one more, empty line.
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    wrap_line(ctx, text.substr(line_start, line_end - line_start), font, rtl, color, mark_missing,
              max_width, rows);
    if (line_end >= text.size()) break;
    line_start = line_end + 1;
  }
  return rows;
}

gui::Response specimen_lines(gui::Ui& ui, std::string_view text, const gui::FontFamily& family,
                             float size, bool rtl, gui::Color color, bool mark_missing) {
  // At least 1 wide, so wrapping always has a positive width to measure against.
  const float max_width = std::max(ui.available_width(), 1.0f);
  std::vector<SpecimenRow> rows =
      specimen_rows(ui.ctx(), text, gui::FontId{size, family}, rtl, color, mark_missing, max_width);

  // All rows share one height: the tallest row's ink plus 8, at least 8, rounded up.
  float row_height = 8.0f;
  for (const SpecimenRow& row : rows)
    row_height = std::max(
        row_height, positive_or_zero(row.job.ascent) + positive_or_zero(row.job.descent) + 8.0f);
  row_height = std::ceil(row_height);

  const gui::Response response = ui.allocate_exact_size(
      {max_width, static_cast<float>(rows.size()) * row_height}, gui::Sense::hover());
  const gui::Vec2 origin = response.rect.min;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const gui::Rect rect{{origin.x, origin.y + static_cast<float>(i) * row_height},
                         {origin.x + max_width, origin.y + static_cast<float>(i + 1) * row_height}};
    // Rows out of view were already laid out by specimen_rows but are not painted.
    if (!ui.is_rect_visible(rect)) continue;
    SpecimenJob& job = rows[i].job;
    const float top = std::max(job.ascent, 0.0f) + 4.0f;
    const float bottom = std::max(job.descent, 0.0f) + 4.0f;
    paint_specimen_job(ui, rect, std::move(job), rtl, color, top, bottom);
  }
  return response;
}

float optical_preview_size(const FaceRecord& face, std::string_view script, float requested) {
  // A units-per-em of zero is treated as 1, so the division below stays defined.
  const float em = face.metrics.upm == 0 ? 1.0f : static_cast<float>(face.metrics.upm);
  const auto& preview = face.preview_metrics;
  const auto& metrics = face.metrics;
  // Body is the height in font units that should reach `requested` pixels. It defaults to half an
  // em. Arabic uses its preview body or 0.42 em. Latin, Cyrillic and Greek take the Latin body,
  // the x-height, or 0.72 of the cap height. Other scripts use the cap height.
  float body = 0.5f * em;
  if (script == "Arab" || script == "Aran") {
    body = preview && preview->arabic_body ? static_cast<float>(*preview->arabic_body) : 0.42f * em;
  } else if (script == "Latn" || script == "Cyrl" || script == "Grek") {
    if (preview && preview->latin_body)
      body = static_cast<float>(*preview->latin_body);
    else if (metrics.x_height && *metrics.x_height > 0)
      body = static_cast<float>(*metrics.x_height);
    else if (metrics.cap_height && *metrics.cap_height > 0)
      body = 0.72f * static_cast<float>(*metrics.cap_height);
  } else if (metrics.cap_height && *metrics.cap_height > 0) {
    body = static_cast<float>(*metrics.cap_height);
  }
  // With upm 1000, an x-height of 500 and a request of 12, the size is 12 × 1000 / 500 = 24; a
  // non-finite request uses 18.
  body = std::clamp(body, 0.1f * em, 1.5f * em);
  const float asked = std::isfinite(requested) ? std::max(requested, 1.0f) : 18.0f;
  return std::clamp(asked * em / body, kSpecimenMinSize, kSpecimenMaxSize);
}

float script_preview_size(gui::Context& ctx, const FaceRecord& face, const gui::FontFamily& family,
                          std::string_view script, float requested) {
  std::vector<char32_t> letters;
  // Only these script tags have sample letters; any other script takes the metric size at once.
  if (script == "Arab" || script == "Aran")
    letters = {0x0633, 0x0647, 0x0645};
  else if (script == "Latn")
    letters = {U'x'};
  else if (script == "Cyrl")
    letters = {0x0445};
  else if (script == "Grek")
    letters = {0x03BF};
  else
    return optical_preview_size(face, script, requested);

  const bool rtl = script == "Arab" || script == "Aran";
  std::vector<float> heights;
  for (const char32_t letter : letters) {
    const SpecimenJob job = build_specimen_job(ctx, utf8_of(letter), gui::FontId{32.0f, family},
                                               rtl, gui::Color::white());
    // Each letter is built alone at 32 px. Ascents of 1 or less are ignored, including the 0 of a
    // refused job, and so are non-finite ones.
    if (std::isfinite(job.ascent) && job.ascent > 1.0f) heights.push_back(job.ascent);
  }
  if (heights.empty()) return optical_preview_size(face, script, requested);
  std::sort(heights.begin(), heights.end());
  // Upper median: of three heights the middle one, of two the larger.
  const float median = heights[heights.size() / 2];
  const float asked = std::isnan(requested) ? 1.0f : std::max(requested, 1.0f);
  // A median ink of 16 at 32 px and a request of 12 give 12 × 32 / 16 = 24; a NaN request becomes
  // 1.
  return std::clamp(asked * 32.0f / median, kSpecimenMinSize, kSpecimenMaxSize);
}

}  // namespace tolvane
