/*
 * Tests the glyph map from its pure layout helpers to the live view. The size and row helpers are
 * checked with worked tables. Loading is checked for its error codes and for stopping between
 * steps. glyph_map_worker_loop is run over bounded channels, on a thread or directly on the test
 * thread. The page cache in GlyphMapState is driven through receive_glyph_map_reply,
 * request_glyph_page and trim_glyph_map_pages. The full view is rendered in a headless runner, and
 * its output is read back from the accessibility tree.
 */
#include "glyph_map/glyph_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "glyphs/tests/glyph_test_fonts.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;

// write_file takes a string, so generated font bytes are copied into one byte for byte.
std::string as_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A font file of `count` - 1 drawable glyphs in a temporary directory, with its face record.
struct FixtureFont {
  testing::TempDir dir;
  std::filesystem::path path;
  FaceRecord face;

  // Writes block_font(count, map) into the temp directory and parses it with default limits. A
  // file that parses to no face throws, so a broken fixture stops the test instead of testing
  // nothing.
  explicit FixtureFont(const std::map<std::uint32_t, std::uint16_t>& map, int count,
                       const std::string& name = "map.ttf") {
    path = dir / name;
    testing::write_file(path, as_string(testing::block_font(count, map)));
    auto records = parse_font_file(path, Limits{});
    if (!records || records->empty()) throw std::runtime_error("fixture refused");
    face = records->front();
  }
};

// Glyph ids run 1, 2, 3… in the order given, so the list keeps the caller's order even when its
// code points are not sorted.
std::vector<DrawableGlyph> glyphs_at(std::initializer_list<std::uint32_t> code_points) {
  std::vector<DrawableGlyph> out;
  std::uint32_t g = 1;
  for (const std::uint32_t c : code_points) out.push_back({c, g++});
  return out;
}

// ---- sizes, rows, opening block

TEST(GlyphMapSizes, CellRowAndColumnsFollowThePreviewSizeAndWidth) {
  struct Case {
    float size, width, cell, row;
    std::uint64_t columns;
    float cell_width;
  };
  // Worked values: size 200 is held to a cell of 144 with a row of 180, and 1000 / 168 gives 5
  // columns of 200. Size 4 and NaN both fall to the smallest cell, 8. A width of 130 gives two
  // columns of 65. A negative width still gives one column, of width 0.
  const Case cases[] = {
      {200, 1000, 144, 180, 5, 200},  // columns of at least 168 px
      {4, 1000, 8, 68, 12, 83},       // columns of at least 60 px, at most 12
      {32, 1000, 32, 68, 12, 83},     // floor(1000 / 60) = 16, clamped to 12
      {32, 130, 32, 68, 2, 65},      {32, 10, 32, 68, 1, 10},  // narrower than a column: one
      {32, -50, 32, 68, 1, 0},       {NAN, 500, 8, 68, 8, 62}, {100, 1000, 100, 136, 8, 125},
  };
  for (const Case& c : cases) {
    const GlyphMapSizes s = glyph_map_sizes(c.size, c.width);
    EXPECT_EQ(s.cell, c.cell) << c.size << " " << c.width;
    EXPECT_EQ(s.row_height, c.row) << c.size << " " << c.width;
    EXPECT_EQ(s.columns, c.columns) << c.size << " " << c.width;
    EXPECT_EQ(s.cell_width, c.cell_width) << c.size << " " << c.width;
  }
  // A NaN width gives one column, as a negative width does above.
  EXPECT_EQ(glyph_map_sizes(32, NAN).columns, 1u);
}

TEST(GlyphMapRows, OneBlockOf65GlyphsIsAHeadingAndSixRowsOfTwelve) {
  std::vector<DrawableGlyph> glyphs;
  // Code points 0x21 to 0x61 all fall in Basic Latin, so there is one heading.
  for (std::uint32_t i = 0; i < 65; ++i) glyphs.push_back({0x21 + i, i + 1});
  // 65 glyphs at 12 per row make five full rows and one row of 5, plus the heading: 7 rows.
  // GlyphMapCells holds half-open index ranges, so the last row is 60..65.
  const auto rows = build_glyph_map_rows(glyphs, 12);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], GlyphMapRow(GlyphMapHeading{"Basic Latin", 65}));
  EXPECT_EQ(rows[1], GlyphMapRow(GlyphMapCells{0, 12}));
  EXPECT_EQ(rows[6], GlyphMapRow(GlyphMapCells{60, 65}));
  EXPECT_EQ(64u / kGlyphsPerPage, 1u) << "the 65th glyph is on page 1";
}

