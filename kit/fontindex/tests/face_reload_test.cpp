/*
 * Tests reload_face, which reopens a font file by path and returns the face matching a FaceId,
 * made of the file's SHA-256 digest and a face index. The fixture writes collections into a
 * temporary directory and runs reload_face with a callback that is asked before each of the steps
 * open, read, verify and parse. The callback logs each step into steps_ and refuses the one named
 * by stop_at. The tests check the returned record and bytes, the step at which a refusal stops,
 * and the error kind and file step each failure reports. They also check how
 * reload_face_with_codes and FaceReloadCodes map failures onto a caller's own enum.
 */
#include "fontindex/face_reload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fontindex/face_builder.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// Both faces are built from the same minimal tables, but the second is renamed "Second Face" so a
// test can tell which index was parsed.
Bytes two_face_collection() {
  testing::MinimalFont second;
  second.family = "Second Face";
  return testing::build_ttc({testing::minimal_font_tables(), testing::minimal_font_tables(second)});
}

// The digest covers the whole file, so every face of one collection shares it and only the index
// differs.
FaceId id_of(const Bytes& bytes, std::uint32_t index) {
  return FaceId{sha256_of(view(bytes)), index};
}

// The trailing return covers values outside the four enumerators, which the switch has no case
// for.
const char* step_name(FaceReloadStep step) {
  switch (step) {
    case FaceReloadStep::Open: return "open";
    case FaceReloadStep::Read: return "read";
    case FaceReloadStep::Verify: return "verify";
    case FaceReloadStep::Parse: return "parse";
  }
  return "?";
}

class FaceReloadTest : public ::testing::Test {
 protected:
  // A nonzero size larger than the bytes extends the file with a hole, so a file can exceed a byte
  // limit without holding that many real bytes.
  fs::path write(const std::string& name, const Bytes& bytes, std::uint64_t size = 0) {
    const fs::path path = temp_ / name;
    testing::write_sparse_file(path, bytes, size);
    return path;
  }

  // Reloads with every step allowed up to `stop_at` (none: all), recording the steps asked.
  std::optional<Result<ReloadedFace, FaceReloadError>> reload(
      const fs::path& path, const FaceId& id, std::optional<FaceReloadStep> stop_at = {}) {
    // Cleared first so the log holds only the steps of this call.
    steps_.clear();
    // The step is logged before the answer is given, so a refused step still appears, as the last
    // word of steps_. The callback returns false only for the step equal to stop_at; an empty
    // stop_at equals no step, so every step is allowed.
    return reload_face(path, id, [&](FaceReloadStep step) {
      steps_ += std::string(steps_.empty() ? "" : " ") + step_name(step);
      return step != stop_at;
    });
  }

  // Owns the temporary directory that holds the written fonts.
  testing::TempDir temp_;
  // Space-separated log of the steps asked during the last reload, e.g. "open read verify parse".
  std::string steps_;
};

// Index 1 must yield the second face's record, stamped with the path it was read from, together
// with the bytes of the whole file rather than just that face.
TEST_F(FaceReloadTest, FindsTheFaceOfTheSameBytes) {
  const Bytes ttc = two_face_collection();
  const fs::path path = write("two.ttc", ttc);
  const auto reloaded = reload(path, id_of(ttc, 1));
  ASSERT_TRUE(reloaded && *reloaded);
  EXPECT_EQ(steps_, "open read verify parse");
  EXPECT_EQ((*reloaded)->record.id, id_of(ttc, 1));
  EXPECT_EQ((*reloaded)->record.names.family, "Second Face");
  EXPECT_EQ((*reloaded)->record.path, path);
  const FontBytes& bytes = (*reloaded)->bytes;
  ASSERT_EQ(bytes.size(), ttc.size());
  EXPECT_TRUE(std::equal(ttc.begin(), ttc.end(), bytes.data()));
}

