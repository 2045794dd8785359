// The head, maxp, hhea, OS/2 and post tables read on their own; the face builder's tests
// pin the order in which their failures are reported.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fontindex/head_table.h"
#include "fontindex/hhea_table.h"
#include "fontindex/maxp_table.h"
#include "fontindex/os2_table.h"
#include "fontindex/post_table.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

namespace t = testing;
using t::Bytes;

ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// A table map of one table, kept alive with its bytes.
struct OneTable {
  // map views the bytes member, so the views stay valid only while this OneTable lives; the tests
  // use .map of a temporary within one full expression.
  OneTable(std::string tag, Bytes table) : bytes(std::move(table)) {
    map.insert(std::move(tag), view(bytes));
  }
  Bytes bytes;
  TableMap map;
};

// Generic over the result type, so every reader here can be checked by its error text.
template <class T>
std::string error_of(const FontResult<T>& r) {
  return r ? std::string("ok") : font_index_error_text(r.error());
}

// Fields read back as written, including negative and large timestamps. check_head_table accepts
// unitsPerEm 16 and 16384 and refuses 15 and 16385.
TEST(HeaderTables, Head) {
  t::HeadOptions o;
  o.units_per_em = 2048, o.mac_style = 3, o.created = -5, o.modified = 1'000'000'000'000;
  const auto head = read_head_table(OneTable("head", t::head_table(o)).map);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->magic_number, 0x5F0F3CF5u);
  EXPECT_EQ(head->units_per_em, 2048);
  EXPECT_EQ(head->mac_style, 3);
  EXPECT_EQ(head->created, -5);
  EXPECT_EQ(head->modified, 1'000'000'000'000);
  EXPECT_TRUE(check_head_table(*head));

  // A 53-byte head, like an absent one, is too short to read.
  Bytes short_head = t::head_table();
  short_head.resize(53);
  EXPECT_EQ(error_of(read_head_table(OneTable("head", short_head).map)), "malformed font: head");
  EXPECT_EQ(error_of(read_head_table(TableMap{})), "malformed font: head");
  for (const std::uint16_t upm : {15, 16385}) {
    HeadTable bad = *head;
    bad.units_per_em = upm;
    EXPECT_EQ(error_of(check_head_table(bad)), "malformed font: head magic or unitsPerEm") << upm;
  }
  for (const std::uint16_t upm : {16, 16384}) {
    HeadTable edge = *head;
    edge.units_per_em = upm;
    EXPECT_TRUE(check_head_table(edge)) << upm;
  }
}

// A max_glyphs of 10 accepts a maxp with 10 glyphs and refuses 11. Zero glyphs are refused as an
// empty repertoire, and 5 bytes as a malformed maxp.
TEST(HeaderTables, MaxpAndHhea) {
  Limits limits;
  limits.max_glyphs = 10;
  EXPECT_EQ(read_glyph_count(OneTable("maxp", t::maxp_table(10, false)).map, limits).value(), 10);
  EXPECT_EQ(error_of(read_glyph_count(OneTable("maxp", t::maxp_table(11)).map, limits)),
            "Glyphs limit 10 exceeded (11)");
  EXPECT_EQ(error_of(read_glyph_count(OneTable("maxp", t::maxp_table(0)).map, limits)),
            "malformed font: empty glyph repertoire");
  EXPECT_EQ(error_of(read_glyph_count(OneTable("maxp", Bytes(5, 0)).map, limits)),
            "malformed font: maxp");

  t::HheaOptions o;
  o.ascender = 900, o.descender = -300, o.line_gap = 90;
  const auto hhea = read_hhea_table(OneTable("hhea", t::hhea_table(o)).map);
  ASSERT_TRUE(hhea);
  // The parsed hhea keeps its 36 table bytes; 35 bytes are too short.
  EXPECT_EQ(hhea->bytes.size(), 36u);
  EXPECT_EQ(hhea->ascender, 900);
  EXPECT_EQ(hhea->descender, -300);
  EXPECT_EQ(hhea->line_gap, 90);
  EXPECT_EQ(error_of(read_hhea_table(OneTable("hhea", Bytes(35, 0)).map)), "malformed font: hhea");
}

