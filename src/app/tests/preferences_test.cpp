// The Preferences window driven through the accessibility log: the language profile (order,
// add through the filter, remove down to the last language), the sample-line count, the
// private-font switch and re-detection, with the files saved in an injected data directory.

#include "worker/preferences.h"

#include <gtest/gtest.h>

#include "app/library/library_view.h"
#include "app/windows/windows.h"
#include "test_support/temp_dir.h"
#include "ui_text/text_table.h"
#include "window_test_support.h"
#include "worker/profile_store.h"

namespace tolvane {
namespace {

using app_test::click;
using app_test::face;
using app_test::find_node;
using app_test::find_node_after;
using app_test::frames;
using app_test::labels_of;
using app_test::Window;
using gui::Role;

// Flattens a profile to its codes in stored order, so a test can compare the order with a plain
// vector and ignore each entry's source.
std::vector<std::string> codes_of(const Profile& p) {
  std::vector<std::string> codes;
  for (const ProfileEntry& e : p.entries) codes.push_back(e.code);
  return codes;
}

// Each code becomes both a profile entry marked as detected from the OS and a detected language.
// The data directory is where the window writes profile.json and preferences.json, so each test's
// files land in its own temporary directory.
StartupData startup(std::vector<std::string> codes, const std::filesystem::path& dir) {
  StartupData data;
  for (std::string& code : codes) {
    data.profile.entries.push_back({code, LanguageSource::detected(DetectionSource::Os)});
    data.detected.push_back({code, DetectionSource::Os});
  }
  data.data_dir = dir;
  return data;
}

// Parses profile.json back from disk. A missing or unparsable file fails the current test through
// the EXPECT and returns an empty Profile, so the caller's comparison fails too instead of reading
// an empty optional.
Profile saved_profile(const testing::TempDir& dir) {
  auto loaded = profile_from_json(testing::read_file(dir / "profile.json"));
  EXPECT_TRUE(loaded.has_value());
  return loaded ? *loaded : Profile{};
}

// A window whose saved profile has arrived, with the Preferences window open.
struct PreferencesWindow : ::testing::Test {
  // Startup is sent before the window is opened: until it arrives, the controls stay disabled (see
  // PreferencesBeforeStartup). The environment is handed to the window, and the Re-detect tests
  // put LANGUAGE in it.
  void open(std::vector<std::string> codes, Environment::Variables env = {}) {
    w = std::make_unique<Window>(std::move(env));
    w->send(startup(std::move(codes), dir.path()));
    w->state.windows.preferences_open = true;
    frames(*w, 3);  // the lists measure themselves in their first frame
  }
  // Searches the last frame's accessibility log by role and label. A miss is reported with the
  // label, and a default node comes back so the test goes on.
  gui::AccessNode node(Role role, std::string_view label) {
    auto n = find_node(*w, role, label);
    EXPECT_TRUE(n.has_value()) << label;
    return n.value_or(gui::AccessNode{});
  }
  // Picks the button of that label that comes after the language's label in the log. This tells
  // apart the arrows and Remove buttons of different rows, which all share the same labels.
  gui::AccessNode row_button(std::string_view language, std::string_view button) {
    auto n = find_node_after(*w, language, Role::Button, button);
    EXPECT_TRUE(n.has_value()) << language << " " << button;
    return n.value_or(gui::AccessNode{});
  }

  // A new window of `screen` in the language asked, with the profile ar, en, fr and
  // Preferences open.
  void open_on_screen(gui::Vec2 screen, bool english) {
    // The screen size is set before any frame, so the first layout already uses it. The interface
    // language is switched only after startup, and then four frames run.
    w = std::make_unique<Window>();
    w->runner.set_screen_size(screen);
    w->send(startup({"ar", "en", "fr"}, dir.path()));
    w->state.english = english;
    w->state.windows.preferences_open = true;
    frames(*w, 4);
  }

