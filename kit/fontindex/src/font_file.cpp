/*
 * Opens, reads, hashes and splits font files. open_font_file refuses non-regular files and files
 * over max_file_bytes. read_open_font_file reads the open descriptor into a FontBytes buffer and
 * grows the buffer if the file grew. read_face_offsets finds where each face starts, and
 * parse_faces builds a FaceRecord for each face under one Budget. All faces share one digest of
 * the whole file and differ by index in their FaceId.
 */
#include "fontindex/font_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/files.h"
#include "fontindex/face_builder.h"

namespace tolvane {
namespace {

constexpr std::uint32_t kTagTtcf = 0x74746366;  // 'ttcf'

// Buffers from 1 MiB up are aligned to 2 MiB and ask for transparent huge pages: a large font
// then costs a handful of page faults instead of one per 4 KiB, which otherwise is most of the
// cost of reading it.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePageFrom = std::size_t{1} << 20;

}  // namespace

void FontBytes::Free::operator()(std::uint8_t* p) const noexcept {
  std::free(p);
}

// Returns a null buffer when allocation fails. Sizes from 1 MiB up are rounded up to a multiple of
// 2 MiB, because aligned_alloc needs a size that is a multiple of the alignment: 3 MiB becomes 4
// MiB. If the aligned allocation fails, the code falls back to malloc.
FontBytes::Buffer FontBytes::allocate(std::size_t size) {
  if (size >= kHugePageFrom) {
    const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint; without huge pages nothing changes
      return Buffer(static_cast<std::uint8_t*>(p));
    }
  }
  // A zero size asks for one byte, so a null result always means failure.
  return Buffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

std::array<std::uint8_t, 32> sha256_of(ByteView bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr);
  return digest;
}

Result<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path,
                                                   const Limits& limits) {
  const auto failed = [](FontFileStep step, FontIndexError error) {
    return fail(FontFileError{step, error});
  };
  // Limits are validated first, so a bad Limits fails before any file is touched.
  if (auto valid = validate_limits(limits); !valid)
    return failed(FontFileStep::Open, valid.error());
  // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOFOLLOW: a link is refused.
  OpenFontFile file;
  file.fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file.fd_.valid()) return failed(FontFileStep::Open, FontIndexError::io(errno));

  struct stat st {};
  if (::fstat(file.fd_.get(), &st) != 0)
    return failed(FontFileStep::Metadata, FontIndexError::io(errno));
  // Checked on the open descriptor, so the file tested is the one that will be read.
  if (!S_ISREG(st.st_mode))
    return failed(FontFileStep::Open, FontIndexError::io_text("not a regular file"));
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  if (file.size_ > limits.max_file_bytes)
    return failed(
        FontFileStep::Metadata,
        FontIndexError::limit_exceeded(LimitKind::FileBytes, limits.max_file_bytes, file.size_));
  return file;
}

