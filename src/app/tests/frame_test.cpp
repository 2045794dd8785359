// The per-frame update driven by scripted index messages: message handling, the re-detection
// result, the shortcuts, the notice, select_family and the start-up trace.

#include "app/shell/frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/library/library_view.h"
#include "app/shell/notice.h"
#include "app_test_support.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"
#include "ui_text/text_table.h"
#include "worker/preferences.h"
#include "worker/profile_store.h"

namespace tolvane {
namespace {

using app_test::face;
using app_test::Window;
using app_test::with_language;
using namespace std::chrono_literals;

// The trace switch is on only for the exact value "1", as TraceSwitchIsExactlyOne checks.
const Environment::Variables kTraced = {{"AMBREL_TRACE_STARTUP", "1"}};

// Builds a FaceLibrary from faces, an optional warning and a skipped count; the aggregate takes
// them in the order faces, warning, skipped.
FaceLibrary library(std::vector<FaceRecord> faces, std::uint64_t skipped = 0,
                    std::optional<std::string> warning = std::nullopt) {
  return FaceLibrary{std::move(faces), std::move(warning), skipped};
}

// Puts each code both into the profile as an added entry and into the detected list as an OS
// detection, so a test can tell which of the two later start-up data replaces.
StartupData startup(std::vector<std::string> codes,
                    std::optional<std::filesystem::path> dir = std::nullopt) {
  StartupData data;
  for (std::string& code : codes) {
    data.profile.entries.push_back({code, LanguageSource::added()});
    data.detected.push_back({code, DetectionSource::Os});
  }
  data.data_dir = std::move(dir);
  return data;
}

// Joins the family and subfamily with a space; it dereferences both optional names, so every face
// passed in must have both.
std::vector<std::string> names_of(const std::vector<FaceRecord>& faces) {
  std::vector<std::string> names;
  for (const FaceRecord& f : faces) names.push_back(*f.names.family + " " + *f.names.subfamily);
  return names;
}

// The state before any frame: scanning, rows dirty, no start-up data, English, and started_at
// equal to the fake clock's time.
TEST(AppState, StartsEmptyInEnglishOnAllFonts) {
  Window w;
  const AppState& s = w.state;
  EXPECT_TRUE(s.profile.entries.empty());
  EXPECT_EQ(s.profile.max_sample_lines, 4);
  EXPECT_TRUE(s.english);
  EXPECT_EQ(s.library.nav_view, NavView::AllFonts);
  EXPECT_TRUE(s.scan.scanning);
  EXPECT_TRUE(s.library.rows_dirty);
  EXPECT_FALSE(s.scan.startup_data_ready);
  EXPECT_FALSE(s.scan.startup_profile_taken);
  EXPECT_FALSE(s.library.show_system_private_fonts);
  EXPECT_EQ(s.library.sample_size, 16.0f);
  EXPECT_FALSE(s.startup.splash.has_value());
  EXPECT_FALSE(s.end_of_frame);
  EXPECT_FALSE(s.startup.trace_startup);
  EXPECT_TRUE(s.library.search_index.items.empty());
  EXPECT_EQ(s.startup.started_at, w.clock.now());
}

// A trailing space, "true", "01", an empty value and an unset variable all leave tracing off; only
// "1" turns it on.
TEST(AppState, TraceSwitchIsExactlyOne) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"1", true},   {"1 ", false}, {"true", false},
      {"01", false}, {"", false},   {std::nullopt, false}};
  for (const auto& [value, expected] : cases) {
    Environment::Variables vars;
    if (value) vars["AMBREL_TRACE_STARTUP"] = *value;
    EXPECT_EQ(trace_startup_from_env(Environment::with(vars)), expected) << value.value_or("unset");
  }
}

// The two unmultiplied colours carry alpha 128 and 102; every other fill is opaque.
TEST(AppState, InterfaceLook) {
  Window w;
  const gui::Style& style = w.ctx().style();
  EXPECT_EQ(style.text_color(), gui::Color::rgb(239, 234, 244));
  EXPECT_EQ(style.weak_text, gui::Color::rgb(182, 172, 195));
  EXPECT_EQ(style.panel_fill, gui::Color::rgb(24, 21, 31));
  EXPECT_EQ(style.inactive.weak_bg_fill, gui::Color::rgb(24, 21, 31));
  EXPECT_EQ(style.hovered.weak_bg_fill, gui::Color::rgb(34, 29, 44));
  EXPECT_EQ(style.active.weak_bg_fill, gui::Color::unmultiplied(81, 14, 88, 128));
  EXPECT_EQ(style.extreme_bg, gui::Color::rgb(16, 14, 21));
  EXPECT_EQ(style.selection_bg, gui::Color::unmultiplied(65, 11, 70, 102));
  EXPECT_EQ(style.font(gui::TextStyle::Body).size, 13.0f);
  EXPECT_EQ(style.font(gui::TextStyle::Button).size, 13.0f);
  EXPECT_EQ(style.font(gui::TextStyle::Small).size, 11.0f);
  EXPECT_EQ(style.item_spacing, gui::Vec2(8.0f, 6.0f));
  EXPECT_EQ(style.button_padding, gui::Vec2(9.0f, 5.0f));
}

// 17 messages sent at once: one frame handles 16 (processed 16), and the 17th waits for the next
// frame (processed 17). Scanning stays on because no end was sent.
TEST(IndexMessages, SixteenPerFrameTheRestNext) {
  Window w;
  for (std::uint64_t i = 1; i <= 17; ++i) w.send(Progress{i, 100, 0});
  w.frame();
  EXPECT_EQ(w.state.scan.scan_processed, 16u);
  EXPECT_TRUE(w.state.scan.scanning);
  w.frame();
  EXPECT_EQ(w.state.scan.scan_processed, 17u);
  EXPECT_EQ(w.state.scan.scan_total, 100u);
}

