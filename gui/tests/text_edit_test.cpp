/*
 * Tests the single-line text_field and the multi-line text_box through HeadlessRunner. Field is
 * the frame body: it draws one widget with a fixed id, hint, direction and width around its own
 * text string, and keeps the last Response. focus() draws it once, finds it in the accessibility
 * log, clicks its centre and checks it took the focus; every test starts there, since typed keys
 * reach only a focused field. Keys and text queued before run_frame are applied in that frame, and
 * f.text then holds the result.
 */
#include "gui/text_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/headless.h"

namespace tolvane::gui {
namespace {

// A copy of the last frame's node (the log is replaced by every frame).
std::optional<AccessNode> node(HeadlessRunner& h, Role role, std::string_view label) {
  const AccessNode* n = h.ctx().find_access(role, label);
  return n != nullptr ? std::optional<AccessNode>(*n) : std::nullopt;
}

struct Field {
  std::string text;
  bool rtl = false;
  bool box = false;
  Response r;
  void operator()(Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      TextEditOptions o;
      o.id = Id::make("field");
      o.hint = WidgetText("Search fonts\u2026");
      o.rtl = rtl;
      o.width = 300;
      // text_box takes line feeds and Up/Down; text_field is a single line that Enter leaves.
      r = box ? text_box(ui, text, o) : text_field(ui, text, o);
    });
  }
};

// Clicks into the field so it takes the keyboard focus.
void focus(HeadlessRunner& h, Field& f) {
  h.run_frame(std::ref(f));
  // The node's label is the hint even when the field holds text, so the same lookup works before
  // and after typing.
  const auto n = node(h, f.box ? Role::TextBox : Role::TextField, "Search fonts\u2026");
  ASSERT_TRUE(n);
  h.click(n->rect.center());
  h.run_frame(std::ref(f));
  ASSERT_TRUE(f.r.has_focus);
}

TEST(TextField, InsertsAndDeletesAnEmojiAboveFfffAsOneGrapheme) {
  HeadlessRunner h;
  Field f;
  focus(h, f);
  // The emoji is four bytes and two UTF-16 units: Left steps over "b", then Backspace must remove
  // all four bytes at once, leaving "ab".
  h.type_text("a\U0001F600b");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "a\U0001F600b");
  EXPECT_TRUE(f.r.changed);
  h.key(Key::Left);
  h.key(Key::Backspace);
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "ab");
  h.key(Key::Home);
  h.key(Key::Delete);
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "b");
  const auto n = node(h, Role::TextField, "Search fonts\u2026");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->value, "b");
}

TEST(TextField, ReportsAChangeOnlyWhenItsTextChanged) {
  // Backspace in an empty field moved the library back to the top as if the search changed.
  const struct {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    bool changed;
  } cases[] = {
      {"Backspace in an empty field", "", {Key::Backspace}, false},
      {"Delete in an empty field", "", {Key::Delete}, false},
      {"Backspace at the start", "ab", {Key::Home, Key::Backspace}, false},
      {"Delete at the end", "ab", {Key::End, Key::Delete}, false},
      {"Backspace at the end", "ab", {Key::End, Key::Backspace}, true},
      {"Delete at the start", "ab", {Key::Home, Key::Delete}, true},
  };
  // Each case gets a fresh runner and field, so no focus or caret carries over between them.
  for (const auto& c : cases) {
    HeadlessRunner h;
    Field f;
    f.text = c.text;
    focus(h, f);
    for (const Key k : c.keys) h.key(k);
    h.run_frame(std::ref(f));
    EXPECT_EQ(f.r.changed, c.changed) << c.what;
  }
  // A selection taken away by Backspace is a change.
  HeadlessRunner h;
  Field f;
  f.text = "ab";
  focus(h, f);
  // Ctrl+A selects all, so Backspace removes both letters.
  h.key(Key::A, Modifiers::ctrl_only());
  h.key(Key::Backspace);
  h.run_frame(std::ref(f));
  EXPECT_TRUE(f.r.changed);
  EXPECT_EQ(f.text, "");
}

TEST(TextField, AnArabicLetterWithItsMarksGoesAsOne) {
  HeadlessRunner h;
  Field f;
  f.rtl = true;
  focus(h, f);
  // Beh, fatha, shadda, then alef.
  h.type_text("\u0628\u064E\u0651");
  h.type_text("\u0627");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "\u0628\u064E\u0651\u0627");
  // In a right-to-left field Right moves back one grapheme: over the alef.
  h.key(Key::Right);
  h.key(Key::Backspace);
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "\u0627");
  h.key(Key::End);
  h.key(Key::Backspace);
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "");
}

TEST(TextField, SelectionClipboardEnterAndFiltering) {
  HeadlessRunner h;
  Field f;
  focus(h, f);
  // The line feed and tab become spaces and the control byte is dropped.
  h.push_event(Event::paste("one\ntwo\tthree\x01"));
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "one two three");
  h.key(Key::A, Modifiers::ctrl_only());
  h.key(Key::C, Modifiers::ctrl_only());
  h.run_frame(std::ref(f));
  EXPECT_EQ(h.ctx().copied_text(), "one two three");
  // Typing with everything selected replaces the selection.
  h.type_text("x");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "x");
  h.key(Key::Enter);
  h.run_frame(std::ref(f));
  EXPECT_TRUE(f.r.lost_focus);
  EXPECT_FALSE(h.ctx().has_focus(Id::make("field")));
  h.type_text("y");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "x") << "typing without focus changes nothing";
}

TEST(TextField, AClickPlacesTheCaretFromOurLayout) {
  HeadlessRunner h;
  Field f;
  f.text = "abcdef";
  focus(h, f);
  const auto n = node(h, Role::TextField, "Search fonts\u2026");
  ASSERT_TRUE(n);
  // Far left of the text: the caret goes to the start; a typed letter lands there.
  h.click({n->rect.min.x + 2, n->rect.center().y});
  h.run_frame(std::ref(f));
  h.type_text("Z");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "Zabcdef");
}

TEST(TextBox, TakesLineFeeds) {
  HeadlessRunner h;
  Field f;
  f.box = true;
  focus(h, f);
  h.type_text("ab");
  h.key(Key::Enter);
  h.type_text("cd");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "ab\ncd");
  // Up keeps the caret's column: from the end of "cd", column 2, to column 2 of "ab", its end.
  h.key(Key::Up);
  h.type_text("X");
  h.run_frame(std::ref(f));
  EXPECT_EQ(f.text, "abX\ncd");
}

}  // namespace
}  // namespace tolvane::gui
