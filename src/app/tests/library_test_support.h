#pragma once

// The library view driven headless: a window state with a preview loader that never answers
// (every sample line shows "Loading preview…" until a test hands it a reply), face records
// built in code, and helpers to find and click what the accessibility log reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "gui/access.h"
#include "gui/containers.h"
#include "previews/preview_fonts.h"
#include "ui_text/text_table.h"

namespace tolvane::library_test {

using app_test::face;

using Row = testing::CoverageRow;

// A Unicode face covering the languages (with their scripts, so it has a preview language).
inline FaceRecord covering(FaceRecord r, std::initializer_list<Row> rows) {
  r = testing::with_languages(std::move(r), rows);
  for (const Row& row : rows) {
    const CatalogueLanguage* language = find_catalogue_language(row.code);
    if (language == nullptr) continue;
    const std::string script(language->script);
    const bool known = std::any_of(r.scripts.begin(), r.scripts.end(),
                                   [&](const ScriptCoverage& s) { return s.tag == script; });
    if (!known) r.scripts.push_back({script, 10, 10, Grade::Full});
  }
  return r;
}

// "Family 100", "Family 101", ...: `count` one-face families, the first `in_first` of them
// covering the language `first` and the rest `rest`.
inline std::vector<FaceRecord> numbered_families(int count, const char* first = "en",
                                                 int in_first = -1, const char* rest = "en") {
  std::vector<FaceRecord> faces;
  for (int i = 0; i < count; ++i) {
    faces.push_back(covering(app_test::face("Family " + std::to_string(100 + i), "Regular",
                                            static_cast<std::uint8_t>(10 + i)),
                             {{in_first < 0 || i < in_first ? first : rest}}));
  }
  return faces;
}

inline FaceRecord symbol_face(std::string family, std::uint8_t digest) {
  FaceRecord r = face(std::move(family), "Regular", digest);
  r.cmap_kind = CmapKind::symbol();
  return r;
}

// A loader thread that never runs but holds its channel ends: requests stay pending.
struct IdleLoader {
  std::function<void()> body;
  PreviewLoader::Spawn spawn() {
    return [this](const std::string&, std::function<void()> b) {
      body = std::move(b);
      return Result<void, IoError>{};
    };
  }
};

class LibraryWindow : public app_test::Window {
 public:
  // With `real_previews` the window's own loader reads the faces' files.
  explicit LibraryWindow(gui::Vec2 screen = {1280.0f, 800.0f}, bool real_previews = false)
      : app_test::Window(Environment::Variables{{"WEXO_NO_SPLASH", "1"}}) {
    runner.set_screen_size(screen);
    if (!real_previews) state.preview.preview_fonts = init_preview_fonts(ctx(), idle.spawn());
  }

  // Start-up data with the profile, the face library, the end of the scan and two frames.
  void load(std::vector<std::string> profile, std::vector<FaceRecord> faces) {
    StartupData data;
    for (const std::string& code : profile) {
      data.profile.entries.push_back({code, LanguageSource::added()});
    }
    send(std::move(data));
    send(FaceLibrary{std::move(faces), std::nullopt, 0});
    end_scan();
    frames(2);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  const std::vector<gui::AccessNode>& log() { return ctx().access_log(); }

  std::vector<const gui::AccessNode*> nodes(gui::Role role) {
    std::vector<const gui::AccessNode*> out;
    for (const gui::AccessNode& n : log()) {
      if (n.role == role) out.push_back(&n);
    }
    return out;
  }

  const gui::AccessNode* node(gui::Role role, std::string_view label) {
    return ctx().find_access(role, label);
  }

  // The cards drawn in the last frame, by family name, in drawing order.
  std::vector<std::string> cards() {
    std::vector<std::string> names;
    for (const gui::AccessNode& n : log()) {
      if (n.role == gui::Role::Button && is_family_name(n.label)) names.push_back(n.label);
    }
    return names;
  }

  // Clicks what the last frame reported, runs the frame that sees the click and the one that
  // shows its effect.
  void click(gui::Role role, std::string_view label) {
    const gui::AccessNode* n = node(role, label);
    ASSERT_NE(n, nullptr) << label;
    runner.click(n->rect.center());
    frames(2);
  }

  void press(gui::Key key, gui::Modifiers modifiers = {}) {
    runner.key(key, modifiers);
    frame();
  }

  // A key pressed and released within one frame, as a busy window gets it, and the frames the
  // window then draws.
  void tap(gui::Key key, bool previews = false) {
    runner.push_event(gui::Event::key_press(key));
    runner.push_event(gui::Event::key_release(key));
    settle(previews);
  }

  // The family names of the grid's rows: a heading as "# code count", a card row as its names.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const GridRow& row : state.library.grid_rows) {
      if (const GridRow::Header* h = row.header()) {
        out.push_back("# " + std::string(h->language ? h->language->code : "symbols") + " " +
                      std::to_string(h->count));
      } else {
        std::string line;
        for (const std::size_t f : row.cards()->families) {
          if (!line.empty()) line += ", ";
          line += state.library.families[f].name;
        }
        out.push_back(line);
      }
    }
    return out;
  }

