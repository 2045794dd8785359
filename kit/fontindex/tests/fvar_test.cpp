/*
 * Tests parse_fvar, the reader of variable-font axes and named instances. fvar_table builds a
 * table from an FvarSpec whose defaults give one wght axis from 100 to 900 with default 400, and
 * one instance at 700 with a PostScript name. A case can override header fields or cut or pad the
 * table. Fixture parses a name table with ids 256 to 259 into a NameIndex and keeps a budget that
 * every parse charges. The tests check names resolved from ids, the items and bytes charged, and
 * the limits. Axis values are 16.16 fixed point on disk and floats once parsed.
 */
#include "fontindex/fvar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::ByteWriter;
using testing::name_table;
using testing::win_name;

// Truncates toward zero when converting to 16.16 fixed point; fx(399.5) is 26,181,632.
constexpr std::int32_t fx(double v) {
  return static_cast<std::int32_t>(v * 65536);
}

// The defaults give a valid axis whose name id 256 resolves to "Weight" in Fixture's name table.
struct AxisSpec {
  std::array<std::uint8_t, 4> tag = {'w', 'g', 'h', 't'};
  std::int32_t min = fx(100);
  std::int32_t def = fx(400);
  std::int32_t max = fx(900);
  std::uint16_t name_id = 256;
};

// The defaults give one instance at 700 on a single axis, named by ids 257 and 258.
struct InstanceSpec {
  std::uint16_t name_id = 257;
  std::vector<std::int32_t> coords = {fx(700)};
  std::uint16_t postscript_id = 258;
};

// postscript adds the optional 2-byte PostScript name id to each instance record.
struct FvarSpec {
  std::vector<AxisSpec> axes = {AxisSpec{}};
  std::vector<InstanceSpec> instances = {InstanceSpec{}};
  bool postscript = true;
  // Header fields that a case overrides; otherwise they follow from the records, which start
  // at offset 16 in any case.
  std::optional<std::uint16_t> axes_offset, axis_size, instance_size;
  long extra_bytes = 0;  // negative: the table is cut short
};

Bytes fvar_table(const FvarSpec& s) {
  // Unless overridden, an instance is 4 bytes of name id and flags, 4 per axis coordinate, and 2
  // more with a PostScript id: one axis gives 10.
  const std::uint16_t instance_size = s.instance_size.value_or(
      static_cast<std::uint16_t>(4 * s.axes.size() + (s.postscript ? 6 : 4)));
  ByteWriter w;
  // Eight 16-bit header fields make the 16 bytes before the records: version 1.0, axes offset, the
  // field written as 2, then axis count and size, instance count and size.
  w.u16(1).u16(0).u16(s.axes_offset.value_or(16)).u16(2);
  w.u16(static_cast<std::uint16_t>(s.axes.size())).u16(s.axis_size.value_or(20));
  w.u16(static_cast<std::uint16_t>(s.instances.size())).u16(instance_size);
  for (const auto& a : s.axes) {
    w.raw(std::span<const std::uint8_t>(a.tag));
    // Tag, min, default, max, flags 0 and name id make 20 bytes, matching the default axis_size.
    w.i32(a.min).i32(a.def).i32(a.max).u16(0).u16(a.name_id);
  }
  for (const auto& i : s.instances) {
    // Each record is padded with zeros up to instance_size, so a larger override still places the
    // records where the header says. Records longer than a smaller override are not trimmed.
    const std::size_t start = w.size();
    w.u16(i.name_id).u16(0);
    for (std::int32_t c : i.coords) w.i32(c);
    if (s.postscript) w.u16(i.postscript_id);
    while (w.size() < start + instance_size) w.u8(0);
  }
  Bytes b = w.take();
  // A negative extra_bytes drops bytes from the end: -1 leaves the last record one byte short.
  if (s.extra_bytes < 0)
    b.resize(b.size() - static_cast<std::size_t>(-s.extra_bytes));
  else
    b.resize(b.size() + static_cast<std::size_t>(s.extra_bytes), 0);
  return b;
}

// Members are initialized in declaration order, and budget is built from limits and clock, so they
// must come first. The Charges test shows that changing limits after construction is seen by
// budget.
struct Fixture {
  Limits limits;
  ManualClock clock;
  Budget budget = start_budget(limits, clock).value();
  Bytes names_bytes = name_table({win_name(256, "Weight"), win_name(257, "Bold"),
                                  win_name(258, "Sans-Bold"), win_name(259, "Width")});
  NameIndex names;
  Bytes fvar;
  TableMap tables;

  // The name table is parsed once per fixture into the same budget, so its cost is already charged
  // before any fvar parse.
  Fixture() { EXPECT_TRUE(parse_name_table(names_bytes, budget, &names).has_value()); }

  // The table is stored in fvar before it is mapped, so the bytes the TableMap refers to outlive
  // this call. The map is reset on each parse.
  FontResult<FvarData> parse(Bytes table) {
    fvar = std::move(table);
    tables = TableMap();
    tables.insert("fvar", fvar);
    return parse_fvar(tables, names, budget);
  }
};

