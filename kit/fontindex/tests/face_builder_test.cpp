/*
 * Checks how parse_faces turns SFNT bytes into a FaceRecord, comparing each outcome as a single
 * string: "ok" or the error text. Each test starts from the sound tables of
 * t::minimal_font_tables, changes one thing, serialises the tables with t::build_sfnt and reads
 * the result back. The tests cover the order of validation checks, the table directory, style and
 * metrics from head, hhea and OS/2, fsType decoding, cmap choice and classification, Arabic
 * analysis, colour tables and the table lookup helpers. Every case builds its own tables, so no
 * state is shared between cases.
 */
#include "fontindex/face_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fontindex/font_file.h"
#include "test_support/layout_builder.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

namespace t = testing;
using t::Bytes;
using Tables = std::vector<t::Table>;

// Adapts the test byte vectors to the ByteView that the builder functions take, by pointer and
// size.
ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// Reduces a parse to one comparable string: the error text on failure, otherwise "ok". When out is
// given, only the first face is copied out, which for the single-face files built here is the
// whole result.
std::string parse_text(const Bytes& file, const Limits& limits = {}, FaceRecord* out = nullptr) {
  const auto r = parse_faces(view(file), "face.ttf", limits);
  if (!r) return font_index_error_text(r.error());
  if (out) *out = r->front();
  return "ok";
}

// Serialises with the default SfntOptions, so table order in the file is whatever build_sfnt does
// by default.
std::string build_text(const Tables& tables, const Limits& limits = {}, FaceRecord* out = nullptr) {
  return parse_text(t::build_sfnt(tables), limits, out);
}

// The check is an EXPECT, not an ASSERT. On failure the test goes on with a default FaceRecord,
// and the later field checks report their own mismatches.
FaceRecord build(const Tables& tables) {
  FaceRecord record;
  EXPECT_EQ(build_text(tables, {}, &record), "ok");
  return record;
}

// Takes the bytes by value, so the caller's copy stays whole. A size below the current one drops
// the tail.
Bytes truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Lets a stage describe a head table as the defaults plus a single edit, inline in an initializer
// list.
t::HeadOptions head_with(std::function<void(t::HeadOptions&)> change) {
  t::HeadOptions o;
  change(o);
  return o;
}

t::Os2Options os2_with(std::function<void(t::Os2Options&)> change) {
  t::Os2Options o;
  change(o);
  return o;
}

