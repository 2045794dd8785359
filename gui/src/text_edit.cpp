#include "gui/text_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "context_impl.h"
#include "gui/itemize.h"

namespace tolvane::gui {

namespace {

struct EditState {
  std::size_t cursor = 0;  // byte offsets
  std::size_t anchor = 0;
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
};

// What typing or pasting may put into the text: control characters go; in a single line, line
// breaks and tabs become spaces; in a text box CR LF and CR become LF.
std::string filter_input(std::string_view in, bool multiline) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '\r') {
      if (i + 1 < in.size() && in[i + 1] == '\n') continue;
      out.push_back(multiline ? '\n' : ' ');
    } else if (c == '\n') {
      out.push_back(multiline ? '\n' : ' ');
    } else if (c == '\t') {
      out.push_back(' ');
    } else if (c < 0x20 || c == 0x7f) {
      continue;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return to_valid_utf8_lossy(out);
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The largest character boundary not after `b`.
std::size_t floor_boundary(const std::string& s, std::size_t b) {
  b = std::min(b, s.size());
  while (b > 0 && b < s.size() && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  return b;
}

// One frame of a text field or text box, in stages: allocate its rectangle and lay the text out,
// take the pointer, take the keys and typed text, keep the caret in view, paint. The stages
// share the field's geometry, its remembered state and the current layout.
class TextEditor {
 public:
  TextEditor(Ui& ui, std::string& text, const TextEditOptions& o, bool multiline);
  Response frame();

 private:
  Response allocate();
  TextRef lay() const;
  float row_dx(const TextRef& t, std::size_t row) const;
  Vec2 origin(const TextRef& t) const;
  std::size_t caret_of_point(const TextRef& t, Vec2 p) const;
  Rect caret_screen(const TextRef& t, std::size_t byte) const;

  void take_pointer(const Response& r);
  void take_events();
  bool take_key(const Event& e);
  void move_to(std::size_t byte, bool keep_anchor);
  void step_caret(const Event& e);
  void caret_to_row_end(const Event& e);
  void caret_to_next_row(const Event& e);
  void delete_at_caret(bool backward);
  bool copy_or_cut(const Event& e);
  bool erase_selection();
  void insert(std::string_view raw);
  void scroll_to_caret();

  void paint(const Response& r) const;
  void paint_selection(const Painter& clip, Vec2 org) const;
  void paint_text(const Painter& clip, Vec2 org, bool enabled) const;

  Ui& ui_;
  Context& ctx_;
  const Style& s_;
  std::string& text_;
  const TextEditOptions& o_;
  const bool multiline_;
  const Id id_;
  EditState& st_;
  const FontId font_;
  const float row_h_;
  Rect inner_;  // the text's area inside the padding
  TextRef laid_;
  bool focused_ = false;
  bool changed_ = false;
  bool submitted_ = false;
};

TextEditor::TextEditor(Ui& ui, std::string& text, const TextEditOptions& o, bool multiline)
    : ui_(ui),
      ctx_(ui.ctx()),
      s_(ui.style()),
      text_(text),
      o_(o),
      multiline_(multiline),
      id_(o.id ? *o.id : ui.make_id("text-edit", o.id_salt)),
      st_(ctx_.memory().data<EditState>(id_)),
      font_(s_.font(o.style)),
      row_h_(ctx_.layout(" ", font_)->size().y) {
  st_.cursor = floor_boundary(text_, st_.cursor);
  st_.anchor = floor_boundary(text_, st_.anchor);
}

Response TextEditor::frame() {
  Response r = allocate();
  focused_ = ctx_.has_focus(id_);
  take_pointer(r);
  if (focused_) {
    take_events();
    if (submitted_) {
      ctx_.surrender_focus(id_);
      r.lost_focus = true;
      focused_ = false;
    }
  }
  if (changed_) {
    laid_ = lay();
    r.changed = true;
  }
  if (focused_) scroll_to_caret();
  if (ui_.is_rect_visible(r.rect)) paint(r);
  r.has_focus = focused_;
  ui_.report(multiline_ ? Role::TextBox : Role::TextField, o_.hint.text(), r, false, text_);
  return r;
}

// The field's rectangle: the given width (else what is available) and its rows' height.
Response TextEditor::allocate() {
  const Vec2 pad{6.0f, 4.0f};
  const int rows = multiline_ ? std::max(o_.rows, 1) : 1;
  const float width = o_.width > 0.0f ? o_.width : std::max(ui_.available_width(), 24.0f);
  const Vec2 size{width,
                  std::max(s_.interact_size.y, static_cast<float>(rows) * row_h_ + 2.0f * pad.y)};
  Response r = ui_.allocate_exact_size(size, id_, Sense{true, true, true});
  inner_ = Rect{r.rect.min + pad, r.rect.max - pad};
  laid_ = lay();
  return r;
}

TextRef TextEditor::lay() const {
  TextFormat f;
  f.font = font_;
  f.rtl = o_.rtl;
  f.bidi = true;
  f.wrap_width =
      multiline_ ? std::max(inner_.width(), 10.0f) : std::numeric_limits<float>::infinity();
  return ctx_.layout(text_, f);
}

// Where each row of the layout starts on screen: right-aligned rows in a right-to-left field.
float TextEditor::row_dx(const TextRef& t, std::size_t row) const {
  if (!o_.rtl || row >= t->rows().size()) return 0.0f;
  return std::max(inner_.width() - t->rows()[row].rect.width(), 0.0f);
}

Vec2 TextEditor::origin(const TextRef& t) const {
  if (multiline_) return Vec2{inner_.min.x, inner_.min.y - st_.scroll_y};
  if (o_.rtl && t->size().x <= inner_.width())
    return Vec2{inner_.max.x - t->size().x, inner_.min.y};
  return Vec2{inner_.min.x - st_.scroll_x, inner_.min.y};
}

std::size_t TextEditor::caret_of_point(const TextRef& t, Vec2 p) const {
  const Vec2 local = p - origin(t);
  std::size_t row = t->rows().size() - 1;
  for (std::size_t i = 0; i < t->rows().size(); ++i) {
    if (local.y < t->rows()[i].rect.max.y) {
      row = i;
      break;
    }
  }
  return t->index().byte_of_char(t->caret_at({local.x - row_dx(t, row), local.y}));
}

Rect TextEditor::caret_screen(const TextRef& t, std::size_t byte) const {
  const std::size_t c = t->index().char_of_byte(byte);
  Rect cr = t->caret_rect(c);
  std::size_t row = 0;
  for (std::size_t i = 0; i < t->rows().size(); ++i) {
    if (t->rows()[i].rect.min.y <= cr.min.y) row = i;
  }
  return cr.translate(origin(t) + Vec2{row_dx(t, row), 0.0f});
}

// A press focuses the field and places the caret (shift extends the selection), a drag moves
// it, a double click selects the word.
void TextEditor::take_pointer(const Response& r) {
  const auto pointer = r.interact_pointer_pos;
  if (r.pressed && pointer) {
    if (!focused_) ctx_.request_focus(id_);
    focused_ = true;
    st_.cursor = caret_of_point(laid_, *pointer);
    if (!ctx_.input().modifiers().shift) st_.anchor = st_.cursor;
  }
  if (r.dragged && pointer) st_.cursor = caret_of_point(laid_, *pointer);
  if (r.double_clicked && pointer) {
    auto [b, e] = word_at(text_, caret_of_point(laid_, *pointer));
    st_.anchor = b;
    st_.cursor = e;
  }
}

// Typed and pasted text and the keys of the frame, in order; the events the field takes are
// removed so the widgets after it do not see them. The layout follows every edit, so the next
// key moves through the edited text.
void TextEditor::take_events() {
  InputState& input = ctx_.input();
  std::size_t i = 0;
  while (i < input.events().size()) {
    const Event& e = input.events()[i];
    bool used = true;
    if (e.kind == Event::Kind::Text || e.kind == Event::Kind::Paste) {
      insert(e.text);
    } else if (e.kind == Event::Kind::Key && e.pressed) {
      used = take_key(e);
    } else {
      used = false;
    }
    if (used) {
      input.remove_event(i);
    } else {
      ++i;
    }
    if (changed_) laid_ = lay();
  }
}

// One key press; false when the field leaves the key to others.
bool TextEditor::take_key(const Event& e) {
  const bool ctrl = e.modifiers.ctrl;
  switch (e.key) {
    case Key::Backspace:
    case Key::Delete: delete_at_caret(e.key == Key::Backspace); return true;
    case Key::Left:
    case Key::Right: step_caret(e); return true;
    case Key::Home:
    case Key::End: caret_to_row_end(e); return true;
    case Key::Up:
    case Key::Down:
      if (!multiline_) return false;
      caret_to_next_row(e);
      return true;
    case Key::Enter:
      if (multiline_) {
        insert("\n");
      } else {
        submitted_ = true;
      }
      return true;
    case Key::A:
      if (!ctrl) return false;
      st_.anchor = 0;
      st_.cursor = text_.size();
      return true;
    case Key::C:
    case Key::X: return copy_or_cut(e);
    case Key::Tab: return false;
    default:
      // Keys typed as text arrive as Text events; plain presses of them are taken too.
      return !ctrl && !e.modifiers.alt && e.key != Key::Escape &&
             !(e.key >= Key::F1 && e.key <= Key::F12);
  }
}

void TextEditor::move_to(std::size_t byte, bool keep_anchor) {
  st_.cursor = byte;
  if (!keep_anchor) st_.anchor = byte;
}

// Left and right go by grapheme in reading order (left is forward in a right-to-left field);
// without shift a selection collapses to its end in that direction.
void TextEditor::step_caret(const Event& e) {
  const bool shift = e.modifiers.shift;
  const bool forward_key = o_.rtl ? e.key == Key::Left : e.key == Key::Right;
  if (!shift && st_.cursor != st_.anchor) {
    const std::size_t lo = std::min(st_.cursor, st_.anchor);
    const std::size_t hi = std::max(st_.cursor, st_.anchor);
    move_to(forward_key ? hi : lo, shift);
  } else {
    move_to(forward_key ? next_grapheme_boundary(text_, st_.cursor)
                        : previous_grapheme_boundary(text_, st_.cursor),
            shift);
  }
}

// Home and End: the ends of the caret's row in a text box, of the whole text otherwise (and
// with ctrl).
void TextEditor::caret_to_row_end(const Event& e) {
  std::size_t target = e.key == Key::Home ? 0 : text_.size();
  if (multiline_ && !e.modifiers.ctrl) {
    const std::size_t c = laid_->index().char_of_byte(st_.cursor);
    for (const TextRow& row : laid_->rows()) {
      if (c >= row.char_begin && c <= row.char_end) {
        target = laid_->index().byte_of_char(e.key == Key::Home ? row.char_begin : row.char_end);
        break;
      }
    }
  }
  move_to(target, e.modifiers.shift);
}

// Up and down in a text box: the caret nearest the same x half a row above or below.
void TextEditor::caret_to_next_row(const Event& e) {
  const Rect cr = caret_screen(laid_, st_.cursor);
  const float y = e.key == Key::Up ? cr.min.y - row_h_ / 2.0f : cr.max.y + row_h_ / 2.0f;
  move_to(caret_of_point(laid_, {cr.min.x, y}), e.modifiers.shift);
}

// Backspace and Delete take the selection, else one grapheme before or after the caret; at the
// text's start or end they change nothing, and say so.
void TextEditor::delete_at_caret(bool backward) {
  if (erase_selection()) {
    changed_ = true;
  } else if (backward && st_.cursor > 0) {
    const std::size_t b = previous_grapheme_boundary(text_, st_.cursor);
    text_.erase(b, st_.cursor - b);
    st_.cursor = st_.anchor = b;
    changed_ = true;
  } else if (!backward && st_.cursor < text_.size()) {
    const std::size_t b = next_grapheme_boundary(text_, st_.cursor);
    text_.erase(st_.cursor, b - st_.cursor);
    st_.anchor = st_.cursor;
    changed_ = true;
  }
}

// Ctrl+C copies the selection and Ctrl+X cuts it; a ctrl press without a selection is taken
// (nothing happens), a plain C or X is left to the text event.
bool TextEditor::copy_or_cut(const Event& e) {
  if (!e.modifiers.ctrl || st_.cursor == st_.anchor) return e.modifiers.ctrl;
  const std::size_t lo = std::min(st_.cursor, st_.anchor);
  const std::size_t hi = std::max(st_.cursor, st_.anchor);
  ctx_.copy_text(text_.substr(lo, hi - lo));
  if (e.key == Key::X) changed_ |= erase_selection();
  return true;
}

bool TextEditor::erase_selection() {
  if (st_.cursor == st_.anchor) return false;
  const std::size_t lo = std::min(st_.cursor, st_.anchor);
  const std::size_t hi = std::max(st_.cursor, st_.anchor);
  text_.erase(lo, hi - lo);
  st_.cursor = st_.anchor = lo;
  return true;
}

// Typed or pasted text in place of the selection, filtered and cut to the character limit.
void TextEditor::insert(std::string_view raw) {
  std::string in = filter_input(raw, multiline_);
  changed_ |= erase_selection();
  const std::size_t room =
      o_.char_limit > char_count(text_) ? o_.char_limit - char_count(text_) : 0;
  if (char_count(in) > room) {
    TextIndex ix(in);
    in.resize(ix.byte_of_char(room));
  }
  if (in.empty()) return;
  text_.insert(st_.cursor, in);
  st_.cursor += in.size();
  st_.anchor = st_.cursor;
  changed_ = true;
}

// Scrolls the text so the caret stays inside the field.
void TextEditor::scroll_to_caret() {
  const Rect cr = caret_screen(laid_, st_.cursor);
  if (multiline_) {
    if (cr.min.y < inner_.min.y) st_.scroll_y -= inner_.min.y - cr.min.y;
    if (cr.max.y > inner_.max.y) st_.scroll_y += cr.max.y - inner_.max.y;
    st_.scroll_y =
        std::clamp(st_.scroll_y, 0.0f, std::max(0.0f, laid_->size().y - inner_.height()));
  } else if (laid_->size().x > inner_.width()) {
    if (cr.min.x < inner_.min.x) st_.scroll_x -= inner_.min.x - cr.min.x;
    if (cr.max.x > inner_.max.x - 1.0f) st_.scroll_x += cr.max.x - inner_.max.x + 1.0f;
    st_.scroll_x =
        std::clamp(st_.scroll_x, 0.0f, std::max(0.0f, laid_->size().x - inner_.width() + 2.0f));
  } else {
    st_.scroll_x = 0.0f;
  }
}

void TextEditor::paint(const Response& r) const {
  const WidgetVisuals& v = s_.visuals_for(r.enabled, r.hovered, false);
  Painter p = ui_.painter();
  p.rect(r.rect, v.rounding, s_.extreme_bg, focused_ ? s_.selection_stroke : v.bg_stroke);
  Painter clip = p.with_clip_rect(inner_.expand(1.0f));
  const Vec2 org = origin(laid_);
  if (text_.empty() && !o_.hint.empty()) {
    const TextRef hint = o_.hint.layout(ctx_, o_.style);
    const float hx = o_.hint.rtl() || o_.rtl ? inner_.max.x - hint->size().x : inner_.min.x;
    clip.text({hx, inner_.min.y}, *hint, s_.weak_text);
  }
  if (focused_ && st_.cursor != st_.anchor) paint_selection(clip, org);
  paint_text(clip, org, r.enabled);
  if (focused_) {
    const Rect cr = caret_screen(laid_, st_.cursor);
    clip.line_segment(cr.min, cr.max, Stroke{1.5f, s_.text_color()});
  }
}

void TextEditor::paint_selection(const Painter& clip, Vec2 org) const {
  const std::size_t lo = laid_->index().char_of_byte(std::min(st_.cursor, st_.anchor));
  const std::size_t hi = laid_->index().char_of_byte(std::max(st_.cursor, st_.anchor));
  for (const Rect& sr : laid_->selection_rects(lo, hi)) {
    std::size_t row = 0;
    for (std::size_t k = 0; k < laid_->rows().size(); ++k) {
      if (laid_->rows()[k].rect.min.y <= sr.min.y) row = k;
    }
    clip.rect_filled(sr.translate(org + Vec2{row_dx(laid_, row), 0.0f}), 0.0f, s_.selection_bg);
  }
}

void TextEditor::paint_text(const Painter& clip, Vec2 org, bool enabled) const {
  const Color color = enabled ? s_.text_color() : s_.weak_text;
  if (!(o_.rtl && multiline_)) {
    clip.text(org, *laid_, color);
    return;
  }
  // Each row right-aligned: paint row by row through a clip per row.
  for (std::size_t row = 0; row < laid_->rows().size(); ++row) {
    const TextRow& tr = laid_->rows()[row];
    const Rect band = tr.rect.translate(org + Vec2{row_dx(laid_, row), 0.0f});
    Painter rp = clip.with_clip_rect(
        Rect{{inner_.min.x - 1.0f, band.min.y}, {inner_.max.x + 1.0f, band.max.y}});
    rp.text(org + Vec2{row_dx(laid_, row), 0.0f}, *laid_, color);
  }
}

Response edit(Ui& ui, std::string& text, const TextEditOptions& o, bool multiline) {
  return TextEditor(ui, text, o, multiline).frame();
}

}  // namespace

Response text_field(Ui& ui, std::string& text, const TextEditOptions& options) {
  return edit(ui, text, options, false);
}

Response text_box(Ui& ui, std::string& text, const TextEditOptions& options) {
  TextEditOptions o = options;
  if (o.rows < 2) o.rows = 2;
  return edit(ui, text, o, true);
}

}  // namespace tolvane::gui
