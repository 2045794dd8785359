// The name table at its record limit, name lookups through the per-face index, and the CFF
// charstring walk (synthetic, and on a Noto CJK collection when it is installed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "fontindex/cff.h"
#include "fontindex/name_table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v big-endian, high byte first, so 0x1234 becomes 0x12 then 0x34; any
// bits above 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// 8,192 Windows records of 24 UTF-16 units, 64 languages × 128 name IDs.
Bytes big_name_table() {
  // Builds a format-0 table: a 6-byte header, 12 bytes per record, then a single stored string
  // that every record points at.
  constexpr std::uint32_t kCount = 8192, kUnits = 24;
  Bytes t;
  put16(t, 0);
  put16(t, kCount);
  put16(t, 6 + 12 * kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // Each record is platform 3, encoding 1; the language cycles through 64 values and the name ID
    // advances every 64 records, so record 130 gets language 0x0403 and name ID 2.
    put16(t, 3);
    put16(t, 1);
    put16(t, 0x0401 + (i % 64));
    put16(t, i / 64);
    // Every record has length 48 bytes (24 units) at storage offset 0, so all 8,192 records decode
    // the same text.
    put16(t, 2 * kUnits);
    put16(t, 0);
  }
  for (std::uint32_t u = 0; u < kUnits; ++u) put16(t, 0x0627 + u);
  return t;
}

// Raises the work and metadata caps to their maximum and the clock budget to an hour, so the runs
// measure parsing cost rather than a refusal at a limit.
tolvane::Limits lifted_limits() {
  tolvane::Limits limits;
  limits.max_work_items = std::numeric_limits<std::uint64_t>::max();
  limits.max_metadata_bytes = std::numeric_limits<std::uint64_t>::max();
  limits.wall_clock_budget = std::chrono::hours(1);
  return limits;
}

void BM_ParseNameTable8192Records(benchmark::State& state) {
  const Bytes table = big_name_table();
  const tolvane::Limits limits = lifted_limits();
  for (auto _ : state) {
    // A fresh budget each iteration, so work counted by earlier iterations never accumulates
    // toward a limit.
    auto budget = tolvane::start_budget(limits).value();
    tolvane::NameIndex index;
    auto names = tolvane::parse_name_table(table, budget, &index);
    if (!names) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(names);
  }
  // Items are records, 8,192 per iteration.
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_ParseNameTable8192Records)->Unit(benchmark::kMillisecond);

// What fvar does per axis or instance: one lookup in a table of 8,192 records.
void BM_NameStringById(benchmark::State& state) {
  const Bytes table = big_name_table();
  const tolvane::Limits limits = lifted_limits();
  // One budget serves every lookup of the run; the lifted limits keep it from running out.
  auto budget = tolvane::start_budget(limits).value();
  tolvane::NameIndex index;
  if (!tolvane::parse_name_table(table, budget, &index)) state.SkipWithError("parse failed");
  std::uint16_t id = 0;
  for (auto _ : state) {
    auto name = tolvane::name_string_by_id(index, id, budget);
    benchmark::DoNotOptimize(name);
    // IDs cycle 0 to 127, the name IDs the table holds.
    id = static_cast<std::uint16_t>((id + 1) % 128);
  }
}
BENCHMARK(BM_NameStringById);

