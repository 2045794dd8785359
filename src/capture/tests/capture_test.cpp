// The screenshot tour in a headless window with a clock that moves only when told to: the
// scenes and their families, readiness and settling, the stage time limit (standing still
// while the scan runs), the visits without images, saved images and their pixels.

#include "capture/capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "app/tests/window_test_support.h"
#include "glyph_map/glyph_map.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

using app_test::face;
using app_test::Window;
using app_test::with_language;
using namespace std::chrono_literals;

// Keeps, in order, the lines that begin with prefix; rfind(prefix, 0) == 0 only tests for a match
// at position 0.
std::vector<std::string> lines_starting(const std::vector<std::string>& lines,
                                        std::string_view prefix) {
  std::vector<std::string> found;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  }
  return found;
}

// Frames 100 ms apart until the tour has ended or `limit` frames have run; a frame that waits
// on a worker thread gives it a moment of real time.
void run_tour(Window& w, CaptureTour& tour, int limit = 5000) {
  // Stops as soon as the tour empties its capture. At the default limit, 5000 frames of 100 ms
  // cover 500 s of fake time.
  for (int i = 0; i < limit && tour.capture; ++i) {
    w.clock.advance(100ms);
    // The fake clock does not move worker threads, so a short real sleep lets a pending preview
    // font arrive.
    if (!w.state.preview.preview_fonts.pending.empty()) std::this_thread::sleep_for(1ms);
    w.frame();
  }
}

TEST(CaptureScenes, TwelveInTourOrder) {
  const std::vector<std::string> names = {"en-grid-language",
                                          "en-grid-az",
                                          "en-arabic-languages",
                                          "en-arabic-glyphs",
                                          "en-symbol-glyphs",
                                          "ar-grid-language",
                                          "ar-grid-az",
                                          "ar-arabic-languages",
                                          "ar-arabic-glyphs",
                                          "ar-symbol-glyphs",
                                          "en-about",
                                          "ar-about"};
  ASSERT_EQ(capture_scenes().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(capture_scenes()[i].name, names[i]);
    // English holds for the first five scenes and for the English About scene at index 10.
    EXPECT_EQ(capture_scenes()[i].english, i < 5 || i == 10) << i;
  }
  EXPECT_EQ(capture_scenes()[0].kind, SceneKind::GridByLanguage);
  EXPECT_EQ(capture_scenes()[6].kind, SceneKind::GridAz);
  EXPECT_EQ(capture_scenes()[7].kind, SceneKind::ArabicLanguages);
  EXPECT_EQ(capture_scenes()[8].kind, SceneKind::ArabicGlyphs);
  EXPECT_EQ(capture_scenes()[9].kind, SceneKind::SymbolGlyphs);
  EXPECT_EQ(capture_scenes()[11].kind, SceneKind::About);
}