  std::size_t family(std::string_view name) {
    for (std::size_t i = 0; i < state.library.families.size(); ++i) {
      if (state.library.families[i].name == name) return i;
    }
    ADD_FAILURE() << "no family " << name;
    return 0;
  }

  FaceId representative(std::string_view name) {
    return state.library.faces[state.library.families[family(name)].representative].id;
  }

  IdleLoader idle;

 private:
  bool is_family_name(std::string_view label) const {
    return std::any_of(state.library.families.begin(), state.library.families.end(),
                       [&](const Family& f) { return f.name == label; });
  }
};

// The card at the focus as the last frame drew it: the selected card whose top lies at its
// row's place in the grid's content. Null when it was not drawn.
inline const gui::AccessNode* focused_card(LibraryWindow& w) {
  const AppLibrary& library = w.state.library;
  const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
  if (grid == nullptr || !library.focused_cell) return nullptr;
  const auto [row, column] = *library.focused_cell;
  const GridRow::Cards* cards =
      row < library.grid_rows.size() ? library.grid_rows[row].cards() : nullptr;
  if (cards == nullptr || column >= cards->families.size()) return nullptr;
  const std::string& name = library.families[cards->families[column]].name;
  const float offset = gui::ScrollState::load(w.ctx(), grid->id).offset;
  const float row_top = row == 0 ? 0.0f : library.row_offsets.at(row - 1);
  for (const gui::AccessNode& n : w.log()) {
    if (n.role == gui::Role::Button && n.label == name && n.selected &&
        std::fabs(n.rect.min.y - grid->rect.min.y + offset - row_top) < 1.0f)
      return &n;
  }
  return nullptr;
}

// The middle of the part of a card's rectangle the grid shows, where a click reaches it.
inline gui::Vec2 shown_middle(LibraryWindow& w, const gui::Rect& card) {
  const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
  if (grid == nullptr) return card.center();
  return {card.center().x,
          (std::max(card.min.y, grid->rect.min.y) + std::min(card.max.y, grid->rect.max.y)) / 2.0f};
}

// Whether the selected card, outline included, lies wholly in the grid's view below the heading
// pinned at its top; of a card taller than that band, the top.
inline ::testing::AssertionResult selected_card_in_view(LibraryWindow& w) {
  const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
  if (grid == nullptr) return ::testing::AssertionFailure() << "no grid";
  const gui::AccessNode* card = focused_card(w);
  if (card == nullptr) return ::testing::AssertionFailure() << "the selected card is not drawn";
  float top = grid->rect.min.y;
  for (const gui::AccessNode& n : w.log()) {
    const bool heading = n.role == gui::Role::Button &&
                         (n.label.starts_with("\u25BE") || n.label.starts_with("\u25B8"));
    if (heading && n.rect.min.y <= grid->rect.min.y + 0.5f) top = std::max(top, n.rect.max.y);
  }
  const gui::Rect& r = card->rect;
  const bool taller = r.height() > grid->rect.max.y - top;
  const bool shown = taller ? std::fabs(r.min.y - top) <= 0.5f
                            : r.min.y >= top - 0.5f && r.max.y <= grid->rect.max.y + 0.5f;
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << card->label << " spans " << r.min.y << " to " << r.max.y << "; the view below its "
         << "heading " << top << " to " << grid->rect.max.y;
}

// Where every card of the last frame was drawn, in drawing order.
inline std::vector<std::pair<std::string, gui::Rect>> drawn_cards(LibraryWindow& w) {
  std::set<std::string> names;
  for (const Family& f : w.state.library.families) names.insert(f.name);
  std::vector<std::pair<std::string, gui::Rect>> out;
  for (const gui::AccessNode& n : w.log()) {
    if (n.role == gui::Role::Button && names.contains(n.label)) out.emplace_back(n.label, n.rect);
  }
  return out;
}

