// Every name record of the Debian fonts that both our decoders and fontTools decode (Unicode
// platform, Windows Unicode and Mac Roman) has the same text on both sides.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fontindex/name_table.h"
#include "sfnt_faces.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// Prints, per face, "C file face record-count" and then "R file face name-id utf8-hex" for
// each record that fontTools decodes as UTF-16BE or Mac Roman (strictly: a record it cannot
// decode is left out).
constexpr const char* kOracle = R"(
import sys
from fontTools.ttLib import TTFont

for file_index, path in enumerate(sys.argv[1:]):
    with open(path, 'rb') as f:
        head = f.read(12)
    count = int.from_bytes(head[8:12], 'big') if head[:4] == b'ttcf' else 1
    for face in range(count):
        font = TTFont(path, fontNumber=face, lazy=True)
        if 'name' not in font:
            continue
        records = font['name'].names
        print('C', file_index, face, len(records))
        for r in records:
            encoding = r.getEncoding()
            if encoding not in ('utf_16_be', 'mac_roman'):
                continue
            if r.platformID == 3 and r.platEncID not in (0, 1, 10):
                continue
            if r.platformID == 1 and r.platEncID != 0:
                continue
            try:
                text = r.string.decode(encoding)
            except UnicodeDecodeError:
                continue
            print('R', file_index, face, r.nameID, text.encode('utf-8').hex())
)";

using FaceKey = std::pair<std::size_t, std::uint32_t>;

// record_count is every name record fontTools lists for the face, decodable or not. records holds
// only the ones the script decoded.
struct OracleFace {
  std::size_t record_count = 0;
  std::vector<std::pair<std::uint16_t, std::string>> records;  // name ID, text
};

// Turns each pair of hex digits into one byte. An empty string gives empty text.
std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Returns an empty map when the script gives no output, which the test treats as failure. Lines
// are read token by token: a 'C' line carries the record count, and any other line carries a name
// ID and hex text.
std::map<FaceKey, OracleFace> run_oracle(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> args;
  for (const auto& f : files) args.push_back(f.string());
  const auto out = testing::run_fonttools_script(kOracle, args);
  std::map<FaceKey, OracleFace> faces;
  if (!out) return faces;
  std::istringstream lines(*out);
  std::string kind;
  std::size_t file;
  std::uint32_t face;
  // Reading stops at the first line whose first three fields do not parse.
  while (lines >> kind >> file >> face) {
    // operator[] creates the face entry the first time either line kind names it.
    OracleFace& f = faces[{file, face}];
    if (kind == "C") {
      lines >> f.record_count;
    } else {
      std::uint16_t name_id;
      std::string hex;
      lines >> name_id;
      // An empty text leaves the hex field empty: read the rest of the line.
      std::getline(lines, hex);
      // getline keeps the space that separated the name ID from the text, so it is dropped before
      // decoding.
      if (!hex.empty() && hex[0] == ' ') hex.erase(0, 1);
      f.records.emplace_back(name_id, unhex(hex));
    }
  }
  return faces;
}

TEST(NamesCorpus, DecodedTextsMatchFontTools) {
  const auto files = testing::corpus_font_files();
  if (files.empty()) GTEST_SKIP() << "no fonts under " << testing::kCorpusRoot;
  // Runs once over every corpus file, and its file indices follow files.
  const std::map<FaceKey, OracleFace> oracle = run_oracle(files);
  ASSERT_FALSE(oracle.empty()) << "fontTools gave no answer";

  std::size_t compared = 0;
  std::size_t faces_read = 0;
  std::vector<std::string> mismatches;
  for (std::size_t file_index = 0; file_index < files.size(); ++file_index) {
    const auto bytes = testing::read_whole_file(files[file_index]);
    Limits limits;
    Budget budget = start_budget(limits).value();  // one per file, as the parser keeps it
    for (const auto& face : testing::sfnt_faces(bytes)) {
      const auto table = face.tables.find("name");
      const auto expected = oracle.find({file_index, face.index});
      // A face with no name table is reported and skipped. fontTools prints nothing for such a
      // face, so a missing oracle entry is treated the same way.
      if (!table || expected == oracle.end()) {
        ADD_FAILURE() << files[file_index] << " face " << face.index << ": no name table";
        continue;
      }
      const FontResult<FaceNames> names = parse_name_table(*table, budget);
      ASSERT_TRUE(names.has_value())
          << files[file_index] << ": " << font_index_error_text(names.error());
      ++faces_read;
      // localized must hold one entry per name record, the same count fontTools lists, including
      // records that neither side decodes.
      EXPECT_EQ(names->localized.size(), expected->second.record_count) << files[file_index];

      // Our texts form a multiset: each oracle record consumes one equal entry, so a duplicated
      // record must occur as often on both sides. Entries for records the oracle skipped are left
      // over and are not checked.
      std::multiset<std::pair<std::uint16_t, std::string>> ours;
      for (const auto& entry : names->localized) ours.emplace(entry.name_id, entry.value);
      for (const auto& record : expected->second.records) {
        const auto it = ours.find(record);
        if (it != ours.end()) {
          ours.erase(it);
          ++compared;
        } else if (mismatches.size() < 20) {
          mismatches.push_back(files[file_index].string() + " face " + std::to_string(face.index) +
                               " name " + std::to_string(record.first) + ": \"" + record.second +
                               "\" not decoded alike");
        }
      }
    }
  }
  for (const auto& m : mismatches) ADD_FAILURE() << m;
  // More than half the files must yield a name table and more than a thousand records must match,
  // so a corpus that shrinks fails rather than passing on little data.
  EXPECT_GT(faces_read, files.size() / 2);
  EXPECT_GT(compared, 1000u);
  std::cout << "compared " << compared << " name records of " << faces_read << " faces in "
            << files.size() << " files\n";
}

}  // namespace
}  // namespace tolvane