TEST(GlyphMapRows, GroupsFollowTheListSoABlockCanComeTwiceAndGapsHaveNoBlock) {
  // With four columns, each run still gets its own rows. A run is never merged with an earlier run
  // of the same block, which is why Basic Latin comes twice. U+2FE0 lies in no block.
  const auto rows = build_glyph_map_rows(glyphs_at({0x41, 0x42, 0x628, 0x43, 0x2FE0}), 4);
  const std::vector<GlyphMapRow> expected = {
      GlyphMapHeading{"Basic Latin", 2}, GlyphMapCells{0, 2},
      GlyphMapHeading{"Arabic", 1},      GlyphMapCells{2, 3},
      GlyphMapHeading{"Basic Latin", 1}, GlyphMapCells{3, 4},
      GlyphMapHeading{kNoBlock, 1},      GlyphMapCells{4, 5},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(arabic_block_name(kNoBlock, true), "Unassigned Unicode block");
  // An empty glyph list yields no rows, not a lone heading.
  EXPECT_TRUE(build_glyph_map_rows({}, 12).empty());
}

TEST(GlyphMapRows, OpeningBlockOfAScript) {
  // Only exact, case-sensitive four-letter tags match. "Latn" has no opening block, and a
  // lowercase tag or a full script name is refused.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"Arab", "Arabic"},
      {"Aran", "Arabic"},
      {"Hebr", "Hebrew"},
      {"Grek", "Greek and Coptic"},
      {"Hant", "CJK Unified Ideographs"},
      {"Jpan", "Hiragana"},
      {"Kore", "Hangul Syllables"},
      {"Latn", std::nullopt},
      {"arab", std::nullopt},
      {"Arabic", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [tag, block] : cases) EXPECT_EQ(script_opening_block(tag), block) << tag;
}

// ---- loading a face

TEST(GlyphMapLoad, ListsTheDrawableGlyphsOfTheFace) {
  // With a count of 21, the fixture has 20 drawable glyphs, A to T.
  FixtureFont font(testing::consecutive(0x41, 21), 21);
  auto loaded = load_glyph_map_face(font.face.id, font.path, font.face.glyph_count);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->glyphs->size(), 20u);
  EXPECT_EQ(loaded->glyphs->front(), (DrawableGlyph{0x41, 1}));
  // The loaded bytes are the whole file, not just the face's tables.
  EXPECT_EQ(loaded->bytes.size(), std::filesystem::file_size(font.path));
}

