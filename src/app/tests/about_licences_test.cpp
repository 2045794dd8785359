// The About and Licences windows through the accessibility log: the About texts and its
// button, the licence titles in order, "Copy all" on the clipboard, and the document area's
// height and sides.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/windows/licences.h"
#include "app/windows/windows.h"
#include "ui_text/text_table.h"
#include "window_test_support.h"

namespace tolvane {
namespace {

using app_test::click;
using app_test::find_node;
using app_test::frames;
using app_test::Window;
using gui::Role;

// The expected licence titles in the order licence_documents returns them. The tests below index
// both by position.
const std::vector<std::string> kTitles = {
    "Dear ImGui — MIT License",
    "SDL2 — zlib License",
    "Apache License 2.0 — OpenSSL, simdjson",
    "Unicode License V3 — Unicode 17.0 character data, CLDR 48.2 exemplar characters",
    "FreeType — The FreeType Project License",
    "HarfBuzz — MIT License",
    "libpng — PNG Reference Library License",
    "{fmt} — MIT License",
    "Interface fonts — SIL Open Font License 1.1 (the Noto fonts) and the Hack licence",
    "ICU — MIT License (Unicode, Inc.)",
};

// English joins the version and the stage with a middle dot.
TEST(About, VersionLine) {
  EXPECT_EQ(about_version_line(true), "0.1.0 r4 \u00B7 Alpha");
  // In Arabic the version is isolated, so that it stays one left-to-right unit.
  EXPECT_EQ(about_version_line(false),
            "\u20660.1.0 r4\u2069 \u00B7 " + std::string(localized_text(TextKey::Alpha, false)));
}

TEST(About, ShowsTheProductAndOpensTheLicencesWhileStayingOpen) {
  Window w;
  w.state.windows.about_open = true;
  frames(w, 2);
  for (const char* text :
       {"Tolvane Font", "0.1.0 r4 \u00B7 Alpha", "Font manager + font intelligence"}) {
    EXPECT_TRUE(find_node(w, Role::Label, text).has_value()) << text;
  }
  const auto button = find_node(w, Role::Button, "Open-source licences");
  ASSERT_TRUE(button.has_value());
  // The button must be at least 220 wide and 30 high.
  EXPECT_GE(button->rect.width(), 220.0f);
  EXPECT_GE(button->rect.height(), 30.0f);
  // Every item is centred in the window.
  // The product name of the window, drawn after the title bar's.
  std::optional<gui::AccessNode> name;
  // The loop keeps the last match rather than stopping at the first.
  for (const gui::AccessNode& n : w.ctx().access_log()) {
    if (n.role == Role::Label && n.label == "Tolvane Font") name = n;
  }
  ASSERT_TRUE(name.has_value());
  // The two centres must lie within 1 unit of each other on the x axis.
  EXPECT_NEAR(name->rect.center().x, button->rect.center().x, 1.0f);
  // After the click, both flags are true and the first licence title is on screen.
  click(w, *button);
  EXPECT_TRUE(w.state.windows.licences_open);
  EXPECT_TRUE(w.state.windows.about_open);
  EXPECT_TRUE(find_node(w, Role::Label, kTitles[0]).has_value());
}

TEST(Licences, TenDocumentsInOrderWithTheirTexts) {
  // Each text must be non-empty and must not end in a newline.
  ASSERT_EQ(licence_documents().size(), kTitles.size());
  for (std::size_t i = 0; i < kTitles.size(); ++i) {
    EXPECT_EQ(licence_documents()[i].title, kTitles[i]);
    EXPECT_FALSE(licence_documents()[i].text.empty());
    EXPECT_NE(licence_documents()[i].text.back(), '\n') << i;
  }
  // Each text is the licence it names, with the notices of what the program holds.
  const std::vector<std::pair<std::size_t, std::vector<std::string>>> phrases = {
      {0, {"Omar Cornut", "Permission is hereby granted"}},
      {1, {"Sam Lantinga", "This software is provided 'as-is'"}},
      {2,
       {"The OpenSSL Project Authors", "Daniel Lemire", "Apache License",
        "Version 2.0, January 2004"}},
      {3, {"UNICODE LICENSE V3", "Unicode, Inc.", "CLDR"}},
      {4, {"The FreeType Project", "The FreeType Project LICENSE"}},
      {5, {"Behdad Esfahbod", "Permission is hereby granted"}},
      {6, {"PNG Reference Library"}},
      {7, {"Victor Zverovich", "Optional exception to the license"}},
      {8,
       {"Noto Sans:", "Noto Sans Symbols:", "Noto Sans Symbols 2:", "Noto Naskh Arabic:",
        "Noto Sans Hebrew:", "Noto Sans Devanagari:", "Noto Sans Bengali:", "Noto Sans Tamil:",
        "Noto Sans Thai:", "Noto Sans Ethiopic:", "Noto Sans Armenian:", "Noto Sans Georgian:",
        "Noto Sans CJK SC", "SIL Open Font License", "PREAMBLE", "Hack", "Bitstream Vera"}},
      {9, {"Unicode, Inc.", "Permission is hereby granted"}},
  };
  // Substring checks: each phrase must appear somewhere in the document at that index.
  for (const auto& [index, needed] : phrases) {
    for (const std::string& phrase : needed) {
      EXPECT_NE(licence_documents()[index].text.find(phrase), std::string_view::npos)
          << kTitles[index] << ": " << phrase;
    }
  }
}

TEST(Licences, CopyAllPutsTheJoinedDocumentsOnTheClipboard) {
  // The expected text is each title, a blank line and its text, with documents separated by a
  // blank line. Two documents {A,a} and {B,b\nb} give "A\n\na\n\nB\n\nb\nb", and none give an
  // empty string.
  std::string expected;
  for (std::size_t i = 0; i < kTitles.size(); ++i) {
    if (i > 0) expected += "\n\n";
    expected += kTitles[i] + "\n\n" + std::string(licence_documents()[i].text);
  }
  EXPECT_EQ(licences_clipboard_text(licence_documents()), expected);
  EXPECT_EQ(licences_clipboard_text({}), "");
  const LicenceDocument two[] = {{"A", "a"}, {"B", "b\nb"}};
  EXPECT_EQ(licences_clipboard_text(two), "A\n\na\n\nB\n\nb\nb");

  Window w;
  w.state.windows.licences_open = true;
  frames(w, 2);
  const auto copy = find_node(w, Role::Button, "Copy all");
  ASSERT_TRUE(copy.has_value());
  // The frame after the click carries the clipboard content in copied_text.
  w.runner.click(copy->rect.center());
  const gui::HeadlessFrame f = w.frame();
  ASSERT_TRUE(f.copied_text.has_value());
  EXPECT_EQ(*f.copied_text, expected);
}

TEST(Licences, TitlesShownInOrderAndLeftAlignedInBothLanguages) {
  for (const bool english : {true, false}) {
    Window w;
    w.state.english = english;
    w.state.windows.licences_open = true;
    frames(w, 2);
    std::vector<std::string> shown;
    // Only labels that are licence titles are kept, in log order. They must match the start of
    // kTitles.
    for (const std::string& l : app_test::labels_of(w, Role::Label)) {
      if (std::find(kTitles.begin(), kTitles.end(), l) != kTitles.end()) shown.push_back(l);
    }
    // The area shows the documents from the top; at least the first ones are laid out.
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], kTitles[i]);

