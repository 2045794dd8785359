/*
 * Tests the preview loader from its parts up. The helpers build small fonts in memory, write them
 * into a temporary directory and load them back by path and face identity. The first tests cover
 * family names, the choice of text samples and error codes. The PreviewLoaderTest cases cover each
 * failure code, the 32 MiB limit, the font and raster paths and stopping through
 * load_preview_face_while. The last tests run preview_loader_loop on a thread over bounded
 * channels while counting repaints, then drive PreviewLoader with an injected spawn function to
 * reach its busy and unavailable states.
 */
#include "previews/preview_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "previews/preview_fonts.h"
#include "test_support/face_records.h"
#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Glyph 0 stays empty. Glyphs 1 to count - 1 are rectangles whose right edge grows by 20 units per
// glyph, so every one of them has ink and no two are alike.
std::vector<Bytes> ink_glyphs(int count) {
  std::vector<Bytes> glyphs{Bytes{}};
  for (int i = 1; i < count; ++i)
    glyphs.push_back(
        outline_glyph({rectangle(50, 0, static_cast<std::int16_t>(200 + 20 * i), 600)}));
  return glyphs;
}

// Maps count - 1 consecutive code points from `first` onto glyphs 1 upward and leaves glyph 0
// unmapped: from('a', 27) maps 'a' to glyph 1 through 'z' to glyph 26.
std::map<std::uint32_t, std::uint16_t> from(std::uint32_t first, int count) {
  std::map<std::uint32_t, std::uint16_t> map;
  for (int g = 1; g < count; ++g) map[first + g - 1] = static_cast<std::uint16_t>(g);
  return map;
}

// Latin letters: a face with a preview language (English) that takes the font path.
Bytes latin_font() {
  return build_sfnt(outline_font_tables(ink_glyphs(27), {{3, 1, cmap_format4(from('a', 27))}}));
}

// Arrows only: no catalogue language, so the raster path.
Bytes arrows_font() {
  return build_sfnt(outline_font_tables(ink_glyphs(20), {{3, 1, cmap_format4(from(0x2190, 20))}}));
}

// A (3, 0) map; with OS/2 code pages 0 the face is a symbol face.
Bytes symbol_font(bool ink = true) {
  // Without ink all 20 glyphs are empty byte strings, which the loader reports as
  // NoDrawableGlyphs.
  auto tables = outline_font_tables(ink ? ink_glyphs(20) : std::vector<Bytes>(20),
                                    {{3, 0, cmap_format4(from(0xF041, 20))}});
  Os2Options os2;
  // Zero code page bits together with the (3, 0) map make this a symbol face.
  os2.code_page_range1 = 0;
  set_table(tables, "OS/2", os2_table(os2));
  return build_sfnt(tables);
}

// The identity a scan records is the SHA-256 of the whole file plus the face's index in it. For a
// collection, the digest is therefore the collection's.
FaceId id_of(const Bytes& bytes, std::uint32_t index = 0) {
  return FaceId{sha256_of(ByteView(bytes.data(), bytes.size())), index};
}

class PreviewLoaderTest : public ::testing::Test {
 protected:
  // The 32 MiB tests rely on a larger `size` reading back as `bytes` followed by zeros up to that
  // size.
  fs::path write(const std::string& name, const Bytes& bytes, std::uint64_t size = 0) {
    const fs::path path = temp_ / name;
    testing::write_sparse_file(path, bytes, size);
    return path;
  }

  TempDir temp_;
};

std::optional<PreviewError> error_of(const PreviewLoad& load) {
  if (const auto* e = std::get_if<PreviewError>(&load)) return *e;
  return std::nullopt;
}

TEST(PreviewFamilyName, DigestInLowerCaseHexThenTheIndex) {
  FaceId id;
  // Byte i holds i * 8 + 10, so the digest begins 0a, 12, 1a. The name is 64 lowercase hex digits,
  // a hyphen and the index.
  for (std::size_t i = 0; i < 32; ++i) id.sha256[i] = static_cast<std::uint8_t>(i * 8 + 10);
  id.index = 2;
  EXPECT_EQ(preview_family_name(id),
            "preview-0a121a222a323a424a525a626a727a828a929aa2aab2bac2cad2dae2eaf2fa02-2");
  // A default identity gives 64 zeros and index 0.
  EXPECT_EQ(preview_family_name(FaceId{}), "preview-" + std::string(64, '0') + "-0");
}

