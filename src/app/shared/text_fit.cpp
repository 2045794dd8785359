#include "app/shared/text_fit.h"

#include <cstddef>
#include <limits>
#include <vector>

#include "base/utf8.h"
#include "dialogs/text_direction.h"
#include "ui_text/bidi_layout.h"

namespace tolvane {
namespace {

constexpr float kNoWrap = std::numeric_limits<float>::infinity();
constexpr const char* kEllipsis = "\u2026";

// Whole characters of a UTF-8 text: the byte offset after each of them.
std::vector<std::size_t> char_ends(std::string_view text) {
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  while (at < text.size()) {
    decode_utf8_lenient(text, at);
    ends.push_back(at);
  }
  return ends;
}

template <class Fits>
std::string shorten_by(std::string_view text, const Fits& fits) {
  if (fits(text)) return std::string(text);
  const std::vector<std::size_t> ends = char_ends(text);
  if (ends.empty()) return kEllipsis;
  auto candidate = [&](std::size_t chars) {
    std::string s(text.substr(0, chars == 0 ? 0 : ends[chars - 1]));
    s += kEllipsis;
    return s;
  };
  // The longest prefix of fewer characters than the text whose shortened form fits: widths grow
  // with the prefix, so a binary search over the character count finds it.
  std::size_t lo = 0;                // candidate(lo) is known to fit, once checked below
  std::size_t hi = ends.size() - 1;  // longest prefix tried
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(candidate(mid))) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::string best = candidate(lo);
  // Shaping can make widths not quite monotonic: the answer is checked, and a prefix that does
  // not fit after all gives way to the ellipsis alone.
  if (lo > 0 && !fits(best)) return kEllipsis;
  return best;
}

}  // namespace

gui::TextFormat font_format(float size) {
  gui::TextFormat f;
  f.font = gui::FontId{size};
  return f;
}

gui::Vec2 TextMeasure::size(std::string_view text, float font_size, bool rtl, float wrap_width) {
  if (last_.known && last_.font_size == font_size && last_.wrap_width == wrap_width &&
      last_.rtl == rtl && last_.text == text)
    return last_.size;
  key_.assign(text);
  key_.push_back('\0');
  const float numbers[2] = {font_size, wrap_width};
  key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key_.push_back(rtl ? '\1' : '\0');
  gui::Vec2 value;
  if (const auto it = sizes_.find(key_); it != sizes_.end()) {
    value = it->second;
  } else {
    const BidiLayout laid = layout_bidi_text(*ctx_, text, rtl, font_format(font_size), wrap_width);
    value = gui::Vec2{laid.width, laid.height};
    sizes_.emplace(key_, value);
  }
  last_.known = true;
  last_.text.assign(text);
  last_.font_size = font_size;
  last_.wrap_width = wrap_width;
  last_.rtl = rtl;
  last_.size = value;
  return value;
}

bool text_fits(gui::Ui& ui, std::string_view text, float size, float max_width) {
  const BidiLayout laid =
      layout_bidi_text(ui.ctx(), text, reads_right_to_left(text), font_format(size), kNoWrap);
  return laid.width <= max_width;
}

std::string shorten_text(gui::Ui& ui, std::string_view text, float size, float max_width) {
  return shorten_by(text, [&](std::string_view t) { return text_fits(ui, t, size, max_width); });
}

std::string shorten_text(TextMeasure& measure, std::string_view text, float size, float max_width) {
  return shorten_by(text, [&](std::string_view t) {
    return measure.size(t, size, reads_right_to_left(t), kNoWrap).x <= max_width;
  });
}

}  // namespace tolvane