std::string error_text(const FontResult<FvarData>& r) {
  return r ? std::string("accepted") : font_index_error_text(r.error());
}

// With no fvar table the lists come back empty and both budget counters are unchanged.
TEST(Fvar, NoTableGivesEmptyListsAndChargesNothing) {
  Fixture f;
  const Budget before = f.budget;
  const FvarData data = parse_fvar(TableMap(), f.names, f.budget).value();
  EXPECT_TRUE(data.axes.empty());
  EXPECT_TRUE(data.instances.empty());
  EXPECT_EQ(f.budget.work_items, before.work_items);
  EXPECT_EQ(f.budget.metadata_bytes, before.metadata_bytes);
}

TEST(Fvar, HeaderAndSizeChecks) {
  struct Case {
    const char* what;
    std::function<void(FvarSpec&)> change;
    std::string expected;
  };
  // Each axis count allows two instance sizes, with or without the 2-byte PostScript id: 4 or 6
  // with no axes, and 8 or 10 with one axis, so 7 is refused. axisSize must be 20. Coordinates may
  // equal min or max but not pass them, and min = default = max is allowed.
  const std::vector<Case> cases = {
      {"valid", [](FvarSpec&) {}, "accepted"},
      {"no axes, no instances, size 4",
       [](FvarSpec& s) {
         s.axes.clear();
         s.instances.clear();
         s.postscript = false;
       },
       "accepted"},
      {"no axes, no instances, size 6",
       [](FvarSpec& s) {
         s.axes.clear();
         s.instances.clear();
       },
       "accepted"},
      {"axesArrayOffset 0", [](FvarSpec& s) { s.axes_offset = 0; }, "malformed font: fvar arrays"},
      {"axesArrayOffset past the end", [](FvarSpec& s) { s.axes_offset = 1000; },
       "malformed font: fvar arrays"},
      {"axisSize 24", [](FvarSpec& s) { s.axis_size = 24; }, "malformed font: fvar record size"},
      {"instanceSize 7 for one axis", [](FvarSpec& s) { s.instance_size = 7; },
       "malformed font: fvar record size"},
      {"instance records one byte past the end", [](FvarSpec& s) { s.extra_bytes = -1; },
       "malformed font: table bounds"},
      {"records ending at the end", [](FvarSpec& s) { s.extra_bytes = 0; }, "accepted"},
      {"axis min above default",
       [](FvarSpec& s) {
         s.axes[0].min = fx(100);
         s.axes[0].def = fx(90);
       },
       "malformed font: fvar axis range"},
      {"axis default above max", [](FvarSpec& s) { s.axes[0].max = fx(399.5); },
       "malformed font: fvar axis range"},
      {"axis min = default = max",
       [](FvarSpec& s) {
         s.axes[0] = AxisSpec{.min = fx(400), .def = fx(400), .max = fx(400)};
         s.instances[0].coords = {fx(400)};
       },
       "accepted"},
      {"coordinate 0.5 above max", [](FvarSpec& s) { s.instances[0].coords = {fx(900.5)}; },
       "malformed font: fvar instance coordinates"},
      {"coordinate below min", [](FvarSpec& s) { s.instances[0].coords = {fx(99.75)}; },
       "malformed font: fvar instance coordinates"},
      {"coordinates at min and max",
       [](FvarSpec& s) {
         s.instances = {InstanceSpec{.coords = {fx(100)}}, InstanceSpec{.coords = {fx(900)}}};
       },
       "accepted"},
  };
  for (const auto& c : cases) {
    FvarSpec desc;
    c.change(desc);
    Fixture f;
    EXPECT_EQ(error_text(f.parse(fvar_table(desc))), c.expected) << c.what;
  }

  Fixture f;
  // 15 bytes, one short of the 16-byte header, fail with the plain fvar message rather than table
  // bounds.
  EXPECT_EQ(error_text(f.parse(Bytes(15, 0))), "malformed font: fvar");
}

// With two axes the valid instance sizes are 4 + 8 = 12 and 14; 13 and 16 are refused even with no
// instance records present.
TEST(Fvar, InstanceSizeWithTwoAxes) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {12, "accepted"},
      {14, "accepted"},
      {13, "malformed font: fvar record size"},
      {16, "malformed font: fvar record size"},
  };
  for (const auto& [size, expected] : cases) {
    FvarSpec desc;
    desc.axes.push_back(AxisSpec{.tag = {'w', 'd', 't', 'h'},
                                 .min = fx(50),
                                 .def = fx(100),
                                 .max = fx(200),
                                 .name_id = 259});
    desc.instances.clear();
    desc.instance_size = size;
    Fixture f;
    EXPECT_EQ(error_text(f.parse(fvar_table(desc))), expected) << size;
  }
}

