#pragma once

// Specimens: sample texts drawn in a preview font so that they read correctly in either
// direction and never show a glyph the face cannot draw. A text is cut into direction segments;
// each right-to-left segment is one run handed to the text engine in logical order with
// direction right to left (the engine orders its glyphs), each left-to-right segment one run
// (or one run per character when it holds characters of a joining script); every run is checked
// against the face first and the runs stand side by side on one baseline, in the order of the
// segments for display. A run that fails its check is left out and the job is refused; in the
// marking mode each character the face lacks is shown instead in the interface font with a red
// underline and a hover text.
//
// Also here: the font size at which a face looks as large as asked, from its own metrics
// (`optical_preview_size`) or from the ink of sample letters of the script
// (`script_preview_size`), always within 6..240.
//
// Interface thread only (the thread that owns the context).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"
#include "gui/color.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/text.h"
#include "gui/ui.h"

namespace tolvane {

struct SpecimenRun {
  gui::TextRef text;                // one section on one row
  float x = 0.0f;                   // left edge, from the specimen's left edge
  float baseline = 0.0f;            // y of the baseline inside `text`
  std::optional<char32_t> missing;  // a marker run: the character the face cannot draw
};

// One laid-out specimen line.
struct SpecimenJob {
  std::vector<SpecimenRun> runs;  // visual order, left to right
  float width = 0.0f;             // sum of the runs' widths
  float ascent = 0.0f;            // greatest ink height above the baseline (0 without runs)
  float descent = 0.0f;           // greatest ink depth below the baseline
  bool refused = false;           // a run failed its check and was left out
};

struct SpecimenPaint {
  gui::Rect rect;
  gui::Rect ink = gui::Rect::nothing();  // of what was painted, within rect's x range
  bool truncated = false;                // the job is wider than rect
};

inline constexpr gui::Color kMissingMarkerColor = gui::Color::rgb(255, 128, 128);
inline constexpr float kSpecimenMinSize = 6.0f;
inline constexpr float kSpecimenMaxSize = 240.0f;
inline constexpr std::string_view kSpecimenRefusedText =
    "Cannot render this text: missing or invalid glyphs";

// Lays `text` out in `font` (the family of a preview font) with base direction `rtl`.
SpecimenJob build_specimen_job(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                               bool rtl, gui::Color color);

// build_specimen_job, or with `mark_missing` the same text with every character the face lacks
// shown as a marker run in the interface font.
SpecimenJob paint_specimen(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                           bool rtl, gui::Color color, bool mark_missing);

// Paints a job into `rect` on one baseline, at the right for a right-to-left base; a job wider
// than the rectangle fades out towards its far edge; a refused job paints only the refusal.
SpecimenPaint paint_specimen_job(gui::Ui& ui, const gui::Rect& rect, SpecimenJob job, bool rtl,
                                 gui::Color color, float top_pad, float bottom_pad);

// The specimen of a family card: built and painted with paddings of the job's ink plus 4.
SpecimenPaint card_specimen(gui::Ui& ui, const gui::Rect& rect, std::string_view text,
                            const gui::FontFamily& family, float size, bool rtl, gui::Color color);

// The height card_specimen needs: ascent + 4 + descent + 4, rounded up (8 for an empty text).
float specimen_height(gui::Context& ctx, std::string_view text, const gui::FontFamily& family,
                      float size, bool rtl);

// One row of specimen_lines: its text and its job.
struct SpecimenRow {
  std::string text;
  SpecimenJob job;
};

// The rows of a text within `max_width`, each line feed starting a row.
std::vector<SpecimenRow> specimen_rows(gui::Context& ctx, std::string_view text,
                                       const gui::FontId& font, bool rtl, gui::Color color,
                                       bool mark_missing, float max_width);

// A text in rows within the available width (specimen_rows); only the rows in view are
// painted. Returns the response of the reserved area.
gui::Response specimen_lines(gui::Ui& ui, std::string_view text, const gui::FontFamily& family,
                             float size, bool rtl, gui::Color color, bool mark_missing);

// The size at which the face's body for `script` (an ISO 15924 tag) is `requested` pixels
// high, from its metrics.
float optical_preview_size(const FaceRecord& face, std::string_view script, float requested);

// The same from the median ink height of sample letters of the script drawn in the installed
// preview family at 32; falls back to optical_preview_size.
float script_preview_size(gui::Context& ctx, const FaceRecord& face, const gui::FontFamily& family,
                          std::string_view script, float requested);

}  // namespace tolvane