  // Declared before the window, so the window is destroyed first and the directory outlives every
  // write the window makes.
  testing::TempDir dir;
  std::unique_ptr<Window> w;
};

TEST_F(PreferencesWindow, ArrowsMoveALanguageAndEachChangeIsSaved) {
  open({"ar", "en", "fr"});
  // Only the first row lacks an up arrow and only the last lacks a down arrow; the middle row has
  // both.
  EXPECT_FALSE(row_button("Arabic", "\u2191").enabled);
  EXPECT_TRUE(row_button("Arabic", "\u2193").enabled);
  EXPECT_TRUE(row_button("English", "\u2191").enabled);
  EXPECT_TRUE(row_button("English", "\u2193").enabled);
  EXPECT_TRUE(row_button("French", "\u2191").enabled);
  EXPECT_FALSE(row_button("French", "\u2193").enabled);

  // Arabic moving down swaps places with English: ar, en, fr becomes en, ar, fr. The file must
  // equal the in-memory profile right after the click, so every single move is saved.
  click(*w, row_button("Arabic", "\u2193"));
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"en", "ar", "fr"}));
  EXPECT_EQ(saved_profile(dir), w->state.profile);

  // French moves up from third to second: en, ar, fr becomes en, fr, ar.
  click(*w, row_button("French", "\u2191"));
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"en", "fr", "ar"}));
  EXPECT_EQ(saved_profile(dir), w->state.profile);
  // No notice after two saves means neither write failed.
  EXPECT_FALSE(w->state.notice.has_value());
}

TEST_F(PreferencesWindow, TheFilterFindsALanguageByNameInEitherScriptAndAddSavesIt) {
  open({"ar", "en"});
  EXPECT_TRUE(find_node_after(*w, "German", Role::Button, "Add language").has_value());

  // The trailing character of the placeholder label is an ellipsis, so the label must match
  // exactly.
  const gui::AccessNode field = node(Role::TextField, "Search by language name or code…");
  click(*w, field);
  // The query keeps the case in which it was typed, yet upper-case GER still finds German.
  w->runner.type_text("GER");
  frames(*w, 2);
  EXPECT_EQ(w->state.windows.catalogue_query, "GER");
  // Counts every Add button left in the catalogue. Exactly one means GER matches German alone, not
  // just German among others.
  std::vector<std::string> adds;
  for (const std::string& l : labels_of(*w, Role::Button)) {
    if (l == "Add language") adds.push_back(l);
  }
  ASSERT_EQ(adds.size(), 1u);
  click(*w, row_button("German", "Add language"));
  // An added language goes to the end of the profile, after the detected ones.
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"ar", "en", "de"}));
  // Startup entries are marked as detected; this one is marked as added.
  EXPECT_TRUE(w->state.profile.entries.back().source.is_added());
  EXPECT_EQ(saved_profile(dir), w->state.profile);
  // German moved to the profile list: listed with its Added badge, gone from the catalogue.
  EXPECT_TRUE(find_node_after(*w, "German", Role::Label, "Added").has_value());
  EXPECT_FALSE(find_node_after(*w, "German", Role::Button, "Add language").has_value());

  // The Arabic name finds a language through its Arabic name.
  w->state.windows.catalogue_query = "الفرنسية";
  // The query is set directly instead of typed, and two frames let both lists draw with it.
  frames(*w, 2);
  EXPECT_TRUE(find_node_after(*w, "French", Role::Button, "Add language").has_value());
  // Greek is absent, so the Arabic query really filters the list rather than matching everything.
  EXPECT_FALSE(find_node_after(*w, "Greek", Role::Button, "Add language").has_value());
}