TEST(IndexMessages, EndOfTheScanKeepsTheLibrary) {
  Window w;
  w.send(library({face("Alpha")}));
  w.end_scan();
  w.frame();
  EXPECT_FALSE(w.state.scan.scanning);
  EXPECT_EQ(w.state.library.faces.size(), 1u);
}

// With unchanged set, the version and the sorted faces are left alone, but the skipped count (1 to
// 3) and the warning are still taken from the newer library.
TEST(IndexMessages, AnUnchangedFinalLibraryKeepsTheModel) {
  Window w;
  const std::vector<FaceRecord> faces = {face("Zeta", "Regular", 1), face("Alpha", "Bold", 2)};
  w.send(library(faces, 1));
  w.frame();
  const std::uint64_t version = w.state.library.library_version;
  const std::vector<FaceRecord> sorted = w.state.library.faces;
  FaceLibrary again = library(faces, 3, std::string("limit warning"));
  again.unchanged = true;
  w.send(std::move(again));
  w.frame();
  EXPECT_EQ(w.state.library.library_version, version);
  EXPECT_EQ(w.state.library.faces, sorted);
  EXPECT_EQ(w.state.library.families.size(), 2u);
  EXPECT_EQ(w.state.scan.scan_skipped, 3u);
  EXPECT_EQ(w.state.notice, "limit warning");
}

// The order ignores case: by plain byte order "alpha" would sort after "Zeta". The four faces make
// three families (alpha, Beta, Zeta) with Beta at index 1, one search item per face and one card
// model per family.
TEST(IndexMessages, FaceLibrarySortsIndexesAndGroups) {
  Window w;
  w.send(library({face("Zeta", "Regular", 1), face("alpha", "Regular", 2), face("Beta", "Bold", 3),
                  face("Beta", "Regular", 4)},
                 7, std::string("cache warning")));
  w.frame();
  const AppState& s = w.state;
  EXPECT_EQ(names_of(s.library.faces), (std::vector<std::string>{"alpha Regular", "Beta Bold",
                                                                 "Beta Regular", "Zeta Regular"}));
  ASSERT_EQ(s.library.families.size(), 3u);
  EXPECT_EQ(s.library.families[1].name, "Beta");
  EXPECT_EQ(s.library.search_index.items.size(), 4u);
  EXPECT_EQ(s.scan.scan_skipped, 7u);
  // The rows are marked and rebuilt in the same frame.
  EXPECT_FALSE(s.library.rows_dirty);
  EXPECT_EQ(s.library.card_models.size(), 3u);
  EXPECT_EQ(s.notice, "cache warning");
}

// Focus on Beta Bold moves to Beta Regular once that face joins the family; its id's first hash
// byte is 3, the value given to the Regular face. A library without Beta then clears the focus.
TEST(IndexMessages, FocusMovesToTheFamilysRepresentative) {
  Window w;
  w.send(library({face("Beta", "Bold", 2)}));
  w.frame();
  w.state.library.focused_face = w.state.library.faces[0].id;
  w.send(library({face("Beta", "Bold", 2), face("Beta", "Regular", 3)}));
  w.frame();
  ASSERT_TRUE(w.state.library.focused_face.has_value());
  EXPECT_EQ(w.state.library.focused_face->sha256[0], 3);  // Regular represents the family now

  w.send(library({face("Gamma", "Regular", 5)}));
  w.frame();
  EXPECT_FALSE(w.state.library.focused_face.has_value());
}

// Alpha sorts before Beta, so the open preview's indices move from family 0 to family 1 and to
// face 1; once Beta leaves, both the preview and the focus are cleared.
TEST(IndexMessages, OpenPreviewFollowsItsFaceOrClosesWhenItLeaves) {
  Window w;
  w.send(library({face("Beta", "Regular", 2)}));
  w.frame();
  select_family(w.state, 0);
  ASSERT_TRUE(w.state.preview.preview.has_value());

  w.send(library({face("Alpha", "Regular", 1), face("Beta", "Regular", 2)}));
  w.frame();
  ASSERT_TRUE(w.state.preview.preview.has_value());
  EXPECT_EQ(w.state.preview.preview->family, 1u);
  EXPECT_EQ(w.state.preview.preview->face, 1u);

  w.send(library({face("Alpha", "Regular", 1)}));
  w.frame();
  EXPECT_FALSE(w.state.preview.preview.has_value());
  EXPECT_FALSE(w.state.library.focused_face.has_value());
}

// The ".Hidden" family counts only while show_system_private_fonts is on; turning it off and
// sending the library again drops it (2 families to 1) and closes its preview.
TEST(IndexMessages, PreviewOfAFaceHiddenByThePrivateFontPreferenceCloses) {
  Window w;
  w.state.library.show_system_private_fonts = true;
  w.send(library({face(".Hidden", "Regular", 2), face("Open", "Regular", 3)}));
  w.frame();
  ASSERT_EQ(w.state.library.families.size(), 2u);
  select_family(w.state, 0);
  ASSERT_TRUE(w.state.preview.preview.has_value());
  w.state.library.show_system_private_fonts = false;
  w.send(library({face(".Hidden", "Regular", 2), face("Open", "Regular", 3)}));
  w.frame();
  EXPECT_EQ(w.state.library.families.size(), 1u);
  EXPECT_FALSE(w.state.preview.preview.has_value());
}

// Both libraries arrive before the frame, and the later, empty one decides the result.
TEST(IndexMessages, EmptyLibraryEmptiesTheGrid) {
  Window w;
  w.send(library({face("Alpha")}));
  w.send(library({}));
  w.frame();
  EXPECT_TRUE(w.state.library.faces.empty());
  EXPECT_TRUE(w.state.library.families.empty());
}

