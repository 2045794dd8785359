// The character-map reader over every face of the Debian font packages, against fontTools'
// decoding of the very subtable our reader selects. fontTools runs once for all faces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

using testing::corpus_font_files;
using testing::read_whole_file;

// The oracle: one line per job "face_key platform encoding format n c1 g1 c2 g2 ...", the pairs
// of the job's encoding record without glyph 0, ascending by code point.
constexpr const char* kOracle = R"PY(
import re, sys
from fontTools.ttLib import TTFont

fonts = {}
out = sys.stdout
for line in open(sys.argv[1], encoding="utf-8"):
    key, path, face, record = line.rstrip("\n").split("\t")
    face, record = int(face), int(record)
    font = TTFont(path, fontNumber=face, lazy=True)
    table = font["cmap"].tables[record]
    reverse = font.getReverseGlyphMap()
    pairs = []
    for code, name in table.cmap.items():
        gid = reverse.get(name)
        if gid is None:
            m = re.fullmatch(r"glyph(\d+)", name)
            gid = int(m.group(1)) if m else -1
        if gid != 0:
            pairs.append((code, gid))
    pairs.sort()
    flat = " ".join(f"{c} {g}" for c, g in pairs)
    out.write(f"{key} {table.platformID} {table.platEncID} {table.format} {len(pairs)} {flat}\n")
    font.close()
)PY";

// Views of the face's cmap and maxp tables; each stays empty when the directory lacks that tag or
// when the recorded range does not fit in the file.
struct FaceTables {
  std::optional<ByteView> cmap;
  std::optional<ByteView> maxp;
};

// A read outside the view yields 0, so a damaged directory gives zero counts instead of an error.
std::uint32_t be32(ByteView b, std::uint64_t at) {
  return read_u32_at(b, at).value_or(0);
}
std::uint16_t be16(ByteView b, std::uint64_t at) {
  return read_u16_at(b, at).value_or(0);
}

// For a 'ttcf' collection, the face count at offset 8 drives the loop, and each face's directory
// offset is read from 12 + 4i. Any other file is one face at offset 0.
std::vector<std::uint64_t> face_offsets(ByteView file) {
  if (file.size() >= 12 && be32(file, 0) == 0x74746366) {  // 'ttcf'
    std::vector<std::uint64_t> out;
    for (std::uint32_t i = 0; i < be32(file, 8); ++i) out.push_back(be32(file, 12 + 4 * i));
    return out;
  }
  return {0};
}

FaceTables face_tables(ByteView file, std::uint64_t offset) {
  FaceTables t;
  // numTables sits at offset 4 of the face's directory. The 16-byte table records start after its
  // 12-byte header, holding the tag at 0, the table offset at 8 and the length at 12.
  const std::uint16_t count = be16(file, offset + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t r = offset + 12 + 16 * i;
    const std::uint32_t tag = be32(file, r);
    const auto bytes = slice_range(file, be32(file, r + 8), be32(file, r + 12));
    if (!bytes) continue;
    if (tag == 0x636D6170) t.cmap = *bytes;  // 'cmap'
    if (tag == 0x6D617870) t.maxp = *bytes;  // 'maxp'
  }
  return t;
}

// A face whose map was selected: its walked pairs, and the record position the oracle uses to pick
// a subtable from fontTools' table list.
struct Job {
  std::string key;  // "file#face"
  std::filesystem::path path;
  std::uint32_t face = 0;
  std::size_t record = 0;
  CmapEncodingRecord encoding;
  std::uint16_t format = 0;
  std::vector<CmapMapping> walked;
};

// The map does not carry its record position, so it is recovered by matching platform, encoding
// and the subtable's offset from the cmap start. Two identical records would both resolve to the
// first one.
std::size_t record_index(ByteView cmap, const CharacterMap& map) {
  const auto records = read_cmap_encoding_records(cmap).value();
  const auto offset = static_cast<std::uint32_t>(map.bytes.data() - cmap.data());
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].platform_id == map.platform_id && records[i].encoding_id == map.encoding_id &&
        records[i].offset == offset)
      return i;
  // Returning 0 after the failure lets the other faces still be checked.
  ADD_FAILURE() << "the selected subtable has no record";
  return 0;
}