TEST(CatalogueFilter, CodeOrAnyNameAfterNormalisation) {
  Profile profile;
  // Arabic is in the profile, so the catalogue must hide it whatever the query.
  profile.entries.push_back({"ar", LanguageSource::added()});
  // The query is normalised the same way the names are below, so "ara" meets the names on equal
  // terms.
  const std::string ara = normalize_search_text("ara");
  std::vector<std::string> listed;
  for (const CatalogueLanguage& l : catalogue_languages()) {
    if (catalogue_language_listed(profile, l, ara)) listed.push_back(std::string(l.code));
  }
  // Arabic is in the profile; the others hold "ara" in an English or native name.
  for (const std::string& code : listed) {
    const CatalogueLanguage* l = find_catalogue_language(code);
    ASSERT_NE(l, nullptr);
    // A listed language must hold the query in its code or in one of its three names, each
    // normalised before the search.
    const bool hit = normalize_search_text(l->code).find(ara) != std::string::npos ||
                     normalize_search_text(l->english_name).find(ara) != std::string::npos ||
                     normalize_search_text(l->arabic_name).find(ara) != std::string::npos ||
                     normalize_search_text(l->native_name).find(ara) != std::string::npos;
    EXPECT_TRUE(hit) << code;
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "ar"), 0);
  // An empty query lists every catalogue language except those in the profile, here the single
  // Arabic entry, so kCatalogueSize - 1.
  const std::size_t all_but_one = std::count_if(
      catalogue_languages().begin(), catalogue_languages().end(),
      [&](const CatalogueLanguage& l) { return catalogue_language_listed(profile, l, ""); });
  EXPECT_EQ(all_but_one, kCatalogueSize - 1);
  const CatalogueLanguage& german = *find_catalogue_language("de");
  // German is found by its native name, by its code in upper case and by its Arabic name, but not
  // by another language's name.
  EXPECT_TRUE(catalogue_language_listed(profile, german, normalize_search_text("Deutsch")));
  EXPECT_TRUE(catalogue_language_listed(profile, german, normalize_search_text("DE")));
  EXPECT_TRUE(catalogue_language_listed(profile, german, normalize_search_text("الألمانية")));
  EXPECT_FALSE(catalogue_language_listed(profile, german, normalize_search_text("french")));
}

TEST_F(PreferencesWindow, RemovingDownToTheLastLanguageEndsInTheNotice) {
  open({"ar", "en", "fr"});
  // Each removal is saved at once; after the second, only fr is on disk.
  click(*w, row_button("English", "Remove"));
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"ar", "fr"}));
  EXPECT_EQ(saved_profile(dir), w->state.profile);
  click(*w, row_button("Arabic", "Remove"));
  EXPECT_EQ(codes_of(saved_profile(dir)), (std::vector<std::string>{"fr"}));

  // One language left: both arrows are off and Remove is refused with the notice.
  EXPECT_FALSE(row_button("French", "\u2191").enabled);
  EXPECT_FALSE(row_button("French", "\u2193").enabled);
  // Snapshot of the file, to show that a refused removal writes nothing.
  const std::string before = testing::read_file(dir / "profile.json");
  click(*w, row_button("French", "Remove"));
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"fr"}));
  EXPECT_EQ(w->state.notice, "Keep at least one language.");
  EXPECT_TRUE(find_node(*w, Role::Label, "Keep at least one language.").has_value());
  EXPECT_EQ(testing::read_file(dir / "profile.json"), before);

  // In Arabic the same refusal reads in Arabic.
  click(*w, node(Role::Button, "OK"));
  EXPECT_FALSE(w->state.notice.has_value());
  w->state.english = false;
  frames(*w, 2);
  // In the Arabic interface, the row is found through the catalogue's Arabic name for French and
  // the Arabic text of Remove.
  click(*w, row_button(find_catalogue_language("fr")->arabic_name,
                       localized_text(TextKey::Remove, false)));
  EXPECT_EQ(w->state.notice, std::string(localized_text(TextKey::KeepOneLanguage, false)));
  EXPECT_TRUE(
      find_node(*w, Role::Label, localized_text(TextKey::KeepOneLanguage, false)).has_value());
}

TEST_F(PreferencesWindow, AnUnknownCodeIsNotListedButStillCounts) {
  open({"en"});
  // Inserted straight into the state at the front, so it is neither drawn through the catalogue
  // nor saved.
  w->state.profile.entries.insert(w->state.profile.entries.begin(),
                                  {"xx", LanguageSource::added()});
  frames(*w, 2);
  // A code the catalogue lacks gets no row, so no label for it.
  EXPECT_FALSE(find_node(*w, Role::Label, "xx").has_value());
  EXPECT_TRUE(row_button("English", "\u2191").enabled);  // second entry of the profile
  // The profile still holds two entries, so removing English is allowed. Only the unlisted xx
  // remains, which shows the one-language rule counts entries, not visible rows.
  click(*w, row_button("English", "Remove"));
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"xx"}));
}

