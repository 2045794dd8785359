// The CFF check over the Debian fonts: with the default limits every CFF face gets its hinted
// flag, except the Noto CJK collections, whose charstrings exceed the work budget; with the
// budget lifted, every CFF table passes and its flag agrees with fontTools.

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fontindex/cff.h"
#include "sfnt_faces.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// Prints "H file table-offset hinted" once per distinct 'CFF ' table: whether any charstring,
// local subroutine of a Private DICT, or global subroutine holds a hint operator, found with
// fontTools' own INDEX, DICT and charstring token readers.
constexpr const char* kOracle = R"(
import sys
from fontTools.ttLib import TTFont

HINTS = {'hstem', 'vstem', 'hstemhm', 'vstemhm', 'hintmask', 'cntrmask'}

def hinted(program):
    index = 0
    while True:
        token, is_operator, index = program.getToken(index)
        if token is None:
            return False
        if is_operator and token in HINTS:
            return True

def programs(cff):
    top = cff.topDictIndex[0]
    charstrings = top.CharStrings.charStringsIndex
    for i in range(len(charstrings)):
        yield charstrings[i]
    privates = [fd.Private for fd in top.FDArray] if hasattr(top, 'FDArray') else [top.Private]
    for private in privates:
        subrs = getattr(private, 'Subrs', None) or []
        for i in range(len(subrs)):
            yield subrs[i]
    for i in range(len(cff.GlobalSubrs)):
        yield cff.GlobalSubrs[i]

for file_index, path in enumerate(sys.argv[1:]):
    with open(path, 'rb') as f:
        head = f.read(12)
    count = int.from_bytes(head[8:12], 'big') if head[:4] == b'ttcf' else 1
    seen = set()
    for face in range(count):
        font = TTFont(path, fontNumber=face, lazy=True)
        if 'CFF ' not in font:
            continue
        offset = font.reader.tables['CFF '].offset
        if offset in seen:
            continue
        seen.add(offset)
        flag = any(hinted(p) for p in programs(font['CFF '].cff))
        print('H', file_index, offset, int(flag))
)";

constexpr const char* kWorkLimitText = "Work limit 1000000 exceeded (1000001)";

bool is_noto_cjk_collection(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with("Noto") && name.find("CJK") != std::string::npos &&
         path.extension() == ".ttc";
}

struct CffTable {
  std::size_t file = 0;  // index into the list of CFF files
  std::uint64_t offset = 0;
  bool hinted = false;  // with the budget lifted
};

TEST(CffCorpus, HintedFlagOrTheWorkLimit) {
  const auto files = testing::corpus_font_files();
  std::vector<std::filesystem::path> cff_files;
  std::vector<CffTable> tables;
  for (const auto& path : files) {
    const auto bytes = testing::read_whole_file(path);
    const ByteView file(bytes);
    const auto faces = testing::sfnt_faces(file);

    // The whole file under one default budget, stopping at the first failure as the parser does.
    Limits limits;
    Budget budget = start_budget(limits).value();
    bool has_cff = false;
    std::optional<FontIndexError> failure;
    for (const auto& face : faces) {
      const auto cff = face.tables.find("CFF ");
      if (!cff) continue;
      has_cff = true;
      const std::uint16_t glyphs =
          read_u16_at(face.tables.find("maxp").value_or(ByteView{}), 4).value();
      const FontResult<bool> r = parse_cff(*cff, glyphs, budget);
      if (!r) {
        failure = r.error();
        break;
      }
    }
    if (!has_cff) continue;
    if (is_noto_cjk_collection(path)) {
      ASSERT_TRUE(failure.has_value()) << path << " stayed within the work budget";
      EXPECT_EQ(font_index_error_text(*failure), kWorkLimitText) << path;
    } else {
      EXPECT_FALSE(failure.has_value()) << path << ": " << font_index_error_text(*failure);
    }

    // Each distinct table once more with no work limit: it must pass.
    const std::size_t file_index = cff_files.size();
    cff_files.push_back(path);
    Limits lifted;
    lifted.max_work_items = std::numeric_limits<std::uint64_t>::max();
    lifted.wall_clock_budget = std::chrono::minutes(10);
    std::map<std::uint64_t, bool> seen;
    for (const auto& face : faces) {
      const auto cff = face.tables.find("CFF ");
      if (!cff) continue;
      const std::uint64_t offset = static_cast<std::uint64_t>(cff->data() - file.data());
      if (seen.contains(offset)) continue;
      Budget unlimited = start_budget(lifted).value();
      const std::uint16_t glyphs = read_u16_at(*face.tables.find("maxp"), 4).value();
      const FontResult<bool> r = parse_cff(*cff, glyphs, unlimited);
      ASSERT_TRUE(r.has_value()) << path << ": " << font_index_error_text(r.error());
      seen[offset] = *r;
      tables.push_back({file_index, offset, *r});
      std::cout << path.filename().string() << " at " << offset << ": " << unlimited.work_items
                << " work items, " << (*r ? "hinted" : "not hinted") << "\n";
    }
  }
  if (cff_files.empty()) GTEST_SKIP() << "no CFF font installed";

  std::vector<std::string> args;
  for (const auto& f : cff_files) args.push_back(f.string());
  const auto out = testing::run_fonttools_script(kOracle, args);
  ASSERT_TRUE(out.has_value()) << "fontTools gave no answer";
  std::map<std::pair<std::size_t, std::uint64_t>, bool> expected;
  std::istringstream lines(*out);
  std::string kind;
  std::size_t file;
  std::uint64_t offset;
  int flag;
  while (lines >> kind >> file >> offset >> flag) expected[{file, offset}] = flag != 0;

  for (const CffTable& t : tables) {
    const auto it = expected.find({t.file, t.offset});
    ASSERT_NE(it, expected.end()) << cff_files[t.file] << " at " << t.offset;
    EXPECT_EQ(t.hinted, it->second) << cff_files[t.file] << " at " << t.offset;
  }
  EXPECT_EQ(tables.size(), expected.size());
}

}  // namespace
}  // namespace tolvane