// Refusing a step yields an empty optional rather than an error result. The log still shows the
// refused step was asked: refusing Read logs "open read".
TEST_F(FaceReloadTest, StopsBeforeTheStepItIsRefused) {
  const Bytes ttc = two_face_collection();
  const fs::path path = write("two.ttc", ttc);
  const std::pair<FaceReloadStep, const char*> cases[] = {
      {FaceReloadStep::Open, "open"},
      {FaceReloadStep::Read, "open read"},
      {FaceReloadStep::Verify, "open read verify"},
      {FaceReloadStep::Parse, "open read verify parse"},
  };
  for (const auto& [stop, asked] : cases) {
    EXPECT_FALSE(reload(path, id_of(ttc, 0), stop)) << asked;
    EXPECT_EQ(steps_, asked);
  }
}

TEST_F(FaceReloadTest, EachFailureSaysWhatFailed) {
  using Kind = FaceReloadError::Kind;
  const Bytes ttc = two_face_collection();
  const Bytes junk(600, 9);
  struct Case {
    const char* what;
    fs::path path;
    FaceId id;
    Kind kind;
    FontFileStep file_step;  // for Kind::File
    const char* steps;
  };
  // A file one byte over 33,554,432 bytes fails at Metadata while only "open" has been asked, so
  // the size check runs inside the open step. Bytes whose digest differs from the id fail after
  // verify. 600 bytes of value 9 fail in parse, and index 2 of a two-face collection is reported
  // absent after a successful parse.
  const Case cases[] = {
      {"missing file", temp_ / "missing.ttf", id_of(ttc, 0), Kind::File, FontFileStep::Open,
       "open"},
      {"over the byte limit", write("big.ttc", ttc, 33'554'433), id_of(ttc, 0), Kind::File,
       FontFileStep::Metadata, "open"},
      {"other bytes",
       write("other.ttc", ttc),
       id_of(junk, 0),
       Kind::Changed,
       {},
       "open read verify"},
      {"not a font",
       write("junk.ttf", junk),
       id_of(junk, 0),
       Kind::Invalid,
       {},
       "open read verify parse"},
      {"face 2 of two",
       write("two.ttc", ttc),
       id_of(ttc, 2),
       Kind::FaceAbsent,
       {},
       "open read verify parse"},
  };
  for (const Case& c : cases) {
    const auto reloaded = reload(c.path, c.id);
    // The outer optional is present because the callback refused nothing; the inner result carries
    // the error.
    ASSERT_TRUE(reloaded) << c.what;
    ASSERT_FALSE(*reloaded) << c.what;
    EXPECT_EQ(reloaded->error().kind, c.kind) << c.what;
    // Only file failures carry a file step worth comparing.
    if (c.kind == Kind::File) {
      EXPECT_EQ(reloaded->error().file.step, c.file_step) << c.what;
    }
    EXPECT_EQ(steps_, c.steps) << c.what;
  }
}

// A worker's own codes, one for each way a reload fails.
enum class WorkerCode : std::uint8_t { Open, Metadata, Read, TooLarge, Changed, Invalid, Absent };
// Gives one worker code per failure; the next test pins which field is chosen for each combination
// of kind, file step and error kind.
constexpr FaceReloadCodes<WorkerCode> kWorkerCodes{
    .open = WorkerCode::Open,
    .metadata = WorkerCode::Metadata,
    .read = WorkerCode::Read,
    .too_large = WorkerCode::TooLarge,
    .changed = WorkerCode::Changed,
    .invalid = WorkerCode::Invalid,
    .face_absent = WorkerCode::Absent,
};

TEST(FaceReloadCodes, EachFailureInTheWorkersOwnCode) {
  using Kind = FaceReloadError::Kind;
  using Step = FontFileStep;
  using ErrorKind = FontIndexErrorKind;
  // Over the limit is too large only once the file is open.
  const std::tuple<Kind, Step, ErrorKind, WorkerCode> cases[] = {
      {Kind::File, Step::Open, ErrorKind::LimitExceeded, WorkerCode::Open},
      {Kind::File, Step::Open, ErrorKind::Io, WorkerCode::Open},
      {Kind::File, Step::Metadata, ErrorKind::LimitExceeded, WorkerCode::TooLarge},
      {Kind::File, Step::Metadata, ErrorKind::Io, WorkerCode::Metadata},
      {Kind::File, Step::Read, ErrorKind::LimitExceeded, WorkerCode::TooLarge},
      {Kind::File, Step::Read, ErrorKind::Io, WorkerCode::Read},
      {Kind::Changed, {}, {}, WorkerCode::Changed},
      {Kind::Invalid, {}, {}, WorkerCode::Invalid},
      {Kind::FaceAbsent, {}, {}, WorkerCode::Absent},
  };
  for (const auto& [kind, step, error_kind, code] : cases) {
    // For the last three rows, step and error kind stay value-initialized.
    FaceReloadError e{kind, {}};
    e.file.step = step;
    e.file.error.kind = error_kind;
    EXPECT_EQ(kWorkerCodes.of(e), code) << static_cast<int>(kind) << " " << static_cast<int>(step)
                                        << " " << static_cast<int>(error_kind);
  }
}