TEST_F(PreferencesWindow, AFailedSaveIsTheNoticeAndTheOldFileStaysWhole) {
  open({"ar", "en"});
  click(*w, row_button("Arabic", "\u2193"));
  // The file now holds en, ar; the snapshot shows the failed save below leaves it byte for byte.
  const std::string profile_before = testing::read_file(dir / "profile.json");
  ASSERT_EQ(codes_of(saved_profile(dir)), (std::vector<std::string>{"en", "ar"}));
  // Writes a known preferences.json first, so the failed checkbox save has a baseline to compare
  // against.
  ASSERT_TRUE(save_preferences(dir.path(), Preferences{false}));
  const std::string preferences_before = testing::read_file(dir / "preferences.json");
  {
    // The limit lives only for the click and the frame that handles it, so the save in that frame
    // runs under it, while the file reads afterwards do not.
    app_test::FileSizeLimit no_room;
    w->runner.click(row_button("Arabic", "\u2191").rect.center());
    w->frame();
  }
  // The move that could not be saved is undone in memory: the order is back to ar, en.
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"ar", "en"}));
  ASSERT_TRUE(w->state.notice.has_value());
  // One more frame draws the notice whose text is checked next.
  w->frame();
  EXPECT_TRUE(
      find_node(*w, Role::Label, localized_text(TextKey::ReadOrSaveFailed, true)).has_value());
  EXPECT_EQ(testing::read_file(dir / "profile.json"), profile_before);
  click(*w, node(Role::Button, "OK"));

  {
    app_test::FileSizeLimit no_room;
    // Unlike the profile move, the switch is not undone in memory; only the file stays as it was.
    w->runner.click(node(Role::CheckBox, "Show system-private fonts").rect.center());
    w->frame();
  }
  EXPECT_TRUE(w->state.library.show_system_private_fonts);  // in effect for this run all the same
  EXPECT_TRUE(w->state.notice.has_value());
  EXPECT_EQ(testing::read_file(dir / "preferences.json"), preferences_before);
}

TEST_F(PreferencesWindow, SampleLinesStayWithinOneToEightDraggedOrTyped) {
  open({"en"});
  // The field's label is its value; 4 is the count before any change.
  const gui::AccessNode field = node(Role::ValueField, "4");
  // Dragging far to the right stops at 8.
  w->runner.move_pointer(field.rect.center());
  w->runner.press(field.rect.center());
  w->frame();
  // A 400-pixel drag far to the right would go past any upper bound, so the value stops at 8.
  w->runner.move_pointer(field.rect.center() + gui::Vec2{400.0f, 0.0f});
  w->frame();
  w->runner.release(field.rect.center() + gui::Vec2{400.0f, 0.0f});
  frames(*w, 2);
  EXPECT_EQ(w->state.profile.max_sample_lines, 8);
  EXPECT_EQ(saved_profile(dir).max_sample_lines, 8);
  // And far to the left at 1.
  const gui::AccessNode eight = node(Role::ValueField, "8");
  w->runner.move_pointer(eight.rect.center());
  w->runner.press(eight.rect.center());
  w->frame();
  w->runner.move_pointer(eight.rect.center() - gui::Vec2{400.0f, 0.0f});
  w->frame();
  w->runner.release(eight.rect.center() - gui::Vec2{400.0f, 0.0f});
  frames(*w, 2);
  EXPECT_EQ(w->state.profile.max_sample_lines, 1);

  // Typed values are clamped the same way.
  for (const auto& [typed, expected] : std::vector<std::pair<std::string, int>>{
           {"12", 8}, {"0", 1}, {"-3", 1}, {"5", 5}, {"99999999999", 8}}) {
    // The field's label follows the current count, so it is found afresh before each entry.
    const gui::AccessNode now =
        node(Role::ValueField, std::to_string(w->state.profile.max_sample_lines));
    click(*w, now);
    // Ctrl+A selects the old digits so the typed text replaces them, and Enter commits the value.
    w->runner.key(gui::Key::A, gui::Modifiers::ctrl_only());
    w->runner.type_text(typed);
    w->frame();
    w->runner.key(gui::Key::Enter);
    frames(*w, 2);
    EXPECT_EQ(w->state.profile.max_sample_lines, expected) << typed;
    EXPECT_EQ(saved_profile(dir).max_sample_lines, expected) << typed;
  }
}