// The second start-up data leaves the edited profile (one "ar" entry) in place but replaces the
// detected languages with "fr" and the data directory with none.
TEST(IndexMessages, LaterStartupDataKeepsTheProfileButTakesLanguagesAndDirectory) {
  testing::TempDir dir;
  Window w;
  w.send(startup({"ar", "en"}, dir.path()));
  w.frame();
  EXPECT_TRUE(w.state.scan.startup_data_ready);
  EXPECT_EQ(w.state.profile.entries.size(), 2u);
  w.state.profile.entries.pop_back();  // an edit in Preferences

  w.send(startup({"fr"}));
  w.frame();
  ASSERT_EQ(w.state.profile.entries.size(), 1u);
  EXPECT_EQ(w.state.profile.entries[0].code, "ar");
  ASSERT_EQ(w.state.scan.detected_languages.size(), 1u);
  EXPECT_EQ(w.state.scan.detected_languages[0].code, "fr");
  EXPECT_FALSE(w.state.scan.data_dir.has_value());
}

// A valid preferences file turns the private-font preference on without a notice; an unreadable
// one leaves it off and raises a notice, while the Progress message queued after it is still
// handled in the same frame.
TEST(IndexMessages, StartupDataLoadsThePreferenceOrReportsIt) {
  testing::TempDir dir;
  ASSERT_TRUE(save_preferences(dir.path(), Preferences{true}));
  Window w;
  w.send(startup({"en"}, dir.path()));
  w.frame();
  EXPECT_TRUE(w.state.library.show_system_private_fonts);
  EXPECT_FALSE(w.state.notice.has_value());

  testing::TempDir bad;
  testing::write_file(bad / "preferences.json", "{nope");
  Window v;
  v.send(startup({"en"}, bad.path()));
  v.send(Progress{1, 1, 0});  // later messages of the frame still run
  v.frame();
  EXPECT_FALSE(v.state.library.show_system_private_fonts);
  EXPECT_TRUE(v.state.notice.has_value());
  EXPECT_EQ(v.state.scan.scan_processed, 1u);
}

// A failed start, a Rescan, then a profile edit: the saved profile is loaded by the Rescan's
// start-up data and then saved with the edit.
TEST(IndexMessages, FailedStartThenRescanTakesTheSavedProfile) {
  // The data directory holds a profile with "de" and a preference set to true, ready for the
  // Rescan to load.
  testing::TempDir dir;
  Profile saved;
  saved.entries.push_back({"de", LanguageSource::added()});
  ASSERT_TRUE(save_profile(dir.path(), saved));
  ASSERT_TRUE(save_preferences(dir.path(), Preferences{true}));

  Window w;
  // A failed scan counts as ready start-up data and ends the scan, but no profile has been taken.
  w.send(ScanFailed{"Cannot start the font scan: no threads"});
  w.frame();
  EXPECT_TRUE(w.state.scan.startup_data_ready);
  EXPECT_FALSE(w.state.scan.scanning);
  EXPECT_FALSE(w.state.scan.startup_profile_taken);
  EXPECT_EQ(w.state.notice, "Cannot start the font scan: no threads");

  // Before any start-up data, an edit is not saved anywhere.
  w.state.profile.entries.push_back({"it", LanguageSource::added()});
  // With no data directory known yet, save_profile_if_known writes nothing and returns false.
  EXPECT_FALSE(save_profile_if_known(w.state));

  // The Rescan's scan reads the saved profile into its start-up data.
  w.rescan();
  // Built as the Rescan's start-up data: the detections are "fr", but the profile is the saved
  // "de" profile read from disk.
  StartupData data = startup({"fr"}, dir.path());
  auto loaded = load_profile(dir.path(), data.detected);
  ASSERT_TRUE(loaded);
  data.profile = *loaded;
  w.send(std::move(data));
  w.frame();
  ASSERT_EQ(w.state.profile.entries.size(), 1u);
  EXPECT_EQ(w.state.profile.entries[0].code, "de");
  EXPECT_TRUE(w.state.library.show_system_private_fonts);

  // The edit: a re-detection merged into the profile is saved with it.
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  // One result on the re-detection channel is merged in the next frame ("de" plus "fr", 2
  // entries), the receiver is dropped afterwards, and the saved profile then equals the profile in
  // memory.
  w.state.scan.redetect_rx = std::move(rx);
  tx.send(DetectedLanguages{{"fr", DetectionSource::Os}});
  w.frame();
  EXPECT_FALSE(w.state.scan.redetect_rx.has_value());
  ASSERT_EQ(w.state.profile.entries.size(), 2u);
  auto reloaded = load_profile(dir.path(), {});
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(*reloaded, w.state.profile);
}

// An empty channel keeps the receiver for a later frame; once the sender is replaced by a default
// one, the channel has no sender and the receiver is dropped, leaving the profile untouched.
TEST(Redetection, NothingYetWaitsAndAVanishedThreadIsDropped) {
  Window w;
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  w.state.scan.redetect_rx = std::move(rx);
  w.frame();
  EXPECT_TRUE(w.state.scan.redetect_rx.has_value());
  tx = Sender<DetectedLanguages>();
  w.frame();
  EXPECT_FALSE(w.state.scan.redetect_rx.has_value());
  EXPECT_TRUE(w.state.profile.entries.empty());
}

TEST(Shortcuts, EscapeClosesThePreviewAndScrollsToTheSelection) {
  Window w;
  // A view without cards: the grid, which serves the request, leaves it for the test to see.
  w.state.library.nav_view = NavView::SymbolsLegacy;
  w.send(library({face("Alpha")}));
  w.frame();
  select_family(w.state, 0);
  // Cleared so that the flag seen after the frame can only have been set by Escape.
  w.state.library.scroll_to_selection = false;
  w.runner.key(gui::Key::Escape);
  w.frame();
  EXPECT_FALSE(w.state.preview.preview.has_value());
  EXPECT_TRUE(w.state.library.scroll_to_selection);
}