    const auto heading = find_node(w, Role::Label, localized_text(TextKey::Licences, english));
    const auto copy = find_node(w, Role::Button, localized_text(TextKey::CopyAll, english));
    const auto title = find_node(w, Role::Label, kTitles[0]);
    ASSERT_TRUE(heading && copy && title);
    // In English, the heading starts at or left of the title's left edge (1 unit of slack), and
    // the button's right edge ends less than 400 right of the title's.
    if (english) {
      EXPECT_LE(heading->rect.min.x, title->rect.min.x + 1.0f);
      EXPECT_LT(copy->rect.max.x, title->rect.max.x + 400.0f);
    } else {
      // The heading and the button sit at the right; the documents stay at the left.
      EXPECT_GT(heading->rect.min.x, title->rect.min.x + 100.0f);
      EXPECT_GT(copy->rect.min.x, title->rect.min.x + 100.0f);
    }
  }
}

// The document area reaches down to the window's bottom margin, whatever the screen and
// whatever the grip made of the window.
TEST(Licences, DocumentAreaFillsTheWindow) {
  struct Case {
    gui::Vec2 screen;
    bool english;
    float grip;  // how far the grip is dragged down (up when negative)
  };
  // The screen sizes include the 760 x 520 minimum. A negative grip value shrinks the window.
  const Case cases[] = {{{1280, 840}, true, 0.0f},   {{760, 520}, true, 0.0f},
                        {{760, 520}, false, 0.0f},   {{1280, 600}, false, 0.0f},
                        {{1280, 840}, true, 140.0f}, {{1280, 840}, false, -200.0f},
                        {{760, 520}, false, -150.0f}};
  for (const Case& c : cases) {
    const std::string what = fmt::format("{}x{} {} {}", c.screen.x, c.screen.y,
                                         c.english ? "English" : "Arabic", c.grip);
    Window w;
    w.runner.set_screen_size(c.screen);
    w.state.english = c.english;
    w.state.windows.licences_open = true;
    frames(w, 3);
    const std::string_view title = localized_text(TextKey::Licences, c.english);
    const auto before = find_node(w, Role::Window, title);
    ASSERT_TRUE(before.has_value()) << what;
    if (c.grip != 0.0f) {
      // The grip is the bottom corner on the end side, 5 inside each edge: bottom right in
      // English, bottom left otherwise.
      const gui::Vec2 grip = c.english
                                 ? before->rect.max - gui::Vec2{5, 5}
                                 : gui::Vec2{before->rect.min.x + 5.0f, before->rect.max.y - 5.0f};
      // Press, move and release each get their own frame, then three more frames follow.
      w.runner.move_pointer(grip);
      w.runner.press(grip);
      w.frame();
      w.runner.move_pointer(grip + gui::Vec2{0.0f, c.grip});
      w.frame();
      w.runner.release(grip + gui::Vec2{0.0f, c.grip});
      frames(w, 3);
    }
    const auto window = find_node(w, Role::Window, title);
    const auto area = find_node(w, Role::ScrollArea, "wexo_licences_documents");
    ASSERT_TRUE(window && area) << what;
    if (c.grip != 0.0f) {
      // A drag must actually change the window's height.
      EXPECT_NE(window->rect.height(), before->rect.height()) << what;
    }
    // The area's bottom must lie 12 above the window's bottom, within 1.
    EXPECT_NEAR(area->rect.max.y, window->rect.max.y - 12.0f, 1.0f) << what;
    EXPECT_GT(area->rect.height(), 120.0f) << what;
  }
}