TEST_F(PreferencesWindow, PrivateFontsSwitchSavesClosesThePreviewAndClearsTheSelection) {
  open({"en"});
  // Two faces in separate families, one with a name starting with a dot.
  w->send(FaceLibrary{{face(".Hidden", "Regular", 2), face("Open", "Regular", 3)}, {}, 0});
  frames(*w, 1);
  // With the switch off, only one of the two families is listed.
  ASSERT_EQ(w->state.library.families.size(), 1u);
  // A preview and a focused cell are set up so the switch can be shown to clear them.
  select_family(w->state, 0);
  w->state.library.focused_cell = std::pair<std::size_t, std::size_t>{0, 0};
  click(*w, node(Role::CheckBox, "Show system-private fonts"));
  EXPECT_TRUE(w->state.library.show_system_private_fonts);
  // Turning the switch on lists both families, and it clears the open preview, the focused face
  // and the focused cell.
  EXPECT_EQ(w->state.library.families.size(), 2u);
  EXPECT_FALSE(w->state.preview.preview.has_value());
  EXPECT_FALSE(w->state.library.focused_face.has_value());
  EXPECT_FALSE(w->state.library.focused_cell.has_value());
  auto saved = load_preferences(dir.path());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->show_system_private_fonts);
  // The checkbox reports its state through the node's value.
  EXPECT_EQ(node(Role::CheckBox, "Show system-private fonts").value, "checked");

  // Switching back with an open preview closes it even though no family it shows changes.
  select_family(w->state, 1);
  click(*w, node(Role::CheckBox, "Show system-private fonts"));
  EXPECT_FALSE(w->state.preview.preview.has_value());
  EXPECT_FALSE(load_preferences(dir.path())->show_system_private_fonts);
}

TEST(PreferencesBeforeStartup, ControlsAreOffUntilTheSavedProfileArrives) {
  testing::TempDir dir;
  // No startup is ever sent here, so the window has no data directory and no saved profile yet.
  Window w;
  w.state.windows.preferences_open = true;
  w.state.profile.entries.push_back({"en", LanguageSource::added()});  // a placeholder
  frames(w, 3);
  const auto box = find_node(w, Role::CheckBox, "Show system-private fonts");
  ASSERT_TRUE(box.has_value());
  EXPECT_FALSE(box->enabled);
  // The sample-line field is disabled before startup as well.
  EXPECT_FALSE(find_node(w, Role::ValueField, "4")->enabled);
  EXPECT_FALSE(find_node(w, Role::Button, "Re-detect")->enabled);
  EXPECT_FALSE(find_node_after(w, "English", Role::Button, "Remove")->enabled);
  EXPECT_FALSE(find_node_after(w, "German", Role::Button, "Add language")->enabled);
  // Clicks on disabled controls change nothing: one entry, the switch off and no profile.json
  // written.
  click(w, *find_node_after(w, "German", Role::Button, "Add language"));
  click(w, *box);
  EXPECT_EQ(w.state.profile.entries.size(), 1u);
  EXPECT_FALSE(w.state.library.show_system_private_fonts);
  EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));

  // Startup replaces the placeholder profile with ar, so German is added after ar and not after
  // en.
  w.send(startup({"ar"}, dir.path()));
  frames(w, 2);
  EXPECT_TRUE(find_node(w, Role::CheckBox, "Show system-private fonts")->enabled);
  EXPECT_TRUE(find_node_after(w, "German", Role::Button, "Add language")->enabled);
  click(w, *find_node_after(w, "German", Role::Button, "Add language"));
  EXPECT_EQ(codes_of(w.state.profile), (std::vector<std::string>{"ar", "de"}));
  EXPECT_EQ(codes_of(saved_profile(dir)), (std::vector<std::string>{"ar", "de"}));
}

TEST_F(PreferencesWindow, RedetectMergesTheDetectedLanguagesAndSavesThem) {
  // LANGUAGE holds fr:de; detection runs in the background and reads this environment.
  open({"en"}, {{"LANGUAGE", "fr:de"}});
  const gui::AccessNode button = node(Role::Button, "Re-detect");
  w->runner.click(button.rect.center());
  w->frame();
  // The click starts a detection, and redetect_rx holds its receiving end until a result arrives.
  EXPECT_TRUE(w->state.scan.redetect_rx.has_value());
  // Polls for at most 2000 frames of 1 ms each, about two seconds, stopping once the result has
  // been taken in.
  for (int i = 0; i < 2000 && w->state.scan.redetect_rx; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w->frame();
  }
  ASSERT_FALSE(w->state.scan.redetect_rx.has_value());
  // The detected languages are appended in their order after en, which stays first.
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"en", "fr", "de"}));
  EXPECT_EQ(saved_profile(dir), w->state.profile);
}

