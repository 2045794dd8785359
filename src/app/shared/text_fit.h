#pragma once

// Texts measured and shortened to a width in the proportional font: the cards, the section
// headings, the skipped files and the preview's header all shorten with "…" the same way.

#include <string>
#include <string_view>
#include <unordered_map>

#include "gui/geometry.h"
#include "gui/text.h"
#include "gui/ui.h"

namespace tolvane {

// The format of the texts measured here, and of the card's texts drawn as they were measured:
// the proportional font at `size`, with no colour of its own.
gui::TextFormat font_format(float size);

// Remembered text sizes during one rebuild of the rows: most chip labels and messages repeat
// from card to card.
class TextMeasure {
 public:
  explicit TextMeasure(gui::Context& ctx) : ctx_(&ctx) {}
  // Size of the text laid out bidirectionally in the proportional font.
  gui::Vec2 size(std::string_view text, float font_size, bool rtl, float wrap_width);
  gui::Context& ctx() const { return *ctx_; }

 private:
  gui::Context* ctx_;
  std::string key_;  // reused for every look-up
  std::unordered_map<std::string, gui::Vec2> sizes_;
  // The last look-up, answered without making a key: the cards' heights at a new width ask for
  // the same message over and over.
  struct Last {
    bool known = false;
    std::string text;
    float font_size = 0.0f;
    float wrap_width = 0.0f;
    bool rtl = false;
    gui::Vec2 size;
  };
  Last last_;
};

// The text on one line in the proportional font at `size` (right to left when it reads so) is
// at most `max_width` wide.
bool text_fits(gui::Ui& ui, std::string_view text, float size, float max_width);

// The text itself when it fits, else its longest prefix (whole characters) that fits with "…"
// after it, else "…". The prefix is found by binary search, so a text of any length costs a
// few layouts.
std::string shorten_text(gui::Ui& ui, std::string_view text, float size, float max_width);
std::string shorten_text(TextMeasure& measure, std::string_view text, float size, float max_width);

}  // namespace tolvane