// Scrolled to the end, the last document is whole inside the document area, the area inside
// the window's frame and the window on the screen, at both window sizes and in both languages.
TEST(Licences, EveryDocumentCanBeReadToItsEnd) {
  for (const gui::Vec2 screen : {gui::Vec2{1280, 840}, gui::Vec2{760, 520}}) {
    for (const bool english : {true, false}) {
      const std::string what =
          fmt::format("{}x{} {}", screen.x, screen.y, english ? "English" : "Arabic");
      Window w;
      w.runner.set_screen_size(screen);
      w.state.english = english;
      w.state.windows.licences_open = true;
      frames(w, 3);
      const auto window = find_node(w, Role::Window, localized_text(TextKey::Licences, english));
      const auto area = find_node(w, Role::ScrollArea, "wexo_licences_documents");
      ASSERT_TRUE(window.has_value()) << what;
      ASSERT_TRUE(area.has_value()) << what;
      // The window must lie wholly within the rectangle from the origin to the screen size.
      const gui::Rect shown{{0, 0}, screen};
      EXPECT_TRUE(shown.contains(window->rect.min) && window->rect.max.x <= screen.x &&
                  window->rect.max.y <= screen.y)
          << what;
      EXPECT_GE(area->rect.min.y, window->rect.min.y) << what;
      EXPECT_LE(area->rect.max.y, window->rect.max.y - 4.0f) << what << ": the area overruns";
      w.runner.move_pointer(area->rect.center());
      // A delta of a million units over the area scrolls it as far as it goes.
      w.runner.push_event(gui::Event::scroll({0.0f, -1.0e6f}));
      frames(w, 3);
      const auto last = find_node(w, Role::Label, licence_documents().back().text);
      ASSERT_TRUE(last.has_value()) << what;
      // The last text's bottom must lie inside the area (0.5 of slack) and no more than 40 above
      // the area's bottom.
      EXPECT_LE(last->rect.max.y, area->rect.max.y + 0.5f) << what << ": the end is cut off";
      EXPECT_GE(last->rect.max.y, area->rect.max.y - 40.0f) << what << ": not scrolled to the end";
    }
  }
}

}  // namespace
}  // namespace tolvane