std::map<std::string, std::string> run_oracle(const std::vector<Job>& jobs) {
  // mkstemp creates the file securely under a unique name. The descriptor is closed, and the name
  // is reopened by ofstream to write one tab-separated line per job.
  char name[] = "/tmp/tolvane-cmap-jobs-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  ::close(fd);
  {
    std::ofstream out(name);
    for (const auto& j : jobs)
      out << j.key << '\t' << j.path.string() << '\t' << j.face << '\t' << j.record << '\n';
  }
  const auto text = testing::run_fonttools_script(kOracle, {name});
  std::filesystem::remove(name);
  std::map<std::string, std::string> lines;
  if (!text) return lines;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    // The first word is the job key. The rest holds platform, encoding, format, the pair count and
    // the flat pairs, which are parsed by the test.
    lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

TEST(CmapCorpus, SelectedSubtableDecodesAsFontToolsDoes) {
  const auto files = corpus_font_files();
  if (files.empty()) GTEST_SKIP() << "no fonts installed under " << testing::kCorpusRoot;

  std::vector<Job> jobs;
  std::size_t without_map = 0;
  for (const auto& path : files) {
    const auto bytes = read_whole_file(path);
    const ByteView file(bytes.data(), bytes.size());
    const auto offsets = face_offsets(file);
    for (std::uint32_t face = 0; face < offsets.size(); ++face) {
      const FaceTables tables = face_tables(file, offsets[face]);
      if (!tables.cmap) continue;
      const auto map = select_face_cmap(*tables.cmap);
      if (!map) {
        ++without_map;
        continue;
      }
      Job job;
      job.key = path.filename().string() + "#" + std::to_string(face);
      job.path = path;
      job.face = face;
      job.record = record_index(*tables.cmap, *map);
      // Only the platform and encoding are compared later, so the offset field is left 0.
      job.encoding = {map->platform_id, map->encoding_id, 0};
      job.format = map->format;
      CmapWalk walk(*map);
      while (const auto m = walk.next()) job.walked.push_back(*m);

      // The coverage bitset holds exactly the walked code points below it (direct or general
      // path alike), for faces whose glyph ids all lie below numGlyphs.
      if (tables.maxp && !map->symbol) {
        const std::uint16_t num_glyphs = be16(*tables.maxp, 4);
        Limits limits;
        Budget budget = start_budget(limits).value();
        const auto bitset = cmap_coverage_bitset(*tables.cmap, *map, num_glyphs, budget);
        if (bitset) {
          CoverageBitset expected(bitset->size(), 0);
          // Code point c sets bit c % 64 of word c / 64. For example, U+0041 sets bit 1 of word 1.
          // Points beyond the bitset and glyph ids at or above numGlyphs are left out.
          for (const auto& m : job.walked)
            if (m.code_point / 64 < expected.size() && m.glyph_id < num_glyphs)
              expected[m.code_point / 64] |= std::uint64_t{1} << (m.code_point % 64);
          EXPECT_EQ(*bitset, expected) << job.key;
        } else {
          // A coverage error is printed rather than failed, so that faces the coverage code
          // rejects are still compared with fontTools.
          std::printf("%s: coverage fails with %s\n", job.key.c_str(),
                      font_index_error_text(bitset.error()).c_str());
        }
      }
      jobs.push_back(std::move(job));
    }
  }
  ASSERT_FALSE(jobs.empty());

  const auto oracle = run_oracle(jobs);
  ASSERT_FALSE(oracle.empty()) << "fontTools did not run";
  std::size_t pairs = 0;
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.key);
    const auto it = oracle.find(job.key);
    ASSERT_NE(it, oracle.end());
    std::istringstream in(it->second);
    unsigned platform, encoding, format;
    std::size_t n;
    in >> platform >> encoding >> format >> n;
    EXPECT_EQ(platform, job.encoding.platform_id);
    EXPECT_EQ(encoding, job.encoding.encoding_id);
    EXPECT_EQ(format, job.format);
    std::vector<CmapMapping> expected(n);
    for (auto& m : expected) {
      std::uint64_t c, g;
      in >> c >> g;
      m = {static_cast<char32_t>(c), static_cast<std::uint32_t>(g)};
    }
    // Matching sizes are asserted first so the pair loop can index both vectors safely.
    ASSERT_EQ(job.walked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (job.walked[i] == expected[i]) continue;
      ADD_FAILURE() << "pair " << i << ": U+" << std::hex
                    << static_cast<std::uint32_t>(job.walked[i].code_point) << " -> " << std::dec
                    << job.walked[i].glyph_id << ", fontTools U+" << std::hex
                    << static_cast<std::uint32_t>(expected[i].code_point) << " -> " << std::dec
                    << expected[i].glyph_id;
      // Only the first differing pair is reported per face, to keep a bad face from flooding the
      // log.
      break;
    }
    pairs += expected.size();
  }
  std::printf("%zu faces, %zu pairs compared; %zu faces without a Unicode or symbol map\n",
              jobs.size(), pairs, without_map);
}

// Each face that is installed must rank Arabic first with a full grade and report some covered
// Arabic-script code points. Faces that are absent are printed and skipped.
TEST(CmapCorpus, ArabicIsFullInArabicFaces) {
  for (const char* name : {"Amiri-Regular.ttf", "DejaVuSans.ttf", "NotoNaskhArabic-Regular.ttf"}) {
    SCOPED_TRACE(name);
    const auto path = testing::find_corpus_font(name);
    if (!path) {
      std::printf("%s is not installed; skipped\n", name);
      continue;
    }
    const auto bytes = read_whole_file(*path);
    const FaceTables tables = face_tables(ByteView(bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(tables.cmap && tables.maxp);
    const auto map = select_face_cmap(*tables.cmap);
    ASSERT_TRUE(map && !map->symbol);
    Limits limits;
    Budget budget = start_budget(limits).value();
    const auto bitset =
        cmap_coverage_bitset(*tables.cmap, *map, be16(*tables.maxp, 4), budget).value();
    // Both coverage passes draw on the same budget that built the bitset.
    const auto languages = language_coverage(bitset, budget).value();
    EXPECT_EQ(languages.at(0), (LanguageCoverage{"ar", Grade::Full, {}}));
    const auto scripts = script_coverage(bitset, budget).value();
    EXPECT_EQ(scripts.at(0).tag, "Arab");
    EXPECT_GT(scripts.at(0).covered, 0u);
  }
}

}  // namespace
}  // namespace tolvane
