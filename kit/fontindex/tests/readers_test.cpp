/*
 * Exercises the bounds-checked big-endian readers, the slicers and the four-byte tag readers over
 * a ByteView, and compares each failure by its text. The cases show how the failures are told
 * apart. A read whose end would pass UINT64_MAX reports "offset overflow". A read that ends past
 * the data reports "table bounds". A slice that starts beyond the end reports "table offset". Tag
 * bytes reject DEL, other control bytes and NUL, and accept spaces and slashes.
 */
#include "fontindex/readers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {
namespace {

// Turns an error into its display text, so each expectation names the kind of failure.
std::string error_of(const FontIndexError& e) {
  return font_index_error_text(e);
}

TEST(Readers, BoundariesAndOverflow) {
  const std::vector<std::uint8_t> data = {0x00, 0x01, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78};
  const ByteView v(data);
  constexpr std::uint64_t kMax = UINT64_MAX;

  // With eight bytes, a four-byte read at 4 ends exactly at the end, while one at 5 would end at
  // 9.
  EXPECT_EQ(read_u32_at(v, 4).value(), 0x12345678u);
  EXPECT_EQ(error_of(read_u32_at(v, 5).error()), "malformed font: table bounds");
  // kMax - 2 plus the width 4 wraps past UINT64_MAX, so overflow is reported. kMax - 4 plus 4 is
  // exactly UINT64_MAX, with no wrap, so the bounds check fails instead.
  EXPECT_EQ(error_of(read_u32_at(v, kMax - 2).error()), "malformed font: offset overflow");
  EXPECT_EQ(error_of(read_u32_at(v, kMax - 4).error()), "malformed font: table bounds");
  EXPECT_EQ(read_u16_at(v, 6).value(), 0x5678);
  // Bytes FF FE read as signed give 0xFFFE, which is -2.
  EXPECT_EQ(read_i16_at(v, 2).value(), -2);
  EXPECT_EQ(error_of(read_u16_at(v, kMax).error()), "malformed font: offset overflow");
  EXPECT_EQ(read_i64_at(v, 0).value(), 0x0001FFFE12345678);
  EXPECT_EQ(error_of(read_i64_at(v, 1).error()), "malformed font: table bounds");
  EXPECT_EQ(error_of(read_i64_at(v, kMax - 6).error()), "malformed font: offset overflow");

  // A slice may start exactly at the end and be empty. One byte further fails with its own "table
  // offset" text rather than "table bounds".
  EXPECT_EQ(slice_from(v, 8).value().size(), 0u);
  EXPECT_EQ(error_of(slice_from(v, 9).error()), "malformed font: table offset");
  // slice_range takes an offset and a length: 2 + 6 = 8 fits, 2 + 7 = 9 does not, and 1 + kMax
  // wraps.
  EXPECT_EQ(slice_range(v, 2, 6).value().size(), 6u);
  EXPECT_EQ(error_of(slice_range(v, 2, 7).error()), "malformed font: table bounds");
  EXPECT_EQ(error_of(slice_range(v, 1, kMax).error()), "malformed font: offset overflow");
  EXPECT_EQ(slice_range(v, 8, 0).value().size(), 0u);

  const std::vector<std::uint8_t> empty;
  EXPECT_EQ(error_of(read_u16_at(ByteView(empty), 0).error()), "malformed font: table bounds");
}

TEST(Readers, Tags) {
  struct Case {
    std::string bytes;
    std::string expected;  // the tag, or the error text
  };
  // The DEL case splits its literal so that c is not read as another hex digit of the escape. The
  // NUL case passes a length so that the embedded zero is kept.
  const std::vector<Case> cases = {
      {"OS/2", "OS/2"},
      {"CFF ", "CFF "},
      {"ab\x7F"
       "c",
       "malformed font: non-ASCII table/feature tag"},
      {std::string("ab\x1F"
                   "c"),
       "malformed font: non-ASCII table/feature tag"},
      {std::string("ab\0c", 4), "malformed font: non-ASCII table/feature tag"},
      {"abc", "malformed font: table bounds"},
  };
  for (const auto& c : cases) {
    const ByteView v(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    auto s = read_tag_string(v, 0);
    auto b = read_tag_bytes(v, 0);
    // Both readers must succeed or fail together and give the same tag or the same error text.
    ASSERT_EQ(s.has_value(), b.has_value()) << c.expected;
    if (s) {
      EXPECT_EQ(*s, c.expected);
      EXPECT_EQ(std::string(b->begin(), b->end()), c.expected);
    } else {
      EXPECT_EQ(error_of(s.error()), c.expected);
      EXPECT_EQ(error_of(b.error()), c.expected);
    }
  }
  const std::vector<std::uint8_t> four = {'h', 'e', 'a', 'd'};
  // At UINT64_MAX - 1 the string reader reports overflow while the byte reader reports table
  // bounds, and each text is checked as it stands.
  EXPECT_EQ(error_of(read_tag_string(ByteView(four), UINT64_MAX - 1).error()),
            "malformed font: offset overflow");
  EXPECT_EQ(error_of(read_tag_bytes(ByteView(four), UINT64_MAX - 1).error()),
            "malformed font: table bounds");
}

}  // namespace
}  // namespace tolvane