TEST(ShowsTextSamples, AUnicodeFaceThatCoversALanguage) {
  const FaceRecord english = with_languages(face("Latin"), {{"en"}});
  FaceRecord with_script = english;
  with_script.scripts.push_back({"Latn", 10, 10, Grade::Full});
  FaceRecord symbol = with_script;
  symbol.cmap_kind = CmapKind::symbol();
  FaceRecord legacy = with_script;
  legacy.cmap_kind = CmapKind::legacy_codepage(1256);
  struct Case {
    const char* what;
    FaceRecord face;
    bool samples;
  };
  // Language rows decide: any covered language, full or partial, gives samples. A symbol map or a
  // legacy code page turns samples off even when a language and its script are covered.
  const Case cases[] = {
      {"a covered language and its script", with_script, true},
      {"a covered language alone", english, true},
      {"no language rows", face("Arrows"), false},
      {"a partly covered language", with_languages(face("Some"), {{"en", Grade::Partial, 3}}),
       true},
      {"no covered language", with_languages(face("None"), {{"en", Grade::None}}), false},
      {"a symbol map", symbol, false},
      {"a legacy code page", legacy, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shows_text_samples(c.face), c.samples) << c.what;
}

TEST(PreviewErrorCodes, TextKeysSkipTheLimitRow) {
  EXPECT_EQ(preview_error_text_key(PreviewError::ByteBudget), TextKey::FontOverPreviewBudget);
  EXPECT_EQ(preview_error_text_key(PreviewError::RendererTables),
            TextKey::RendererTablesUnloadable);
  EXPECT_EQ(preview_error_text_key(PreviewError::WorkerUnavailable),
            TextKey::CharacterMapWorkerUnavailable);
  EXPECT_EQ(preview_error_text_key(PreviewError::NoDrawableGlyphs), TextKey::NoDrawableCharacters);
  // Numeric codes convert back up to 12; code 13 has no error.
  EXPECT_EQ(preview_error_from_code(12), PreviewError::NoDrawableGlyphs);
  EXPECT_FALSE(preview_error_from_code(13));
}

TEST_F(PreviewLoaderTest, FailureCodes) {
  const Bytes latin = latin_font();
  const fs::path fifo = temp_ / "fifo.ttf";
  // A named pipe with no writer: opening it must fail as Open rather than wait for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path link = temp_ / "link.ttf";
  // The link points at a real copy of the font, so only the link itself can cause the Open error.
  fs::create_symlink(write("target.ttf", latin), link);
  // A thousand bytes of value 7 are no font. Used as the indexed identity, they also make any
  // other file count as Changed.
  const Bytes junk(1000, 7);
  const Bytes ttc =
      build_ttc({outline_font_tables(ink_glyphs(27), {{3, 1, cmap_format4(from('a', 27))}}),
                 outline_font_tables(ink_glyphs(5), {{3, 1, cmap_format4(from('a', 5))}})});

  struct Case {
    const char* what;
    fs::path path;
    FaceId id;
    PreviewError expected;
  };
  // Each case pairs a path with the identity the loader checks. Passing the identity of other
  // bytes simulates a file that changed after the scan.
  const Case cases[] = {
      {"missing file", temp_ / "missing.ttf", id_of(latin), PreviewError::Open},
      {"a FIFO never blocks", fifo, id_of(latin), PreviewError::Open},
      {"a symbolic link", link, id_of(latin), PreviewError::Open},
      // Reading this process's memory at address 0 fails with EIO.
      {"unreadable bytes", "/proc/self/mem", id_of(latin), PreviewError::Read},
      {"over 32 MiB", write("big.ttf", latin, 33'554'433), id_of(latin), PreviewError::TooLarge},
      {"other bytes than indexed", write("other.ttf", latin), id_of(junk), PreviewError::Changed},
      {"not a font", write("junk.ttf", junk), id_of(junk), PreviewError::Invalid},
      {"face 3 of two", write("two.ttc", ttc), id_of(ttc, 3), PreviewError::FaceAbsent},
      {"nothing drawable", write("blank.ttf", symbol_font(false)), id_of(symbol_font(false)),
       PreviewError::NoDrawableGlyphs},
  };
  for (const Case& c : cases) {
    const PreviewLoad load = load_preview_face(c.path, c.id, false);
    EXPECT_EQ(error_of(load), c.expected) << c.what;
  }
}

TEST_F(PreviewLoaderTest, ExactlyThirtyTwoMiBIsRead) {
  // Zeros to the limit: read and hashed, then refused by the font reader, not by the size.
  const Bytes zeros(33'554'432, 0);
  // An empty byte list with a size gives a file of 33,554,432 zeros, exactly 32 MiB. Its identity
  // matches, so the only refusal left is the font reader's Invalid.
  const fs::path path = write("limit.ttf", {}, zeros.size());
  EXPECT_EQ(error_of(load_preview_face(path, id_of(zeros), false)), PreviewError::Invalid);
}

TEST_F(PreviewLoaderTest, AFileChangedAfterTheScanIsRefused) {
  const Bytes latin = latin_font();
  const fs::path path = write("a.ttf", latin);
  const FaceId indexed = id_of(latin);
  ASSERT_TRUE(std::holds_alternative<PreviewFont>(load_preview_face(path, indexed, false)));
  Bytes same_size = latin;
  // Flipping the last byte keeps the size unchanged, so only the digest comparison can notice.
  same_size[same_size.size() - 1] ^= 0xFF;
  write("a.ttf", same_size);
  EXPECT_EQ(error_of(load_preview_face(path, indexed, false)), PreviewError::Changed);
}

TEST_F(PreviewLoaderTest, AFileThatGrowsPastTheLimitWhileLoadingIsTooLarge) {
  const Bytes latin = latin_font();
  const fs::path path = write("grows.ttf", latin);
  int steps = 0;
  // The check before the read grows the file past 32 MiB.
  const auto grow_before_read = [&] {
    // The file is rewritten at 33,554,433 bytes, one past the limit, on the second check, after
    // the load has begun.
    if (++steps == 2) write("grows.ttf", latin, 33'554'433);
    return true;
  };
  const auto load = load_preview_face_while(path, id_of(latin), false, grow_before_read);
  // The callback always answers true, so the load runs to the end and a result is present.
  ASSERT_TRUE(load);
  EXPECT_EQ(error_of(*load), PreviewError::TooLarge);
}

TEST_F(PreviewLoaderTest, FontPathHandsOverTheWholeFile) {
  const Bytes latin = latin_font();
  const auto load = load_preview_face(write("latin.ttf", latin), id_of(latin), false);
  const auto* font = std::get_if<PreviewFont>(&load);
  ASSERT_TRUE(font);
  // A single-face file is face 0.
  EXPECT_EQ(font->face_index, 0u);
  ASSERT_EQ(font->bytes->size(), latin.size());
  // The bytes handed over are exactly the file's contents.
  EXPECT_TRUE(std::equal(latin.begin(), latin.end(), font->bytes->data()));
}

TEST_F(PreviewLoaderTest, RasterPath) {
  const Bytes latin = latin_font(), arrows = arrows_font(), symbol = symbol_font();
  auto legacy_tables =
      outline_font_tables(ink_glyphs(20), {{3, 0, cmap_format4(from(0xF041, 20))}});
  // The default OS/2 options are used here, unlike symbol_font, which sets the code pages to 0.
  const Bytes legacy = build_sfnt(legacy_tables);  // OS/2 code page 1252
  struct Case {
    const char* what;
    Bytes font;
    bool raster;
    std::uint32_t first;
  };
  // A symbol map and a legacy code page take the raster path even when the font path is asked for.
  // So does a face with no preview language, and any face when a raster is requested.
  const Case cases[] = {
      {"symbol map, font asked", symbol, false, 0xF041},
      {"legacy code page, font asked", legacy, false, 0xF041},
      {"no preview language", arrows, false, 0x2190},
      {"raster asked", latin, true, 'a'},
  };
  for (const Case& c : cases) {
    const auto load = load_preview_face(write("r.ttf", c.font), id_of(c.font), c.raster);
    const auto* page = std::get_if<GlyphPage>(&load);
    ASSERT_TRUE(page) << c.what;
    // Each page is 512 by 128 pixels with 16 cells, and the first cell holds the lowest mapped
    // code point.
    EXPECT_EQ(page->width, 512u) << c.what;
    EXPECT_EQ(page->height, 128u) << c.what;
    ASSERT_EQ(page->cells.size(), 16u) << c.what;
    EXPECT_EQ(page->cells.front().codepoint, c.first) << c.what;
  }
}

TEST_F(PreviewLoaderTest, StopsAtTheNextStepWhenTheInterfaceIsGone) {
  const Bytes latin = latin_font();
  const fs::path path = write("a.ttf", latin);
  // The callback answers yes `allowed` times and then no. The load must stop at that no, so it
  // returns nothing and is asked exactly allowed + 1 times; up to four allowed steps are covered.
  for (int allowed = 0; allowed < 5; ++allowed) {
    int asked = 0;
    const auto load =
        load_preview_face_while(path, id_of(latin), false, [&] { return asked++ < allowed; });
    EXPECT_FALSE(load) << allowed;
    EXPECT_EQ(asked, allowed + 1);
  }
}

// Counts repaints and lets a test wait for the n-th.
struct RepaintCounter {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  // The handle's callback runs on the loader's thread. The count changes under the mutex and every
  // waiter is woken.
  RepaintHandle handle() {
    return RepaintHandle([this] {
      std::lock_guard lock(mutex);
      ++count;
      changed.notify_all();
    });
  }
  void wait_for(int n) {
    std::unique_lock lock(mutex);
    // The predicate form ignores spurious wakeups and returns at once when the count is already
    // reached.
    changed.wait(lock, [&] { return count >= n; });
  }
};

TEST_F(PreviewLoaderTest, LoopAnswersInOrderAndEndsWithItsRequester) {
  const Bytes latin = latin_font(), arrows = arrows_font();
  const fs::path a = write("a.ttf", latin), b = write("b.ttf", arrows);
  auto [request_tx, request_rx] = make_bounded_channel<PreviewRequest>(64);
  // A reply channel with one place makes the loop wait until each reply is taken, so replies
  // arrive one at a time.
  auto [reply_tx, reply_rx] = make_bounded_channel<PreviewReply>(1);
  RepaintCounter repaints;
  std::thread loader(preview_loader_loop, std::move(request_rx), std::move(reply_tx),
                     repaints.handle());

  // try_send gives back nothing when the request is accepted.
  ASSERT_FALSE(request_tx.try_send({a, id_of(latin), false}));
  ASSERT_FALSE(request_tx.try_send({b, id_of(arrows), false}));
  ASSERT_FALSE(request_tx.try_send({temp_ / "gone.ttf", id_of(latin), false}));
  { auto dropped = std::move(request_tx); }  // the requests in hand are still answered

  // Replies come in request order: the Latin face by the font path, the arrows face as a raster
  // page, and the missing file as Open.
  const auto first = reply_rx.recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->face_id, id_of(latin));
  EXPECT_TRUE(std::holds_alternative<PreviewFont>(first->load));
  const auto second = reply_rx.recv();
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<GlyphPage>(second->load));
  const auto third = reply_rx.recv();
  ASSERT_TRUE(third);
  EXPECT_EQ(error_of(third->load), PreviewError::Open);
  // Once the requests are answered and their channel is closed, the loop returns. Its reply sender
  // goes with it, so recv then yields nothing.
  loader.join();
  EXPECT_FALSE(reply_rx.recv());
  // There is one repaint per reply. The count is read after join, so no lock is needed.
  EXPECT_EQ(repaints.count, 3);
}