TEST(GlyphMapLoad, EachFailureHasItsCode) {
  FixtureFont font(testing::consecutive(0x41, 5), 5);
  const testing::TempDir dir;
  const FaceId id = font.face.id;
  const std::uint32_t limit = font.face.glyph_count;

  // Returns nullopt on success, otherwise the failure code.
  const auto code = [&](const FaceId& face, const std::filesystem::path& path) {
    auto loaded = load_glyph_map_face(face, path, limit);
    return loaded ? std::optional<GlyphMapError>() : std::optional(loaded.error());
  };

  // A missing file, a directory, a FIFO and a symlink each end in Read, because open, metadata and
  // read failures share that code.
  EXPECT_EQ(code(id, dir / "missing.ttf"), GlyphMapError::Read);
  EXPECT_EQ(code(id, dir.path()), GlyphMapError::Read) << "a directory";
  const auto fifo = dir / "fifo.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(code(id, fifo), GlyphMapError::Read) << "a FIFO is refused, never waited on";
  const auto link = dir / "link.ttf";
  std::filesystem::create_symlink(font.path, link);
  EXPECT_EQ(code(id, link), GlyphMapError::Read) << "a link is not followed";

  const auto large = dir / "large.ttf";
  { std::ofstream(large).put('x'); }
  // One byte more than 32 MiB.
  std::filesystem::resize_file(large, 33'554'433);
  EXPECT_EQ(code(id, large), GlyphMapError::TooLarge);

  FaceId other = id;
  // Flipping one bit of the recorded hash makes it disagree with the unchanged file.
  other.sha256[5] ^= 1;
  EXPECT_EQ(code(other, font.path), GlyphMapError::Changed);

  const auto junk = dir / "junk.ttf";
  testing::write_file(junk, "not a font at all");
  FaceId junk_id;
  // The hash is taken over the junk file's 17 bytes, so the hash check passes and the load fails
  // later, on parsing, with Invalid.
  junk_id.sha256 =
      sha256_of(ByteView(reinterpret_cast<const std::uint8_t*>("not a font at all"), 17));
  EXPECT_EQ(code(junk_id, junk), GlyphMapError::Invalid);

  FaceId second = id;
  // The fixture holds one face, so index 1 does not exist.
  second.index = 1;
  EXPECT_EQ(code(second, font.path), GlyphMapError::FaceAbsent);

  // Mapped glyphs without ink.
  const auto blank = dir / "blank.ttf";
  // A and B are mapped to glyphs whose outlines are empty, so the face has a character map but
  // nothing to draw.
  testing::write_file(
      blank,
      as_string(testing::build_sfnt(testing::outline_font_tables(
          {Bytes{}, Bytes{}, Bytes{}}, {{3, 1, testing::cmap_format4({{0x41, 1}, {0x42, 2}})}}))));
  auto blank_face = parse_font_file(blank, Limits{});
  ASSERT_TRUE(blank_face);
  EXPECT_EQ(code(blank_face->front().id, blank), GlyphMapError::NoDrawableGlyphs);
}

TEST(GlyphMapLoad, StopsAtTheNextStepAndTurnsAnExceptionIntoThatStepsCode) {
  FixtureFont font(testing::consecutive(0x41, 5), 5);
  int asked = 0;
  // The returned check answers true for its first n - 1 calls and false on call n, counting in
  // asked.
  const auto stop_at = [&](int n) {
    asked = 0;
    return [&asked, n] { return ++asked < n; };
  };
  // Stopping at each of the first five checks ends the load with nullopt, after exactly n checks.
  // So every one of those checks is a point where the load can stop.
  for (int n = 1; n <= 5; ++n) {
    EXPECT_FALSE(load_glyph_map_face_while(font.face.id, font.path, 5, stop_at(n)))
        << "stopped at step " << n;
    EXPECT_EQ(asked, n);
  }
  // 99 checks are never reached, so the load completes.
  EXPECT_TRUE(load_glyph_map_face_while(font.face.id, font.path, 5, stop_at(99)));

  // A step that throws: the load answers with that step's code.
  int calls = 0;
  // Throws on the fourth check instead of answering.
  auto throwing = [&calls]() -> bool {
    if (++calls == 4) throw std::bad_alloc();
    return true;
  };
  const auto loaded = load_glyph_map_face_while(font.face.id, font.path, 5, throwing);
  ASSERT_TRUE(loaded);
  ASSERT_FALSE(*loaded);
  // step is set to NoCharacterMap before the check that precedes enumeration. Getting Invalid here
  // shows the fourth check runs earlier, while the reload's parsing step is named.
  EXPECT_EQ(loaded->error(), GlyphMapError::Invalid);
}

// ---- the worker