Result<FontBytes, FontFileError> read_open_font_file(OpenFontFile file, const Limits& limits) {
  const auto failed = [](FontIndexError error) {
    return fail(FontFileError{FontFileStep::Read, error});
  };
  const int fd = file.fd_.get();
  // One byte more than the size, so that the end of the file is seen by one short read, and a
  // file that grew since fstat is noticed; never more than max_file_bytes + 1 in all.
  const std::uint64_t cap = limits.max_file_bytes + 1;
  // With max_file_bytes 100 and a 40-byte file, capacity is 41 and cap is 101; once 40 bytes are
  // in, the next read returns 0 and the loop ends.
  std::uint64_t capacity = std::min(file.size_ + 1, cap);
  FontBytes::Buffer buffer = FontBytes::allocate(capacity);
  if (!buffer) return failed(FontIndexError::io(ENOMEM));
  std::uint64_t got = 0;
  while (got < cap) {
    // A full buffer doubles, never past cap. Reading stops once got reaches cap, so a file that
    // keeps growing ends in the limit error below.
    if (got == capacity) {  // the file grew while it was read
      const std::uint64_t larger = std::min(cap, capacity * 2);
      FontBytes::Buffer next = FontBytes::allocate(larger);
      if (!next) return failed(FontIndexError::io(ENOMEM));
      std::memcpy(next.get(), buffer.get(), got);
      buffer = std::move(next);
      capacity = larger;
    }
    const ssize_t n = ::read(fd, buffer.get() + got, capacity - got);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return failed(FontIndexError::io(errno));
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  // Only a file that grew after fstat can exceed the limit here, since its fstat size was already
  // checked.
  if (got > limits.max_file_bytes)
    return failed(FontIndexError::limit_exceeded(LimitKind::FileBytes, limits.max_file_bytes, got));
  FontBytes bytes;
  bytes.data_ = std::move(buffer);
  bytes.size_ = got;
  return bytes;
}

// Drops the step from FontFileError and keeps only its inner error.
FontResult<FontBytes> read_font_file(const std::filesystem::path& path, const Limits& limits) {
  auto file = open_font_file(path, limits);
  if (!file) return fail(file.error().error);
  auto bytes = read_open_font_file(std::move(*file), limits);
  if (!bytes) return fail(bytes.error().error);
  return std::move(*bytes);
}

FontResult<std::vector<FaceRecord>> parse_font_file(const std::filesystem::path& path,
                                                    const Limits& limits) {
  const FontBytes bytes = TV_TRY(read_font_file(path, limits));
  return parse_faces(bytes.view(), path, limits);
}

FontResult<std::vector<FaceRecord>> parse_font_bytes(ByteView bytes,
                                                     const std::filesystem::path& path,
                                                     const Limits& limits) {
  return parse_faces(bytes, path, limits);
}

// Returns one offset per face. A collection header holds the tag, version and font count, then one
// 4-byte offset per font from byte 12. For version 2 the 12 bytes after the offsets must also be
// present, but they are not read.
FontResult<FaceOffsets> read_face_offsets(ByteView bytes, const Limits& limits) {
  TV_TRY(slice_range(bytes, 0, 4));
  const std::uint32_t tag = TV_TRY(read_u32_at(bytes, 0));

  FaceOffsets out;
  out.collection = tag == kTagTtcf;
  if (out.collection) {
    const std::uint32_t version = TV_TRY(read_u32_at(bytes, 4));
    if (version != 0x00010000 && version != 0x00020000)
      return fail(FontIndexError::malformed("TTC version"));
    const std::uint32_t num_fonts = TV_TRY(read_u32_at(bytes, 8));
    // The count is limited before the offset table is sliced or reserved, so a huge count cannot
    // force a large allocation.
    if (num_fonts > limits.max_faces)
      return fail(FontIndexError::limit_exceeded(LimitKind::Faces, limits.max_faces, num_fonts));
    if (num_fonts == 0) return fail(FontIndexError::malformed("empty collection"));
    const std::uint64_t table_bytes = std::uint64_t{4} * num_fonts;
    TV_TRY(slice_range(bytes, 12, table_bytes));
    out.offsets.reserve(num_fonts);
    for (std::uint32_t i = 0; i < num_fonts; ++i)
      out.offsets.push_back(TV_TRY(read_u32_at(bytes, 12 + std::uint64_t{4} * i)));
    if (version == 0x00020000) TV_TRY(slice_range(bytes, 12 + table_bytes, 12));
  } else if (is_sfnt_version(tag)) {
    // A single face still counts against max_faces, so a limit of 0 refuses it.
    if (limits.max_faces == 0) return fail(FontIndexError::limit_exceeded(LimitKind::Faces, 0, 1));
    out.offsets.push_back(0);
  } else {
    return fail(FontIndexError::unsupported_container());
  }
  return out;
}

FontResult<std::vector<FaceRecord>> parse_faces(ByteView bytes, const std::filesystem::path& path,
                                                const Limits& limits, const MonotonicClock& clock) {
  // The budget starts before anything else, so its clock also covers hashing and every face.
  Budget budget = TV_TRY(start_budget(limits, clock));
  if (bytes.size() > limits.max_file_bytes)
    return fail(
        FontIndexError::limit_exceeded(LimitKind::FileBytes, limits.max_file_bytes, bytes.size()));
  TV_TRY(check_wall_clock(budget));
  const FaceOffsets faces = TV_TRY(read_face_offsets(bytes, limits));
  const std::vector<std::uint64_t>& offsets = faces.offsets;
  const bool collection = faces.collection;

  // One digest for the whole file; each face's id pairs it with that face's index.
  const auto digest = sha256_of(bytes);
  std::vector<FaceRecord> records;
  records.reserve(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    TV_TRY(check_wall_clock(budget));
    const FaceId id{digest, static_cast<std::uint32_t>(i)};
    // The first face that fails ends the whole parse; no partial list is returned.
    records.push_back(TV_TRY(build_face_record(bytes, offsets[i], id, path, collection, budget)));
  }
  TV_TRY(check_wall_clock(budget));
  return records;
}

}  // namespace tolvane
