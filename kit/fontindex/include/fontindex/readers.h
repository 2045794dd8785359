#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fontindex/limits.h"

namespace tolvane {

using ByteView = std::span<const std::uint8_t>;

// Bounded big-endian reads inside font data. Offsets and sizes are 64-bit; an offset + size
// that would overflow is caught before any comparison. A read that ends exactly at the end
// of the bytes succeeds.
namespace reader_detail {

inline FontResult<const std::uint8_t*> at(ByteView bytes, std::uint64_t offset,
                                          std::uint64_t size) {
  if (offset > UINT64_MAX - size) [[unlikely]]
    return fail(FontIndexError::malformed("offset overflow"));
  if (offset + size > bytes.size()) [[unlikely]]
    return fail(FontIndexError::malformed("table bounds"));
  return bytes.data() + offset;
}

}  // namespace reader_detail

inline FontResult<std::uint8_t> read_u8_at(ByteView bytes, std::uint64_t offset) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, 1));
  return p[0];
}

inline FontResult<std::uint16_t> read_u16_at(ByteView bytes, std::uint64_t offset) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, 2));
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline FontResult<std::int16_t> read_i16_at(ByteView bytes, std::uint64_t offset) {
  const std::uint16_t v = TV_TRY(read_u16_at(bytes, offset));
  return static_cast<std::int16_t>(v);
}

inline FontResult<std::uint32_t> read_u32_at(ByteView bytes, std::uint64_t offset) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, 4));
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

inline FontResult<std::int32_t> read_i32_at(ByteView bytes, std::uint64_t offset) {
  const std::uint32_t v = TV_TRY(read_u32_at(bytes, offset));
  return static_cast<std::int32_t>(v);
}

inline FontResult<std::int64_t> read_i64_at(ByteView bytes, std::uint64_t offset) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, 8));
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return static_cast<std::int64_t>(v);
}

// Tags are four bytes of printable ASCII (0x20 to 0x7E).
FontResult<std::array<std::uint8_t, 4>> read_tag_bytes(ByteView bytes, std::uint64_t offset);
FontResult<std::string> read_tag_string(ByteView bytes, std::uint64_t offset);

// The bytes from `offset` to the end; an offset equal to the length gives an empty slice.
inline FontResult<ByteView> slice_from(ByteView bytes, std::uint64_t offset) {
  if (offset > bytes.size()) [[unlikely]]
    return fail(FontIndexError::malformed("table offset"));
  return bytes.subspan(static_cast<std::size_t>(offset));
}

inline FontResult<ByteView> slice_range(ByteView bytes, std::uint64_t offset,
                                        std::uint64_t length) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, length));
  return ByteView(p, static_cast<std::size_t>(length));
}

}  // namespace tolvane
