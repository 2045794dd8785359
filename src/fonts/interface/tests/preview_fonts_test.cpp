/*
 * Tests the preview font cache that `receive_preview_reply`, `drain_preview_replies`,
 * `request_preview` and `sync_preview_fonts` keep together. The cases check the global limit of 64
 * interface fonts (base fonts plus previews, fallbacks excluded) and the 48 MiB byte budget,
 * least-recently-used eviction and over-budget marks, and trimming of faces not drawn. They also
 * cover sharing of a collection's bytes, failure codes, the pending-request cap, and the loader
 * thread going missing or doing real work. The fixture's loader never runs, so replies are built
 * and fed in by hand; a frame mimics the shell's drain, request, sync order.
 */
#include "previews/preview_fonts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fontindex/font_file.h"
#include "gui/headless.h"
#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"
#include "ui_text/own_texts.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Sizes below are whole mebibytes so they compare exactly against byte budgets; 4 * kMiB is
// 4,194,304 bytes.
constexpr std::uint64_t kMiB = 1'048'576;

// Gives each n its own id by writing its two low bytes into the first two hash bytes, e.g. n = 300
// gives sha256[0] = 1 and sha256[1] = 44; only n in 0..65535 are told apart.
FaceId face_id(int n) {
  FaceId id;
  id.sha256[0] = static_cast<std::uint8_t>(n >> 8);
  id.sha256[1] = static_cast<std::uint8_t>(n);
  return id;
}

// Only the id matters: the idle loader never opens the path, so a path that does not exist is
// enough.
FaceRecord face(int n) {
  FaceRecord r;
  r.id = face_id(n);
  r.path = "/nonexistent/face.ttf";
  return r;
}

// Font bytes as the loader hands them over: read from a (sparse) file of `size` bytes.
std::shared_ptr<const FontBytes> bytes_of_size(const TempDir& dir, std::uint64_t size) {
  // The size is in the file name, so faces that share a size share a file. Sparse files keep
  // multi-MiB cases cheap on disk, and the 64 MiB read limit lets a file just over the 48 MiB
  // budget be read, so the cache refuses it rather than the reader.
  const fs::path path = dir / ("bytes-" + std::to_string(size));
  write_sparse_file(path, size);
  Limits limits;
  limits.max_file_bytes = 64 * kMiB;
  auto bytes = read_font_file(path, limits);
  EXPECT_TRUE(bytes.has_value());
  return std::make_shared<const FontBytes>(std::move(*bytes));
}

// A successful font load of face n at collection index 0, sharing the given bytes.
PreviewReply font_reply(int n, std::shared_ptr<const FontBytes> bytes) {
  return {face_id(n),
          PreviewLoad(std::in_place_type<PreviewFont>, PreviewFont{std::move(bytes), 0})};
}

// A raster of 512 x 128 four-byte pixels, 262,144 bytes in all, which is the size
// `ARasterIsATextureNamedAfterTheFace` expects from `preview_bytes`; one cell maps '!' to glyph 3.
PreviewReply raster_reply(int n) {
  GlyphPage page;
  page.width = 512;
  page.height = 128;
  page.pixels.assign(512 * 128, 0xFFFFFFFFu);
  page.cells = {{0x21, 3}};
  return {face_id(n), PreviewLoad(std::in_place_type<GlyphPage>, std::move(page))};
}

PreviewReply failed_reply(int n, PreviewError e) {
  return {face_id(n), PreviewLoad(e)};
}

// A loader thread that never runs but holds its channel ends: requests stay pending.
struct IdleLoader {
  // The body the spawn received and never ran; setting it to null destroys what it captured, which
  // is how a test makes the loader's channel ends vanish.
  std::function<void()> body;
  // Reports a successful start without running the body. The lambda captures this, so the
  // IdleLoader must outlive every PreviewFonts built from it; the fixture declares `idle_` before
  // `fonts_` for that reason.
  PreviewLoader::Spawn spawn() {
    return [this](const std::string&, std::function<void()> b) {
      body = std::move(b);
      return Result<void, IoError>{};
    };
  }
};

class PreviewFontsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so `runner_` and `idle_` exist before
  // `init_preview_fonts` uses them.
  PreviewFontsTest() : fonts_(init_preview_fonts(runner_.ctx(), idle_.spawn())) {}

  // One frame of the shell: drain, the frame's requests, sync.
  void frame(const std::vector<int>& drawn) {
    // Replies are drained first, and `requested` is cleared so only this frame's draws count as
    // drawn when sync trims and installs.
    runner_.run_frame([&](gui::Context& ctx) {
      drain_preview_replies(fonts_, ctx);
      fonts_.requested.clear();
      for (const int n : drawn) request_preview(fonts_, face(n));
      sync_preview_fonts(fonts_, ctx);
    });
  }
  // Feeds a reply in outside any frame, as if drained between frames.
  void receive(PreviewReply reply) {
    receive_preview_reply(fonts_, runner_.ctx(), std::move(reply));
  }
  // Counts font and raster previews alike, since both take a slot in the LRU.
  std::size_t loaded() const { return fonts_.fonts.size() + fonts_.rasters.size(); }
  bool is_loaded(int n) const {
    return fonts_.fonts.contains(face_id(n)) || fonts_.rasters.contains(face_id(n));
  }

  TempDir temp_;
  IdleLoader idle_;
  gui::HeadlessRunner runner_;
  PreviewFonts fonts_;
};

TEST_F(PreviewFontsTest, StartsWithTheBaseFontsThenTheArabicFontOnceThenTheScriptFallbacks) {
  // Five base fonts, then the fallbacks for the scripts of the program's own texts.
  EXPECT_EQ(fonts_.base_fonts.font_count(), 5u + fonts_.interface_fallbacks);
  // The extra one is the CJK font appended after the script fallbacks.
  EXPECT_EQ(fonts_.interface_fallbacks, gui::script_fallback_fonts().size() + 1);
  EXPECT_EQ(fonts_.failures, 0u);
  EXPECT_EQ(fonts_.generation, 0u);
  // An empty frame runs a sync, after which `font_definitions` holds what init prepared.
  frame({});
  const auto defs = runner_.ctx().font_definitions();
  EXPECT_EQ(defs->font_count(), fonts_.base_fonts.font_count());
  const auto& prop = defs->families.at(gui::FontFamily::proportional());
  // Expected proportional order: the base keys, the Arabic UI font, each script fallback in turn,
  // then the CJK subset last so it is consulted only for what the others lack.
  std::vector<std::string> expected = {
      std::string(gui::kProportionalFontKey), std::string(gui::kSymbolsFontKey),
      std::string(gui::kSymbolsAltFontKey), std::string(gui::kArabicUiFontKey)};
  for (const gui::StoredFont& f : gui::script_fallback_fonts()) expected.emplace_back(f.key);
  expected.emplace_back(kCjkUiFontKey);
  EXPECT_EQ(prop, expected);
  // The fallbacks are the program's own bytes, shared, never copied.
  const auto& hebrew = gui::script_fallback_fonts().front();
  // Equal data pointers show the definitions hold the program's own bytes rather than a copy.
  EXPECT_EQ(defs->font_data.at(std::string(hebrew.key))->bytes.span().data(), hebrew.bytes.data());
}

