#pragma once

// The library view driven headless: a window state with a preview loader that never answers
// (every sample line shows "Loading preview…" until a test hands it a reply), face records
// built in code, and helpers to find and click what the accessibility log reports.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app_test_support.h"
#include "gui/access.h"
#include "previews/preview_fonts.h"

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
  explicit LibraryWindow(gui::Vec2 screen = {1280.0f, 800.0f})
      : app_test::Window(Environment::Variables{{"WEXO_NO_SPLASH", "1"}}) {
    runner.set_screen_size(screen);
    state.preview.preview_fonts = init_preview_fonts(ctx(), idle.spawn());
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

}  // namespace tolvane::library_test