// Each case is a face list and the family expected to win, or none.
TEST(CaptureFamilies, ArabicChoiceInItsOrderOfPreference) {
  struct Case {
    std::vector<FaceRecord> faces;
    std::optional<std::string> expected;
  };
  // Zarqa's name matches nothing, so it can only be found through Arabic language support.
  const FaceRecord arabic = with_language(face("Zarqa", "Regular", 9), "ar", "Arab");
  // The cases are: AMIRI beats Noto Naskh in any case; "Amiri Quran" is not amiri, so Naskh wins;
  // Arabic typesetting is matched ignoring case ahead of language support; Zarqa is the only
  // Arabic font; and no family matches at all.
  const std::vector<Case> cases = {
      {{face("Noto Naskh Arabic", "Regular", 1), face("AMIRI", "Regular", 2)}, "AMIRI"},
      {{face("Amiri Quran", "Regular", 1), face("noto naskh arabic", "Regular", 2)},
       "noto naskh arabic"},
      {{face("Arabic typesetting", "Regular", 1), arabic}, "Arabic typesetting"},
      {{face("Latin", "Regular", 1), arabic}, "Zarqa"},
      {{face("Amiri Quran", "Regular", 1), face("Latin", "Regular", 2)}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<FaceRecord> faces = c.faces;
    // Faces are sorted before families are built from them, the same order the finders see in the
    // app.
    sort_face_list(faces);
    const std::vector<Family> families = build_families(faces, false);
    const auto found = find_arabic_family(families, faces);
    if (c.expected) {
      ASSERT_TRUE(found.has_value()) << *c.expected;
      EXPECT_EQ(families[*found].name, *c.expected);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
}

// Both faces have symbol maps. The name lookup finds WEBDINGS in any case, while the map lookup
// returns Dingbats because it comes first in family order.
TEST(CaptureFamilies, WebdingsThenTheFirstSymbolFace) {
  FaceRecord symbol = face("Dingbats", "Regular", 3);
  symbol.cmap_kind = CmapKind::symbol();
  FaceRecord webdings = face("WEBDINGS", "Regular", 4);
  webdings.cmap_kind = CmapKind::symbol();
  std::vector<FaceRecord> faces = {face("Alpha", "Regular", 1), symbol, webdings};
  sort_face_list(faces);
  std::vector<Family> families = build_families(faces, false);
  ASSERT_TRUE(find_webdings_family(families).has_value());
  EXPECT_EQ(families[*find_webdings_family(families)].name, "WEBDINGS");
  ASSERT_TRUE(find_symbol_family(families, faces).has_value());
  EXPECT_EQ(families[*find_symbol_family(families, faces)].name, "Dingbats");

  // A library without symbol faces gives nothing from either finder.
  faces = {face("Alpha", "Regular", 1)};
  families = build_families(faces, false);
  EXPECT_FALSE(find_webdings_family(families).has_value());
  EXPECT_FALSE(find_symbol_family(families, faces).has_value());
}

// Six premultiplied pixels test straight-alpha conversion. (100,50,0,128) becomes 199,100
// (100·255/128 ≈ 199.2, 50·255/128 ≈ 99.6). 200 at alpha 100 would be 510, so it clamps to 255.
// Alpha 0 gives all zeros, and 1 at alpha 1 gives 255.
TEST(CaptureImage, StraightAlphaRgbaPng) {
  testing::TempDir dir;
  gui::ColorImage image;
  image.width = 3;
  image.height = 2;
  image.pixels = {gui::Color::premultiplied(100, 50, 0, 128),
                  gui::Color::premultiplied(0, 0, 0, 0),
                  gui::Color::rgb(1, 2, 3),
                  gui::Color::premultiplied(200, 200, 200, 100),  // more than the alpha allows
                  gui::Color::premultiplied(1, 1, 1, 1),
                  gui::Color::premultiplied(7, 8, 9, 254)};
  const std::filesystem::path path = dir / "shot.png";
  testing::write_file(path, std::string(100000, 'x'));  // an older, longer file is truncated
  ASSERT_TRUE(save_capture_image(path, image));

  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  // Reads the file back with libpng's simplified API to check its header and pixels.
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  EXPECT_EQ(read.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
  // The format is requested as RGBA so the bytes come back in the same order they were written.
  read.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, bytes.data(), 0, nullptr));
  const std::vector<std::uint8_t> expected = {199, 100, 0,   128, 0,   0,   0,   0, 1, 2, 3, 255,
                                              255, 255, 255, 100, 255, 255, 255, 1, 7, 8, 9, 254};
  EXPECT_EQ(bytes, expected);

  // The parent directory does not exist, so open fails, and the error text names the path.
  const auto refused = save_capture_image(dir / "missing" / "shot.png", image);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("missing"), std::string::npos) << refused.error();
}

// A tour over a small library with the scan over.
struct Tour : ::testing::Test {
  // Points the tour at the temporary directory. With images off, AMBREL_CAPTURE_IMAGES is "0",
  // which gives a visit-only tour.
  void start(bool images) {
    Environment::Variables env = {{"AMBREL_SCREENSHOT_DIR", dir.path().string()}};
    if (!images) env["AMBREL_CAPTURE_IMAGES"] = "0";
    w = std::make_unique<Window>(env);
    tour = start_capture_tour(w->state);
    ASSERT_TRUE(tour->capture.has_value());
  }
  // Sends a plain face, an Arabic-capable Amiri and a symbol-map Webdings, so every scene kind
  // finds a family.
  void library() {
    FaceRecord symbol = face("Webdings", "Regular", 3);
    symbol.cmap_kind = CmapKind::symbol();
    w->send(FaceLibrary{{face("Alpha", "Regular", 1),
                         with_language(face("Amiri", "Regular", 2), "ar", "Arab"), symbol},
                        {},
                        0});
  }
  testing::TempDir dir;
  std::unique_ptr<Window> w;
  std::shared_ptr<CaptureTour> tour;
};

// A visit-only tour over a finished scan visits all twelve scenes in order, writes one completion
// line, never times out, writes no files and ends with the capture emptied.
TEST_F(Tour, WithoutImagesVisitsEveryScene) {
  start(false);
  library();
  w->end_scan();
  run_tour(*w, *tour);
  const auto visited = lines_starting(w->lines, "AMBREL_CAPTURE visited=");
  ASSERT_EQ(visited.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(visited[i], "AMBREL_CAPTURE visited=" + std::string(capture_scenes()[i].name));
  }
  EXPECT_EQ(
      lines_starting(w->lines, "AMBREL_CAPTURE complete="),
      std::vector<std::string>{"AMBREL_CAPTURE complete=12 directory=" + dir.path().string()});
  EXPECT_TRUE(lines_starting(w->lines, "AMBREL_CAPTURE timed_out").empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(tour->capture.has_value());
}

TEST_F(Tour, ScenesSetTheInterfaceUp) {
  start(false);
  library();
  w->end_scan();
  // Step until each scene is prepared and look at what it set.
  auto prepared_scene = [&](std::uint64_t scene) {
    for (int i = 0;
         i < 2000 && tour->capture && !(tour->capture->scene == scene && tour->capture->prepared);
         ++i) {
      w->clock.advance(100ms);
      w->frame();
    }
    ASSERT_TRUE(tour->capture.has_value());
  };
  // Stale search and navigation are set before scene 0 to show that setup resets them.
  w->state.library.search_query = "something";
  w->state.library.nav_view = NavView::SymbolsLegacy;
  prepared_scene(0);
  EXPECT_TRUE(w->state.english);
  EXPECT_FALSE(w->state.library.sort_az);
  EXPECT_EQ(w->state.library.nav_view, NavView::AllFonts);
  EXPECT_TRUE(w->state.library.search_query.empty());
  prepared_scene(1);
  EXPECT_TRUE(w->state.library.sort_az);
  // Scene 3, the English Arabic-glyphs scene, opens Amiri on the Glyphs tab at size 48.
  prepared_scene(3);
  ASSERT_TRUE(w->state.preview.preview.has_value());
  EXPECT_EQ(w->state.library.families[w->state.preview.preview->family].name, "Amiri");
  EXPECT_EQ(w->state.preview.preview->tab, PreviewTab::Glyphs);
  EXPECT_EQ(w->state.preview.preview->preview_size, 48.0f);
  prepared_scene(4);
  ASSERT_TRUE(w->state.preview.preview.has_value());
  EXPECT_EQ(w->state.library.families[w->state.preview.preview->family].name, "Webdings");
  EXPECT_EQ(w->state.preview.preview->tab, PreviewTab::Glyphs);
  // Setup drops the preview before each scene, so the Arabic-languages scene does not keep scene
  // 4's glyph tab or its size of 48.
  prepared_scene(7);
  EXPECT_FALSE(w->state.english);
  ASSERT_TRUE(w->state.preview.preview.has_value());
  EXPECT_EQ(w->state.preview.preview->tab, PreviewTab::Languages);
  EXPECT_EQ(w->state.preview.preview->preview_size, 32.0f);
  // The About scene opens the About window and closes any preview.
  prepared_scene(10);
  EXPECT_TRUE(w->state.windows.about_open);
  EXPECT_FALSE(w->state.preview.preview.has_value());
  EXPECT_TRUE(w->state.english);
  prepared_scene(11);
  EXPECT_FALSE(w->state.english);
}

TEST_F(Tour, TheStageClockStandsStillWhileTheScanRuns) {
  start(false);
  // 70 s is more than the 45 s limit, yet no line appears, because each scanning frame resets the
  // stage clock.
  for (int i = 0; i < 700; ++i) {  // 70 s of scanning
    w->clock.advance(100ms);
    w->frame();
  }
  EXPECT_TRUE(lines_starting(w->lines, "AMBREL_CAPTURE").empty());
  library();
  w->end_scan();
  run_tour(*w, *tour);
  EXPECT_EQ(lines_starting(w->lines, "AMBREL_CAPTURE visited=").size(), 12u);
}

// With no families, setup never runs. The stage clock starts in the frame where the scan is seen
// to be over, and only time beyond 45 s ends the tour.
TEST_F(Tour, NoFamiliesEndsAfterTheStageLimitOnceTheScanIsOver) {
  start(false);
  w->frame();
  w->end_scan();
  w->frame();  // the scan is seen to be over in this frame
  w->clock.advance(45s);
  w->frame();  // 45 s exactly is still allowed
  EXPECT_TRUE(tour->capture.has_value());
  w->clock.advance(1ms);
  // The close flag reflects the ctx.close() made by capture_step.
  const gui::HeadlessFrame f = w->frame();
  EXPECT_EQ(lines_starting(w->lines, "AMBREL_CAPTURE"),
            std::vector<std::string>{"AMBREL_CAPTURE timed_out_stage=0"});
  EXPECT_TRUE(f.close);
}

TEST_F(Tour, ASceneThatStaysUnreadyTimesOut) {
  start(false);
  library();
  w->end_scan();
  w->frame();
  ASSERT_TRUE(tour->capture->prepared);
  // A pending preview font keeps capture_ready false for good.
  w->state.preview.preview_fonts.pending.insert(FaceId{});  // a preview that never arrives
  // 460 frames of 100 ms give 46 s, past the 45 s limit. The loop stops early once the tour has
  // ended.
  for (int i = 0; i < 460 && tour->capture; ++i) {
    w->clock.advance(100ms);
    w->frame();
  }
  EXPECT_EQ(lines_starting(w->lines, "AMBREL_CAPTURE"),
            std::vector<std::string>{"AMBREL_CAPTURE timed_out_stage=0"});
}

// Calls capture_step directly with prepared forced on. Readiness lasts 600 ms and is broken,
// starts again at 700 ms, and at exactly 650 ms later the scene has still not advanced. One more
// millisecond produces the visit.
TEST(CaptureStep, ReadinessMustLastAFullSettlingTimeAgainAfterABreak) {
  testing::TempDir dir;
  Window w({{"AMBREL_SCREENSHOT_DIR", dir.path().string()}, {"AMBREL_CAPTURE_IMAGES", "0"}});
  const std::shared_ptr<CaptureTour> tour = start_capture_tour(w.state);
  ASSERT_TRUE(tour->capture.has_value());
  tour->capture->prepared = true;
  gui::Context& ctx = w.ctx();
  capture_step(w.state, tour->capture, ctx, true);
  w.clock.advance(600ms);
  capture_step(w.state, tour->capture, ctx, true);
  capture_step(w.state, tour->capture, ctx, false);  // a preview font still arriving
  EXPECT_FALSE(tour->capture->ready_since.has_value());
  w.clock.advance(100ms);
  capture_step(w.state, tour->capture, ctx, true);
  w.clock.advance(650ms);
  capture_step(w.state, tour->capture, ctx, true);  // 0.65 s exactly is not yet more than 0.65 s
  EXPECT_EQ(tour->capture->scene, 0u);
  w.clock.advance(1ms);
  capture_step(w.state, tour->capture, ctx, true);
  EXPECT_EQ(tour->capture->scene, 1u);
  EXPECT_EQ(w.lines.back(), "AMBREL_CAPTURE visited=en-grid-language");
  // advance_scene cleared prepared, so the next scene will be set up anew.
  EXPECT_FALSE(tour->capture->prepared);
}

TEST_F(Tour, ImagesAreSavedUnderTheSceneNamesAndLateOnesDropped) {
  start(true);
  library();
  w->end_scan();
  auto image = std::make_shared<gui::ColorImage>();
  image->width = 4;
  image->height = 2;
  image->pixels.assign(8, gui::Color::rgb(16, 14, 21));
  for (std::uint64_t scene = 0; scene < 12; ++scene) {
    // Frames run until the tour asks for this scene's screenshot, at most 10 s of fake time.
    for (int i = 0; i < 100 && !tour->capture->screenshot_requested; ++i) {
      w->clock.advance(100ms);
      w->frame();
    }
    ASSERT_TRUE(tour->capture->screenshot_requested) << scene;
    gui::Event shot;
    shot.kind = gui::Event::Kind::Screenshot;
    shot.image = image;
    w->runner.push_event(shot);
    // The second event arrives once the scene index has reached 12 and hits the break, so no
    // thirteenth file is written.
    if (scene == 11) w->runner.push_event(shot);  // one too many: dropped
    w->frame();
  }
  const auto saved = lines_starting(w->lines, "AMBREL_CAPTURE saved=");
  ASSERT_EQ(saved.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const std::filesystem::path path = dir / (std::string(capture_scenes()[i].name) + ".png");
    EXPECT_EQ(saved[i], "AMBREL_CAPTURE saved=" + path.string() + " width=4 height=2");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
  }
  // Exactly twelve files exist, so the dropped image wrote nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 12);
  w->frame();
  // The completion line appears exactly once.
  EXPECT_EQ(lines_starting(w->lines, "AMBREL_CAPTURE complete=").size(), 1u);
}

TEST_F(Tour, AFileThatCannotBeWrittenIsReportedAndTheTourGoesOn) {
  start(true);
  library();
  w->end_scan();
  // A directory with the first PNG's name makes opening the file fail.
  std::filesystem::create_directory(dir / "en-grid-language.png");  // in the way of the file
  for (int i = 0; i < 100 && !tour->capture->screenshot_requested; ++i) {
    w->clock.advance(100ms);
    w->frame();
  }
  gui::Event shot;
  shot.kind = gui::Event::Kind::Screenshot;
  auto image = std::make_shared<gui::ColorImage>();
  image->width = 1;
  image->height = 1;
  image->pixels = {gui::Color::white()};
  shot.image = image;
  w->runner.push_event(shot);
  w->frame();
  ASSERT_EQ(lines_starting(w->lines, "AMBREL_CAPTURE error=").size(), 1u);
  // The error is reported and the tour still moves on to scene 1.
  EXPECT_EQ(tour->capture->scene, 1u);
}

TEST(Capture, OnlyWithTheDirectoryVariable) {
  std::vector<std::string> lines;
  const LineSink sink = [&](std::string_view l) { lines.emplace_back(l); };
  const MonoTime now = MonoTime{} + std::chrono::seconds(5);
  // Without the directory variable there is no tour.
  EXPECT_FALSE(capture_from_env(Environment::with({}), now, sink).has_value());

  testing::TempDir dir;
  // Nested missing directories are created.
  const std::filesystem::path shots = dir / "a/b/shots";
  auto capture =
      capture_from_env(Environment::with({{"AMBREL_SCREENSHOT_DIR", shots.string()}}), now, sink);
  ASSERT_TRUE(capture.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(shots));
  EXPECT_EQ(capture->dir, shots);
  EXPECT_EQ(capture->stage_started, now);
  EXPECT_EQ(capture->scene, 0u);
  EXPECT_TRUE(capture->save_images);
  EXPECT_TRUE(lines.empty());

  // Only "0" turns images off; "false", "" and "00" keep them on.
  for (const auto& [value, save] : std::vector<std::pair<std::string, bool>>{
           {"0", false}, {"false", true}, {"", true}, {"00", true}}) {
    auto c = capture_from_env(Environment::with({{"AMBREL_SCREENSHOT_DIR", shots.string()},
                                                 {"AMBREL_CAPTURE_IMAGES", value}}),
                              now, sink);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->save_images, save) << value;
  }
}

TEST(Capture, ADirectoryThatCannotBeMadeMeansNoTourAndOneLine) {
  testing::TempDir dir;
  // A regular file stands where a parent directory is needed, so the directory cannot be created.
  testing::write_file(dir / "file", "x");
  std::vector<std::string> lines;
  auto capture = capture_from_env(
      Environment::with({{"AMBREL_SCREENSHOT_DIR", (dir / "file" / "shots").string()}}), MonoTime{},
      [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(capture.has_value());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("AMBREL_CAPTURE error=", 0), 0u) << lines[0];
}

// The map is idle only when it is not loading and no page is pending.
TEST(GlyphMapIdle, NotWhileTheListLoadsOrAPageIsPending) {
  GlyphMapState map;
  EXPECT_TRUE(glyph_map_idle(map));
  map.loading = true;
  EXPECT_FALSE(glyph_map_idle(map));
  map.loading = false;
  map.pending.insert(3);
  EXPECT_FALSE(glyph_map_idle(map));
}

}  // namespace
}  // namespace tolvane
