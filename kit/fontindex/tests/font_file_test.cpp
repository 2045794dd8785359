/*
 * Tests the font file layer. read_font_file, and open_font_file followed by read_open_font_file,
 * bring a regular file's bytes in under Limits. parse_faces and parse_font_bytes turn bytes into
 * one FaceRecord per face, and parse_font_file does both from a path. Failures are compared as the
 * text of font_index_error_text, so each case pins both the check that trips and its wording.
 * Files live in a temporary directory, sparse where a test needs a large size cheaply, and a
 * stepping clock makes the wall-clock limit deterministic.
 */
#include "fontindex/font_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ByteWriter;

ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// Collapses a result to "ok" or its error text, so each case is a single string comparison.
std::string error_text(const FontResult<std::vector<FaceRecord>>& r) {
  return r ? std::string("ok") : font_index_error_text(r.error());
}

Bytes minimal_font() {
  return testing::build_sfnt(testing::minimal_font_tables());
}

// A 'ttcf' header with the given version and face count, then `offsets` 32-bit face offsets.
Bytes ttc_header(std::uint32_t version, std::uint32_t num_fonts,
                 const std::vector<std::uint32_t>& offsets = {}) {
  // Nothing follows the offsets, so any face offset points into these header bytes or past them.
  ByteWriter w;
  w.tag("ttcf").u32(version).u32(num_fonts);
  for (std::uint32_t o : offsets) w.u32(o);
  return w.take();
}

TEST(ParseFaces, ContainerCases) {
  Bytes woff2 = minimal_font();
  // Keeps a valid font body and only swaps the leading tag, so the container check alone can
  // reject it.
  woff2[0] = 'w', woff2[1] = 'O', woff2[2] = 'F', woff2[3] = '2';
  Bytes woff = minimal_font();
  woff[0] = 'w', woff[1] = 'O', woff[2] = 'F', woff[3] = 'F';
  // Cut to 16 bytes: tag, version, count and its one offset, with none of the version-2 fields
  // that follow.
  Bytes v2_ends_after_offsets = testing::build_ttc({testing::minimal_font_tables()}, 0x00020000);
  v2_ends_after_offsets.resize(16);
  // A file shorter than a 4-byte tag fails as table bounds, not as an unknown container.
  // ttc_header(…, 1, {16}) is exactly 16 bytes, so offset 16 sits at the end (bounds), while 1000
  // lies past it (offset). Two faces with one offset leave the offset table short. Offset 0 points
  // back at the ttcf tag itself, so the face found there is a collection.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"empty file", {}, "malformed font: table bounds"},
      {"three bytes", {0, 1, 0}, "malformed font: table bounds"},
      {"wOFF", woff, "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"wOF2", woff2, "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"unknown tag",
       {'a', 'b', 'c', 'd', 0, 0},
       "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"TTC version 3", ttc_header(0x00030000, 1, {0}), "malformed font: TTC version"},
      {"TTC without its version", {'t', 't', 'c', 'f', 0, 1}, "malformed font: table bounds"},
      {"empty collection", ttc_header(0x00010000, 0), "malformed font: empty collection"},
      {"257 faces", ttc_header(0x00010000, 257), "Faces limit 256 exceeded (257)"},
      // The count is refused before the (missing) offset table is looked at.
      {"300 faces, truncated", ttc_header(0x00010000, 300), "Faces limit 256 exceeded (300)"},
      {"offset table cut short", ttc_header(0x00010000, 2, {12}), "malformed font: table bounds"},
      {"version 2 ends after its offsets", v2_ends_after_offsets, "malformed font: table bounds"},
      {"face offset past the end", ttc_header(0x00010000, 1, {1000}),
       "malformed font: table offset"},
      {"face offset at the end", ttc_header(0x00010000, 1, {16}), "malformed font: table bounds"},
      {"collection inside a collection", ttc_header(0x00010000, 1, {0}),
       "unsupported font container (M0 accepts SFNT/TTC only)"},
  };
  // Every case uses default Limits and the same path, so only the bytes decide the message.
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(parse_faces(view(c.bytes), "x.ttf", Limits{})), c.text) << c.name;
  }
}

// A plain font still counts as one face against max_faces, so a limit of 0 refuses it.
TEST(ParseFaces, SingleFaceNeedsRoomForOneFace) {
  Limits limits;
  limits.max_faces = 0;
  EXPECT_EQ(error_text(parse_faces(view(minimal_font()), "a.ttf", limits)),
            "Faces limit 0 exceeded (1)");
}

// Limits are validated before any input is looked at: 65,536 glyphs is refused for empty bytes and
// for a path that does not exist.
TEST(ParseFaces, InvalidLimitsComeFirst) {
  Limits limits;
  limits.max_glyphs = 65'536;
  EXPECT_EQ(error_text(parse_faces(ByteView(), "a.ttf", limits)),
            "invalid parser limits: glyph bound exceeds SFNT maximum");
  EXPECT_EQ(error_text(parse_font_file("/nonexistent/a.ttf", limits)),
            "invalid parser limits: glyph bound exceeds SFNT maximum");
}

