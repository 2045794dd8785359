#pragma once

// The entrance to the font reader: one font file (a single SFNT face or a 'ttcf' collection)
// becomes all of its face records, or exactly one error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

// Reads and parses the file at `path`.
FontResult<std::vector<FaceRecord>> parse_font_file(const std::filesystem::path& path,
                                                    const Limits& limits);

// The file's bytes, at most `max_file_bytes` of them. Refuses anything but a regular file, and
// never follows a final symbolic link or blocks on a FIFO.
FontResult<std::vector<std::uint8_t>> read_font_file(const std::filesystem::path& path,
                                                     const Limits& limits);

// Parses bytes the caller already holds; `path` is only recorded in the records.
FontResult<std::vector<FaceRecord>> parse_font_bytes(ByteView bytes,
                                                     const std::filesystem::path& path,
                                                     const Limits& limits);

FontResult<std::vector<FaceRecord>> parse_faces(ByteView bytes, const std::filesystem::path& path,
                                                const Limits& limits,
                                                const MonotonicClock& clock = system_monotonic_clock());

std::array<std::uint8_t, 32> sha256_of(ByteView bytes);

}  // namespace tolvane