// The style list is the ComboBox in the access log, and its selected flag marks it as open. The
// first Escape closes only the list, with the Bold item gone and the preview still open; the
// second Escape closes the preview.
TEST(Shortcuts, EscapeClosesAnOpenStyleListAloneAndThenThePreview) {
  Window w;
  w.send(library({face("Alpha", "Regular", 1), face("Alpha", "Bold", 2)}));
  w.frame();
  select_family(w.state, 0);
  w.frame();
  const auto style_list = [&]() -> const gui::AccessNode* {
    for (const gui::AccessNode& n : w.ctx().access_log())
      if (n.role == gui::Role::ComboBox) return &n;
    return nullptr;
  };
  ASSERT_TRUE(style_list());
  w.runner.click(style_list()->rect.center());
  w.frame();
  w.frame();
  ASSERT_TRUE(style_list()->selected) << "the list is open";
  ASSERT_TRUE(w.ctx().find_access(gui::Role::ListItem, "Bold"));

  w.runner.key(gui::Key::Escape);
  w.frame();
  w.frame();
  ASSERT_TRUE(w.state.preview.preview.has_value()) << "Escape closed the list only";
  ASSERT_TRUE(style_list());
  EXPECT_FALSE(style_list()->selected);
  EXPECT_FALSE(w.ctx().find_access(gui::Role::ListItem, "Bold"));

  w.runner.key(gui::Key::Escape);
  w.frame();
  EXPECT_FALSE(w.state.preview.preview.has_value());
}

// Both faults arrive in one frame, and the later library warning replaces the ScanFailed text. The
// dialog shows the generic read-or-save text under the Notice title, not the raw warning.
TEST(Notice, ANewerErrorReplacesTheOlderOne) {
  Window w;
  w.send(ScanFailed{"first"});
  w.send(library({}, 0, std::string("second")));
  w.frame();
  EXPECT_EQ(w.state.notice, "second");
  const gui::AccessNode* dialog = w.ctx().find_access(gui::Role::Dialog, "ambrel-notice");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(w.ctx().find_access(gui::Role::Label, localized_text(TextKey::ReadOrSaveFailed, true)),
            nullptr);
  EXPECT_NE(w.ctx().find_access(gui::Role::Label, localized_text(TextKey::Notice, true)), nullptr);
}

// The rule text passes through only when it is the rule in the interface language; the English
// rule under an Arabic interface, or any other message, becomes the generic read-or-save text.
TEST(Notice, MessageIsTheRuleTextOnlyInTheInterfaceLanguage) {
  const std::string_view rule_en = localized_text(TextKey::KeepOneLanguage, true);
  const std::string_view rule_ar = localized_text(TextKey::KeepOneLanguage, false);
  EXPECT_EQ(notice_message(rule_en, true), rule_en);
  EXPECT_EQ(notice_message(rule_ar, false), rule_ar);
  EXPECT_EQ(notice_message(rule_en, false), localized_text(TextKey::ReadOrSaveFailed, false));
  EXPECT_EQ(notice_message("profile I/O error: denied", true),
            localized_text(TextKey::ReadOrSaveFailed, true));
}

// Escape leaves the notice open; only the Ok button, found by its localized label, closes it.
TEST(Notice, EscapeLeavesItOpenOkClosesIt) {
  Window w;
  w.state.notice = "failed";
  w.frame();
  w.frame();
  w.runner.key(gui::Key::Escape);
  w.frame();
  EXPECT_TRUE(w.state.notice.has_value());
  const gui::AccessNode* ok =
      w.ctx().find_access(gui::Role::Button, localized_text(TextKey::Ok, true));
  ASSERT_NE(ok, nullptr);
  w.runner.click(ok->rect.center());
  w.frame();
  EXPECT_FALSE(w.state.notice.has_value());
}

// The point (5, 5) lies outside the dialog, on the dimmed backdrop.
TEST(Notice, AClickOnTheDimmedBackdropClosesIt) {
  Window w;
  w.state.notice = "failed";
  w.frame();
  w.frame();
  w.runner.click({5.0f, 5.0f});
  w.frame();
  EXPECT_FALSE(w.state.notice.has_value());
}

// A notice stored as the English rule is shown as the Arabic generic text once the interface is
// Arabic, because notice_message keeps the rule only in its own language.
TEST(Notice, FollowsTheInterfaceLanguage) {
  Window w;
  w.state.notice = std::string(localized_text(TextKey::KeepOneLanguage, true));
  w.state.english = false;
  w.frame();
  w.frame();
  const gui::AccessNode* message =
      w.ctx().find_access(gui::Role::Label, localized_text(TextKey::ReadOrSaveFailed, false));
  ASSERT_NE(message, nullptr);
  const gui::AccessNode* dialog = w.ctx().find_access(gui::Role::Dialog, "ambrel-notice");
  ASSERT_NE(dialog, nullptr);
  // Right-aligned in Arabic: the title ends at the dialog's right margin.
  const gui::AccessNode* title =
      w.ctx().find_access(gui::Role::Label, localized_text(TextKey::Notice, false));
  ASSERT_NE(title, nullptr);
  // A left edge past the dialog's centre puts the title in the dialog's right half.
  EXPECT_GT(title->rect.min.x, dialog->rect.center().x);
}

// A start of the window on a library of more font files than one scan reads: the real scan's
// messages, taken by a new window as at a start of the program.
struct OverTheFileLimit {
  // The fonts folder holds a.ttf and 20,004 empty files in "many", and the "more" folder holds a
  // copy of a.ttf: 20,006 files in all.
  testing::TempDir dir;
  std::filesystem::path fonts = dir / "fonts";
  std::filesystem::path more = dir / "more";
  std::filesystem::path data = dir / "data";

