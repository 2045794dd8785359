#include "gui/text_edit.h"

#include <algorithm>
#include <cmath>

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

Response edit(Ui& ui, std::string& text, const TextEditOptions& o, bool multiline) {
  Context& ctx = ui.ctx();
  const Style& s = ui.style();
  const Id id = o.id ? *o.id : ui.make_id("text-edit", o.id_salt);
  EditState& st = ctx.memory().data<EditState>(id);
  st.cursor = floor_boundary(text, st.cursor);
  st.anchor = floor_boundary(text, st.anchor);

  const FontId font = s.font(o.style);
  const float row_h = ctx.layout(" ", font)->size().y;
  const Vec2 pad{6.0f, 4.0f};
  const int rows = multiline ? std::max(o.rows, 1) : 1;
  const float width = o.width > 0.0f ? o.width : std::max(ui.available_width(), 24.0f);
  const Vec2 size{width,
                  std::max(s.interact_size.y, static_cast<float>(rows) * row_h + 2.0f * pad.y)};
  Response r = ui.allocate_exact_size(size, id, Sense{true, true, true});
  const Rect inner{r.rect.min + pad, r.rect.max - pad};
  auto lay = [&] {
    TextFormat f;
    f.font = font;
    f.rtl = o.rtl;
    f.bidi = true;
    f.wrap_width =
        multiline ? std::max(inner.width(), 10.0f) : std::numeric_limits<float>::infinity();
    return ctx.layout(text, f);
  };
  TextRef laid = lay();

  // Where each row of the layout starts on screen: right-aligned rows in a right-to-left field.
  auto row_dx = [&](const TextRef& t, std::size_t row) {
    if (!o.rtl || row >= t->rows().size()) return 0.0f;
    return std::max(inner.width() - t->rows()[row].rect.width(), 0.0f);
  };
  auto origin = [&](const TextRef& t) {
    if (multiline) return Vec2{inner.min.x, inner.min.y - st.scroll_y};
    if (o.rtl && t->size().x <= inner.width()) return Vec2{inner.max.x - t->size().x, inner.min.y};
    return Vec2{inner.min.x - st.scroll_x, inner.min.y};
  };
  auto caret_of_point = [&](const TextRef& t, Vec2 p) {
    const Vec2 local = p - origin(t);
    std::size_t row = t->rows().size() - 1;
    for (std::size_t i = 0; i < t->rows().size(); ++i) {
      if (local.y < t->rows()[i].rect.max.y) {
        row = i;
        break;
      }
    }
    return t->index().byte_of_char(t->caret_at({local.x - row_dx(t, row), local.y}));
  };
  auto caret_screen = [&](const TextRef& t, std::size_t byte) {
    const std::size_t c = t->index().char_of_byte(byte);
    Rect cr = t->caret_rect(c);
    std::size_t row = 0;
    for (std::size_t i = 0; i < t->rows().size(); ++i) {
      if (t->rows()[i].rect.min.y <= cr.min.y) row = i;
    }
    return cr.translate(origin(t) + Vec2{row_dx(t, row), 0.0f});
  };

  bool focused = ctx.has_focus(id);
  const auto pointer = r.interact_pointer_pos;
  if (r.pressed && pointer) {
    if (!focused) ctx.request_focus(id);
    focused = true;
    st.cursor = caret_of_point(laid, *pointer);
    if (!ctx.input().modifiers().shift) st.anchor = st.cursor;
  }
  if (r.dragged && pointer) st.cursor = caret_of_point(laid, *pointer);
  if (r.double_clicked && pointer) {
    auto [b, e] = word_at(text, caret_of_point(laid, *pointer));
    st.anchor = b;
    st.cursor = e;
  }

  bool changed = false;
  bool submitted = false;
  if (focused) {
    auto erase_selection = [&]() -> bool {
      if (st.cursor == st.anchor) return false;
      const std::size_t lo = std::min(st.cursor, st.anchor);
      const std::size_t hi = std::max(st.cursor, st.anchor);
      text.erase(lo, hi - lo);
      st.cursor = st.anchor = lo;
      return true;
    };
    auto insert = [&](std::string_view raw) {
      std::string in = filter_input(raw, multiline);
      changed |= erase_selection();
      const std::size_t room =
          o.char_limit > char_count(text) ? o.char_limit - char_count(text) : 0;
      if (char_count(in) > room) {
        TextIndex ix(in);
        in.resize(ix.byte_of_char(room));
      }
      if (in.empty()) return;
      text.insert(st.cursor, in);
      st.cursor += in.size();
      st.anchor = st.cursor;
      changed = true;
    };
    InputState& input = ctx.input();
    std::size_t i = 0;
    while (i < input.events().size()) {
      const Event& e = input.events()[i];
      bool used = true;
      if (e.kind == Event::Kind::Text || e.kind == Event::Kind::Paste) {
        insert(e.text);
      } else if (e.kind == Event::Kind::Key && e.pressed) {
        const bool shift = e.modifiers.shift;
        const bool ctrl = e.modifiers.ctrl;
        auto move_to = [&](std::size_t b) {
          st.cursor = b;
          if (!shift) st.anchor = b;
        };
        const bool forward_key = o.rtl ? e.key == Key::Left : e.key == Key::Right;
        switch (e.key) {
          case Key::Backspace:
            if (!erase_selection() && st.cursor > 0) {
              const std::size_t b = previous_grapheme_boundary(text, st.cursor);
              text.erase(b, st.cursor - b);
              st.cursor = st.anchor = b;
            }
            changed = true;
            break;
          case Key::Delete:
            if (!erase_selection() && st.cursor < text.size()) {
              const std::size_t b = next_grapheme_boundary(text, st.cursor);
              text.erase(st.cursor, b - st.cursor);
              st.anchor = st.cursor;
            }
            changed = true;
            break;
          case Key::Left:
          case Key::Right:
            if (!shift && st.cursor != st.anchor) {
              const std::size_t lo = std::min(st.cursor, st.anchor);
              const std::size_t hi = std::max(st.cursor, st.anchor);
              move_to(forward_key ? hi : lo);
            } else {
              move_to(forward_key ? next_grapheme_boundary(text, st.cursor)
                                  : previous_grapheme_boundary(text, st.cursor));
            }
            break;
          case Key::Home:
          case Key::End: {
            std::size_t target = e.key == Key::Home ? 0 : text.size();
            if (multiline && !ctrl) {
              const std::size_t c = laid->index().char_of_byte(st.cursor);
              for (const TextRow& row : laid->rows()) {
                if (c >= row.char_begin && c <= row.char_end) {
                  target = laid->index().byte_of_char(e.key == Key::Home ? row.char_begin
                                                                         : row.char_end);
                  break;
                }
              }
            }
            move_to(target);
            break;
          }
          case Key::Up:
          case Key::Down:
            if (multiline) {
              const Rect cr = caret_screen(laid, st.cursor);
              const float y = e.key == Key::Up ? cr.min.y - row_h / 2.0f : cr.max.y + row_h / 2.0f;
              move_to(caret_of_point(laid, {cr.min.x, y}));
            } else {
              used = false;
            }
            break;
          case Key::Enter:
            if (multiline) {
              insert("\n");
            } else {
              submitted = true;
            }
            break;
          case Key::A:
            if (ctrl) {
              st.anchor = 0;
              st.cursor = text.size();
            } else {
              used = false;
            }
            break;
          case Key::C:
          case Key::X:
            if (ctrl && st.cursor != st.anchor) {
              const std::size_t lo = std::min(st.cursor, st.anchor);
              const std::size_t hi = std::max(st.cursor, st.anchor);
              ctx.copy_text(text.substr(lo, hi - lo));
              if (e.key == Key::X) changed |= erase_selection();
            } else {
              used = ctrl;
            }
            break;
          case Key::Tab: used = false; break;
          default:
            // Keys typed as text arrive as Text events; plain presses of them are taken too.
            used = !ctrl && !e.modifiers.alt && e.key != Key::Escape &&
                   !(e.key >= Key::F1 && e.key <= Key::F12);
            break;
        }
      } else {
        used = false;
      }
      if (used) {
        input.remove_event(i);
      } else {
        ++i;
      }
      if (changed) laid = lay();
    }
    if (submitted) {
      ctx.surrender_focus(id);
      r.lost_focus = true;
      focused = false;
    }
  }
  if (changed) {
    laid = lay();
    r.changed = true;
  }

  // Keep the caret in view.
  if (focused) {
    const Rect cr = caret_screen(laid, st.cursor);
    if (multiline) {
      if (cr.min.y < inner.min.y) st.scroll_y -= inner.min.y - cr.min.y;
      if (cr.max.y > inner.max.y) st.scroll_y += cr.max.y - inner.max.y;
      st.scroll_y = std::clamp(st.scroll_y, 0.0f, std::max(0.0f, laid->size().y - inner.height()));
    } else if (laid->size().x > inner.width()) {
      if (cr.min.x < inner.min.x) st.scroll_x -= inner.min.x - cr.min.x;
      if (cr.max.x > inner.max.x - 1.0f) st.scroll_x += cr.max.x - inner.max.x + 1.0f;
      st.scroll_x =
          std::clamp(st.scroll_x, 0.0f, std::max(0.0f, laid->size().x - inner.width() + 2.0f));
    } else {
      st.scroll_x = 0.0f;
    }
  }

  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, false);
    Painter p = ui.painter();
    p.rect(r.rect, v.rounding, s.extreme_bg, focused ? s.selection_stroke : v.bg_stroke);
    Painter clip = p.with_clip_rect(inner.expand(1.0f));
    const Vec2 org = origin(laid);
    if (text.empty() && !o.hint.empty()) {
      const TextRef hint = o.hint.layout(ctx, o.style);
      const float hx = o.hint.rtl() || o.rtl ? inner.max.x - hint->size().x : inner.min.x;
      clip.text({hx, inner.min.y}, *hint, s.weak_text);
    }
    if (focused && st.cursor != st.anchor) {
      const std::size_t lo = laid->index().char_of_byte(std::min(st.cursor, st.anchor));
      const std::size_t hi = laid->index().char_of_byte(std::max(st.cursor, st.anchor));
      for (const Rect& sr : laid->selection_rects(lo, hi)) {
        std::size_t row = 0;
        for (std::size_t k = 0; k < laid->rows().size(); ++k) {
          if (laid->rows()[k].rect.min.y <= sr.min.y) row = k;
        }
        clip.rect_filled(sr.translate(org + Vec2{row_dx(laid, row), 0.0f}), 0.0f, s.selection_bg);
      }
    }
    if (o.rtl && multiline) {
      // Each row right-aligned: paint row by row through a clip per row.
      for (std::size_t row = 0; row < laid->rows().size(); ++row) {
        const TextRow& tr = laid->rows()[row];
        const Rect band = tr.rect.translate(org + Vec2{row_dx(laid, row), 0.0f});
        Painter rp = clip.with_clip_rect(
            Rect{{inner.min.x - 1.0f, band.min.y}, {inner.max.x + 1.0f, band.max.y}});
        rp.text(org + Vec2{row_dx(laid, row), 0.0f}, *laid,
                r.enabled ? s.text_color() : s.weak_text);
      }
    } else {
      clip.text(org, *laid, r.enabled ? s.text_color() : s.weak_text);
    }
    if (focused) {
      const Rect cr = caret_screen(laid, st.cursor);
      clip.line_segment(cr.min, cr.max, Stroke{1.5f, s.text_color()});
    }
  }
  r.has_focus = focused;
  ui.report(multiline ? Role::TextBox : Role::TextField, o.hint.text(), r, false, text);
  return r;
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
