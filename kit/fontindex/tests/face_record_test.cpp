/*
 * Checks that FaceId sorts by unsigned digest bytes and then index, that enum names follow variant
 * order, that FaceRecord copies are independent equal values, and that the test sfnt builder
 * writes a sorted, aligned, in-bounds table directory and a two-face collection.
 */
#include "fontindex/face_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fontindex/readers.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

// a and c differ only in index, and d equals b, so the sort must group by digest first and then by
// index.
TEST(FaceId, OrderedByUnsignedDigestBytesThenIndex) {
  FaceId a, b, c, d;
  a.sha256[0] = 0x01;
  b.sha256[0] = 0x80;  // unsigned: above 0x01
  c = a;
  c.index = 1;
  d = b;
  std::vector<FaceId> ids = {b, c, a, d};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], c);
  EXPECT_EQ(ids[2], b);
  EXPECT_EQ(ids[3], d);
  EXPECT_NE(a, c);
}

TEST(FaceRecord, EnumNamesFollowVariantOrder) {
  EXPECT_EQ(enum_name(FontFormat::Otc), "Otc");
  EXPECT_EQ(enum_name(CmapKind::Variant::LegacyCodepage), "LegacyCodepage");
  EXPECT_EQ(enum_name(Embedding::PreviewPrint), "PreviewPrint");
  EXPECT_EQ(enum_name(ArabicStyle::other), "other");
  EXPECT_EQ(static_cast<int>(ArabicStyle::maghribi), 6);
  EXPECT_EQ(enum_from_name<ColorTech>("Sbix"), ColorTech::Sbix);
  EXPECT_EQ(enum_from_name<Grade>("none"), std::nullopt);
  EXPECT_EQ(kNameFieldIds.size(), kNameFields.size());
}

TEST(FaceRecord, CopiesAreEqualValues) {
  FaceRecord r;
  r.path = "/fonts/a.ttf";
  r.cmap_kind = CmapKind::legacy_codepage(1256);
  r.languages.push_back({"ar", Grade::Partial, {U'\u0639'}});
  FaceRecord copy = r;
  EXPECT_EQ(copy, r);
  // Changing the copy's nested vector leaves the original alone, so the two then compare unequal.
  copy.languages[0].missing.push_back(U'\u063A');
  EXPECT_NE(copy, r);
}

TEST(SfntBuilder, DirectoryIsSortedAlignedAndInBounds) {
  auto tables = testing::minimal_font_tables();
  auto file = testing::build_sfnt(tables);
  const ByteView v(file);
  const auto num_tables = read_u16_at(v, 4).value();
  EXPECT_EQ(num_tables, tables.size());
  std::string previous;
  for (std::uint16_t i = 0; i < num_tables; ++i) {
    // Each directory record is 16 bytes after a 12-byte header, with the offset at +8 and the
    // length at +12.
    const std::uint64_t r = 12 + 16 * i;
    const auto tag = read_tag_string(v, r).value();
    // Tags must be strictly increasing.
    EXPECT_LT(previous, tag);
    previous = tag;
    const auto offset = read_u32_at(v, r + 8).value();
    const auto length = read_u32_at(v, r + 12).value();
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_TRUE(slice_range(v, offset, length).has_value());
  }
  // In the two-face collection, the u32 at offset 8 counts the faces and the one at 16 gives the
  // second face's offset, where the first u32 must be 0x00010000.
  auto ttc = testing::build_ttc({tables, tables}, 0x00020000);
  EXPECT_EQ(read_u32_at(ByteView(ttc), 8).value(), 2u);
  const auto second = read_u32_at(ByteView(ttc), 16).value();
  EXPECT_EQ(read_u32_at(ByteView(ttc), second).value(), 0x00010000u);
}

}  // namespace
}  // namespace tolvane
