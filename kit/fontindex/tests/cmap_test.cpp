/*
 * Tests for the cmap reader. Each test builds a table in memory with the sfnt builder helpers,
 * reads its encoding records with read_cmap_encoding_records and opens one subtable with
 * open_cmap_subtable. It then checks that a CmapWalk yields the same ascending (code point, glyph)
 * pairs that cmap_subtable_glyph looks up. Other tests cover the header bounds checks behind
 * cmap_subtable_fits, which record select_face_cmap prefers, the symbol retry in cmap_lookup, and
 * random byte mutations run under the sanitizers. The helpers open_only and walk_all add
 * expectations of their own, so a failure inside them is reported against the test that called
 * them.
 */
#include "fontindex/cmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace tolvane {

// Googletest finds this overload by argument-dependent lookup in CmapMapping's namespace, so a
// failed comparison prints each pair as {U+hex code point, decimal glyph}.
void PrintTo(const CmapMapping& m, std::ostream* os) {
  *os << "{U+" << std::hex << static_cast<std::uint32_t>(m.code_point) << ", " << std::dec
      << m.glyph_id << "}";
}

namespace {

using testing::Bytes;
using testing::ByteWriter;
using testing::cmap_table;
using testing::CmapEncoding;
using Map = std::map<std::uint32_t, std::uint32_t>;

ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// The table's only (3, 1) record, opened.
CharacterMap open_only(const Bytes& cmap) {
  auto records = read_cmap_encoding_records(view(cmap));
  EXPECT_TRUE(records && records->size() == 1);
  auto map = open_cmap_subtable(view(cmap), records->at(0));
  EXPECT_TRUE(map.has_value());
  // On failure an empty CharacterMap is returned, and the last robustness test shows that such a
  // map walks and looks up nothing.
  return map.value_or(CharacterMap{});
}

std::vector<CmapMapping> walk_all(const CharacterMap& map) {
  std::vector<CmapMapping> out;
  CmapWalk walk(map);
  while (auto m = walk.next()) out.push_back(*m);
  // A walk that has returned nullopt must keep returning it on every later call.
  EXPECT_FALSE(walk.next().has_value());  // stays exhausted
  return out;
}

std::vector<CmapMapping> pairs(const Map& m) {
  std::vector<CmapMapping> out;
  // std::map iterates in ascending key order, so this gives exactly the ascending sequence a walk
  // must produce.
  for (auto [c, g] : m) out.push_back({static_cast<char32_t>(c), g});
  return out;
}

// A format 4 subtable with one idRangeOffset segment: U+0100..U+0104 through the glyph array
// {5, 0, 7, 0xFFFF, 9} plus idDelta 2 (0xFFFF + 2 wraps to 1), then the closing 0xFFFF segment.
Bytes format4_with_glyph_array() {
  ByteWriter w;
  // The header fields are format, a length patched below, language, and then segCountX2 4 for two
  // segments with searchRange 4, entrySelector 1 and rangeShift 0.
  w.u16(4).u16(0).u16(0).u16(4).u16(4).u16(1).u16(0);  // 2 segments
  w.u16(0x0104).u16(0xFFFF).u16(0);                    // endCode, pad
  w.u16(0x0100).u16(0xFFFF);                           // startCode
  w.u16(2).u16(1);                                     // idDelta
  // Worked through: U+0100 reads array[0]=5, plus 2 gives 7; U+0101 reads 0, which stays unmapped
  // with no delta added; U+0102 gives 9; U+0103 gives 0xFFFF+2, which wraps to 1; U+0104 gives 11.
  // The closing segment's 0xFFFF+1 wraps to glyph 0.
  w.u16(4).u16(0);  // idRangeOffset: from its own word to the glyph array, 2 words on
  for (std::uint16_t g : {5, 0, 7, 0xFFFF, 9}) w.u16(g);
  Bytes b = w.take();
  // The length field at bytes 2..3 is patched big-endian once the final size is known.
  b[2] = static_cast<std::uint8_t>(b.size() >> 8);
  b[3] = static_cast<std::uint8_t>(b.size());
  return b;
}

TEST(CmapDecode, EveryFormatWalksAndLooksUpTheSamePairs) {
  struct Case {
    const char* name;
    Bytes subtable;
    Map expected;
  };
  // Glyph-0 entries are absent from the expected maps: U+0031 in format 6, U+1F600 in format 10,
  // U+0061 in format 12 (its group starts at glyph 0 and counts up) and the whole U+3000 format 13
  // group, whose code points all share one glyph.
  const Case cases[] = {
      {"format 0",
       testing::cmap_format0({{0x20, 3}, {0x41, 1}, {0xFF, 255}}),
       {{0x20, 3}, {0x41, 1}, {0xFF, 255}}},
      {"format 4 deltas",
       testing::cmap_format4({{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x3B1, 9}}),
       {{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x3B1, 9}}},
      {"format 4 glyph array",
       format4_with_glyph_array(),
       {{0x100, 7}, {0x102, 9}, {0x103, 1}, {0x104, 11}}},
      {"format 6", testing::cmap_format6(0x30, {4, 0, 6}), {{0x30, 4}, {0x32, 6}}},
      {"format 10", testing::cmap_format10(0x1F600, {0, 8, 9}), {{0x1F601, 8}, {0x1F602, 9}}},
      {"format 12",
       testing::cmap_format12({{0x41, 0x43, 1}, {0x1F600, 0x1F601, 70000}}),
       {{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x1F600, 70000}, {0x1F601, 70001}}},
      {"format 12 from glyph 0", testing::cmap_format12({{0x61, 0x63, 0}}), {{0x62, 1}, {0x63, 2}}},
      {"format 13",
       testing::cmap_format13({{0x2000, 0x2003, 5}, {0x3000, 0x3000, 0}}),
       {{0x2000, 5}, {0x2001, 5}, {0x2002, 5}, {0x2003, 5}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const Bytes cmap = cmap_table({{3, 1, tc.subtable}});
    const CharacterMap map = open_only(cmap);
    // Every well-formed case must also pass the full bounds check, not just open.
    EXPECT_TRUE(cmap_subtable_fits(map));
    EXPECT_EQ(walk_all(map), pairs(tc.expected));
    for (auto [c, g] : tc.expected) EXPECT_EQ(cmap_subtable_glyph(map, c), g) << c;
    // The probes sit on edges, such as the glyph-array zero at U+0101, the point just past the
    // format 13 group, its glyph-0 group and the closing U+FFFF. A probe is only required to be
    // unmapped where the case does not map it.
    for (char32_t c : {0x0u, 0x1Fu, 0x101u, 0x2004u, 0x3000u, 0xFFFFu, 0x10FFFFu})
      if (!tc.expected.contains(c)) {
        EXPECT_EQ(cmap_subtable_glyph(map, c), std::nullopt) << static_cast<std::uint32_t>(c);
      }
  }
}

TEST(CmapDecode, WalksStopAtTheLastCodePointAndNeverMaterialiseGroups) {
  // A format 4 segment that ends at U+FFFF with a delta mapping it: the walk ends after it.
  ByteWriter w;
  // segCountX2 2 means one segment and no closing 0xFFFF segment, so the only segment itself runs
  // to U+FFFF.
  w.u16(4).u16(24).u16(0).u16(2).u16(2).u16(0).u16(0);
  // With startCode 0xFFFD and delta 5, U+FFFD maps to 0x10002 mod 0x10000 = 2. The walk must stop
  // at U+FFFF rather than let a 16-bit counter wrap to U+0000.
  w.u16(0xFFFF).u16(0).u16(0xFFFD).u16(5).u16(0);
  const Bytes f4 = cmap_table({{3, 1, w.take()}});
  EXPECT_EQ(walk_all(open_only(f4)),
            (std::vector<CmapMapping>{{0xFFFD, 2}, {0xFFFE, 3}, {0xFFFF, 4}}));

  // Code points past U+10FFFF and glyph ids past 32 bits are not pairs.
  const Bytes f12 = cmap_table(
      {{3, 10, testing::cmap_format12({{0x10, 0x13, 0xFFFFFFFE}, {0x10FFFE, 0xFFFFFFFF, 1}})}});
  // In the first group U+0012 would need glyph 2^32, so it and U+0013 are dropped. The second
  // group is cut at U+10FFFF, leaving two pairs.
  EXPECT_EQ(walk_all(open_only(f12)),
            (std::vector<CmapMapping>{
                {0x10, 0xFFFFFFFE}, {0x11, 0xFFFFFFFF}, {0x10FFFE, 1}, {0x10FFFF, 2}}));

  // A format 13 group on glyph 0 maps nothing however wide it is; a wide group on a real glyph
  // is walked lazily and the caller may stop at any point.
  const Bytes wide =
      cmap_table({{3, 10, testing::cmap_format13({{0, 0x10FFFF, 0}, {0, 0x10FFFF, 3}})}});
  // The glyph-0 group covers the whole range first, and the walk advances past it, so the
  // identical glyph-3 group after it yields nothing.
  EXPECT_TRUE(walk_all(open_only(wide)).empty());
  const Bytes wide3 = cmap_table({{3, 10, testing::cmap_format13({{0, 0x10FFFF, 3}})}});
  // Only two steps are taken from a group of 0x110000 code points, which is cheap only if the walk
  // produces pairs one at a time.
  CmapWalk walk(open_only(wide3));
  EXPECT_EQ(walk.next(), (CmapMapping{0, 3}));
  EXPECT_EQ(walk.next(), (CmapMapping{1, 3}));
}

TEST(CmapDecode, OverlappingRangesAreWalkedOnce) {
  // Groups that overlap or go backwards: each code point is yielded at most once, in ascending
  // order.
  const Bytes cmap = cmap_table(
      {{3, 10, testing::cmap_format12({{0x41, 0x45, 1}, {0x43, 0x47, 10}, {0x30, 0x50, 20}})}});
  const auto walked = walk_all(open_only(cmap));
  // Each group yields only the code points above the highest one yielded so far. For example,
  // U+0046 comes from the second group as 10 + (0x46 - 0x43) = 13, and U+0048 comes from the third
  // as 20 + (0x48 - 0x30) = 44. The third group's U+0030..U+0040 lie behind the walk and are
  // dropped.
  EXPECT_EQ(walked, (std::vector<CmapMapping>{{0x41, 1},
                                              {0x42, 2},
                                              {0x43, 3},
                                              {0x44, 4},
                                              {0x45, 5},
                                              {0x46, 13},
                                              {0x47, 14},
                                              {0x48, 44},
                                              {0x49, 45},
                                              {0x4A, 46},
                                              {0x4B, 47},
                                              {0x4C, 48},
                                              {0x4D, 49},
                                              {0x4E, 50},
                                              {0x4F, 51},
                                              {0x50, 52}}));
  // Hostile format 4: many segments each naming the whole plane cost one pass in all.
  ByteWriter w;
  const std::uint16_t segments = 2000;
  // The length and the three search fields are all zero, and the table still opens and walks.
  w.u16(4).u16(0).u16(0).u16(segments * 2).u16(0).u16(0).u16(0);
  // Each of the 2000 segments runs U+0000..U+FFFE with delta 0 and idRangeOffset 0, so a walk that
  // replayed every segment would take about 2000 × 0xFFFF steps.
  for (int i = 0; i < segments; ++i) w.u16(0xFFFE);
  w.u16(0);
  for (int i = 0; i < segments; ++i) w.u16(0);
  for (int i = 0; i < segments; ++i) w.u16(0);
  for (int i = 0; i < segments; ++i) w.u16(0);
  const auto hostile = walk_all(open_only(cmap_table({{3, 1, w.take()}})));
  EXPECT_EQ(hostile.size(), 0xFFFEu);  // U+0001..U+FFFE (U+0000 maps to glyph 0)
}

TEST(CmapSubtable, HeaderChecks) {
  struct Case {
    const char* name;
    Bytes cmap;
    bool opens;
    bool fits;
  };
  const auto with_subtable = [](Bytes sub) { return cmap_table({{3, 1, std::move(sub)}}); };
  Bytes f12 = testing::cmap_format12({{0x41, 0x5A, 1}, {0x61, 0x7A, 27}});
  // The variants drop one byte of the last group, keep exactly the 16-byte header, or keep 15
  // bytes, which cannot hold the header, so only the last fails to open.
  Bytes f12_cut(f12.begin(), f12.end() - 1);
  Bytes f12_header(f12.begin(), f12.begin() + 16);
  Bytes f12_short(f12.begin(), f12.begin() + 15);
  Bytes f4 = testing::cmap_format4({{0x41, 1}});
  Bytes f4_cut(f4.begin(), f4.end() - 2);
  Bytes unknown = ByteWriter().u16(7).zeros(40).take();
  // Format 14 with a 10-byte length and zero records is exactly its header, and it both opens and
  // fits.
  Bytes f14 = ByteWriter().u16(14).u32(10).u32(0).take();
  // Format 2 needs 6 header bytes plus 256 two-byte subHeaderKeys, which is 518 bytes. This
  // subtable has 517.
  Bytes f2_short = ByteWriter().u16(2).zeros(515).take();
  // The record's offset 0 points at the cmap header itself.
  Bytes zero_offset = ByteWriter().u16(0).u16(1).u16(3).u16(1).u32(0).take();
  // The table is 14 bytes long, so offset 13 leaves one byte, too few for the format field.
  Bytes past_end = ByteWriter().u16(0).u16(1).u16(3).u16(1).u32(13).u16(4).take();
  const Case cases[] = {
      {"format 12", with_subtable(f12), true, true},
      {"format 12 groups cut", with_subtable(f12_cut), true, false},
      {"format 12 header only", with_subtable(f12_header), true, false},
      {"format 12 header short", with_subtable(f12_short), false, false},
      {"format 4 arrays cut", with_subtable(f4_cut), true, false},
      {"unknown format", with_subtable(unknown), false, false},
      {"format 14", with_subtable(f14), true, true},
      {"format 2 header short", with_subtable(f2_short), false, false},
      {"offset 0", zero_offset, false, false},
      {"offset past the end", past_end, false, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto records = read_cmap_encoding_records(view(tc.cmap));
    ASSERT_TRUE(records.has_value());
    const auto map = open_cmap_subtable(view(tc.cmap), records->at(0));
    EXPECT_EQ(map.has_value(), tc.opens);
    if (map) {
      EXPECT_EQ(cmap_subtable_fits(*map), tc.fits);
      // The walk runs even when fits is false, and it must still never read past the subtable.
      walk_all(*map);  // never reads out of bounds, whatever fits
    }
  }
  // Three bytes cannot hold the version and numTables.
  EXPECT_FALSE(read_cmap_encoding_records(view(Bytes{0, 0, 0})).has_value());
  // numTables 1 needs an 8-byte record after the header, but only 4 bytes follow.
  EXPECT_FALSE(read_cmap_encoding_records(view(Bytes{0, 0, 0, 1, 0, 3, 0, 1})).has_value());
  // A table with zero records parses to an empty list rather than failing.
  EXPECT_EQ(read_cmap_encoding_records(view(Bytes{0, 0, 0, 0}))->size(), 0u);
}

TEST(CmapSelect, FaceRule) {
  const Bytes a = testing::cmap_format4({{0x41, 1}});
  const Bytes b = testing::cmap_format4({{0x42, 2}});
  const Bytes f12 = testing::cmap_format12({{0x43, 0x43, 3}});
  const Bytes f13 = testing::cmap_format13({{0x44, 0x44, 4}});
  const Bytes f0 = testing::cmap_format0({{0x45, 5}});
  const Bytes f6 = testing::cmap_format6(0x46, {6});
  Bytes f12_cut(f12.begin(), f12.end() - 4);

  struct Case {
    const char* name;
    std::vector<CmapEncoding> records;
    std::optional<std::pair<int, int>> chosen;  // platform, encoding
    char32_t mapped = 0;                        // a code point only the chosen subtable maps
  };
  // The rules these cases pin down: only Unicode, ISO and Windows (3,0), (3,1) and (3,10) records
  // count, and only when their format is neither 0 nor 6. (3,0) symbol beats (3,1) in either
  // order, (3,10) beats (3,1), and (0,6) beats (0,3). On equal rank the later record wins, and a
  // subtable that fails its bounds check does not count.
  const Case cases[] = {
      {"Macintosh only", {{1, 0, a}}, std::nullopt},
      {"Unicode 2.0 full repertoire (0, 5) is no candidate", {{0, 5, a}}, std::nullopt},
      {"other Windows encodings are no candidates", {{3, 2, a}, {3, 4, b}}, std::nullopt},
      {"format 0 and 6 are no candidates", {{3, 1, f0}, {3, 10, f6}}, std::nullopt},
      {"(3, 10) format 12 over (3, 1) format 4", {{3, 1, a}, {3, 10, f12}}, {{3, 10}}, 0x43},
      {"(3, 10) format 13", {{3, 1, a}, {3, 10, f13}}, {{3, 10}}, 0x44},
      {"symbol after Unicode", {{3, 1, a}, {3, 0, b}}, {{3, 0}}, 0x42},
      {"symbol before Unicode", {{3, 0, b}, {3, 1, a}}, {{3, 0}}, 0x42},
      {"equal rank: the later record", {{0, 4, a}, {0, 4, b}}, {{0, 4}}, 0x42},
      {"equal rank across platforms", {{0, 3, a}, {3, 1, b}}, {{3, 1}}, 0x42},
      {"ISO platform", {{2, 1, a}}, {{2, 1}}, 0x41},
      {"(0, 6) outranks (0, 3)", {{0, 6, b}, {0, 3, a}}, {{0, 6}}, 0x42},
      {"a cut subtable does not count", {{3, 1, a}, {3, 10, f12_cut}}, {{3, 1}}, 0x41},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const Bytes cmap = cmap_table(tc.records);
    const auto map = select_face_cmap(view(cmap));
    ASSERT_EQ(map.has_value(), tc.chosen.has_value());
    if (!map) continue;
    EXPECT_EQ(map->platform_id, tc.chosen->first);
    EXPECT_EQ(map->encoding_id, tc.chosen->second);
    EXPECT_EQ(map->symbol, tc.chosen->first == 3 && tc.chosen->second == 0);
    // Subtables a and b map different code points, so this lookup shows which record's subtable
    // backs the chosen map.
    EXPECT_TRUE(cmap_lookup(*map, tc.mapped).has_value());
  }
  EXPECT_FALSE(select_face_cmap(view(Bytes{0, 0})).has_value());
  // numTables 2 is declared, but only one 8-byte record is present, and its offset 20 also lies
  // past the 12-byte table.
  EXPECT_FALSE(select_face_cmap(view(Bytes{0, 0, 0, 2, 0, 3, 0, 1, 0, 0, 0, 20})).has_value());
}

TEST(CmapLookup, SymbolRetry) {
  const Bytes sym = cmap_table(
      {{3, 0, testing::cmap_format4({{0xF041, 7}, {0x42, 3}, {0xF042, 9}, {0xF141, 5}})}});
  const auto map = select_face_cmap(view(sym));
  ASSERT_TRUE(map && map->symbol);
  // For a symbol map, cmap_lookup retries an unmapped code point below U+0100 at U+F000 plus that
  // code point.
  EXPECT_EQ(cmap_lookup(*map, 0x41), 7u);             // U+F041 stands for U+0041
  EXPECT_EQ(cmap_lookup(*map, 0x42), 3u);             // a mapped code point is not retried
  EXPECT_EQ(cmap_lookup(*map, 0x141), std::nullopt);  // only below U+0100
  // cmap_subtable_glyph reads the subtable directly and makes no symbol retry.
  EXPECT_EQ(cmap_subtable_glyph(*map, 0x41), std::nullopt);

  const Bytes uni = cmap_table({{3, 1, testing::cmap_format4({{0xF041, 7}})}});
  // A (3,1) map gets no retry even though U+F041 is present.
  EXPECT_EQ(cmap_lookup(*select_face_cmap(view(uni)), 0x41), std::nullopt);
}

TEST(CmapRobustness, ArbitraryBytesNeverReadOutOfBounds) {
  // Every record of random and mutated tables is opened, walked (bounded) and looked up; the
  // sanitizers catch any read outside the table.
  std::mt19937 rng(12345);
  const Bytes seeds[] = {
      cmap_table({{3, 1, testing::cmap_format4({{0x41, 1}, {0x42, 2}, {0x3B1, 9}})}}),
      cmap_table({{3, 1, format4_with_glyph_array()}}),
      cmap_table({{3, 10, testing::cmap_format12({{0x41, 0x5A, 1}, {0x1F600, 0x1F64F, 30}})}}),
      cmap_table({{0, 5, testing::cmap_format13({{0x20, 0x7E, 1}})}}),
      cmap_table({{3, 1, testing::cmap_format6(0x20, {1, 2, 3, 4})},
                  {1, 0, testing::cmap_format0({{0x41, 4}})}}),
      cmap_table({{3, 10, testing::cmap_format10(0x10000, {1, 2, 3})}}),
  };
  for (int round = 0; round < 3000; ++round) {
    Bytes cmap = seeds[round % std::size(seeds)];
    // Between 1 and 8 random bytes are overwritten with random values.
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) cmap[rng() % cmap.size()] = static_cast<std::uint8_t>(rng());
    // Every third round also truncates the table to a random length from 0 up to its full size.
    if (round % 3 == 0) cmap.resize(rng() % (cmap.size() + 1));
    const auto records = read_cmap_encoding_records(view(cmap));
    if (!records) continue;
    for (const auto& record : *records) {
      const auto map = open_cmap_subtable(view(cmap), record);
      if (!map) continue;
      CmapWalk walk(*map);
      // The walk is capped at 5000 steps because a mutated group can legitimately span the whole
      // code space.
      for (int steps = 0; steps < 5000 && walk.next(); ++steps) {
      }
      for (char32_t c : {0x0u, 0x41u, 0x100u, 0xFFFFu, 0x1F600u})
        static_cast<void>(cmap_lookup(*map, c));
    }
    static_cast<void>(select_face_cmap(view(cmap)));
  }
  // A map that no one opened reads nothing.
  const CharacterMap empty{};
  EXPECT_FALSE(CmapWalk(empty).next().has_value());
  EXPECT_EQ(cmap_lookup(empty, 0x41), std::nullopt);
}

}  // namespace
}  // namespace tolvane