// 65,535 unhinted charstrings of 40 one-byte tokens each: 2.7 million work items.
void BM_ScanCharstrings(benchmark::State& state) {
  // Lays out a CFF INDEX: a 16-bit count, offset size 4, count + 1 offsets starting at 1 and
  // stepping by 40, then the data.
  constexpr std::uint32_t kCount = 65535, kLength = 40;
  Bytes index;
  put16(index, kCount);
  index.push_back(4);
  for (std::uint32_t i = 0; i <= kCount; ++i) {
    const std::uint32_t offset = 1 + i * kLength;
    // Each 4-byte offset goes in as two big-endian halves; the last is 1 + 65,535 × 40 =
    // 2,621,401.
    put16(index, offset >> 16);
    put16(index, offset & 0xFFFF);
  }
  // Each 40-byte charstring is ten repeats of three 139 bytes followed by a 5.
  for (std::uint32_t i = 0; i < kCount * kLength; ++i) index.push_back(i % 4 == 3 ? 5 : 139);
  const auto cff_index = tolvane::make_cff_index(index, 0).value();
  const tolvane::Limits limits = lifted_limits();
  for (auto _ : state) {
    auto budget = tolvane::start_budget(limits).value();
    auto hinted = tolvane::scan_cff_charstrings(cff_index, budget);
    // The scan must succeed and report no hints; anything else marks the run as an error.
    if (!hinted || *hinted) state.SkipWithError("unexpected scan result");
    benchmark::DoNotOptimize(hinted);
  }
  // One item per byte plus one per charstring: 65,535 × 41 = 2,686,935 per iteration.
  state.SetItemsProcessed(state.iterations() * kCount * (kLength + 1));
}
BENCHMARK(BM_ScanCharstrings)->Unit(benchmark::kMillisecond);

// The 'CFF ' table and numGlyphs of face 0 of a collection, read without checks beyond bounds.
struct CffOfFile {
  Bytes file;
  // A view into the bytes of file, not a copy of them.
  tolvane::ByteView cff;
  std::uint16_t glyphs = 0;
};

// Reads the whole file, takes the first face's directory offset from collection header byte 12,
// then walks its 16-byte table records (tag; offset at +8; length at +12). Reads that fail count
// as 0, and records whose tag or range fails are skipped; a file with no CFF table gives nullopt.
std::optional<CffOfFile> load_cff(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  CffOfFile out;
  out.file.assign(std::istreambuf_iterator<char>(in), {});
  const tolvane::ByteView file(out.file);
  const std::uint32_t face = tolvane::read_u32_at(file, 12).value_or(0);
  const std::uint16_t tables = tolvane::read_u16_at(file, face + 4).value_or(0);
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::uint64_t r = face + 12 + 16 * std::uint64_t{t};
    const auto tag = tolvane::read_tag_string(file, r);
    const auto bytes = tolvane::slice_range(file, tolvane::read_u32_at(file, r + 8).value_or(0),
                                            tolvane::read_u32_at(file, r + 12).value_or(0));
    if (!tag || !bytes) continue;
    if (*tag == "CFF ") out.cff = *bytes;
    // numGlyphs sits at byte 4 of maxp.
    if (*tag == "maxp") out.glyphs = tolvane::read_u16_at(*bytes, 4).value_or(0);
  }
  if (out.cff.empty()) return std::nullopt;
  return out;
}

void parse_noto_cjk(benchmark::State& state, bool default_limits) {
  // Loaded once and shared by both benchmarks below.
  static const auto cff = load_cff("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  if (!cff) {
    state.SkipWithError("NotoSansCJK-Regular.ttc not installed");
    return;
  }
  const tolvane::Limits limits = default_limits ? tolvane::Limits{} : lifted_limits();
  std::uint64_t work = 0;
  for (auto _ : state) {
    auto budget = tolvane::start_budget(limits).value();
    auto hinted = tolvane::parse_cff(cff->cff, cff->glyphs, budget);
    // With default limits the parse is expected to fail at the work limit; with lifted limits it
    // is expected to succeed.
    if (hinted.has_value() == default_limits) state.SkipWithError("unexpected result");
    work = budget.work_items;
    benchmark::DoNotOptimize(hinted);
  }
  state.counters["work_items"] = static_cast<double>(work);
}

void BM_ParseCffNotoSansCjkLifted(benchmark::State& state) {
  parse_noto_cjk(state, false);
}
BENCHMARK(BM_ParseCffNotoSansCjkLifted)->Unit(benchmark::kMillisecond);

void BM_ParseCffNotoSansCjkUntilWorkLimit(benchmark::State& state) {
  parse_noto_cjk(state, true);
}
BENCHMARK(BM_ParseCffNotoSansCjkUntilWorkLimit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