TEST(GlyphMapWorker, AnswersLoadsAndPagesInOrderAndEndsWithItsRequests) {
  FixtureFont font(testing::consecutive(0x41, 21), 21);
  auto [request_tx, request_rx] = make_bounded_channel<GlyphMapRequest>(8);
  // A reply capacity of 1 keeps the worker at most one reply ahead of the test.
  auto [reply_tx, reply_rx] = make_bounded_channel<GlyphMapReply>(1);
  FaceId other = font.face.id;
  other.index = 3;
  request_tx.send({GlyphMapRequest::LoadFace{font.path, font.face.id, font.face.glyph_count}});
  request_tx.send({GlyphMapRequest::RenderPage{font.face.id, 0}});
  request_tx.send({GlyphMapRequest::RenderPage{font.face.id, 1}});  // past the 20 glyphs
  request_tx.send({GlyphMapRequest::RenderPage{other, 0}});         // not the loaded face
  request_tx.send({GlyphMapRequest::RenderPage{font.face.id, kGlyphMapPageLimit}});
  // Replacing the sender closes the request channel. The worker then ends after answering what was
  // already queued.
  request_tx = Sender<GlyphMapRequest>();
  std::atomic<int> repaints = 0;
  // A repaint request that throws must not end the thread.
  RepaintHandle repaint([&repaints] {
    ++repaints;
    throw std::runtime_error("no window");
  });
  // repaint is copied into the thread, so the counter still counts every call.
  std::thread worker([rx = std::move(request_rx), tx = std::move(reply_tx), repaint]() mutable {
    glyph_map_worker_loop(std::move(rx), std::move(tx), repaint);
  });

  auto loaded = reply_rx.recv();
  ASSERT_TRUE(loaded);
  const auto& l = std::get<GlyphMapReply::Loaded>(loaded->value);
  ASSERT_TRUE(l.glyphs);
  EXPECT_EQ((*l.glyphs)->size(), 20u);
  auto page = reply_rx.recv();
  ASSERT_TRUE(page);
  const auto& p = std::get<GlyphMapReply::Page>(page->value);
  EXPECT_EQ(p.page, 0u);
  ASSERT_TRUE(p.image);
  // Page 0 holds all 20 glyphs, drawn on a 512 by 512 page.
  EXPECT_EQ(p.image->width, 512u);
  EXPECT_EQ(p.image->height, 512u);
  EXPECT_EQ(p.image->cells.size(), 20u);
  // Page 1 lies past the list, index 3 is not the loaded face, and kGlyphMapPageLimit is refused.
  // Each still gets a Page reply, with no image.
  for (int i = 0; i < 3; ++i) {
    auto none = reply_rx.recv();
    ASSERT_TRUE(none);
    EXPECT_FALSE(std::get<GlyphMapReply::Page>(none->value).image) << i;
  }
  // recv yields nothing once the worker has returned and dropped its sender.
  EXPECT_FALSE(reply_rx.recv()) << "the thread ends when its requests close";
  worker.join();
  // One repaint for each of the five replies; each throw was swallowed.
  EXPECT_EQ(repaints, 5);
}

TEST(GlyphMapWorker, ADroppedPreviewStopsItBeforeTheNextRequest) {
  FixtureFont font(testing::consecutive(0x41, 21), 21);
  auto [request_tx, request_rx] = make_bounded_channel<GlyphMapRequest>(8);
  auto [reply_tx, reply_rx] = make_bounded_channel<GlyphMapReply>(1);
  request_tx.send({GlyphMapRequest::LoadFace{font.path, font.face.id, font.face.glyph_count}});
  for (std::uint64_t page = 0; page < 5; ++page)
    request_tx.send({GlyphMapRequest::RenderPage{font.face.id, page}});
  // Only the reply side is closed; the request channel still holds six requests.
  reply_rx.close();  // the preview is gone; its requests are still queued and open
  std::atomic<int> repaints = 0;
  // Run on the test thread: the loop must return at its first presence check, or this test would
  // hang.
  glyph_map_worker_loop(std::move(request_rx), std::move(reply_tx),
                        RepaintHandle([&repaints] { ++repaints; }));
  EXPECT_EQ(repaints, 0) << "nothing was answered";
}

TEST(GlyphMapWorker, DroppingTheStateEndsTheThread) {
  gui::HeadlessRunner runner;
  std::thread worker;
  std::optional<GlyphMapState> map = start_glyph_map_worker(
      runner.ctx(), [&](const std::string& name, std::function<void()> body) {
        EXPECT_EQ(name, "ambrel-character-map");
        worker = std::thread(std::move(body));
        return Result<void, IoError>();
      });
  EXPECT_FALSE(map->error);
  // Dropping the state closes its channel ends, which ends the worker's loop.
  map.reset();
  worker.join();  // returns only because the thread saw its channels closed
}

// ---- the page cache

GlyphMapReply page_reply(const FaceId& face, std::uint64_t page, bool drawn = true) {
  GlyphMapReply reply;
  std::optional<GlyphPage> image;
  if (drawn) {
    GlyphPage p;
    p.width = 512;
    p.height = 512;
    // A blank 512 by 512 page, enough for the cache to make a texture.
    p.pixels.assign(512 * 512, 0);
    image = std::move(p);
  }
  reply.value = GlyphMapReply::Page{face, page, std::move(image)};
  return reply;
}