// 40,000,000 zero bytes would fail as malformed if parsed, so getting the FileBytes message shows
// the size check comes first.
TEST(ParseFaces, BytesOverTheLimitAreNotLookedAt) {
  const Bytes big(40'000'000, 0);
  EXPECT_EQ(error_text(parse_font_bytes(view(big), "big.ttf", Limits{})),
            "FileBytes limit 33554432 exceeded (40000000)");
}

// The id comes from the digest of the whole file, and the record keeps the given path and the file
// size; faces of a collection share these and differ only in index.
TEST(ParseFaces, OneRecordPerFaceSharingTheDigest) {
  const Bytes single = minimal_font();
  const auto one = parse_font_bytes(view(single), "one.ttf", Limits{});
  ASSERT_TRUE(one) << error_text(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->at(0).id.index, 0u);
  EXPECT_EQ(one->at(0).id.sha256, sha256_of(view(single)));
  EXPECT_EQ(one->at(0).path, fs::path("one.ttf"));
  EXPECT_EQ(one->at(0).file_size, single.size());
  EXPECT_EQ(one->at(0).format, FontFormat::Ttf);

  const auto tables = testing::minimal_font_tables();
  const Bytes three = testing::build_ttc({tables, tables, tables});
  const auto r = parse_faces(view(three), "three.ttc", Limits{});
  ASSERT_TRUE(r) << error_text(r);
  ASSERT_EQ(r->size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r->at(i).id.index, i);
    EXPECT_EQ(r->at(i).id.sha256, sha256_of(view(three)));
    EXPECT_EQ(r->at(i).file_size, three.size());
    EXPECT_EQ(r->at(i).format, FontFormat::Ttc);
  }
  // A version-2 collection header is accepted as well and yields its one face.
  const auto v2 = parse_faces(view(testing::build_ttc({tables}, 0x00020000)), "v2.ttc", Limits{});
  ASSERT_TRUE(v2) << error_text(v2);
  EXPECT_EQ(v2->size(), 1u);
}

// Ids depend on bytes only, so the same font at two paths gives equal ids while the paths differ.
TEST(ParseFaces, SameBytesAtTwoPathsGiveEqualIds) {
  const Bytes font = minimal_font();
  const auto a = parse_faces(view(font), "/a/x.ttf", Limits{});
  const auto b = parse_faces(view(font), "/b/x.ttf", Limits{});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->at(0).id, b->at(0).id);
  EXPECT_NE(a->at(0).path, b->at(0).path);
}

// Faces are checked in order and the first failure is reported. The face without a name table
// fails as missing a required table, and the 53-byte head fails as head even though a later face
// is also broken.
TEST(ParseFaces, ACollectionFailsWithItsFirstBadFace) {
  auto good = testing::minimal_font_tables();
  auto no_name = good;
  testing::remove_table(no_name, "name");
  auto bad_head = good;
  testing::set_table(bad_head, "head", Bytes(53, 0));
  EXPECT_EQ(error_text(parse_faces(view(testing::build_ttc({good, no_name})), "c.ttc", Limits{})),
            "malformed font: missing required table");
  EXPECT_EQ(error_text(parse_faces(view(testing::build_ttc({good, bad_head, no_name})), "c.ttc",
                                   Limits{})),
            "malformed font: head");
}

TEST(ParseFaces, FacesOfACollectionShareOneWorkBudget) {
  // Unhinted faces cost one work item per glyph: 20 faces of 60,000 glyphs exceed the file's
  // 1,000,000 items although each face alone stays well within them.
  testing::MinimalFont font;
  font.num_glyphs = 60'000;
  const auto tables = testing::minimal_font_tables(font);
  EXPECT_EQ(error_text(parse_faces(view(testing::build_sfnt(tables)), "one.ttf", Limits{})), "ok");
  // The count at failure is reported as 1000001, one past the limit, not the 1,200,000 items the
  // whole file would need.
  const Bytes many = testing::build_ttc(std::vector(20, tables));
  EXPECT_EQ(error_text(parse_faces(view(many), "many.ttc", Limits{})),
            "Work limit 1000000 exceeded (1000001)");
}

// A clock that moves one second every time it is read.
class SteppingClock final : public MonotonicClock {
 public:
  // Successive reads give 1 s, 2 s, 3 s, and so on; reads_ is mutable because now() is const.
  MonoTime now() const override { return MonoTime(std::chrono::seconds(++reads_)); }

 private:
  mutable std::int64_t reads_ = 0;
};

TEST(ParseFaces, WallClockIsReportedLikeAnyLimit) {
  Limits limits;
  // The message gives this budget and the elapsed time in milliseconds, as 1000 and 2000.
  limits.wall_clock_budget = std::chrono::seconds(1);
  const SteppingClock clock;
  // Started at 1 s, checked at 2 s (1 s elapsed, equal to the budget), reported at 3 s.
  EXPECT_EQ(error_text(parse_faces(view(minimal_font()), "a.ttf", limits, clock)),
            "WallClock limit 1000 exceeded (2000)");
}