// Every reason the builder can give, in the order of its checks, each as a change to a sound
// face. Stage i applies the changes i..end (the later ones first, so that an earlier change of
// the same table wins): the face must fail with reason i, which shows that every check runs
// before all of those after it.
TEST(BuildFaceRecord, ReasonsInTheirOrder) {
  using Change = std::function<void(Tables&)>;
  // The bytes are captured by value, so each Change owns its data and can run again for every
  // stage.
  auto set = [](const char* tag, Bytes data) -> Change {
    return [tag, data](Tables& tables) { t::set_table(tables, tag, data); };
  };
  auto remove = [](const char* tag) -> Change {
    return [tag](Tables& tables) { t::remove_table(tables, tag); };
  };
  // Runs a and then b, for a failure that needs two tables changed together.
  auto both = [](Change a, Change b) -> Change {
    return [a, b](Tables& tables) {
      a(tables);
      b(tables);
    };
  };
  // A (3, 0) encoding makes the builder treat the map as symbol, which sends it to the OS/2 code
  // page field.
  const Bytes symbol_cmap = t::cmap_table({{3, 0, t::cmap_format4({{0xF041, 1}})}});
  // Short loca needs glyphs + 1 two-byte entries, so 8 glyphs need 18 bytes. Sixteen bytes fails
  // on bounds, while the 18 bytes below pass bounds and reach the order check.
  Bytes short_loca(2 * 8, 0);  // 8 entries for 8 glyphs
  // Byte 1 is the low byte of the big-endian entry 0, so entry 0 becomes 2 while entry 1 stays 0.
  Bytes decreasing_loca(2 * 9, 0);
  decreasing_loca[1] = 2;  // glyph 0 ends before it starts
  struct Stage {
    const char* text;
    Change change;
  };
  // Worked example for stage 2: changes 23 down to 2 run. The head edit of stage 21 is later
  // replaced by stage 5, then stage 4 replaces that, and maxp_table(0) of stage 3 gives way to
  // maxp_table(9). The result is the glyph limit error, since the 24 stages stay in check order.
  // Because set replaces a whole table, a repeated reason text such as "table bounds" still names
  // a distinct failing table at each stage.
  const std::vector<Stage> stages = {
      {"malformed font: head", set("head", truncated(t::head_table(), 53))},
      {"malformed font: maxp", set("maxp", truncated(t::maxp_table(8), 5))},
      {"Glyphs limit 8 exceeded (9)", set("maxp", t::maxp_table(9))},
      {"malformed font: empty glyph repertoire", set("maxp", t::maxp_table(0))},
      {"malformed font: head magic or unitsPerEm",
       set("head", t::head_table(head_with([](auto& o) { o.magic = 0x5F0F3CF4; })))},
      {"malformed font: head magic or unitsPerEm",
       set("head", t::head_table(head_with([](auto& o) { o.units_per_em = 15; })))},
      {"malformed font: hhea", set("hhea", truncated(t::hhea_table(), 35))},
      {"malformed font: OS/2", set("OS/2", truncated(t::os2_table(), 77))},
      {"malformed font: post", set("post", truncated(t::post_table(), 31))},
      // An OS/2 table of version 2 must hold sxHeight and sCapHeight.
      {"malformed font: table bounds",
       set("OS/2", t::os2_table(os2_with([](auto& o) { o.version = 2, o.length = 78; })))},
      {"malformed font: missing required table", remove("name")},
      {"malformed font: name", set("name", Bytes(5, 0))},
      {"malformed font: fvar", set("fvar", Bytes(8, 0))},
      {"malformed font: layout version",
       set("GSUB",
           t::layout_table(t::script_list({}), t::feature_list({}), t::lookup_list({}), 2))},
      {"malformed font: table bounds", set("GPOS", Bytes{0, 1, 0, 0, 0, 0})},
      {"malformed font: cmap", set("cmap", Bytes(3, 0))},
      {"malformed font: no supported cmap",
       set("cmap", t::cmap_table({{1, 0, t::cmap_format0({{'A', 1}})}}))},
      // A symbol map looks at OS/2 version 1, which must reach ulCodePageRange1.
      {"malformed font: table bounds",
       both(set("cmap", symbol_cmap),
            set("OS/2", t::os2_table(os2_with([](auto& o) { o.version = 1, o.length = 80; }))))},
      {"malformed font: cmap glyph outside maxp",
       set("cmap", t::cmap_table({{3, 1, t::cmap_format4({{'A', 8}})}}))},
      {"malformed font: COLR version", set("COLR", Bytes{0, 2, 0, 0})},
      {"malformed font: missing outline table", remove("glyf")},
      {"malformed font: loca format",
       set("head", t::head_table(head_with([](auto& o) { o.index_to_loc_format = 2; })))},
      {"malformed font: table bounds", set("loca", short_loca)},
      {"malformed font: loca order", set("loca", decreasing_loca)},
  };
  // Eight matches the glyph count of the minimal font, so the sound face passes and maxp_table(9)
  // exceeds the limit.
  Limits limits;
  limits.max_glyphs = 8;
  const Tables sound = t::minimal_font_tables();
  // The baseline must pass, or a stage could fail for a reason that has nothing to do with its
  // change.
  EXPECT_EQ(build_text(sound, limits), "ok");
  for (std::size_t i = 0; i < stages.size(); ++i) {
    Tables tables = sound;
    // Counts j down from size - 1 to i inclusive. Testing j-- > i before the body keeps the
    // unsigned counter from wrapping when i is 0.
    for (std::size_t j = stages.size(); j-- > i;) stages[j].change(tables);
    EXPECT_EQ(build_text(tables, limits), stages[i].text) << "stage " << i;
  }
}

// The directory record of `tag` in a single-face file, as a byte offset.
std::size_t record_of(const Bytes& file, std::string_view tag) {
  // numTables is the big-endian u16 at bytes 4 and 5. Records of 16 bytes follow the 12-byte
  // header, each holding a tag, checksum, offset and length of 4 bytes apiece.
  const std::size_t count = (file[4] << 8) | file[5];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t r = 12 + 16 * i;
    if (std::string_view(reinterpret_cast<const char*>(&file[r]), 4) == tag) return r;
  }
  // The failure is non-fatal. Returning 0 points into the header, so a caller's write still lands
  // inside the file.
  ADD_FAILURE() << "no record " << tag;
  return 0;
}