// Every character of the program's own texts (the text table, the block names and the
// catalogue's language names, native names among them) has a glyph in the interface's fonts.
TEST_F(PreviewFontsTest, EveryCharacterOfTheProgramsOwnTextsHasAGlyph) {
  const std::u32string chars = own_text_characters();
  // Makes sure these letters are in the texts at all, so the coverage check below is not passing
  // on an empty set.
  for (const char32_t c : std::u32string(U"עבदবதไ简繁日한አՀქ")) {
    EXPECT_NE(chars.find(c), std::u32string::npos)
        << "a native name's letter U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  // `next_font_definitions` includes the fallbacks added at init even before any frame has synced.
  const std::u32string missing =
      gui::unmapped_characters(runner_.ctx().next_font_definitions(),
                               gui::FontFamily::proportional(), own_text_characters_utf8());
  std::string listed;
  for (const char32_t c : missing)
    listed += fmt::format(" U+{:04X}", static_cast<std::uint32_t>(c));
  EXPECT_TRUE(missing.empty()) << "without a glyph:" << listed;
  // Without the fallbacks the native names of those scripts had none.
  const std::u32string base_missing =
      gui::unmapped_characters(gui::FontDefinitions::interface_defaults(),
                               gui::FontFamily::proportional(), own_text_characters_utf8());
  // Hebrew and Korean letters have no glyph in the defaults, so the fallbacks are what cover them.
  EXPECT_NE(base_missing.find(U'ע'), std::u32string::npos);
  EXPECT_NE(base_missing.find(U'한'), std::u32string::npos);
}

TEST_F(PreviewFontsTest, TheLastFallbackHoldsOnlyWhatTheOtherFontsLack) {
  // The subset made by the build maps the Chinese, Japanese and Korean letters of the native
  // names and nothing the other interface fonts already draw.
  gui::FontDefinitions without = runner_.ctx().next_font_definitions();
  // Removing the CJK key leaves exactly the characters that only it maps.
  std::erase(without.families[gui::FontFamily::proportional()], std::string(kCjkUiFontKey));
  const std::u32string left = gui::unmapped_characters(without, gui::FontFamily::proportional(),
                                                       own_text_characters_utf8());
  // This must match what the build subsets the last fallback to; a new native name with another
  // such letter changes this string.
  EXPECT_EQ(left, U"中体文日本简繁語體국어한") << "ordered by code point";
  gui::FontDefinitions only_cjk;
  only_cjk.font_data[std::string(kCjkUiFontKey)] =
      runner_.ctx().next_font_definitions().font_data.at(std::string(kCjkUiFontKey));
  only_cjk.families[gui::FontFamily::proportional()] = {std::string(kCjkUiFontKey)};
  // A family holding only the CJK font maps none of "Aa1", showing the subset carries nothing
  // beyond those letters.
  EXPECT_EQ(gui::unmapped_characters(only_cjk, gui::FontFamily::proportional(), "Aa1"), U"Aa1");
}

TEST_F(PreviewFontsTest, GlobalBudgets) {
  const auto small = bytes_of_size(temp_, 1000);
  const auto four = bytes_of_size(temp_, 4 * kMiB);
  struct Case {
    const char* what;
    int loaded;                  // faces 0.. loaded before, in this order
    bool four_mib;               // each of them 4 MiB (else 1000 bytes)
    std::vector<int> not_drawn;  // of those, the faces not drawn
    bool new_drawn;              // the new face is drawn too
    bool new_raster;             // the new face is a raster preview
    std::optional<int> evicted;  // the face that goes
    bool marked;                 // it is marked over budget
  };
  // Traces: with 5 base fonts, 58 loaded plus one new is 64 and fits, while 59 plus one is 65 and
  // one must go. Among faces not drawn the oldest goes (0 before 7). If every face is drawn, the
  // newcomer goes and is marked RendererBudget, and if the newcomer is not drawn it goes unmarked.
  // For bytes, 12 x 4 MiB = 48 MiB fits and a thirteenth would make 52 MiB.
  const Case cases[] = {
      {"59 previews fit", 58, false, {}, true, false, std::nullopt, false},
      {"the sixtieth evicts the oldest not drawn", 59, false, {0, 7}, true, false, 0, false},
      {"a raster counts as an entry", 59, false, {3}, true, true, 3, false},
      {"all drawn: the newest goes and is marked", 59, false, {}, true, false, 59, true},
      {"the new face not drawn goes quietly", 59, false, {}, false, false, 59, false},
      {"12 x 4 MiB fit in 48 MiB", 11, true, {}, true, false, std::nullopt, false},
      {"the thirteenth 4 MiB face is over 48 MiB", 12, true, {}, true, false, 12, true},
      {"over 48 MiB, the oldest not drawn goes", 12, true, {2}, true, false, 2, false},
  };
  for (const Case& c : cases) {
    // A fresh runner and cache per case so no state carries over; each `idle_.spawn()` overwrites
    // `idle_.body`.
    gui::HeadlessRunner runner;
    PreviewFonts fonts = init_preview_fonts(runner.ctx(), idle_.spawn());
    const int fresh = c.loaded;
    // Visibility is set before any reply, since eviction at receive time decides by what is drawn.
    for (int n = 0; n <= fresh; ++n) {
      const bool drawn =
          n == fresh ? c.new_drawn
                     : std::find(c.not_drawn.begin(), c.not_drawn.end(), n) == c.not_drawn.end();
      if (drawn) fonts.visible.insert(face_id(n));
    }
    for (int n = 0; n < c.loaded; ++n)
      receive_preview_reply(fonts, runner.ctx(), font_reply(n, c.four_mib ? four : small));
    ASSERT_EQ(fonts.fonts.size(), static_cast<std::size_t>(c.loaded)) << c.what;
    // A mark bumps the generation exactly once; a quiet eviction leaves it as it was.
    const std::uint64_t generation = fonts.generation;
    receive_preview_reply(
        fonts, runner.ctx(),
        c.new_raster ? raster_reply(fresh) : font_reply(fresh, c.four_mib ? four : small));
    for (int n = 0; n <= fresh; ++n) {
      const bool expect_loaded = !c.evicted || *c.evicted != n;
      EXPECT_EQ(fonts.fonts.contains(face_id(n)) || fonts.rasters.contains(face_id(n)),
                expect_loaded)
          << c.what << ": face " << n;
    }
    // Base fonts and previews, fallbacks excluded, never exceed 64 after the reply.
    EXPECT_LE(fonts.base_fonts.font_count() - fonts.interface_fallbacks + fonts.fonts.size() +
                  fonts.rasters.size(),
              64u)
        << c.what;
    // The LRU holds exactly one entry per loaded font or raster.
    EXPECT_EQ(fonts.lru.size(), fonts.fonts.size() + fonts.rasters.size()) << c.what;
    if (c.evicted) {
      EXPECT_EQ(fonts.over_budget.contains(face_id(*c.evicted)), c.marked) << c.what;
      EXPECT_EQ(preview_error_code(fonts, face_id(*c.evicted)),
                c.marked ? std::optional(PreviewError::RendererBudget) : std::nullopt)
          << c.what;
      EXPECT_EQ(fonts.generation, generation + (c.marked ? 1 : 0)) << c.what;
    }
    // Budget evictions are not failures.
    EXPECT_TRUE(fonts.failed.empty()) << c.what;
  }
}

TEST_F(PreviewFontsTest, PreviewsNotDrawnAreTrimmedToFourEntriesAndFourMiB) {
  const auto small = bytes_of_size(temp_, 1000);
  const auto two = bytes_of_size(temp_, 2 * kMiB);
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<const FontBytes>> loaded;  // faces 0.., oldest first
    int rasters;                                           // then this many rasters
    std::vector<int> kept;
  };
  // Newest faces are kept first. Three of 2 MiB keep faces 1 and 2 at 4 MiB, because adding face 0
  // would make 6 MiB. Two of 2 MiB with two rasters keep 2 MiB + 2 x 262,144 bytes = 2.5 MiB,
  // because adding face 0 would make 4.5 MiB.
  const Case cases[] = {
      {"four stay", {small, small, small, small}, 0, {0, 1, 2, 3}},
      {"six become the four newest", {small, small, small, small, small, small}, 0, {2, 3, 4, 5}},
      {"three of 2 MiB keep 4 MiB", {two, two, two}, 0, {1, 2}},
      {"2 MiB and 2 MiB and rasters", {two, two}, 2, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    gui::HeadlessRunner runner;
    PreviewFonts fonts = init_preview_fonts(runner.ctx(), idle_.spawn());
    int n = 0;
    // Drawn while they load, then scrolled out of view all at once.
    std::vector<int> all;
    for (std::size_t i = 0; i < c.loaded.size() + static_cast<std::size_t>(c.rasters); ++i)
      all.push_back(static_cast<int>(i));
    // All are visible while replies arrive, so none is evicted before the trim under test.
    for (int f : all) fonts.visible.insert(face_id(f));
    for (const auto& bytes : c.loaded)
      receive_preview_reply(fonts, runner.ctx(), font_reply(n++, bytes));
    for (int r = 0; r < c.rasters; ++r)
      receive_preview_reply(fonts, runner.ctx(), raster_reply(n++));
    ASSERT_EQ(fonts.fonts.size() + fonts.rasters.size(), all.size()) << c.what;
    // A sync with nothing requested treats every preview as out of view, which triggers the trim.
    runner.run_frame([&](gui::Context& ctx) {
      fonts.requested.clear();
      sync_preview_fonts(fonts, ctx);
    });
    std::vector<int> kept;
    for (int f : all)
      if (fonts.fonts.contains(face_id(f)) || fonts.rasters.contains(face_id(f))) kept.push_back(f);
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

TEST_F(PreviewFontsTest, TheFacesOfOneFileShareOneCopyOfItsBytesChargedOnce) {
  // Each face of a collection came with a copy of the whole file and was charged for it: four
  // faces of a 17 MB file went over the 48 MiB budget, and the big collections said "Cannot
  // render this font".
  const auto collection_face = [](int file, std::uint32_t index) {
    FaceId id = face_id(file);
    id.index = index;
    return id;
  };
  std::vector<FaceId> faces;  // the least recently used first
  // File 2's faces come first, so they are the least recently used.
  for (const int file : {2, 1}) {
    for (std::uint32_t index = 0; index < 4; ++index) faces.push_back(collection_face(file, index));
  }
  for (const FaceId& id : faces) fonts_.visible.insert(id);
  // Every load reads the file anew, as the loader does.
  for (const FaceId& id : faces) {
    receive({id, PreviewLoad(std::in_place_type<PreviewFont>,
                             PreviewFont{bytes_of_size(temp_, 12 * kMiB), id.index})});
  }
  EXPECT_TRUE(fonts_.over_budget.empty());
  ASSERT_EQ(fonts_.fonts.size(), 8u);
  const auto data_of = [&](const FaceId& id) { return fonts_.fonts.at(id)->bytes.span().data(); };
  for (std::uint32_t index = 1; index < 4; ++index) {
    EXPECT_EQ(data_of(collection_face(1, index)), data_of(collection_face(1, 0))) << index;
    EXPECT_EQ(data_of(collection_face(2, index)), data_of(collection_face(2, 0))) << index;
    EXPECT_EQ(fonts_.fonts.at(collection_face(1, index))->index, index);
  }
  EXPECT_NE(data_of(collection_face(1, 0)), data_of(collection_face(2, 0)));
  // A face's byte charge is its file's full size, not a share of it.
  EXPECT_EQ(preview_bytes(fonts_, collection_face(1, 3)), 12 * kMiB);

  // Only the first face drawn: its sisters hold nothing more than it does and stay; the other
  // file's faces, 12 MiB out of view and used longer ago, go.
  runner_.run_frame([&](gui::Context& ctx) {
    // Only face (1, 0) is drawn. Its sisters add no bytes and stay, while file 2's faces cost 12
    // MiB beyond the 4 MiB allowed for faces not drawn.
    fonts_.requested = {collection_face(1, 0)};
    sync_preview_fonts(fonts_, ctx);
  });
  for (std::uint32_t index = 0; index < 4; ++index) {
    EXPECT_TRUE(fonts_.fonts.contains(collection_face(1, index))) << index;
    EXPECT_FALSE(fonts_.fonts.contains(collection_face(2, index))) << index;
  }
}

TEST_F(PreviewFontsTest, AFontArrivesInstalledFromTheFrameAfterTheSync) {
  // Drawing face 1 sends its request, which the idle loader leaves pending.
  frame({1});
  ASSERT_TRUE(fonts_.pending.contains(face_id(1)));
  // A minimal outline font whose only mapped character, 'a', is glyph 1.
  const Bytes font = build_sfnt(outline_font_tables(
      {Bytes{}, outline_glyph({rectangle(50, 0, 450, 600)})}, {{3, 1, cmap_format4({{'a', 1}})}}));
  const fs::path path = temp_ / "a.ttf";
  write_file(path, std::string(font.begin(), font.end()));
  auto bytes = read_font_file(path, Limits{});
  ASSERT_TRUE(bytes);
  const auto shared = std::make_shared<const FontBytes>(std::move(*bytes));

  std::optional<gui::FontFamily> during_frame;
  std::uint64_t generation = 0;
  // The reply, the request and the family lookup all happen in one frame to show a font is not
  // usable in the frame that received it.
  runner_.run_frame([&](gui::Context& ctx) {
    receive_preview_reply(fonts_, ctx, font_reply(1, shared));
    EXPECT_FALSE(fonts_.pending.contains(face_id(1)));
    fonts_.requested.clear();
    request_preview(fonts_, face(1));
    during_frame = preview_family(fonts_, face_id(1));
    generation = fonts_.generation;
    sync_preview_fonts(fonts_, ctx);
  });
  EXPECT_FALSE(during_frame);
  // The sync installed the new font, bumping the generation once and clearing the dirty flag.
  EXPECT_EQ(fonts_.generation, generation + 1);
  EXPECT_FALSE(fonts_.fonts_dirty);
  const auto family = preview_family(fonts_, face_id(1));
  ASSERT_TRUE(family);
  EXPECT_EQ(family->name(), preview_family_name(face_id(1)));
  runner_.run_frame([&](gui::Context& ctx) {
    const auto defs = ctx.font_definitions();
    ASSERT_TRUE(defs->families.contains(*family));
    EXPECT_EQ(defs->families.at(*family), std::vector{family->name()});
    // Shared with the loader's buffer, not copied.
    EXPECT_EQ(defs->font_data.at(family->name())->bytes.span().data(), shared->data());
    // Laying out 'a' resolves to the preview family and its glyph 1, not to an interface fallback.
    const gui::TextRef text = ctx.layout("a", gui::FontId{20.0f, *family});
    EXPECT_EQ(text->resolved_family(), *family);
    ASSERT_EQ(text->glyphs().size(), 1u);
    EXPECT_EQ(text->glyphs()[0].glyph_id, 1u);
  });
}

TEST_F(PreviewFontsTest, ARasterIsATextureNamedAfterTheFace) {
  frame({4});
  receive(raster_reply(4));
  const RasterPreview* raster = preview_raster(fonts_, face_id(4));
  ASSERT_TRUE(raster);
  EXPECT_TRUE(raster->texture.valid());
  EXPECT_EQ(raster->texture.name(), preview_family_name(face_id(4)));
  EXPECT_EQ(raster->texture.size(), (gui::Vec2{512, 128}));
  EXPECT_EQ(raster->glyphs.size(), 1u);
  // 512 x 128 pixels x 4 bytes.
  EXPECT_EQ(preview_bytes(fonts_, face_id(4)), 262'144u);
  frame({4});
  // A raster face never gets a font family, and once loaded it is not requested again.
  EXPECT_FALSE(preview_family(fonts_, face_id(4)));
  EXPECT_FALSE(fonts_.pending.contains(face_id(4)));
}

TEST_F(PreviewFontsTest, EveryFailureCodeReachesTheFaceAndIsNeverAskedAgain) {
  const PreviewError codes[] = {
      PreviewError::Open,           PreviewError::Metadata,          PreviewError::Read,
      PreviewError::TooLarge,       PreviewError::Changed,           PreviewError::Invalid,
      PreviewError::RendererTables, PreviewError::WorkerUnavailable, PreviewError::FaceAbsent,
      PreviewError::NoCharacterMap, PreviewError::NoDrawableGlyphs};
  std::vector<int> drawn;
  // One face per error code, face n getting codes[n].
  for (int n = 0; n < static_cast<int>(std::size(codes)); ++n) drawn.push_back(n);
  frame(drawn);
  ASSERT_EQ(fonts_.pending.size(), drawn.size());
  for (int n : drawn) {
    const std::uint64_t generation = fonts_.generation;
    receive(failed_reply(n, codes[n]));
    EXPECT_EQ(preview_error_code(fonts_, face_id(n)), codes[n]) << n;
    EXPECT_TRUE(preview_failed(fonts_, face_id(n))) << n;
    // Each failure bumps the generation once so the interface redraws the face with its error.
    EXPECT_EQ(fonts_.generation, generation + 1) << n;
  }
  EXPECT_EQ(fonts_.failures, std::size(codes));
  // Out of view and back: not asked again.
  frame({});
  frame(drawn);
  EXPECT_TRUE(fonts_.pending.empty());

  // A font over 48 MiB is refused for its size.
  receive(font_reply(40, bytes_of_size(temp_, kPreviewByteBudget + 1)));
  EXPECT_EQ(preview_error_code(fonts_, face_id(40)), PreviewError::ByteBudget);
  EXPECT_FALSE(fonts_.fonts.contains(face_id(40)));
  EXPECT_EQ(fonts_.failures, std::size(codes) + 1);
}

TEST_F(PreviewFontsTest, OverBudgetMarksClearOnlyWhenALoadedFaceLeaves) {
  const auto small = bytes_of_size(temp_, 1000);
  std::vector<int> drawn;
  for (int n = 0; n < 60; ++n) drawn.push_back(n);
  frame(drawn);
  // 5 base fonts + 60 faces = 65; every face is drawn, so the newcomer 59 gives way and is marked.
  for (int n = 0; n < 60; ++n) receive(font_reply(n, small));
  // The 60 faces were all drawn: the newest one gave way.
  EXPECT_EQ(loaded(), 59u);
  EXPECT_EQ(preview_error_code(fonts_, face_id(59)), PreviewError::RendererBudget);
  // A marked face is not requested again while it is still drawn.
  frame(drawn);
  EXPECT_FALSE(fonts_.pending.contains(face_id(59)));

  // A face that never loaded enters and leaves: the mark stays.
  drawn.push_back(70);
  // Face 70 was never loaded, so its leaving frees no slot and the mark on 59 stays.
  frame(drawn);
  drawn.pop_back();
  frame(drawn);
  EXPECT_TRUE(preview_failed(fonts_, face_id(59)));
  EXPECT_FALSE(fonts_.pending.contains(face_id(59)));

  // A loaded face scrolls out: the mark clears and the face is asked for again.
  drawn.erase(drawn.begin());
  // Face 0 was loaded and leaves view, freeing a slot, so the mark clears and the next frame asks
  // for 59 again.
  frame(drawn);
  EXPECT_FALSE(preview_failed(fonts_, face_id(59)));
  frame(drawn);
  EXPECT_TRUE(fonts_.pending.contains(face_id(59)));
  // The new load evicts face 0, the oldest face not drawn.
  receive(font_reply(59, small));
  EXPECT_TRUE(is_loaded(59));
  EXPECT_FALSE(is_loaded(0)) << "the face no longer drawn made room";
}

TEST_F(PreviewFontsTest, AMarkOfAFaceNoLongerDrawnIsDropped) {
  const auto small = bytes_of_size(temp_, 1000);
  std::vector<int> drawn;
  for (int n = 0; n < 60; ++n) drawn.push_back(n);
  frame(drawn);
  for (int n = 0; n < 60; ++n) receive(font_reply(n, small));
  ASSERT_TRUE(fonts_.over_budget.contains(face_id(59)));
  drawn.pop_back();
  // Face 59 is no longer drawn, so its mark is dropped and it reports no error at all.
  frame(drawn);
  EXPECT_FALSE(preview_failed(fonts_, face_id(59)));
  EXPECT_FALSE(preview_error_code(fonts_, face_id(59)));
}

TEST_F(PreviewFontsTest, AtMostSixtyFourRequestsPending) {
  std::vector<int> drawn;
  for (int n = 0; n < 70; ++n) drawn.push_back(n);
  // Requests beyond kPendingPreviewLimit are left for later frames rather than failed; face 69,
  // asked for last, is among those left.
  frame(drawn);
  EXPECT_EQ(fonts_.pending.size(), kPendingPreviewLimit);
  EXPECT_FALSE(fonts_.pending.contains(face_id(69)));
  EXPECT_TRUE(fonts_.failed.empty());
}

TEST(PreviewFontsLoader, ALoaderThatCannotStartFailsEveryRequestAtOnce) {
  gui::HeadlessRunner runner;
  // A spawn that fails with EAGAIN: init counts the missing loader as one failure.
  PreviewFonts fonts = init_preview_fonts(runner.ctx(), [](const std::string&, auto) {
    return Result<void, IoError>(fail(io_error_from_errno(EAGAIN)));
  });
  EXPECT_EQ(fonts.failures, 1u);
  runner.run_frame([&](gui::Context& ctx) {
    drain_preview_replies(fonts, ctx);
    request_preview(fonts, face(1));
    sync_preview_fonts(fonts, ctx);
  });
  EXPECT_EQ(preview_error_code(fonts, face_id(1)), PreviewError::WorkerUnavailable);
  EXPECT_TRUE(fonts.pending.empty());
  // Requests after that fail WorkerUnavailable without raising the count.
  EXPECT_EQ(fonts.failures, 1u);
  EXPECT_GT(fonts.generation, 0u);
}

TEST(PreviewFontsLoader, FacesPendingWhenTheLoaderGoesAwayFail) {
  gui::HeadlessRunner runner;
  IdleLoader idle;
  PreviewFonts fonts = init_preview_fonts(runner.ctx(), idle.spawn());
  request_preview(fonts, face(1));
  ASSERT_TRUE(fonts.pending.contains(face_id(1)));
  // Destroying the stored body drops the thread's channel ends, so the drain sees a disconnect and
  // fails what was pending.
  idle.body = nullptr;  // the thread's channel ends go away
  drain_preview_replies(fonts, runner.ctx());
  EXPECT_EQ(preview_error_code(fonts, face_id(1)), PreviewError::WorkerUnavailable);
  EXPECT_TRUE(fonts.pending.empty());
  EXPECT_EQ(fonts.failures, 1u);
  request_preview(fonts, face(2));
  EXPECT_EQ(preview_error_code(fonts, face_id(2)), PreviewError::WorkerUnavailable);
  EXPECT_EQ(fonts.failures, 1u) << "the loader is counted once";
}

// Through the real thread: a Latin face becomes a font family, a symbol face a texture.
TEST(PreviewFontsLoader, TheThreadLoadsFontsAndRasters) {
  TempDir temp;
  // Glyph 0 is empty; glyphs 1..26 are rectangles of growing width, mapped to 'a'..'z' in one font
  // and to 0xF041..0xF05A in the other.
  std::vector<Bytes> glyphs{Bytes{}};
  std::map<std::uint32_t, std::uint16_t> latin_map, symbol_map;
  for (int g = 1; g < 27; ++g) {
    glyphs.push_back(
        outline_glyph({rectangle(50, 0, static_cast<std::int16_t>(200 + 10 * g), 600)}));
    latin_map['a' + g - 1] = static_cast<std::uint16_t>(g);
    symbol_map[0xF040 + g] = static_cast<std::uint16_t>(g);
  }
  const Bytes latin = build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4(latin_map)}}));
  // A (3, 0) symbol cmap with no code page bits, which the index parses as not Unicode, so the
  // loader chooses a raster.
  auto symbol_tables = outline_font_tables(glyphs, {{3, 0, cmap_format4(symbol_map)}});
  Os2Options os2;
  os2.code_page_range1 = 0;
  set_table(symbol_tables, "OS/2", os2_table(os2));
  const Bytes symbol = build_sfnt(symbol_tables);

  std::vector<FaceRecord> records;
  for (const auto& [name, bytes] : {std::pair{"latin.ttf", &latin}, {"symbol.ttf", &symbol}}) {
    const fs::path path = temp / name;
    write_file(path, std::string(bytes->begin(), bytes->end()));
    auto parsed = parse_font_file(path, Limits{});
    ASSERT_TRUE(parsed) << name;
    records.push_back(parsed->front());
  }
  ASSERT_FALSE(records[1].cmap_kind.is_unicode());

  gui::HeadlessRunner runner;
  // With no spawn argument the real loader thread starts.
  PreviewFonts fonts = init_preview_fonts(runner.ctx());
  const auto body = [&](gui::Context& ctx) {
    drain_preview_replies(fonts, ctx);
    fonts.requested.clear();
    for (const FaceRecord& r : records) request_preview(fonts, r);
    sync_preview_fonts(fonts, ctx);
  };
  runner.run_frame(body);
  // Polls for at most 30 seconds; it sleeps only when no repaint was asked, since the loader
  // requests one after each reply.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fonts.pending.empty() && std::chrono::steady_clock::now() < deadline) {
    if (!runner.take_repaint_request()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runner.run_frame(body);
  }
  // One more frame syncs what the last drain received.
  runner.run_frame(body);
  ASSERT_TRUE(fonts.pending.empty());
  EXPECT_TRUE(fonts.failed.empty());
  EXPECT_TRUE(preview_family(fonts, records[0].id));
  EXPECT_FALSE(preview_raster(fonts, records[0].id));
  EXPECT_FALSE(preview_family(fonts, records[1].id));
  const RasterPreview* raster = preview_raster(fonts, records[1].id);
  ASSERT_TRUE(raster);
  // The raster is expected to hold 16 cells, the first for the lowest mapped code point 0xF041.
  EXPECT_EQ(raster->glyphs.size(), 16u);
  EXPECT_EQ(raster->glyphs.front().codepoint, 0xF041u);
}

}  // namespace
}  // namespace tolvane
