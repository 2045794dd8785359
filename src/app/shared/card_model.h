#pragma once

// A family card laid out without drawing: its chips, sample lines, name and raster areas and
// its height, in card coordinates (from the card's top-left corner).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fontindex/face_record.h"
#include "gui/color.h"
#include "gui/geometry.h"
#include "langs/catalogue.h"

namespace tolvane {

// A badge before layout.
struct Chip {
  std::string label;
  std::string hover_text;
  gui::Color colour;
};

// A badge after layout.
struct PlacedChip {
  std::string label;  // shortened to fit
  std::string hover_text;
  gui::Rect rect;
  gui::Color colour;
};

// One language sample of a card.
struct SampleLine {
  std::string text;  // what the face can draw safely; empty when its font was not loaded yet
  std::uint64_t missing_count = 0;
  const CatalogueLanguage* language = nullptr;
  Grade grade = Grade::Full;
  bool not_in_profile = false;  // the face's own preview language, no profile language applies
  std::size_t face = 0;         // the face whose font shows the line
  gui::Rect rect;
  float font_size = 0.0f;
  // The preview of `face` when the line was laid out (line_preview_status): a line whose face
  // changed since is laid out again.
  std::int16_t preview_status = 0;
};

struct CardModel {
  // The family's name, made safe to show and shortened to the width of `name_rect` once, when
  // the card is laid out: shortening a very long name on every frame would stall the window.
  std::string name;
  std::vector<PlacedChip> chips;  // the family's, then each line's, in drawing order
  std::vector<SampleLine> lines;  // top to bottom
  gui::Rect name_rect;
  std::optional<gui::Rect> raster_rect;  // present when no face can show a language
  // The card's height at the grid's card width. The rest is placed at `card_width`: after the
  // grid's width changed, a card is placed again when it is drawn (heights alone make the rows).
  float height = 0.0f;
  float card_width = 0.0f;
};

// What a card shows before it is placed at a card width: its texts chosen and measured. Nothing
// here depends on the width, so a new width (the grid narrowed by an opening preview) places
// the cards again without measuring a text, except those too long for it.
struct CardContent {
  // A badge with the size of its whole label on one line.
  struct MeasuredChip {
    Chip chip;
    gui::Vec2 label_size;
  };
  struct Line {
    SampleLine line;  // all but its rectangle
    std::vector<MeasuredChip> chips;
    // The line's height with its font loaded: the sample's, and at least one line of the
    // budget's message, which the line shortens to one line should its font be refused later.
    std::optional<float> sample_height;
    // A line whose font went away again (a preview dropped out of view) keeps the height (its
    // `sample_height` then), text and chips it had while the font was there, until the card's
    // inputs change: so a preview that goes and comes back moves no card.
    std::optional<float> kept_height;
    // Without either, the line is as tall as `message` wrapped to the width (for a line still
    // waiting for its font, the budget's message, which it may yet show).
    std::string message;
  };
  std::string name;  // made safe to show, on one line, whole
  float name_width = 0.0f;
  bool named_only = false;          // no representative face: the name and nothing below it
  std::vector<MeasuredChip> chips;  // the family's own
  bool raster = false;              // no face can show a language: a raster band in place of lines
  std::vector<Line> lines;
};

// What every card model depends on besides the previews of its lines: while these stay the
// same, only the cards whose previews changed are laid out again. All but the card width are
// what the cards' contents depend on.
struct CardInputs {
  std::uint64_t library_version = 0;
  std::size_t families = 0;
  float card_width = 0.0f;
  float sample_size = 0.0f;
  bool english = true;
  std::vector<std::string> profile_codes;
  std::uint8_t max_sample_lines = 0;

  bool operator==(const CardInputs&) const = default;
  bool same_content(const CardInputs& other) const {
    CardInputs at_other_width = *this;
    at_other_width.card_width = other.card_width;
    return at_other_width == other;
  }
};

}  // namespace tolvane