TEST_F(PreferencesWindow, RedetectDoesNothingWhileAResultIsPending) {
  open({"en"}, {{"LANGUAGE", "fr:de"}});
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  // While redetect_rx is set, a detection counts as pending.
  w->state.scan.redetect_rx = std::move(rx);  // a detection still running
  // Both clicks must start nothing. A new detection would replace the receiver, so the "it" result
  // sent below would never arrive, and fr and de would be merged in its place.
  click(*w, node(Role::Button, "Re-detect"));
  click(*w, node(Role::Button, "Re-detect"));
  ASSERT_TRUE(tx.send(DetectedLanguages{{"it", DetectionSource::Os}}));
  frames(*w, 2);
  // Only the pending result is merged, and the receiver is cleared once it has been read.
  EXPECT_EQ(codes_of(w->state.profile), (std::vector<std::string>{"en", "it"}));
  EXPECT_FALSE(w->state.scan.redetect_rx.has_value());
}

// The window lies on the screen with three languages in both interface languages and at both
// window sizes; its grip resizes it, and its lists give way inside it rather than run out.
TEST_F(PreferencesWindow, ResizesAndKeepsItsListsInside) {
  struct Case {
    gui::Vec2 screen;
    bool english;
  };
  // Both screen sizes in both interface languages.
  const Case cases[] = {
      {{1280, 840}, true}, {{1280, 840}, false}, {{760, 520}, true}, {{760, 520}, false}};
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(static_cast<int>(c.screen.x)) + (c.english ? " English" : " Arabic");
    open_on_screen(c.screen, c.english);
    const std::string_view title = localized_text(TextKey::Preferences, c.english);
    const gui::Rect screen{{0, 0}, c.screen};
    // Half a pixel of slack for edges that fall on fractional positions.
    auto inside = [](const gui::Rect& r, const gui::Rect& outer) {
      return r.min.x >= outer.min.x - 0.5f && r.min.y >= outer.min.y - 0.5f &&
             r.max.x <= outer.max.x + 0.5f && r.max.y <= outer.max.y + 0.5f;
    };
    const gui::Rect before = node(Role::Window, title).rect;
    EXPECT_TRUE(inside(before, screen)) << what;
    // Both list areas lie inside the window before any resize.
    for (const char* list : {"profile-list", "catalogue-list"}) {
      EXPECT_TRUE(inside(node(Role::ScrollArea, list).rect, before)) << what << " " << list;
    }
    const float catalogue_before = node(Role::ScrollArea, "catalogue-list").rect.height();

    // The grip sits in the bottom corner at the reading end.
    const gui::Vec2 grip = c.english ? before.max - gui::Vec2{5, 5}
                                     : gui::Vec2{before.min.x + 5.0f, before.max.y - 5.0f};
    // Both drags move the grip into the window: 40 pixels narrower and 120 shorter. In Arabic the
    // grip is on the left edge, so a positive x shrinks the width.
    const gui::Vec2 drag{c.english ? -40.0f : 40.0f, -120.0f};
    w->runner.move_pointer(grip);
    w->runner.press(grip);
    frames(*w, 1);
    w->runner.move_pointer(grip + drag);
    frames(*w, 1);
    w->runner.release(grip + drag);
    frames(*w, 3);
    const gui::Rect after = node(Role::Window, title).rect;
    // The window follows the grip pixel for pixel in both directions.
    EXPECT_NEAR(after.height(), before.height() - 120.0f, 0.5f) << what;
    EXPECT_NEAR(after.width(), before.width() - 40.0f, 0.5f) << what;
    // The catalogue list gives way down to a few rows; below that the body scrolls past it.
    const gui::Rect catalogue = node(Role::ScrollArea, "catalogue-list").rect;
    // The list either fits inside the smaller window or keeps at least 100 pixels, and then the
    // body scrolls.
    EXPECT_TRUE(inside(catalogue, after) || catalogue.height() >= 100.0f) << what;
    EXPECT_LT(catalogue.height(), catalogue_before) << what;
  }
}

