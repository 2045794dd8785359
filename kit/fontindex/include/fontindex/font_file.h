#pragma once

// The entrance to the font reader: one font file (a single SFNT face or a 'ttcf' collection)
// becomes all of its face records, or exactly one error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

// A whole font file in one buffer. The buffer is filled by the read itself, never cleared
// first: a scan reads every installed font, and clearing them doubles the memory traffic.
// Movable, not copyable.
class OpenFontFile;
struct FontFileError;

class FontBytes {
 public:
  FontBytes() = default;

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ByteView view() const { return ByteView(data_.get(), size_); }
  operator ByteView() const { return view(); }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const noexcept;
  };
  using Buffer = std::unique_ptr<std::uint8_t[], Free>;
  static Buffer allocate(std::size_t size);

  friend Result<FontBytes, FontFileError> read_open_font_file(OpenFontFile file,
                                                              const Limits& limits);
  Buffer data_;
  std::size_t size_ = 0;
};

// Reads and parses the file at `path`; the bytes are released before it returns.
FontResult<std::vector<FaceRecord>> parse_font_file(const std::filesystem::path& path,
                                                    const Limits& limits);

// The file's bytes, at most `max_file_bytes` of them. Opens only a regular file: a symbolic
// link, a FIFO, a device or a directory is an Io failure (a FIFO never blocks the caller).
FontResult<FontBytes> read_font_file(const std::filesystem::path& path, const Limits& limits);

// The steps of reading a font file, for callers that report them apart.
enum class FontFileStep : std::uint8_t { Open, Metadata, Read };

struct FontFileError {
  FontFileStep step = FontFileStep::Open;
  FontIndexError error;
};

// A regular file opened for reading whose size was within the limit when it was opened.
class OpenFontFile {
 public:
  std::uint64_t size() const { return size_; }

 private:
  friend Result<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path,
                                                            const Limits& limits);
  friend Result<FontBytes, FontFileError> read_open_font_file(OpenFontFile file,
                                                              const Limits& limits);
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// read_font_file in two steps. Open: the open itself fails, or the entry is not a regular file
// (a FIFO or device is refused like an unreadable file); Metadata: fstat fails or the size is
// over `max_file_bytes` (nothing is read then).
Result<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path,
                                                   const Limits& limits);

// Read: a read error, no memory, or a file that grew past `max_file_bytes` since it was opened.
// The file is closed when this returns, whatever the outcome.
Result<FontBytes, FontFileError> read_open_font_file(OpenFontFile file, const Limits& limits);

// Parses bytes the caller already holds; `path` is only recorded in the records.
FontResult<std::vector<FaceRecord>> parse_font_bytes(ByteView bytes,
                                                     const std::filesystem::path& path,
                                                     const Limits& limits);

// The core of both: the container, the file's digest, and one record per face in face order;
// the first failure ends the whole file and no record is returned.
FontResult<std::vector<FaceRecord>> parse_faces(
    ByteView bytes, const std::filesystem::path& path, const Limits& limits,
    const MonotonicClock& clock = system_monotonic_clock());

// The SHA-256 digest of the bytes: a face's identity.
std::array<std::uint8_t, 32> sha256_of(ByteView bytes);

// The container check: where each face of a single SFNT face or a 'ttcf' collection starts.
struct FaceOffsets {
  std::vector<std::uint64_t> offsets;  // in face-index order; {0} for a single face
  bool collection = false;
};
FontResult<FaceOffsets> read_face_offsets(ByteView bytes, const Limits& limits);

}  // namespace tolvane
