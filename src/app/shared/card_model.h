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
  float height = 0.0f;
};

// What every card model depends on besides the previews of its lines: while these stay the
// same, only the cards whose previews changed are laid out again.
struct CardInputs {
  std::uint64_t library_version = 0;
  std::size_t families = 0;
  float card_width = 0.0f;
  float sample_size = 0.0f;
  bool english = true;
  std::vector<std::string> profile_codes;
  std::uint8_t max_sample_lines = 0;

  bool operator==(const CardInputs&) const = default;
};

}  // namespace tolvane