  OverTheFileLimit() {
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(fonts / "many");
    std::filesystem::create_directories(more);
    // Found first: the root is listed before its folder, and the folder of AMBREL_FONT_DIRS
    // before the system's; the library shows the copy as the same face.
    const auto bytes = testing::build_sfnt(testing::minimal_font_tables());
    testing::write_file(fonts / "a.ttf", std::string(bytes.begin(), bytes.end()));
    testing::write_file(more / "a.ttf", std::string(bytes.begin(), bytes.end()));
    // Each empty file is skipped by the scan. Of the 20,000 files read (the 2 copies and 19,998
    // empty ones), 19,998 are skipped, and the 6 files over the limit bring the total to 20,004.
    for (int i = 0; i < 20'004; ++i)
      testing::write_file(fonts / "many" / (std::to_string(i) + ".ttf"), "");
  }

  Receiver<WorkerMessage> scan() const {
    ScanOptions options;
    // HOME points at an empty folder and AMBREL_FONT_DIRS at "more", while system_fonts is
    // replaced by the test's fonts folder.
    options.env =
        Environment::with({{"HOME", (dir / "home").string()}, {"AMBREL_FONT_DIRS", more.string()}});
    options.system_fonts = fonts;
    return spawn_scan_worker(RepaintHandle{}, data, options);
  }

  // Queues every message before the first frame, because recv returns nothing once the worker is
  // done. It then ends the scan and runs frames until scanning stops, at most 2000, since a frame
  // takes only 16 messages, and draws one last frame so that the notice is in the access log.
  std::unique_ptr<Window> start() const {
    auto rx = scan();
    auto w = std::make_unique<Window>();
    while (auto m = rx.recv()) w->send(std::move(*m));
    w->end_scan();
    for (int i = 0; i < 2000 && w->state.scan.scanning; ++i) w->frame();
    w->frame();
    return w;
  }
};

// The first start announces the limit in both languages, lists the 6 files that were left out, and
// keeps the skipped list's length equal to the skipped count. Later starts share the same data
// folder and list the files but show no dialog.
TEST(Notice, ALibraryOverTheFileLimitIsToldSoOnceNotAtEveryStart) {
  const OverTheFileLimit library;
  const std::string english =
      "Tolvane Font reads up to 20,000 font files in one scan, and your font folders hold more. "
      "6 font files were left out. They are listed among the files that cannot be previewed, "
      "above the library.";
  {
    const auto w = library.start();
    EXPECT_EQ(w->state.library.faces.size(), 1u);
    EXPECT_EQ(w->state.scan.skipped_files.size(), w->state.scan.scan_skipped);
    const auto over_file_limit = std::count_if(
        w->state.scan.skipped_files.begin(), w->state.scan.skipped_files.end(),
        [](const SkippedFile& f) { return f.reason.limit == SkipReason::Limit::FontFiles; });
    EXPECT_EQ(over_file_limit, 6);
    ASSERT_NE(w->ctx().find_access(gui::Role::Dialog, "ambrel-notice"), nullptr);
    EXPECT_NE(w->ctx().find_access(gui::Role::Label, english), nullptr);
    EXPECT_EQ(
        w->ctx().find_access(gui::Role::Label, localized_text(TextKey::ReadOrSaveFailed, true)),
        nullptr);
    w->state.english = false;
    w->frame();
    w->frame();
    EXPECT_NE(w->ctx().find_access(
                  gui::Role::Label,
                  "يقرأ Tolvane Font حتى 20,000 ملف خط في الفحص الواحد، ومجلدات خطوطك تضم أكثر من "
                  "ذلك. بقي خارج المكتبة 6 ملفات. تجدها في قائمة الملفات التي تتعذّر معاينتها أعلى "
                  "المكتبة."),
              nullptr);
  }
  // The next starts over the same library: the same files are left out and listed,
  // unannounced.
  for (int start = 2; start <= 3; ++start) {
    const auto w = library.start();
    EXPECT_EQ(w->state.library.faces.size(), 1u) << start;
    EXPECT_GE(w->state.scan.skipped_files.size(), 6u) << start;
    EXPECT_FALSE(w->state.notice_pending()) << start;
    EXPECT_EQ(w->ctx().find_access(gui::Role::Dialog, "ambrel-notice"), nullptr) << start;
  }
}

TEST(IndexMessages, TheSkippedCountAndTheSkippedListAgreeAtEveryMomentOfARescan) {
  // The line above the grid gave the length of the cached list while the status bar counted
  // the 6 files the walk left out as well, and then nothing but what this scan skipped, until
  // the scan ended.
  const OverTheFileLimit library;
  const auto w = library.start();
  w->rescan();
  auto rx = library.scan();
  int message = 0;
  // One frame per message, so the count and the list are compared at each step of the Rescan
  // rather than only at its end.
  while (auto m = rx.recv()) {
    w->send(std::move(*m));
    w->frame();
    ++message;
    EXPECT_EQ(w->state.scan.scan_skipped, w->state.scan.skipped_files.size()) << message;
  }
  w->end_scan();
  w->frame();
  EXPECT_EQ(w->state.scan.scan_skipped, 20'004u);  // the empty files, and the 6 left out
  EXPECT_EQ(w->state.scan.skipped_files.size(), 20'004u);
}

// A broken profile.json puts the fault notice up first. The limit notice waits behind it and
// appears after the first Ok without another event; the second Ok leaves no dialog.
TEST(Notice, ALimitWaitsBehindTheNoticeOfAFaultAndFollowsItsOk) {
  // The limit notice was dropped for good when the data folder's notice was up first.
  const OverTheFileLimit library;
  std::filesystem::create_directories(library.data);
  testing::write_file(library.data / "profile.json", "{not json");
  const auto w = library.start();
  const auto shown = [&](std::string_view text) {
    return w->ctx().find_access(gui::Role::Label, text) != nullptr;
  };
  const std::string_view fault = localized_text(TextKey::ReadOrSaveFailed, true);
  const std::string limit =
      "Tolvane Font reads up to 20,000 font files in one scan, and your font folders hold more. "
      "6 font files were left out. They are listed among the files that cannot be previewed, "
      "above the library.";
  ASSERT_TRUE(shown(fault));
  EXPECT_FALSE(shown(limit));
  // The first pass expects the limit text after Ok, and the empty view in the second pass expects
  // no dialog at all.
  for (const std::string_view now : {std::string_view(limit), std::string_view()}) {
    const gui::AccessNode* ok =
        w->ctx().find_access(gui::Role::Button, localized_text(TextKey::Ok, true));
    ASSERT_NE(ok, nullptr);
    // Drawn as the window draws: the next notice shows with no further event.
    w->runner.click(ok->rect.center());
    w->settle();
    EXPECT_FALSE(shown(fault));
    if (now.empty()) {
      EXPECT_EQ(w->ctx().find_access(gui::Role::Dialog, "ambrel-notice"), nullptr);
    } else {
      EXPECT_TRUE(shown(now));
    }
  }
  EXPECT_FALSE(w->state.notice_pending());
}

TEST(Notice, ALimitNamesWhatItLeftOutAndAFaultKeepsTheGenericText) {
  // Depth and time flags with 1 file and 2 folders left out; each flag adds its own sentence, and
  // the counts are joined in one sentence.
  ScanLimitReport deep{{.depth = true, .time = true}, 1, 2};
  EXPECT_EQ(limit_notice_message(deep, true),
            "Folders nested more than 32 levels deep inside a font folder are not searched. The "
            "scan reached its two-minute time limit before it could read every font. 1 font file "
            "and 2 folders were left out. They are listed among the files that cannot be "
            "previewed, above the library.");
  // Only the folders flag with zero counts: the text warns that fonts may be missing and has no
  // left-out sentence.
  ScanLimitReport folders{{.folders = true}, 0, 0};
  EXPECT_EQ(limit_notice_message(folders, true),
            "Your font folders hold more folders or items than one scan can look through. Some "
            "fonts may be missing from the library.");
  ScanLimitReport one{{.cache = true}, 1, 0};
  // With a count of one, the Arabic text uses its singular wording.
  EXPECT_EQ(limit_notice_message(one, false),
            "بلغت ذاكرة الخطوط المؤقتة حدّ حجمها، فتعذّرت إضافة بعض الخطوط. بقي خارج المكتبة ملف "
            "واحد. تجده في قائمة الملفات التي تتعذّر معاينتها أعلى المكتبة.");
  // The fault that a library's warning joins to the limit is told in the generic text.
  const std::string joined =
      "The font cache could not be read; rebuilding it: denied\n" + std::string(kScanLimitWarning);
  EXPECT_EQ(notice_message(joined, true), localized_text(TextKey::ReadOrSaveFailed, true));
  EXPECT_EQ(notice_message(kScanLimitWarning, true),
            localized_text(TextKey::ReadOrSaveFailed, true));

  // A fault still waiting for the user is not replaced by a limit; the fault itself is shown
  // however unchanged the library.
  Window w;
  // The fault comes first in the same frame, so the limit is kept in limit_notice instead of
  // replacing the notice.
  w.send(ScanFailed{"failed"});
  FaceLibrary limited = library({}, 1, std::string(kScanLimitWarning));
  limited.limits = one;
  w.send(std::move(limited));
  w.frame();
  EXPECT_EQ(w.state.notice, "failed");
  EXPECT_EQ(w.state.limit_notice, one);  // waiting behind it
  w.state.notice.reset();
  w.state.limit_notice.reset();
  // A limit beside a fault in one library follows the fault's notice, as it did when it came
  // alone; over an unchanged library the fault is told alone.
  for (const bool unchanged : {true, false}) {
    FaceLibrary fault = library({}, 1, joined);
    fault.limits = one;
    fault.unchanged = unchanged;
    w.send(std::move(fault));
    w.frame();
    EXPECT_EQ(w.state.notice, joined) << unchanged;
    EXPECT_EQ(w.state.limit_notice.has_value(), !unchanged) << unchanged;
  }
}

// There are three families, so index 3 opens nothing. The Arabic-language family opens on
// Languages at size 32; the symbol-map family and the family with no preview language open on
// Glyphs.
TEST(SelectFamily, OpensOnTheTabTheFaceCanShow) {
  Window w;
  FaceRecord symbol = face("Dings", "Regular", 4);
  symbol.cmap_kind = CmapKind::symbol();
  w.send(library({with_language(face("Amiri", "Regular", 2), "ar", "Arab"), symbol,
                  face("Plain", "Regular", 6)}));
  w.frame();
  ASSERT_EQ(w.state.library.families.size(), 3u);

  select_family(w.state, 3);
  EXPECT_FALSE(w.state.preview.preview.has_value());

  select_family(w.state, 0);
  ASSERT_TRUE(w.state.preview.preview.has_value());
  EXPECT_EQ(w.state.preview.preview->tab, PreviewTab::Languages);
  EXPECT_EQ(w.state.preview.preview->preview_size, 32.0f);
  EXPECT_FALSE(w.state.preview.preview->loading);
  EXPECT_TRUE(w.state.preview.preview->custom_text.empty());
  EXPECT_EQ(w.state.library.focused_face, w.state.library.faces[w.state.preview.preview->face].id);
  EXPECT_TRUE(w.state.library.scroll_to_selection);

  select_family(w.state, 1);
  EXPECT_EQ(w.state.preview.preview->tab, PreviewTab::Glyphs);  // symbol map
  select_family(w.state, 2);
  EXPECT_EQ(w.state.preview.preview->tab, PreviewTab::Glyphs);  // no preview language
}

// 1000 gives 520, between the bounds; 540 (760 minus 220) is raised to 350 and 3000 is cut to 740.
TEST(PreviewPanel, WidthIsAShareOfWhatIsLeftClamped) {
  EXPECT_EQ(preview_panel_width(760.0f - 220.0f), 350.0f);
  EXPECT_FLOAT_EQ(preview_panel_width(1000.0f), 520.0f);
  EXPECT_EQ(preview_panel_width(3000.0f), 740.0f);
}

// 123.9 ms is truncated to 123, and 123.9 plus 400 to 523. The byte 0xff in a name is written as
// U+FFFD. The library line takes scan_skipped=3 from the library and rejected_files=2 from the
// SkippedFiles message. A further frame adds no line.
TEST(StartupTrace, LinesExactly) {
  Window w(kTraced);
  ASSERT_TRUE(w.state.startup.trace_startup);
  // A view without cards: the program becomes interactive when the scan ends.
  w.state.library.nav_view = NavView::SymbolsLegacy;
  w.clock.advance(123ms + 900us);
  w.frame();
  ASSERT_EQ(w.lines.size(), 1u);
  EXPECT_EQ(w.lines[0], "AMBREL_STARTUP first_frame_ms=123");

  w.send(startup({"en"}));
  SkippedFiles skipped;
  skipped.files.push_back({SkipReason::invalid_font(), "/fonts/bad.ttf", 12});
  skipped.files.push_back({SkipReason::too_large(33554432), "/fonts/\xff.otf", 40000000});
  w.send(std::move(skipped));
  w.send(library({face("Alpha", "Regular", 1), face("Alpha", "Bold", 2)}, 3));
  w.frame();
  ASSERT_EQ(w.lines.size(), 3u);
  EXPECT_EQ(w.lines[1], "AMBREL_SKIPPED file=/fonts/bad.ttf bytes=12 reason=InvalidFont");
  EXPECT_EQ(w.lines[2],
            "AMBREL_SKIPPED file=/fonts/\uFFFD.otf bytes=40000000 reason=TooLarge { limit_bytes: "
            "33554432 }");

  w.clock.advance(400ms);
  w.end_scan();
  w.frame();
  ASSERT_EQ(w.lines.size(), 5u);
  EXPECT_EQ(w.lines[3], "AMBREL_STARTUP interactive_ms=523");
  EXPECT_EQ(w.lines[4],
            "AMBREL_LIBRARY faces=2 families=1 interface_fonts=14 visible_cards=0 scan_skipped=3 "
            "preview_failed=0 rejected_files=2");
  w.frame();
  EXPECT_EQ(w.lines.size(), 5u);  // each line once
}

TEST(StartupTrace, SkippedLinesEscapeControlCharactersInFileNames) {
  // A name holding ESC, CR or LF went into the line raw: a live terminal escape, or a line
  // split in two. Each is escaped as the audit's JSON escapes it, one line per file.
  Window w(kTraced);
  w.frame();
  SkippedFiles skipped;
  skipped.files.push_back({SkipReason::invalid_font(), "/fonts/\x1b[2Jred\r\nAMBREL_X.ttf", 4});
  skipped.files.push_back({SkipReason::path_not_utf8(), "/fonts/tab\there \"q\" \\ \xff.ttf", 5});
  w.send(std::move(skipped));
  w.frame();
  ASSERT_EQ(w.lines.size(), 3u);
  EXPECT_EQ(
      w.lines[1],
      "AMBREL_SKIPPED file=/fonts/\\u001b[2Jred\\r\\nAMBREL_X.ttf bytes=4 reason=InvalidFont");
  EXPECT_EQ(w.lines[2],
            "AMBREL_SKIPPED file=/fonts/tab\\there \\\"q\\\" \\\\ \uFFFD.ttf bytes=5 "
            "reason=PathNotUtf8");
}

TEST(StartupTrace, SkippedLinesEscapeDelC1AndBidirectionalControls) {
  // DEL, the 8-bit CSI (U+009B) that a terminal may read as an escape, and the override that
  // makes the rest of the line read backwards went into the line raw.
  Window w(kTraced);
  w.frame();
  SkippedFiles skipped;
  skipped.files.push_back(
      {SkipReason::invalid_font(), "/fonts/del\x7f csi\u009b2J rlo\u202Efdp.ttf", 4});
  skipped.files.push_back({SkipReason::of(SkipReason::Kind::FolderTooDeep),
                           "/fonts/\u2066isolate\u2069 \u202Aembed\u202C \u00A0kept", 0});
  // The marks that are bidirectional controls too, and the separators on which a reader may
  // split the line in two, went into it raw.
  skipped.files.push_back({SkipReason::invalid_font(),
                           "/fonts/alm\u061C lrm\u200E rlm\u200F ls\u2028AMBREL_X ps\u2029.ttf",
                           6});
  w.send(std::move(skipped));
  w.frame();
  ASSERT_EQ(w.lines.size(), 4u);
  EXPECT_EQ(w.lines[1],
            "AMBREL_SKIPPED file=/fonts/del\\u007f csi\\u009b2J rlo\\u202efdp.ttf bytes=4 "
            "reason=InvalidFont");
  EXPECT_EQ(w.lines[2],
            "AMBREL_SKIPPED file=/fonts/\\u2066isolate\\u2069 \\u202aembed\\u202c "
            "\u00A0kept bytes=0 reason=FolderTooDeep");
  EXPECT_EQ(w.lines[3],
            "AMBREL_SKIPPED file=/fonts/alm\\u061c lrm\\u200e rlm\\u200f ls\\u2028AMBREL_X "
            "ps\\u2029.ttf bytes=6 reason=InvalidFont");
}

// With no fonts, the interactive line appears once the scan has ended and no library line is
// written, so there are only 2 lines after the extra frames.
TEST(StartupTrace, WithoutFontsNoLibraryLineAndInteractiveWhenTheScanEnds) {
  Window w(kTraced);
  w.send(startup({"en"}));
  w.frame();
  EXPECT_EQ(w.lines.size(), 1u);  // still scanning, no cards
  EXPECT_FALSE(w.state.startup.interactive_reported);
  w.end_scan();
  w.frame();
  w.frame();
  ASSERT_EQ(w.lines.size(), 2u);
  EXPECT_EQ(w.lines[1].rfind("AMBREL_STARTUP interactive_ms=", 0), 0u);
}

// Without the switch, nothing is written, yet the first frame and the interactive moment are still
// recorded in the state.
TEST(StartupTrace, SilentWithoutTheSwitchButStillMarksTheMoments) {
  Window w;
  w.send(startup({"en"}));
  w.send(library({face("Alpha")}));
  w.end_scan();
  w.frame();
  EXPECT_TRUE(w.lines.empty());
  EXPECT_TRUE(w.state.startup.first_frame_ms.has_value());
  EXPECT_TRUE(w.state.startup.interactive_reported);
  EXPECT_FALSE(w.state.startup.library_reported);
}

// The scan ends at 100 ms, but the interactive line waits for the splash to be dropped, which the
// next frame reports at 100 plus 400 = 500 ms.
TEST(StartupTrace, InteractiveWaitsForTheSplash) {
  Window w(kTraced);
  w.state.startup.splash = startup_splash(w.state.env);
  w.frame();
  w.send(startup({"ar"}));
  w.end_scan();
  w.clock.advance(100ms);
  w.frame();  // the splash fades from here
  EXPECT_FALSE(w.state.startup.interactive_reported);
  EXPECT_EQ(w.state.scan.detected_languages.size(), 1u);
  w.clock.advance(400ms);
  w.frame();
  EXPECT_FALSE(w.state.startup.splash.has_value());
  EXPECT_TRUE(w.state.startup.interactive_reported);
  EXPECT_EQ(w.lines.back(), "AMBREL_STARTUP interactive_ms=500");
}

// The unknown code "xx" is left out and the names are joined with " · "; in Arabic the English
// names do not appear; no detections give an empty string.
TEST(DetectedNames, CatalogueNamesInTheInterfaceLanguage) {
  Window w;
  w.state.scan.detected_languages = {
      {"ar", DetectionSource::Os}, {"xx", DetectionSource::Os}, {"en", DetectionSource::Os}};
  EXPECT_EQ(detected_language_names(w.state), "Arabic \u00B7 English");
  w.state.english = false;
  const std::string arabic = detected_language_names(w.state);
  EXPECT_NE(arabic.find(" \u00B7 "), std::string::npos);
  EXPECT_EQ(arabic.find("Arabic"), std::string::npos);
  w.state.scan.detected_languages.clear();
  EXPECT_EQ(detected_language_names(w.state), "");
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

using app_test::Window;
using namespace std::chrono_literals;

// The splash with its overlay holds for 1.4 s and fades for 0.35 s; the first frame without it
// drops it from the state.
TEST(Splash, HoldsFadesAndIsDroppedWithItsOverlay) {
  // 1399 ms is still in the hold, with no fade begun; 1749 ms is still inside the 0.35 s fade; at
  // 1750 ms the splash and its label are gone.
  Window w;
  w.state.startup.splash = startup_splash(w.state.env);
  const std::string_view detecting = localized_text(TextKey::DetectingLanguages, true);
  w.frame();
  EXPECT_NE(w.ctx().find_access(gui::Role::Label, detecting), nullptr);
  w.clock.advance(1399ms);
  w.frame();
  ASSERT_TRUE(w.state.startup.splash.has_value());
  EXPECT_FALSE(w.state.startup.splash->fade_from.has_value());
  w.clock.advance(350ms);  // 1.749 s: the last moment of the fade
  w.frame();
  EXPECT_TRUE(w.state.startup.splash.has_value());
  w.clock.advance(1ms);
  w.frame();
  EXPECT_FALSE(w.state.startup.splash.has_value());
  EXPECT_EQ(w.ctx().find_access(gui::Role::Label, detecting), nullptr);
}

// Start-up data arriving at 500 ms starts the fade at once, well before the 1.4 s hold would end,
// and the splash is gone 350 ms later.
TEST(Splash, TheStartupDataStartsTheFadeAndNamesTheLanguages) {
  Window w;
  w.state.startup.splash = startup_splash(w.state.env);
  w.frame();
  w.clock.advance(500ms);
  StartupData data;
  data.detected = {{"ar", DetectionSource::Os}, {"en", DetectionSource::Locale}};
  w.send(std::move(data));
  w.frame();
  ASSERT_TRUE(w.state.startup.splash.has_value());
  EXPECT_EQ(w.state.startup.splash->fade_from, w.clock.now());
  EXPECT_NE(w.ctx().find_access(gui::Role::Label, "Arabic \u00B7 English"), nullptr);
  w.clock.advance(350ms);
  w.frame();
  EXPECT_FALSE(w.state.startup.splash.has_value());
}

TEST(Splash, OffWithTheSwitchFromTheFirstFrame) {
  Window w;
  // WEXO_NO_SPLASH=1 drops the splash at the first frame, before its label is ever drawn.
  w.state.startup.splash = startup_splash(Environment::with({{"WEXO_NO_SPLASH", "1"}}));
  w.frame();
  EXPECT_FALSE(w.state.startup.splash.has_value());
  EXPECT_EQ(
      w.ctx().find_access(gui::Role::Label, localized_text(TextKey::DetectingLanguages, true)),
      nullptr);
}

}  // namespace
}  // namespace tolvane