// Writes big-endian, most significant byte first: i = 0 takes bits 24 to 31.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(BuildFaceRecord, TableDirectory) {
  // DSIG is an extra table that the builder does not interpret, so its directory entry can be bent
  // without breaking any parsed table.
  Tables with_dsig = t::minimal_font_tables();
  with_dsig.push_back({"DSIG", Bytes(8, 0)});
  const Bytes sound = t::build_sfnt(with_dsig);

  Bytes many_tables = sound;
  // numTables becomes 300, beyond the limit of 256. The case expects the limit error rather than a
  // bounds error, although the directory holds far fewer records, so the count is checked before
  // the records are read.
  many_tables[4] = 300 >> 8, many_tables[5] = 300 & 0xFF;
  // Keeps the header plus three records while numTables still claims more, so reading the fourth
  // record runs past the end.
  Bytes cut_directory = truncated(sound, 12 + 16 * 3);
  Bytes nul_tag = sound;
  // Changes the last byte of the post tag.
  nul_tag[record_of(sound, "post") + 3] = 0x00;
  Bytes del_tag = sound;
  // Changes the second byte of the DSIG tag. The tag check rejects 0x00 and 0x7F as well as bytes
  // above the ASCII range.
  del_tag[record_of(sound, "DSIG") + 1] = 0x7F;
  // DSIG is read by no one; its range still must lie in the file.
  Bytes dsig_past_end = sound;
  // The DSIG length is 8, so offset size - 7 ends one byte past the file, while size - 8 ends
  // exactly at the end and must pass: the end may equal the file size.
  put_u32(dsig_past_end, record_of(sound, "DSIG") + 8,
          static_cast<std::uint32_t>(sound.size() - 7));
  Bytes dsig_at_end = sound;
  put_u32(dsig_at_end, record_of(sound, "DSIG") + 8, static_cast<std::uint32_t>(sound.size() - 8));
  Bytes dsig_offset_overflow = sound;
  // With length 8, a sum done in 32 bits would wrap to 7. The expected bounds error shows the
  // range check does not wrap.
  put_u32(dsig_offset_overflow, record_of(sound, "DSIG") + 8, 0xFFFFFFFF);
  // head listed twice, both records identical.
  Bytes head_twice = sound;
  const std::size_t head = record_of(sound, "head");
  // Copies head's record over hhea's, so head is listed twice and hhea is gone. The expected
  // reason is the duplicate, not the missing hhea, so the duplicate check comes first.
  std::copy_n(sound.begin() + head, 16, head_twice.begin() + record_of(sound, "hhea"));
  // Builds the tables in an immediately invoked lambda so the constant-size file holds a
  // zero-length DSIG. A table of length 0 is accepted.
  Bytes empty_table = t::build_sfnt([] {
    Tables tables = t::minimal_font_tables();
    tables.push_back({"DSIG", {}});
    return tables;
  }());
  Bytes bad_version = sound;
  // Replaces the first byte of the SFNT version, so the container is not recognised.
  bad_version[0] = 'w';
  Bytes otto = sound;
  // Writes the four-byte version that the case is named after. Both this value and the next are
  // accepted as SFNT.
  put_u32(otto, 0, 0x4F54544F);
  Bytes true_tag = sound;
  put_u32(true_tag, 0, 0x74727565);

  // The sound file has more than three records, so the fourth record raises the count to 4 and
  // trips the limit.
  Limits few_work;
  few_work.max_work_items = 3;
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
    Limits limits = {};
  } cases[] = {
      {"sound", sound, "ok"},
      {"OTTO", otto, "ok"},
      {"true", true_tag, "ok"},
      {"wOFF-like", bad_version, "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"300 tables", many_tables, "Tables limit 256 exceeded (300)"},
      {"directory cut", cut_directory, "malformed font: table bounds"},
      {"tag with 0x00", nul_tag, "malformed font: non-ASCII table/feature tag"},
      {"tag with 0x7F", del_tag, "malformed font: non-ASCII table/feature tag"},
      {"DSIG one byte past the end", dsig_past_end, "malformed font: table bounds"},
      {"DSIG ending at the end", dsig_at_end, "ok"},
      {"DSIG at offset 0xFFFFFFFF", dsig_offset_overflow, "malformed font: table bounds"},
      {"head twice", head_twice, "malformed font: duplicate table tag"},
      {"empty table", empty_table, "ok"},
      // One work item per record, before any table is read.
      {"work per record", sound, "Work limit 3 exceeded (4)", few_work},
  };
  // Cases without their own limits run with the defaults.
  for (const Case& c : cases) EXPECT_EQ(parse_text(c.file, c.limits), c.text) << c.name;
}