TEST_F(PreviewLoaderTest, ThreadAnswersThroughTheInterfaceEnd) {
  const Bytes latin = latin_font();
  const fs::path path = write("a.ttf", latin);
  RepaintCounter repaints;
  PreviewLoader loader = PreviewLoader::start(repaints.handle());
  ASSERT_TRUE(loader.started());
  EXPECT_EQ(loader.request({path, id_of(latin), false}), PreviewLoader::Sent::Yes);
  // The test relies on a repaint meaning a reply is already waiting to be taken.
  repaints.wait_for(1);
  bool gone = true;
  const auto reply = loader.take_reply(&gone);
  EXPECT_FALSE(gone);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(std::holds_alternative<PreviewFont>(reply->load));
  // With the one reply taken, take_reply returns nothing, and `gone` stays false while the thread
  // still holds its ends.
  EXPECT_FALSE(loader.take_reply(&gone));
  EXPECT_FALSE(gone);
}

TEST_F(PreviewLoaderTest, FullQueueIsBusyAndAThreadThatCannotStartFailsAtOnce) {
  // A thread that never runs but holds its channel ends: the queue fills up.
  std::function<void()> held;
  // The spawn function stores the thread body without running it and reports success, so the
  // loader counts as started while nothing drains its queue.
  PreviewLoader idle = PreviewLoader::start({}, [&](const std::string& name, auto body) {
    EXPECT_EQ(name, "ambrel-previews");
    held = std::move(body);
    return Result<void, IoError>{};
  });
  const PreviewRequest request{temp_ / "x.ttf", FaceId{}, false};
  // Nothing drains the queue, so exactly kPreviewRequestCapacity requests fit before Busy.
  for (std::size_t i = 0; i < kPreviewRequestCapacity; ++i)
    ASSERT_EQ(idle.request(request), PreviewLoader::Sent::Yes) << i;
  EXPECT_EQ(idle.request(request), PreviewLoader::Sent::Busy);
  bool gone = true;
  EXPECT_FALSE(idle.take_reply(&gone));
  EXPECT_FALSE(gone);
  // Destroying the stored body destroys the channel ends it captured, which the interface side
  // then sees as disconnected.
  held = nullptr;  // the thread's ends go away
  EXPECT_EQ(idle.request(request), PreviewLoader::Sent::Unavailable);
  EXPECT_FALSE(idle.take_reply(&gone));
  EXPECT_TRUE(gone);

  // A spawn that fails with EAGAIN leaves the loader not started. It answers Unavailable and
  // reports the thread gone from the first call.
  PreviewLoader failed = PreviewLoader::start({}, [](const std::string&, auto) {
    return Result<void, IoError>(fail(io_error_from_errno(EAGAIN)));
  });
  EXPECT_FALSE(failed.started());
  EXPECT_EQ(failed.request(request), PreviewLoader::Sent::Unavailable);
  EXPECT_FALSE(failed.take_reply(&gone));
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace tolvane