// An absent OS/2 reads as an empty optional rather than an error, while 77 bytes are refused.
TEST(HeaderTables, Os2AndPost) {
  t::Os2Options o;
  o.weight_class = 700, o.width_class = 3, o.fs_type = 0x0208, o.fs_selection = 0x0081;
  o.typo_ascender = 850, o.typo_descender = -250, o.typo_line_gap = 100;
  const auto os2 = read_os2_table(OneTable("OS/2", t::os2_table(o)).map);
  ASSERT_TRUE(os2 && *os2);
  const Os2Table& table = **os2;
  EXPECT_EQ(table.version, 4);
  EXPECT_EQ(table.weight_class, 700);
  EXPECT_EQ(table.width_class, 3);
  EXPECT_EQ(table.fs_type, 0x0208);
  EXPECT_EQ(table.fs_selection, 0x0081);
  EXPECT_EQ(table.typo_ascender, 850);
  EXPECT_EQ(table.typo_descender, -250);
  EXPECT_EQ(table.typo_line_gap, 100);
  EXPECT_EQ(read_os2_table(TableMap{}).value(), std::nullopt);
  EXPECT_EQ(error_of(read_os2_table(OneTable("OS/2", Bytes(77, 0)).map)), "malformed font: OS/2");

  struct Case {
    std::uint16_t version;
    std::size_t length;
    std::optional<std::pair<int, int>> heights;  // nothing: "table bounds"
  };
  // read_os2_table accepts every length here, down to 78 bytes, while the height fields are
  // checked only by read_os2_heights. Version 1 yields no heights. Version 2 holds them in 90
  // bytes but not in 89, and version 3 at 78 bytes is refused.
  const Case cases[] = {
      {1, 86, std::pair{0, 0}},  // no heights before version 2
      {2, 0, std::pair{500, 700}}, {2, 90, std::pair{500, 700}},
      {2, 89, std::nullopt},       {3, 78, std::nullopt},
  };
  for (const Case& c : cases) {
    t::Os2Options v;
    v.version = c.version, v.length = c.length;
    const OneTable one("OS/2", t::os2_table(v));
    const auto read = read_os2_table(one.map);
    ASSERT_TRUE(read && *read) << c.version << " " << c.length;
    const auto heights = read_os2_heights(**read);
    if (!c.heights) {
      EXPECT_EQ(error_of(heights), "malformed font: table bounds") << c.version << " " << c.length;
    } else if (c.version < 2) {
      EXPECT_EQ(heights.value(), std::nullopt);
    } else {
      ASSERT_TRUE(heights && *heights);
      EXPECT_EQ((*heights)->x_height, c.heights->first);
      EXPECT_EQ((*heights)->cap_height, c.heights->second);
    }
  }

  // The code-page range is read only from version 1 on; version 0 gives nothing even though the
  // field was set.
  t::Os2Options zero;
  zero.version = 0, zero.code_page_range1 = 0x40;
  EXPECT_EQ(read_os2_code_page_range(view(t::os2_table(zero))).value(), std::nullopt);
  zero.version = 1;
  EXPECT_EQ(read_os2_code_page_range(view(t::os2_table(zero))).value(), 0x40u);

  // post may be absent and still pass, while a 31-byte post is refused.
  EXPECT_TRUE(check_post_table(TableMap{}));
  EXPECT_TRUE(check_post_table(OneTable("post", t::post_table()).map));
  EXPECT_EQ(error_of(check_post_table(OneTable("post", Bytes(31, 0)).map)), "malformed font: post");
}

}  // namespace
}  // namespace tolvane