// Draws the frames the window draws after an event until it rests, waiting for the preview
// loader's replies. Fails when a face's preview is asked for a second time (it was dropped and
// drawn again with nobody touching the window), when the frames do not stop, or when a frame
// at rest asks for another or draws a card elsewhere than the frame before.
inline ::testing::AssertionResult comes_to_rest(LibraryWindow& w, int most_frames = 400) {
  PreviewFonts& fonts = w.state.preview.preview_fonts;
  std::set<FaceId> asked;
  std::set<FaceId> pending = fonts.pending;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool due = true;
  for (int drawn = 0;;) {
    if (due || w.runner.take_repaint_request()) {
      due = w.frame().repaint;
      if (++drawn > most_frames)
        return ::testing::AssertionFailure() << "still drawing after " << most_frames << " frames";
      for (const FaceId& id : fonts.pending) {
        if (pending.contains(id) || asked.insert(id).second) continue;
        std::string file;
        for (const FaceRecord& f : w.state.library.faces) {
          if (f.id == id) file = f.path.filename().string() + " " + std::to_string(id.index);
        }
        return ::testing::AssertionFailure() << "the preview of " << file << " was asked again";
      }
      pending = fonts.pending;
    } else if (!fonts.pending.empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      break;
    }
  }
  const auto before = drawn_cards(w);
  const bool again = w.frame().repaint || w.runner.take_repaint_request();
  const auto after = drawn_cards(w);
  if (again || !fonts.pending.empty())
    return ::testing::AssertionFailure() << "a frame at rest asked for another";
  if (before.size() != after.size())
    return ::testing::AssertionFailure()
           << before.size() << " cards at rest, then " << after.size();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].first != after[i].first || before[i].second != after[i].second)
      return ::testing::AssertionFailure() << before[i].first << " moved at rest";
  }
  return ::testing::AssertionSuccess();
}

// Turns the wheel over the grid by `pixels` (down when positive) until the grid's end, and
// checks after each turn that the window comes to rest; `where` names the case in failures.
inline void wheel_through_the_grid(LibraryWindow& w, float pixels, const std::string& where) {
  ASSERT_TRUE(comes_to_rest(w)) << where << ", at the top";
  const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
  ASSERT_NE(grid, nullptr) << where;
  const gui::Vec2 over = grid->rect.center();
  const gui::Id id = grid->id;
  int failures = 0;
  for (int step = 1;; ++step) {
    const float offset = gui::ScrollState::load(w.ctx(), id).offset;
    w.runner.move_pointer(over);
    w.runner.push_event(gui::Event::scroll({0.0f, -pixels}));
    const auto rest = comes_to_rest(w);
    const float now = gui::ScrollState::load(w.ctx(), id).offset;
    if (!rest) {
      ADD_FAILURE() << where << ", turn " << step << " to " << now << ": " << rest.message();
      if (++failures == 5) return;
    }
    if (now <= offset) return;  // the end of the grid
  }
}

enum class PreviewWay { DoubleClick, Enter, Space, Escape, Close };

// Opens or closes the preview of the selected card as a busy window gets it (a double click, a
// key pressed and released, or a click on Close, each within one frame), then draws the frames
// the window draws.
inline void open_or_close_preview(LibraryWindow& w, PreviewWay way, bool previews = false) {
  switch (way) {
    case PreviewWay::DoubleClick: {
      const gui::AccessNode* card = focused_card(w);
      ASSERT_NE(card, nullptr);
      const gui::Vec2 at = shown_middle(w, card->rect);
      w.runner.click(at);
      w.runner.click(at);
      w.settle(previews);
      break;
    }
    case PreviewWay::Close: {
      const gui::AccessNode* close =
          w.node(gui::Role::Button, localized_text(TextKey::Close, w.state.english));
      ASSERT_NE(close, nullptr);
      w.runner.click(close->rect.center());
      w.settle(previews);
      break;
    }
    case PreviewWay::Enter: w.tap(gui::Key::Enter, previews); break;
    case PreviewWay::Space: w.tap(gui::Key::Space, previews); break;
    case PreviewWay::Escape: w.tap(gui::Key::Escape, previews); break;
  }
}

}  // namespace tolvane::library_test