// Stores the directory in reverse tag order with sorting turned off. The record still lists its
// tables in ascending byte order: upper case before lower case, so GSUB and OS/2 precede cmap.
TEST(BuildFaceRecord, TableRowsAreSortedAsStored) {
  Tables tables = t::minimal_font_tables();
  tables.push_back({"GSUB", t::features_table({{"latn", {"liga"}}})});
  t::SfntOptions unsorted;
  unsorted.sort_tables = false;
  std::reverse(tables.begin(), tables.end());
  const Bytes file = t::build_sfnt(tables, unsorted);
  FaceRecord record;
  ASSERT_EQ(parse_text(file, {}, &record), "ok");
  std::vector<std::string> tags;
  for (const TableEntry& e : record.tables) tags.push_back(e.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"GSUB", "OS/2", "cmap", "glyf", "head", "hhea", "hmtx",
                                            "loca", "maxp", "name", "post"}));
  // Checksum and offset must match the directory record byte for byte, and the length must be the
  // 54 bytes of the head table.
  const std::size_t r = record_of(file, "head");
  const auto& head = *std::find_if(record.tables.begin(), record.tables.end(),
                                   [](const TableEntry& e) { return e.tag == "head"; });
  EXPECT_EQ(head.checksum, read_u32_at(view(file), r + 4).value());
  EXPECT_EQ(head.offset, read_u32_at(view(file), r + 8).value());
  EXPECT_EQ(head.length, 54u);
}

TEST(BuildFaceRecord, StyleAndMetrics) {
  struct Case {
    const char* name;
    std::optional<t::Os2Options> os2;
    std::uint16_t mac_style;
    Slope slope;
    std::uint16_t weight, width;
    std::int16_t ascender, descender, line_gap;
    std::optional<std::int16_t> x_height, cap_height;
  };
  // Gives OS/2 typographic metrics of 900, -300 and 90, unlike the hhea values of 800, -200 and 0,
  // so each case shows which source won.
  auto os2 = [](std::uint16_t version, std::uint16_t fs_selection, std::uint16_t weight = 400,
                std::uint16_t width = 5) {
    t::Os2Options o;
    o.version = version, o.fs_selection = fs_selection, o.weight_class = weight;
    o.width_class = width, o.typo_ascender = 900, o.typo_descender = -300, o.typo_line_gap = 90;
    o.x_height = 480, o.cap_height = 690;
    return o;
  };
  // With no OS/2, macStyle bits 0 and 1 give weight 700 and Italic. With OS/2, macStyle bit 0 no
  // longer sets the weight, but macStyle bit 1 still gives Italic. fsSelection 0x0201 sets bits 0
  // and 9, and bit 9 wins as Oblique. Bit 7 (0x0080) switches to the typographic metrics. Version
  // 1 yields no x or cap height.
  const Case cases[] = {
      {"no OS/2", std::nullopt, 0, Slope::Upright, 400, 5, 800, -200, 0, {}, {}},
      {"no OS/2, bold and italic macStyle",
       std::nullopt,
       0x0003,
       Slope::Italic,
       700,
       5,
       800,
       -200,
       0,
       {},
       {}},
      {"oblique wins over italic", os2(4, 0x0201), 0, Slope::Oblique, 400, 5, 800, -200, 0, 480,
       690},
      {"italic macStyle", os2(4, 0), 0x0002, Slope::Italic, 400, 5, 800, -200, 0, 480, 690},
      {"italic fsSelection", os2(4, 0x0001), 0, Slope::Italic, 400, 5, 800, -200, 0, 480, 690},
      // macStyle bold does not count when OS/2 gives the weight; the values are not clamped.
      {"weight and width as stored", os2(4, 0, 1000, 12), 0x0001, Slope::Upright, 1000, 12, 800,
       -200, 0, 480, 690},
      {"typographic metrics", os2(4, 0x0080), 0, Slope::Upright, 400, 5, 900, -300, 90, 480, 690},
      {"OS/2 version 1 has no heights",
       os2(1, 0x0080),
       0,
       Slope::Upright,
       400,
       5,
       900,
       -300,
       90,
       {},
       {}},
      {"OS/2 version 0", os2(0, 0), 0, Slope::Upright, 400, 5, 800, -200, 0, {}, {}},
  };
  // Each case changes only OS/2 and macStyle. Every other field keeps the minimal defaults,
  // including unitsPerEm 1000.
  for (const Case& c : cases) {
    t::MinimalFont font;
    font.os2 = c.os2;
    font.head.mac_style = c.mac_style;
    const FaceRecord r = build(t::minimal_font_tables(font));
    EXPECT_EQ(r.slope, c.slope) << c.name;
    EXPECT_EQ(r.weight, c.weight) << c.name;
    EXPECT_EQ(r.width, c.width) << c.name;
    EXPECT_EQ(r.metrics.ascender, c.ascender) << c.name;
    EXPECT_EQ(r.metrics.descender, c.descender) << c.name;
    EXPECT_EQ(r.metrics.line_gap, c.line_gap) << c.name;
    EXPECT_EQ(r.metrics.x_height, c.x_height) << c.name;
    EXPECT_EQ(r.metrics.cap_height, c.cap_height) << c.name;
    EXPECT_EQ(r.metrics.upm, 1000) << c.name;
  }

  // Without OS/2, fsType falls back to raw 0 and Installable. preview_metrics still exists but has
  // no OS/2 ascenders.
  t::MinimalFont no_os2;
  no_os2.os2.reset();
  const FaceRecord r = build(t::minimal_font_tables(no_os2));
  EXPECT_EQ(r.fs_type, (FsType{0, Embedding::Installable, false, false}));
  ASSERT_TRUE(r.preview_metrics);
  EXPECT_FALSE(r.preview_metrics->typo_ascender || r.preview_metrics->win_ascent);
}

