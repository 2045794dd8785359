#pragma once

// The family card: laid out once per rebuild of the rows (family_card_body, which decides its
// chips, sample lines and height without drawing) and drawn from that model every frame it is
// in view (family_card). The layout is two steps: the card's content (its texts chosen and
// measured) and its placing at a card width, so a new width places the cards again without
// measuring them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared/card_model.h"
#include "app/shared/text_fit.h"
#include "app/shell/app_state.h"
#include "gui/geometry.h"
#include "gui/ui.h"

namespace tolvane {

// Lays `chips` out in rows that flow from the reading start (from the right in Arabic) within
// the content width `content_width`, from the layout cursor `y`, which it advances.
void chip_row(bool english, gui::Ui& ui, std::vector<PlacedChip>& placed, float& y,
              std::vector<Chip> chips, float content_width);
void chip_row(bool english, TextMeasure& measure, std::vector<PlacedChip>& placed, float& y,
              std::vector<Chip> chips, float content_width);

// What the card of family `family` shows, measured; reads the state, changes nothing. With
// `before` (the family's content made from the same inputs), a line whose font is out again for
// now keeps the sample measured there while it was in.
CardContent card_content(TextMeasure& measure, const AppState& state, std::size_t family,
                         const CardContent* before = nullptr);

// Places `content` at `card_width` into `model`, reusing the storage of the model's texts; the
// state gives the interface language and the sample size the content was made with.
void place_card(TextMeasure& measure, const AppState& state, const CardContent& content,
                float card_width, CardModel& model);

// The height place_card gives, without placing anything.
float card_height(TextMeasure& measure, const AppState& state, const CardContent& content,
                  float card_width);

// The laid-out card of family `family` at `card_width`; reads the state, changes nothing.
CardModel family_card_body(gui::Ui& ui, const AppState& state, std::size_t family,
                           float card_width);
CardModel family_card_body(TextMeasure& measure, const AppState& state, std::size_t family,
                           float card_width);

// Draws the card of `family` in `rect` (screen coordinates), for grid row `row` and column
// `column`, and handles its clicks; places its model first when it was placed at another width.
// `ignore_pointer` makes it deaf to the pointer for this frame (the pointer is over the heading
// pinned above it).
void family_card(gui::Ui& ui, AppState& state, const gui::Rect& rect, std::size_t row,
                 std::size_t column, std::size_t family, bool ignore_pointer = false);

// What a card line shows of a face's preview: its installed font (kPreviewInstalled), the
// failure's code, or the loading message (kPreviewLoading). The card body reads nothing else
// of the previews.
inline constexpr std::int16_t kPreviewInstalled = -1;
inline constexpr std::int16_t kPreviewLoading = -2;
std::int16_t line_preview_status(const PreviewFonts& fonts, const FaceId& id);

// The line a card shows in place of a sample whose font is not there: the failure's text, or
// "Loading preview…".
std::string preview_message(const AppState& state, std::size_t face);
std::string preview_message(std::optional<PreviewError> error, bool english);

}  // namespace tolvane