// Compares sha256_of over the three bytes of "abc" with a fixed expected 32-byte array.
TEST(Sha256, KnownDigest) {
  const std::string abc = "abc";
  const auto d = sha256_of(ByteView(reinterpret_cast<const std::uint8_t*>(abc.data()), 3));
  const std::uint8_t expected[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                     0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                     0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c,
                                     0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_TRUE(std::equal(d.begin(), d.end(), expected));
}

class FontFileTest : public ::testing::Test {
 protected:
  // Writes `bytes`, then extends the file with a hole to `size` bytes when that is larger.
  fs::path write(const std::string& name, const Bytes& bytes, std::uint64_t size = 0) {
    const fs::path path = dir_ / name;
    testing::write_sparse_file(path, bytes, size);
    return path;
  }

  testing::TempDir temp_;
  // A reference into temp_, so temp_ must be declared first to be initialized before it.
  const fs::path& dir_ = temp_.path();
};

// read_font_file returns exactly the file's bytes. An empty file reads successfully as zero bytes,
// while parsing empty bytes fails as table bounds.
TEST_F(FontFileTest, ReadsAndParsesAFile) {
  const Bytes font = minimal_font();
  const fs::path path = write("a.ttf", font);
  const auto bytes = read_font_file(path, Limits{});
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(std::equal(font.begin(), font.end(), bytes->data(), bytes->data() + bytes->size()));
  EXPECT_EQ(bytes->size(), font.size());

  const auto r = parse_font_file(path, Limits{});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->at(0).path, path);
  EXPECT_EQ(r->at(0).id.sha256, sha256_of(view(font)));
  const auto empty = read_font_file(write("empty.ttf", {}), Limits{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(FontFileTest, FileSizeLimitOnSparseFiles) {
  // A font followed by a hole: exactly at the limit it is read whole and parsed.
  const fs::path at_limit = write("at.ttf", minimal_font(), 33'554'432);
  const auto r = parse_font_file(at_limit, Limits{});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->at(0).file_size, 33'554'432u);

  // One byte over the limit is refused by size, both through parse_font_file and through
  // read_font_file alone.
  const fs::path over = write("over.ttf", minimal_font(), 33'554'433);
  EXPECT_EQ(error_text(parse_font_file(over, Limits{})),
            "FileBytes limit 33554432 exceeded (33554433)");
  const auto read = read_font_file(over, Limits{});
  ASSERT_FALSE(read);
  EXPECT_EQ(font_index_error_text(read.error()), "FileBytes limit 33554432 exceeded (33554433)");
}

// A missing file, a symlink, a FIFO, device files and a directory are each refused with an I/O
// error; the FIFO case also pins the exact text.
TEST_F(FontFileTest, OnlyRegularFilesAreOpened) {
  const fs::path font = write("a.ttf", minimal_font());
  const fs::path link = dir_ / "link.ttf";
  fs::create_symlink(font, link);
  const fs::path fifo = dir_ / "fifo.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path cases[] = {dir_ / "missing.ttf", link, fifo, "/dev/null", "/dev/zero", dir_};
  for (const fs::path& path : cases) {
    const auto r = parse_font_file(path, Limits{});
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().kind, FontIndexErrorKind::Io) << path;
    EXPECT_TRUE(font_index_error_text(r.error()).starts_with("font I/O: ")) << path;
  }
  EXPECT_EQ(error_text(parse_font_file(fifo, Limits{})), "font I/O: not a regular file");
}

// The link and the FIFO fail at Open, so the file type is judged when the file is opened. The
// oversized file opens but fails at Metadata.
TEST_F(FontFileTest, ReadingInStepsTellsWhichStepFailed) {
  const fs::path fifo = dir_ / "fifo.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path link = dir_ / "link.ttf";
  fs::create_symlink(write("a.ttf", minimal_font()), link);
  struct Case {
    fs::path path;
    FontFileStep step;
  };
  const Case cases[] = {
      {dir_ / "missing.ttf", FontFileStep::Open},
      {link, FontFileStep::Open},
      {fifo, FontFileStep::Open},
      {write("over.ttf", minimal_font(), 33'554'433), FontFileStep::Metadata},
  };
  for (const Case& c : cases) {
    const auto file = open_font_file(c.path, Limits{});
    ASSERT_FALSE(file) << c.path;
    EXPECT_EQ(file.error().step, c.step) << c.path;
  }

  // A file that grows past the limit after it was opened fails in the read.
  Limits small;
  small.max_file_bytes = 4096;
  const fs::path growing = write("growing.ttf", minimal_font());
  // The size is taken at open. Rewriting the path afterwards with 4,097 bytes makes the later read
  // exceed max_file_bytes of 4,096, which is reported at Read as LimitExceeded.
  auto file = open_font_file(growing, small);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), minimal_font().size());
  write("growing.ttf", Bytes(4097, 1));
  // The open file is moved in, so file is not used after this call.
  const auto read = read_open_font_file(std::move(*file), small);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().step, FontFileStep::Read);
  EXPECT_EQ(read.error().error.kind, FontIndexErrorKind::LimitExceeded);
}

}  // namespace
}  // namespace tolvane