// The window opens centred by the size it is shown at, on a large and on the smallest screen.
TEST_F(PreferencesWindow, OpensCentredOnTheScreen) {
  // The large screen and the smallest one, each in both interface languages.
  for (const gui::Vec2 screen : {gui::Vec2{1280, 840}, gui::Vec2{760, 520}}) {
    for (const bool english : {true, false}) {
      const std::string what =
          std::to_string(static_cast<int>(screen.x)) + (english ? " English" : " Arabic");
      open_on_screen(screen, english);
      const gui::Rect r = node(Role::Window, localized_text(TextKey::Preferences, english)).rect;
      EXPECT_NEAR(r.center().x, screen.x / 2.0f, 2.0f) << what;
      EXPECT_NEAR(r.center().y, screen.y / 2.0f, 2.0f) << what;
      // Even on the smallest screen, the window's bottom stays on screen.
      EXPECT_LE(r.max.y, screen.y) << what;
    }
  }
}

// The catalogue list takes the height the window leaves below the other controls, whatever
// the grip made of the window; where that is less than a few rows, the list keeps those rows
// and the window's body scrolls down to its end.
TEST_F(PreferencesWindow, TheLanguageListTakesTheHeightTheWindowLeaves) {
  struct Case {
    gui::Vec2 screen;
    bool english;
    float grip;  // how far the grip is dragged down (up when negative)
  };
  const Case cases[] = {
      {{1280, 840}, true, 0.0f}, {{1280, 840}, true, 200.0f},  {{1280, 840}, false, -150.0f},
      {{760, 520}, true, 0.0f},  {{760, 520}, false, -100.0f}, {{760, 520}, true, -250.0f},
  };
  // The smallest height the catalogue list may shrink to.
  constexpr float kFewRows = 100.0f;
  for (const Case& c : cases) {
    const std::string what = std::to_string(static_cast<int>(c.screen.x)) +
                             (c.english ? " English " : " Arabic ") +
                             std::to_string(static_cast<int>(c.grip));
    open_on_screen(c.screen, c.english);
    const std::string_view title = localized_text(TextKey::Preferences, c.english);
    const gui::Rect before = node(Role::Window, title).rect;
    const gui::Vec2 grip = c.english ? before.max - gui::Vec2{5, 5}
                                     : gui::Vec2{before.min.x + 5.0f, before.max.y - 5.0f};
    w->runner.move_pointer(grip);
    w->runner.press(grip);
    frames(*w, 1);
    w->runner.move_pointer(grip + gui::Vec2{0.0f, c.grip});
    frames(*w, 1);
    w->runner.release(grip + gui::Vec2{0.0f, c.grip});
    frames(*w, 3);
    const gui::Rect window = node(Role::Window, title).rect;
    // The window cannot grow past the screen's bottom. For a window whose top is at y0, dragging
    // 200 pixels down gives min(height + 200, screen height - y0).
    EXPECT_NEAR(window.height(), std::min(before.height() + c.grip, c.screen.y - before.min.y),
                0.5f)
        << what;
    const gui::Rect list = node(Role::ScrollArea, "catalogue-list").rect;
    // The list is never squeezed below kFewRows.
    EXPECT_GE(list.height(), kFewRows) << what << ": a sliver";
    // With more than 20 pixels beyond the minimum, the list must fill the window down to a
    // 12-pixel bottom margin.
    if (list.height() > kFewRows + 20.0f) {
      // Room for more than a few rows: the list reaches down to the window's bottom margin.
      EXPECT_NEAR(list.max.y, window.max.y - 12.0f, 1.0f) << what;
      continue;
    }
    // Too little room: the body scrolls, so the whole list comes into the window.
    const gui::Rect heading = node(Role::Label, localized_text(TextKey::Languages, c.english)).rect;
    w->runner.move_pointer(heading.center());
    // A very large negative scroll reaches the body's end however tall the content is.
    w->runner.push_event(gui::Event::scroll({0.0f, -1.0e5f}));
    frames(*w, 3);
    const gui::Rect scrolled = node(Role::ScrollArea, "catalogue-list").rect;
    // Scrolled to the end, the list's top stays at least 30 pixels below the window's top and its
    // bottom lies inside the window.
    EXPECT_GE(scrolled.min.y, window.min.y + 30.0f) << what;
    EXPECT_LE(scrolled.max.y, window.max.y) << what << ": the list's end is out of reach";
  }
}

}  // namespace
}  // namespace tolvane