// Checks the cache invariant: the LRU list and the texture map have equal sizes, and every listed
// page has a texture.
void expect_cache_consistent(const GlyphMapState& map) {
  EXPECT_EQ(map.lru.size(), map.textures.size());
  for (const std::uint64_t page : map.lru) EXPECT_TRUE(map.textures.contains(page)) << page;
}

TEST(GlyphMapCache, KeepsEightPagesLeastRecentlyUsedFirstOut) {
  gui::HeadlessRunner runner;
  GlyphMapState map;
  // The replies below carry a default FaceId, so the loaded face must equal it for them to be
  // accepted.
  map.loaded_face = FaceId{};
  for (std::uint64_t page = 0; page < 10; ++page) {
    // Marked pending as if requested; each accepted reply clears its page from pending.
    map.pending.insert(page);
    receive_glyph_map_reply(map, runner.ctx(), page_reply(FaceId{}, page));
  }
  EXPECT_EQ(map.textures.size(), 8u);
  // Ten pages into a cache of eight: pages 0 and 1, the oldest, were evicted.
  EXPECT_EQ(map.lru, (std::deque<std::uint64_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(map.pending.empty());
  expect_cache_consistent(map);
  EXPECT_EQ(map.textures.at(9).name(), "glyph-map-0-9");
  // Using a page moves it to the back.
  request_glyph_page(map, 2);
  EXPECT_EQ(map.lru.back(), 2u);
  // Page 2 was moved back, so page 3 is now the oldest and goes.
  receive_glyph_map_reply(map, runner.ctx(), page_reply(FaceId{}, 10));
  EXPECT_FALSE(map.textures.contains(3));
  EXPECT_TRUE(map.textures.contains(2));
  expect_cache_consistent(map);
}

TEST(GlyphMapCache, APageDrawnInThisFrameOrTheOneBeforeIsNeverEvicted) {
  gui::HeadlessRunner runner;
  GlyphMapState map;
  map.loaded_face = FaceId{};
  // Ten pages in view at once: a list area taller than the cache.
  for (std::uint64_t page = 0; page < 10; ++page) map.drawn_now.insert(page);
  trim_glyph_map_pages(map);
  for (std::uint64_t page = 0; page < 10; ++page)
    receive_glyph_map_reply(map, runner.ctx(), page_reply(FaceId{}, page));
  EXPECT_EQ(map.textures.size(), 10u) << "every page in view keeps its texture";
  expect_cache_consistent(map);
  // Still drawn in this frame: kept.
  for (std::uint64_t page = 0; page < 10; ++page) map.drawn_now.insert(page);
  trim_glyph_map_pages(map);
  EXPECT_EQ(map.textures.size(), 10u);
  // A frame that draws only pages 4 and 5: pages of the frame before are still kept.
  map.drawn_now = {4, 5};
  trim_glyph_map_pages(map);
  EXPECT_EQ(map.textures.size(), 10u);
  // The next frame: back to eight, least recently used first, leaving the LRU list too.
  map.drawn_now = {4, 5};
  trim_glyph_map_pages(map);
  EXPECT_EQ(map.textures.size(), 8u);
  EXPECT_FALSE(map.textures.contains(0));
  EXPECT_FALSE(map.textures.contains(1));
  EXPECT_TRUE(map.textures.contains(4));
  expect_cache_consistent(map);
}

TEST(GlyphMapCache, FailedPagesAndRepliesOfAnotherFace) {
  gui::HeadlessRunner runner;
  GlyphMapState map;
  FaceId face;
  face.index = 2;
  map.loaded_face = face;
  map.pending = {0, 1};
  // A page reply without an image marks the page failed and takes it out of pending.
  receive_glyph_map_reply(map, runner.ctx(), page_reply(face, 1, false));
  EXPECT_EQ(map.failed, (std::set<std::uint64_t>{1}));
  EXPECT_EQ(map.pending, (std::set<std::uint64_t>{0}));
  FaceId old;
  // A default FaceId has index 0, not the loaded face's 2, so this reply is dropped whole: no
  // texture, and page 0 stays pending.
  receive_glyph_map_reply(map, runner.ctx(), page_reply(old, 0));
  EXPECT_TRUE(map.textures.empty()) << "a late page of the previous face never shows";
  EXPECT_EQ(map.pending, (std::set<std::uint64_t>{0}));
  // A failed or pending page is not asked for again.
  request_glyph_page(map, 1);
  request_glyph_page(map, 0);
  EXPECT_EQ(map.pending, (std::set<std::uint64_t>{0}));

  GlyphMapReply loaded;
  loaded.value = GlyphMapReply::Loaded{old, fail(GlyphMapError::Changed)};
  map.loading = true;
  // A Loaded reply for a face other than the loaded one is ignored, so loading stays true.
  receive_glyph_map_reply(map, runner.ctx(), std::move(loaded));
  EXPECT_TRUE(map.loading) << "the previous face's list is dropped";
  loaded.value = GlyphMapReply::Loaded{face, fail(GlyphMapError::Changed)};
  map.row_columns = 5;
  // A failure for the loaded face ends loading, records its code and resets row_columns to 0.
  receive_glyph_map_reply(map, runner.ctx(), std::move(loaded));
  EXPECT_FALSE(map.loading);
  EXPECT_EQ(map.error, GlyphMapError::Changed);
  EXPECT_EQ(map.row_columns, 0u);
}

TEST(GlyphMapCache, AtMostEightPagesAreAskedForAtOnceAndAClosedChannelIsReported) {
  GlyphMapState map;
  auto [tx, rx] = make_bounded_channel<GlyphMapRequest>(kGlyphMapRequestCapacity);
  map.requests = std::move(tx);
  map.loaded_face = FaceId{};
  // Twelve pages are asked for, but only eight can be pending at once.
  for (std::uint64_t page = 0; page < 12; ++page) request_glyph_page(map, page);
  EXPECT_EQ(map.pending.size(), 8u);
  rx.close();
  // Clearing pending lets page 20 past the limit of eight, so its send is actually tried.
  map.pending.clear();
  request_glyph_page(map, 20);
  // The receiver is closed, so the send fails. The state records WorkerUnavailable and does not
  // leave page 20 pending.
  EXPECT_EQ(map.error, GlyphMapError::WorkerUnavailable);
  EXPECT_TRUE(map.pending.empty());
}

// ---- the view

struct MapView {
  gui::HeadlessRunner runner;
  GlyphMapState map;
  bool english = true;
  float size = 32.0f;
  std::optional<std::string_view> script;

  // Starts the real worker through start_glyph_map_worker, with spawn passed on unchanged.
  explicit MapView(gui::Vec2 screen = {900, 700}, const GlyphMapSpawn& spawn = {})
      : runner(gui::HeadlessOptions{.screen_size = screen}),
        map(start_glyph_map_worker(runner.ctx(), spawn)) {}

  gui::HeadlessFrame frame(const FaceRecord& face) {
    return runner.run_frame([&](gui::Context& ctx) {
      gui::central_panel(
          ctx, [&](gui::Ui& ui) { glyph_map_view(map, ui, face, english, size, script); });
    });
  }
  // Frames until `done` holds (the worker answers on its own thread).
  bool frames_until(const FaceRecord& face, const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
      frame(face);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  const gui::AccessNode* find(gui::Role role, std::string_view label) {
    return runner.ctx().find_access(role, label);
  }
};

TEST(GlyphMapView, LoadsThenListsTheBlocksCellsNamesAndCopiesACharacter) {
  // A count of 27 gives 26 glyphs, A to Z.
  FixtureFont font(testing::consecutive(0x41, 27), 27);
  MapView view;
  view.frame(font.face);
  // The very first frame shows only the loading label, before any reply has arrived.
  EXPECT_TRUE(view.find(gui::Role::Label, "Loading character map…"));
  ASSERT_TRUE(view.frames_until(font.face, [&] { return view.map.textures.contains(0); }));
  view.frame(font.face);
  // One more frame after the texture arrives, so the label and cells are drawn from it.
  EXPECT_TRUE(view.find(gui::Role::Label, "26 mapped characters · click to copy"));
  EXPECT_TRUE(view.find(gui::Role::Label, "Basic Latin · 26"));
  const gui::AccessNode* a = view.find(gui::Role::Button, "U+0041");
  ASSERT_TRUE(a);
  EXPECT_TRUE(view.find(gui::Role::Button, "U+005A"));

  view.runner.move_pointer(a->rect.center());
  // Two frames after the hover, so the tooltip has appeared in the access log.
  view.frame(font.face);
  view.frame(font.face);
  bool named = false;
  for (const gui::AccessNode& n : view.runner.ctx().access_log())
    named = named ||
            (n.role == gui::Role::Tooltip && n.label == "U+0041 · glyph 1\nLATIN CAPITAL LETTER A");
  EXPECT_TRUE(named);
  view.runner.click(a->rect.center());
  const gui::HeadlessFrame clicked = view.frame(font.face);
  // Clicking a cell puts its character on the clipboard.
  EXPECT_EQ(clicked.copied_text, "A");
}

TEST(GlyphMapView, AnArabicFaceOpensAtItsArabicHeading) {
  // 150 glyphs from U+0100, then 20 Arabic glyphs from U+0628 with ids 150 to 169.
  std::map<std::uint32_t, std::uint16_t> cmap = testing::consecutive(0x100, 150);
  for (std::uint16_t i = 0; i < 20; ++i) cmap[0x628 + i] = static_cast<std::uint16_t>(150 + i);
  FixtureFont font(cmap, 170);
  MapView view;
  view.script = "Arab";
  ASSERT_TRUE(view.frames_until(font.face, [&] { return !view.map.rows.empty(); }));
  view.frame(font.face);
  std::size_t heading = 0;
  for (std::size_t i = 0; i < view.map.rows.size(); ++i) {
    const auto* h = std::get_if<GlyphMapHeading>(&view.map.rows[i]);
    if (h && h->block == "Arabic") heading = i;
  }
  ASSERT_GT(heading, 0u);
  const gui::AccessNode* area = view.find(gui::Role::ScrollArea, "character-map");
  ASSERT_TRUE(area);
  const float offset = gui::ScrollState::load(view.runner.ctx(), area->id).offset;
  // Each row advances by its height plus the style's vertical spacing. Row height is taken from
  // glyph_map_sizes, independent of the width passed.
  const float step = glyph_map_sizes(32, 0).row_height + view.runner.ctx().style().item_spacing.y;
  // Scrolled to the heading, or as far as the list goes.
  const float wanted = std::min(
      static_cast<float>(heading) * step,
      gui::ScrollState::load(view.runner.ctx(), area->id).content_height - area->rect.height());
  EXPECT_FLOAT_EQ(offset, wanted);
  EXPECT_GT(offset, 0.0f);
  // first_scroll is cleared once the opening scroll has been applied.
  EXPECT_FALSE(view.map.first_scroll);

  // In Arabic the headings are Arabic.
  view.english = false;
  view.frame(font.face);
  // With english off, block headings use arabic_block_name.
  EXPECT_TRUE(
      view.find(gui::Role::Label, std::string(arabic_block_name("Arabic", false)) + " \u00B7 20"));
}

TEST(GlyphMapView, ATallListKeepsEveryPageInViewAndSettles) {
  // 640 glyphs: ten pages; at the smallest size a tall window shows all of them.
  FixtureFont font(testing::consecutive(0x4E00 - 640, 641), 641);
  MapView view({1280, 8000});
  view.size = 8;
  // At size 8 in an 8000-pixel window all ten pages are in view. All ten keep their textures,
  // beyond the cache's eight.
  ASSERT_TRUE(view.frames_until(
      font.face, [&] { return view.map.textures.size() == 10 && view.map.pending.empty(); }))
      << view.map.textures.size() << " textures";
  for (int i = 0; i < 5; ++i) {
    view.frame(font.face);
    EXPECT_EQ(view.map.textures.size(), 10u);
    // Five settled frames must request nothing further.
    EXPECT_TRUE(view.map.pending.empty()) << "nothing is asked for again";
    expect_cache_consistent(view.map);
  }
  // A short window: back to eight textures once the frame before no longer drew the rest.
  view.runner.set_screen_size({1280, 500});
  view.frame(font.face);
  view.frame(font.face);
  view.frame(font.face);
  EXPECT_LE(view.map.textures.size(), 8u);
  expect_cache_consistent(view.map);
}

TEST(GlyphMapView, AWorkerThatCannotStartShowsWhy) {
  FixtureFont font(testing::consecutive(0x41, 5), 5);
  // The spawn reports failure, so the worker thread never starts.
  MapView view({900, 700}, [](const std::string&, std::function<void()>) {
    return Result<void, IoError>(fail(io_error_with_text("no threads")));
  });
  EXPECT_EQ(view.map.error, GlyphMapError::WorkerUnavailable);
  view.frame(font.face);
  view.frame(font.face);
  EXPECT_TRUE(view.find(gui::Role::Label, "Cannot render this font"));
  EXPECT_TRUE(view.find(gui::Role::Label, "The character-map worker is unavailable."));
  // With no worker, nothing will change, so the view asks for no more frames.
  EXPECT_FALSE(view.frame(font.face).repaint) << "a settled failure asks for no more frames";
}

TEST(GlyphMapView, AFileChangedAfterTheScanShowsItsText) {
  FixtureFont font(testing::consecutive(0x41, 5), 5);
  // Rewrites the file after its face record was taken, so the stored hash no longer matches.
  testing::write_file(font.path, as_string(testing::block_font(6, testing::consecutive(0x41, 6))));
  MapView view;
  ASSERT_TRUE(view.frames_until(font.face, [&] { return view.map.error.has_value(); }));
  view.frame(font.face);
  EXPECT_EQ(view.map.error, GlyphMapError::Changed);
  EXPECT_TRUE(view.find(gui::Role::Label, "Cannot render this font"));
  EXPECT_TRUE(
      view.find(gui::Role::Label, "The font file changed after indexing. Rescan the library."));
}

TEST(GlyphMapView, AnotherFaceStartsAfresh) {
  FixtureFont first(testing::consecutive(0x41, 11), 11, "a.ttf");
  FixtureFont second(testing::consecutive(0x61, 6), 6, "b.ttf");
  MapView view;
  ASSERT_TRUE(view.frames_until(first.face, [&] { return view.map.textures.contains(0); }));
  // A different face clears the old textures and starts a new load.
  view.frame(second.face);
  EXPECT_TRUE(view.map.textures.empty());
  EXPECT_TRUE(view.map.loading);
  ASSERT_TRUE(view.frames_until(second.face, [&] { return view.map.textures.contains(0); }));
  // The second fixture's count of 6 gives five glyphs, a to e.
  EXPECT_EQ(view.map.glyphs->size(), 5u);
  view.frame(second.face);
  EXPECT_TRUE(view.find(gui::Role::Button, "U+0061"));
  EXPECT_FALSE(view.find(gui::Role::Button, "U+0041"));
}

TEST(GlyphMapView, AnotherFaceWithoutAnOpeningBlockOpensAtTheTop) {
  // The first face opens at its Arabic heading, well down the list.
  std::map<std::uint32_t, std::uint16_t> cmap = testing::consecutive(0x100, 150);
  for (std::uint16_t i = 0; i < 20; ++i) cmap[0x628 + i] = static_cast<std::uint16_t>(150 + i);
  FixtureFont arabic(cmap, 170, "a.ttf");
  FixtureFont latin(testing::consecutive(0x100, 150), 150, "b.ttf");
  MapView view;
  view.script = "Arab";
  ASSERT_TRUE(view.frames_until(arabic.face, [&] { return !view.map.rows.empty(); }));
  view.frame(arabic.face);
  const gui::AccessNode* area = view.find(gui::Role::ScrollArea, "character-map");
  ASSERT_TRUE(area);
  const gui::Id id = area->id;
  // The first face opened scrolled down to its Arabic heading.
  ASSERT_GT(gui::ScrollState::load(view.runner.ctx(), id).offset, 0.0f);

  // Another face whose script has no opening block: its map starts at the top, not where the
  // previous face's list stood.
  view.script.reset();
  ASSERT_TRUE(view.frames_until(latin.face, [&] { return !view.map.rows.empty(); }));
  view.frame(latin.face);
  // Two frames after the rows exist, so the reset scroll has been applied to the shared scroll
  // area.
  view.frame(latin.face);
  EXPECT_EQ(gui::ScrollState::load(view.runner.ctx(), id).offset, 0.0f);
}

}  // namespace
}  // namespace tolvane