// unitsPerEm is accepted from 16 through 16384 inclusive; 16385 here, like 15 in the ordering
// test, is rejected.
TEST(BuildFaceRecord, HeadFields) {
  for (std::uint16_t upm : {16, 16384}) {
    t::MinimalFont font;
    font.head.units_per_em = upm;
    EXPECT_EQ(build(t::minimal_font_tables(font)).metrics.upm, upm);
  }
  t::MinimalFont font;
  font.head.units_per_em = 16385;
  EXPECT_EQ(build_text(t::minimal_font_tables(font)), "malformed font: head magic or unitsPerEm");

  // The created and modified values are stored as given: one is negative and the other lies beyond
  // the 32-bit signed range. Removing post shows that this table is optional. The count of 8
  // glyphs comes from the default maxp.
  font.head.units_per_em = 2048;
  font.head.created = -86'400;
  font.head.modified = 3'786'825'600;
  Tables tables = t::minimal_font_tables(font);
  t::remove_table(tables, "post");  // post is optional
  const FaceRecord r = build(tables);
  EXPECT_EQ(r.created, -86'400);
  EXPECT_EQ(r.modified, 3'786'825'600);
  EXPECT_EQ(r.glyph_count, 8u);
  EXPECT_EQ(r.cmap_kind, CmapKind::unicode());
}

// Embedding comes from bits 1 to 3: none set gives Installable, exactly one gives its level, and
// two or more give Unknown. Bit 8 sets no_subsetting and bit 9 sets bitmap_only. The raw value is
// kept as given, so 0xFE00 sets bitmap_only while bits 10 to 15 change nothing.
TEST(DecodeFsType, Bits) {
  struct Case {
    std::uint16_t raw;
    Embedding embedding;
    bool no_subsetting, bitmap_only;
  } cases[] = {
      {0x0000, Embedding::Installable, false, false},
      {0x0001, Embedding::Installable, false, false},  // bit 0 is ignored
      {0x0002, Embedding::Restricted, false, false},
      {0x0004, Embedding::PreviewPrint, false, false},
      {0x0008, Embedding::Editable, false, false},
      {0x0006, Embedding::Unknown, false, false},
      {0x000A, Embedding::Unknown, false, false},
      {0x000C, Embedding::Unknown, false, false},
      {0x000E, Embedding::Unknown, false, false},
      {0x0308, Embedding::Editable, true, true},
      {0x0104, Embedding::PreviewPrint, true, false},
      {0xFE00, Embedding::Installable, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_fs_type(c.raw), (FsType{c.raw, c.embedding, c.no_subsetting, c.bitmap_only}))
        << std::hex << c.raw;
  }
  // The same decoding must reach the record through OS/2 when a whole face is built.
  t::MinimalFont font;
  font.os2->fs_type = 0x0308;
  EXPECT_EQ(build(t::minimal_font_tables(font)).fs_type,
            (FsType{0x0308, Embedding::Editable, true, true}));
}

TEST(ClassifyCmap, Cases) {
  // Builds an OS/2 table of the given version, code page range and length.
  auto os2 = [](std::uint16_t version, std::uint32_t code_pages, std::size_t length = 0) {
    t::Os2Options o;
    o.version = version, o.code_page_range1 = code_pages, o.length = length;
    return t::os2_table(o);
  };
  // ORs 1 << b for each listed bit, so {0, 6} gives 0x41.
  auto bits = [](std::initializer_list<int> list) {
    std::uint32_t v = 0;
    for (int b : list) v |= std::uint32_t{1} << b;
    return v;
  };
  // Each variant differs from plain in one field, to show which name is compared. The lower-case
  // family still gives Symbol, so the match is case-sensitive.
  FaceNames plain;
  plain.family = "Dingbats";
  plain.postscript_name = "Dingbats";
  FaceNames akhbar = plain;
  akhbar.family = "Akhbar MT";
  FaceNames akhbar_ps = plain;
  akhbar_ps.postscript_name = "AkhbarMT";
  FaceNames akhbar_lower = plain;
  akhbar_lower.family = "akhbar mt";

  struct Case {
    const char* name;
    bool symbol;
    std::optional<Bytes> os2;
    FaceNames names;
    std::optional<CmapKind> kind;  // nothing: "table bounds"
  } cases[] = {
      {"not symbol", false, Bytes{}, plain, CmapKind::unicode()},
      {"symbol without OS/2", true, std::nullopt, plain, CmapKind::symbol()},
      {"Akhbar MT without OS/2", true, std::nullopt, akhbar, CmapKind::legacy_codepage(1256)},
      {"AkhbarMT PostScript name", true, std::nullopt, akhbar_ps, CmapKind::legacy_codepage(1256)},
      {"akhbar mt is another name", true, std::nullopt, akhbar_lower, CmapKind::symbol()},
      {"OS/2 of 1 byte", true, Bytes{0}, plain, std::nullopt},
      {"version 0", true, os2(0, bits({6})), plain, CmapKind::symbol()},
      {"version 0, Akhbar MT", true, os2(0, 0), akhbar, CmapKind::legacy_codepage(1256)},
      {"version 1 of 81 bytes", true, os2(1, bits({6}), 81), plain, std::nullopt},
      {"version 1 of 80 bytes", true, os2(1, bits({6}), 80), plain, std::nullopt},
      {"Arabic before Latin 1", true, os2(1, bits({0, 6})), plain, CmapKind::legacy_codepage(1256)},
      {"Hebrew before Latin 1", true, os2(1, bits({0, 5})), plain, CmapKind::legacy_codepage(1255)},
      {"Latin 1", true, os2(1, bits({0, 1, 2})), plain, CmapKind::legacy_codepage(1252)},
      {"Latin 2", true, os2(1, bits({1, 2})), plain, CmapKind::legacy_codepage(1250)},
      {"Cyrillic", true, os2(1, bits({2, 3})), plain, CmapKind::legacy_codepage(1251)},
      {"Greek", true, os2(1, bits({3})), plain, CmapKind::legacy_codepage(1253)},
      {"Turkish", true, os2(1, bits({4})), plain, CmapKind::legacy_codepage(1254)},
      {"Baltic", true, os2(1, bits({7})), plain, CmapKind::legacy_codepage(1257)},
      {"Vietnamese", true, os2(1, bits({8})), plain, CmapKind::legacy_codepage(1258)},
      {"Thai", true, os2(1, bits({16, 17})), plain, CmapKind::legacy_codepage(874)},
      {"Japanese", true, os2(1, bits({17})), plain, CmapKind::legacy_codepage(932)},
      {"Simplified Chinese", true, os2(1, bits({18})), plain, CmapKind::legacy_codepage(936)},
      {"Korean Wansung", true, os2(1, bits({19})), plain, CmapKind::legacy_codepage(949)},
      {"Traditional Chinese", true, os2(1, bits({20})), plain, CmapKind::legacy_codepage(950)},
      {"Korean Johab", true, os2(1, bits({21, 31})), plain, CmapKind::legacy_codepage(1361)},
      {"no listed bit", true, os2(1, bits({9, 29, 31})), plain, CmapKind::symbol()},
      {"no listed bit, Akhbar MT", true, os2(4, 0), akhbar, CmapKind::legacy_codepage(1256)},
  };
  // A non-symbol map is Unicode whatever else is given. Version 0 ignores code pages, as bit 6
  // still yields Symbol. A version 1 table of 80 or 81 bytes fails, because the code page field
  // ends at byte 82. When several bits are set, the cases show 6 and 5 taking precedence over 0,
  // and 0 over 1 and 2. With no mapped bit, the name check decides between 1256 and Symbol.
  for (const Case& c : cases) {
    const auto r =
        classify_cmap(c.symbol, c.os2 ? std::optional(view(*c.os2)) : std::nullopt, c.names);
    if (c.kind) {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(*r, *c.kind) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(font_index_error_text(r.error()), "malformed font: table bounds") << c.name;
    }
  }
}

// (3, 0) wins over (3, 1) in either order, and (3, 10) wins over (3, 1). (0, 3) and (3, 1) rank
// equal, so the later one in the list wins: 2 Latin letters from latin, 3 from full. A symbol
// choice leaves no Latn row, so coverage counts as 0.
TEST(BuildFaceRecord, CharacterMapChoice) {
  const Bytes latin = t::cmap_format4({{'a', 1}, {'b', 2}});
  const Bytes symbol = t::cmap_format4({{0xF061, 1}});
  const Bytes full = t::cmap_format12({{'a', 'c', 1}});
  struct Case {
    const char* name;
    std::vector<t::CmapEncoding> encodings;
    CmapKind kind;
    std::size_t latin_covered;
  } cases[] = {
      {"(3, 1) then (3, 0)", {{3, 1, latin}, {3, 0, symbol}}, CmapKind::symbol(), 0},
      {"(3, 0) then (3, 1)", {{3, 0, symbol}, {3, 1, latin}}, CmapKind::symbol(), 0},
      {"(3, 10) over (3, 1)", {{3, 1, latin}, {3, 10, full}}, CmapKind::unicode(), 3},
      {"the last of equal rank", {{0, 3, full}, {3, 1, latin}}, CmapKind::unicode(), 2},
      {"(0, 3) after (3, 1)", {{3, 1, latin}, {0, 3, full}}, CmapKind::unicode(), 3},
  };
  t::MinimalFont font;
  font.os2->code_page_range1 = 0;  // a symbol map stays Symbol
  for (const Case& c : cases) {
    Tables tables = t::minimal_font_tables(font);
    t::set_table(tables, "cmap", t::cmap_table(c.encodings));
    const FaceRecord r = build(tables);
    EXPECT_EQ(r.cmap_kind, c.kind) << c.name;
    const auto row = std::find_if(r.scripts.begin(), r.scripts.end(),
                                  [](const ScriptCoverage& s) { return s.tag == "Latn"; });
    EXPECT_EQ(row == r.scripts.end() ? 0 : row->covered, c.latin_covered) << c.name;
  }
}

TEST(BuildFaceRecord, SymbolAndLegacyFacesHaveNoCoverage) {
  // Runs a face with no code page bits and a face with bit 6, expecting Symbol and code page 1256
  // in turn.
  for (std::uint32_t code_pages : {0u, 1u << 6}) {
    t::MinimalFont font;
    font.os2->code_page_range1 = code_pages;
    font.os2->x_height = 512;
    Tables tables = t::minimal_font_tables(font);
    // Arabic letters through the symbol area would be covered in a Unicode face.
    t::set_table(tables, "cmap",
                 t::cmap_table({{3, 0, t::cmap_format4({{0xF041, 1}, {0x0627, 2}, {0x0645, 3}})}}));
    // Neither face gets scripts, languages or an Arabic verdict or style, even though its map
    // reaches Arabic code points. The Latin preview body still comes from the x height of 512.
    const FaceRecord r = build(tables);
    EXPECT_EQ(r.cmap_kind, code_pages ? CmapKind::legacy_codepage(1256) : CmapKind::symbol());
    EXPECT_TRUE(r.scripts.empty());
    EXPECT_TRUE(r.languages.empty());
    EXPECT_FALSE(r.arabic || r.arabic_style);
    ASSERT_TRUE(r.preview_metrics);
    EXPECT_EQ(r.preview_metrics->latin_body, 512);
    EXPECT_FALSE(r.preview_metrics->arabic_body);
  }
}

TEST(BuildFaceRecord, ArabicAnalysis) {
  const std::map<std::uint32_t, std::uint16_t> arabic = {
      {0x0627, 1}, {0x0628, 2}, {0x0633, 3}, {0x0645, 4}, {0x0647, 5}};
  struct Case {
    const char* name;
    std::string family;
    std::map<std::uint32_t, std::uint16_t> cmap;
    std::vector<std::string> gsub, gpos;  // features of the "arab" script
    std::optional<ArabicVerdict> verdict;
    std::optional<ArabicStyle> style;
  } cases[] = {
      {"ready",
       "Amiri",
       arabic,
       {"init", "medi", "fina", "rlig"},
       {"mark"},
       ArabicVerdict::Ready,
       ArabicStyle::naskh},
      {"no mark positioning",
       "Amiri",
       arabic,
       {"init", "medi", "fina", "rlig"},
       {},
       ArabicVerdict::MissingFeatures,
       ArabicStyle::naskh},
      {"no layout, unknown family",
       "Zzyzx",
       arabic,
       {},
       {},
       ArabicVerdict::MissingFeatures,
       ArabicStyle::other},
      {"no Arabic letters",
       "Amiri",
       {{'A', 1}},
       {"init", "rlig"},
       {"mark"},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    t::MinimalFont font;
    font.family = c.family;
    font.cmap_map = c.cmap;
    Tables tables = t::minimal_font_tables(font);
    // A list left empty means no table at all, rather than a table with no features.
    if (!c.gsub.empty()) t::set_table(tables, "GSUB", t::features_table({{"arab", c.gsub}}));
    if (!c.gpos.empty()) t::set_table(tables, "GPOS", t::features_table({{"arab", c.gpos}}));
    const FaceRecord r = build(tables);
    EXPECT_EQ(r.arabic.has_value(), c.verdict.has_value()) << c.name;
    if (r.arabic && c.verdict) {
      EXPECT_EQ(r.arabic->verdict, *c.verdict) << c.name;
    }
    EXPECT_EQ(r.arabic_style, c.style) << c.name;
    // The record lists the GSUB tags in sorted order, so the expected list is sorted first. The
    // GPOS lists hold at most one tag and need no sorting.
    std::vector<std::string> gsub = c.gsub, gpos = c.gpos;
    std::sort(gsub.begin(), gsub.end());
    EXPECT_EQ(r.features.gsub, gsub) << c.name;
    EXPECT_EQ(r.features.gpos, gpos) << c.name;
  }
}

// Only a row whose tag is exactly "Arab" and whose covered count is above zero counts. The
// lower-case tag and "Aran" do not count.
TEST(FindArabicCoverage, OnlyACoveredArabRow) {
  auto rows = [](std::string tag, std::uint32_t covered) {
    return std::vector<ScriptCoverage>{{"Latn", 5, 5, Grade::Full},
                                       {tag, covered, 10, Grade::Partial}};
  };
  EXPECT_TRUE(find_arabic_coverage(rows("Arab", 1)));
  EXPECT_FALSE(find_arabic_coverage(rows("Arab", 0)));
  EXPECT_FALSE(find_arabic_coverage(rows("arab", 3)));
  EXPECT_FALSE(find_arabic_coverage(rows("Aran", 3)));
  EXPECT_FALSE(find_arabic_coverage({}));
}

TEST(BuildFaceRecord, ColourTables) {
  struct Case {
    const char* name;
    Tables extra;
    std::string result;
    std::vector<ColorTech> color;
  } cases[] = {
      {"none", {}, "ok", {}},
      {"COLR 1, SVG and sbix",
       {{"sbix", {0}}, {"SVG ", {0}}, {"COLR", {0, 1}}},
       "ok",
       {ColorTech::ColrV1, ColorTech::Svg, ColorTech::Sbix}},
      {"COLR 0 and CBDT",
       {{"CBDT", {}}, {"CBLC", {0}}, {"COLR", {0, 0, 0}}},
       "ok",
       {ColorTech::ColrV0, ColorTech::Cbdt}},
      {"CBLC and EBDT alone", {{"CBLC", {0}}, {"EBDT", {0}}}, "ok", {}},
      {"all",
       {{"COLR", {0, 0}}, {"SVG ", {}}, {"CBDT", {}}, {"sbix", {}}},
       "ok",
       {ColorTech::ColrV0, ColorTech::Svg, ColorTech::Cbdt, ColorTech::Sbix}},
      {"COLR version 2", {{"COLR", {0, 2}}}, "malformed font: COLR version", {}},
      {"COLR of 1 byte", {{"COLR", {0}}}, "malformed font: table bounds", {}},
  };
  for (const Case& c : cases) {
    Tables tables = t::minimal_font_tables();
    for (const t::Table& e : c.extra) tables.push_back(e);
    FaceRecord r;
    // The ASSERT stops the test at the first case whose result differs, before colour is compared
    // against a record that was never filled.
    ASSERT_EQ(build_text(tables, {}, &r), c.result) << c.name;
    EXPECT_EQ(r.color, c.color) << c.name;
  }
}

// A table found in the map comes back at its full 54 bytes; an absent one yields the missing-table
// error.
TEST(RequireTable, AndOptionalReads) {
  const Bytes head = t::head_table();
  TableMap map;
  map.insert("head", view(head));
  EXPECT_EQ(require_table(map, "head")->size(), 54u);
  EXPECT_EQ(font_index_error_text(require_table(map, "name").error()),
            "malformed font: missing required table");
  // With no table the read gives 0 at any offset. Offset 18 of the default head holds unitsPerEm,
  // which is 1000. Offset 53 needs bytes 53 and 54 of a 54-byte table, so it fails bounds.
  EXPECT_EQ(read_optional_u16(std::nullopt, 1'000'000).value(), 0);
  EXPECT_EQ(read_optional_u16(view(head), 18).value(), 1000);
  EXPECT_EQ(font_index_error_text(read_optional_u16(view(head), 53).error()),
            "malformed font: table bounds");
}

}  // namespace
}  // namespace tolvane
