#include "fontindex/readers.h"

namespace tolvane {
namespace {

bool printable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

}  // namespace

FontResult<std::array<std::uint8_t, 4>> read_tag_bytes(ByteView bytes, std::uint64_t offset) {
  // Past-the-end only: an offset this close to the u64 maximum is past the end as well.
  if (offset > bytes.size() || bytes.size() - offset < 4)
    return fail(FontIndexError::malformed("table bounds"));
  std::array<std::uint8_t, 4> tag;
  for (int i = 0; i < 4; ++i) {
    tag[i] = bytes[offset + i];
    if (!printable(tag[i])) return fail(FontIndexError::malformed("non-ASCII table/feature tag"));
  }
  return tag;
}

FontResult<std::string> read_tag_string(ByteView bytes, std::uint64_t offset) {
  const std::uint8_t* p = TV_TRY(reader_detail::at(bytes, offset, 4));
  for (int i = 0; i < 4; ++i)
    if (!printable(p[i])) return fail(FontIndexError::malformed("non-ASCII table/feature tag"));
  return std::string(reinterpret_cast<const char*>(p), 4);
}

}  // namespace tolvane