TEST(Fvar, SizeProductsAreComputedIn64Bits) {
  // 16,382 axes with instanceSize 65,532 and 65,535 instances need about 4.3 GB: a 32-bit sum
  // would wrap to a small number.
  ByteWriter w;
  // instanceSize 65,532 is 4 × 16,382 + 4, so the record-size check passes. The table ends after
  // the 16-byte header, so only the bounds check can refuse it.
  w.u16(1).u16(0).u16(16).u16(2).u16(16382).u16(20).u16(65535).u16(65532);
  Fixture f;
  EXPECT_EQ(error_text(f.parse(w.take())), "malformed font: table bounds");
}

// Name ids 256 to 258 resolve to Weight, Bold and Sans-Bold, while 999, 998 and 997 are not in the
// name table and leave the names empty. Coordinates come back as floats: fx(0.5) reads as 0.5.
TEST(Fvar, AxesAndInstancesAreFilled) {
  FvarSpec desc;
  desc.axes.push_back(AxisSpec{
      .tag = {0x01, 'A', 'B', 'C'}, .min = fx(-1), .def = fx(0), .max = fx(1), .name_id = 999});
  desc.instances = {
      InstanceSpec{.name_id = 257, .coords = {fx(700), fx(0.5)}, .postscript_id = 258},
      InstanceSpec{.name_id = 998, .coords = {fx(400), fx(-1)}, .postscript_id = 997}};
  Fixture f;
  const FvarData data = f.parse(fvar_table(desc)).value();
  const std::vector<Axis> axes = {{"wght", 100, 400, 900, "Weight"}, {"{0x01}ABC", -1, 0, 1, {}}};
  EXPECT_EQ(data.axes, axes);
  const std::vector<Instance> instances = {{"Bold", "Sans-Bold", {700, 0.5}}, {{}, {}, {400, -1}}};
  EXPECT_EQ(data.instances, instances);

  // Without the PostScript field, every instance's postscript is empty rather than looked up.
  desc.postscript = false;
  Fixture g;
  const FvarData without = g.parse(fvar_table(desc)).value();
  for (const Instance& i : without.instances) EXPECT_FALSE(i.postscript.has_value());
}

// Space and ~ are kept while 0x7F and 0x00 are escaped as {0xNN}, marking both ends of the kept
// range.
TEST(Fvar, TagBytesOutsidePrintableAsciiAreEscaped) {
  const std::vector<std::pair<std::array<std::uint8_t, 4>, std::string>> cases = {
      {{'w', 'g', 'h', 't'}, "wght"},
      {{0x01, 'A', 'B', 'C'}, "{0x01}ABC"},
      {{'o', 'p', 's', 0xE9}, "ops{0xE9}"},
      {{0x7F, 0x20, 0x00, '~'}, "{0x7F} {0x00}~"},
  };
  for (const auto& [tag, text] : cases) {
    FvarSpec desc;
    desc.axes[0].tag = tag;
    Fixture f;
    EXPECT_EQ(f.parse(fvar_table(desc)).value().axes.at(0).tag, text);
  }
}

// 0x7FFFFFFF is just under 32768 and rounds up to it as a float. fixed_to_f32_coords reads 4-byte
// big-endian values and drops the trailing byte that does not fill one.
TEST(Fvar, FixedToFloat) {
  const std::vector<std::pair<std::uint32_t, float>> cases = {
      {0x00018000, 1.5f},
      {0xFFFF8000, -0.5f},
      {0x7FFFFFFF, 32768.0f},
      {0x80000000, -32768.0f},
      {0x00000001, 1.0f / 65536},
      {0x00000000, 0.0f},
      // 2^-16 × 16777217 lies halfway between two floats: rounds to the even one.
      {0x01000001, 256.0f},
  };
  for (const auto& [raw, value] : cases)
    EXPECT_EQ(fixed_to_f32(static_cast<std::int32_t>(raw)), value) << std::hex << raw;
  EXPECT_EQ(fixed_to_f32_coords(Bytes{0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x7F}),
            (std::vector<float>{1.5f, -0.5f}));
}

// The snapshot leaves out what the fixture's own name-table parse charged.
TEST(Fvar, Charges) {
  FvarSpec desc;  // one axis, one instance with a PostScript name
  Fixture f;
  const Budget before = f.budget;
  ASSERT_TRUE(f.parse(fvar_table(desc)).has_value());
  // Items: axis and instance records, then one per character of Weight, Bold and Sans-Bold.
  EXPECT_EQ(f.budget.work_items - before.work_items, 2u + 6 + 4 + 9);
  // The names also cost their length in metadata bytes: 6, 4 and 9.
  EXPECT_EQ(f.budget.metadata_bytes - before.metadata_bytes, 4u + 6 + 4 + 9);

  Fixture g;
  // Leaves room for the three names plus 3 bytes, one short of the 4 still needed, so the parse
  // overruns the limit by exactly one byte.
  g.limits.max_metadata_bytes = g.budget.metadata_bytes + 6 + 4 + 9 + 3;
  EXPECT_EQ(error_text(g.parse(fvar_table(desc))),
            "MetadataBytes limit " + std::to_string(g.limits.max_metadata_bytes) + " exceeded (" +
                std::to_string(g.limits.max_metadata_bytes + 1) + ")");
}

}  // namespace
}  // namespace tolvane