// This callback takes no step and only counts calls, so allowing while ++asked < steps refuses the
// steps-th call. The out-parameter holds the code of the step being tried: refusing call 1 leaves
// Open, call 3 leaves Changed (verify), and call 4 leaves Invalid (parse).
TEST_F(FaceReloadTest, EachStepSetsTheCodeOfWhatItThrows) {
  const Bytes ttc = two_face_collection();
  const fs::path path = write("two.ttc", ttc);
  const std::pair<int, WorkerCode> cases[] = {{1, WorkerCode::Open},
                                              {2, WorkerCode::Read},
                                              {3, WorkerCode::Changed},
                                              {4, WorkerCode::Invalid}};
  for (const auto& [steps, code] : cases) {
    int asked = 0;
    // Starts at Absent, a code no refusal here sets, so a step that did not write it would show.
    WorkerCode step = WorkerCode::Absent;
    EXPECT_FALSE(reload_face_with_codes(
        path, id_of(ttc, 0), kWorkerCodes, [&] { return ++asked < steps; }, step));
    EXPECT_EQ(step, code) << steps;
  }
  WorkerCode step = WorkerCode::Absent;
  // An empty callback lets every step run.
  const auto reloaded = reload_face_with_codes(path, id_of(ttc, 1), kWorkerCodes, {}, step);
  ASSERT_TRUE(reloaded && *reloaded);
  EXPECT_EQ((*reloaded)->record.id, id_of(ttc, 1));
  // Index 2 runs every step; the result is present but holds Absent as its error.
  const auto absent = reload_face_with_codes(path, id_of(ttc, 2), kWorkerCodes, {}, step);
  ASSERT_TRUE(absent && !*absent);
  EXPECT_EQ(absent->error(), WorkerCode::Absent);
}

// read_face_directory picks one face's table directory from a single font or a collection. An
// index past the face count, or bytes that are not a font, give no directory.
TEST(ReadFaceDirectory, OneFaceOfAFile) {
  const Bytes ttc = two_face_collection();
  const Bytes single = testing::build_sfnt(testing::minimal_font_tables());
  for (const std::uint32_t index : {0u, 1u}) {
    const auto directory = read_face_directory(view(ttc), index);
    ASSERT_TRUE(directory) << index;
    EXPECT_TRUE(directory->tables.has("head")) << index;
    EXPECT_FALSE(directory->rows.empty()) << index;
  }
  EXPECT_TRUE(read_face_directory(view(single), 0));
  EXPECT_FALSE(read_face_directory(view(single), 1));
  EXPECT_FALSE(read_face_directory(view(ttc), 2));
  EXPECT_FALSE(read_face_directory(view(Bytes(600, 9)), 0));

  // A shared budget is charged by every directory read through it.
  auto budget = start_budget(default_limits());
  ASSERT_TRUE(budget);
  ASSERT_TRUE(read_face_directory(view(ttc), 0, *budget));
  // Snapshot of the work charged by the first read, so the second read can be shown to add to it
  // rather than start over.
  const std::uint64_t after_one = budget->work_items;
  EXPECT_GT(after_one, 0u);
  ASSERT_TRUE(read_face_directory(view(ttc), 1, *budget));
  EXPECT_GT(budget->work_items, after_one);
  // default_limits() equals a default-constructed Limits and returns the same object on every
  // call.
  EXPECT_EQ(default_limits(), Limits{});
  EXPECT_EQ(&default_limits(), &default_limits());
}

}  // namespace
}  // namespace tolvane
