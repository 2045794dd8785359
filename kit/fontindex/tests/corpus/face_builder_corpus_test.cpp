// Every installed Debian font file through parse_font_file: each face record against fontTools,
// and the files that are refused, each with its own error text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/font_file.h"
#include "sfnt_faces.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Prints one line per face: "F file face numGlyphs unitsPerEm weight width fsType hinted mapped
// family subfamily". hinted is -1 for a CFF or CFF2 face; mapped counts the code points of the
// character map chosen by the face's rule (records from the last, formats 4, 12 and 13, the
// symbol map first, then (0, 4), (0, 6) and (3, 10), then the other Unicode encodings); names
// are hex UTF-8, "-" when absent and "=" when empty.
constexpr const char* kOracle = R"(
import sys
from fontTools.ttLib import TTFont

def rank(p, e):
    if (p, e) == (3, 0): return 3
    if (p, e) in ((0, 4), (0, 6), (3, 10)): return 2
    if (p == 0 and e != 5) or p == 2 or (p, e) == (3, 1): return 1
    return 0

def mapped(font):
    best, best_rank = None, 0
    for sub in reversed(font['cmap'].tables):
        r = rank(sub.platformID, sub.platEncID)
        if r > best_rank and sub.format in (4, 12, 13):
            best, best_rank = sub, r
    if best is None: return 0
    notdef = font.getGlyphOrder()[0]
    return sum(1 for c, g in best.cmap.items() if c <= 0x10FFFF and g != notdef)

def best_name(font, name_id):
    # The first record in American English, else in English, else without a language.
    best, best_priority = None, -1
    for rec in font['name'].names:
        if rec.nameID != name_id: continue
        if rec.platformID == 3 and rec.langID == 0x409: p = 3
        elif rec.platformID == 1 and rec.langID == 0: p = 2
        elif rec.platformID == 0: p = 1
        else: p = 0
        if p > best_priority:
            best, best_priority = rec, p
    if best is None: return None
    try:
        return best.toUnicode()
    except UnicodeDecodeError:
        return ''

def truetype_hinted(font):
    for tag in ('fpgm', 'prep'):
        if tag in font.reader and len(font.reader[tag]) > 0: return True
    if not all(tag in font.reader for tag in ('head', 'glyf', 'loca')): return False
    glyf = font['glyf']
    for name in font.getGlyphOrder():
        program = getattr(glyf[name], 'program', None)
        if program is not None and len(program.getBytecode()) > 0: return True
    return False

def text(s):
    return '-' if s is None else (s.encode('utf-8').hex() or '=')

for file_index, path in enumerate(sys.argv[1:]):
    with open(path, 'rb') as f:
        head = f.read(12)
    count = int.from_bytes(head[8:12], 'big') if head[:4] == b'ttcf' else 1
    for face in range(count):
        font = TTFont(path, fontNumber=face, lazy=True)
        os2 = font['OS/2'] if 'OS/2' in font.reader else None
        bold = font['head'].macStyle & 1
        weight = os2.usWeightClass if os2 else (700 if bold else 400)
        width = os2.usWidthClass if os2 else 5
        fs_type = os2.fsType if os2 else 0
        truetype = 'CFF ' not in font.reader and 'CFF2' not in font.reader
        hinted = int(truetype_hinted(font)) if truetype else -1
        print('F', file_index, face, font['maxp'].numGlyphs, font['head'].unitsPerEm, weight,
              width, fs_type, hinted, mapped(font), text(best_name(font, 1)),
              text(best_name(font, 2)))
)";

// One face's values parsed from an oracle 'F' line. hinted stays -1 when the oracle reports a CFF
// or CFF2 face, and family or subfamily is nullopt when the name record is absent.
struct Expected {
  std::uint32_t glyphs = 0;
  std::uint16_t upm = 0;
  std::uint16_t weight = 0, width = 0, fs_type = 0;
  int hinted = -1;
  std::size_t mapped = 0;
  std::optional<std::string> family, subfamily;
};

// Undoes the oracle's text encoding: "-" gives nullopt, "=" gives an empty string, and otherwise
// each pair of hex digits becomes one byte, so "4142" gives "AB". A trailing odd digit is dropped
// by the i + 1 bound.
std::optional<std::string> from_hex(const std::string& field) {
  if (field == "-") return std::nullopt;
  std::string out;
  if (field == "=") return out;
  for (std::size_t i = 0; i + 1 < field.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16)));
  return out;
}

// The code points that the face's chosen character map maps to a glyph other than 0.
std::size_t mapped_code_points(ByteView file, std::uint32_t face) {
  // Reads the face through the tests' own directory reader rather than parse_font_file, then
  // counts every entry CmapWalk yields from the map that select_face_cmap chooses. A face without
  // a cmap table or without a usable map counts 0.
  for (const auto& f : testing::sfnt_faces(file)) {
    if (f.index != face) continue;
    const auto cmap = f.tables.find("cmap");
    const auto map = cmap ? select_face_cmap(*cmap) : std::nullopt;
    if (!map) return 0;
    std::size_t count = 0;
    CmapWalk walk(*map);
    while (walk.next()) ++count;
    return count;
  }
  // A face index that the directory reader did not produce also counts 0.
  return 0;
}

// Matches files whose name starts with Noto, contains CJK and has the .ttc extension.
bool is_noto_cjk_collection(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with("Noto") && name.find("CJK") != std::string::npos &&
         path.extension() == ".ttc";
}

// The files of the Debian packages that are refused, and why.
std::optional<std::string> known_refusal(const fs::path& path) {
  // Each refusal is compared with font_index_error_text character for character, so changing the
  // default work limit or the error wording means changing these strings.
  if (is_noto_cjk_collection(path)) return "Work limit 1000000 exceeded (1000001)";
  // Colour bitmaps only: CBDT and no glyf.
  if (path.filename() == "NotoColorEmoji.ttf") return "malformed font: missing outline table";
  // Any other file must parse. An unlisted refusal is compared against nullopt and fails with the
  // text it produced.
  return std::nullopt;
}

TEST(FaceBuilderCorpus, EveryFaceAgreesWithFontTools) {
  const auto files = testing::corpus_font_files();
  if (files.empty()) GTEST_SKIP() << "no fonts under " << testing::kCorpusRoot;

  // parsed and records stay index-aligned: records[i] holds the faces of parsed[i]. Only parsed
  // files are passed to the oracle, so i is also the file index it prints.
  std::vector<fs::path> parsed;
  std::vector<std::vector<FaceRecord>> records;
  for (const fs::path& path : files) {
    // Default Limits are used, the same limits the refusal texts above are written for.
    auto r = parse_font_file(path, Limits{});
    const auto refusal = known_refusal(path);
    if (!r) {
      // A failure must carry exactly the listed refusal text.
      EXPECT_EQ(std::optional(font_index_error_text(r.error())), refusal) << path;
      continue;
    }
    // A listed file that now parses means its refusal entry no longer holds.
    EXPECT_FALSE(refusal) << path << " parsed";
    parsed.push_back(path);
    records.push_back(std::move(*r));
  }
  ASSERT_FALSE(parsed.empty());

  std::vector<std::string> args;
  for (const fs::path& p : parsed) args.push_back(p.string());
  // The script runs once over all parsed files, and its argv order gives the file_index keys.
  const auto out = testing::run_fonttools_script(kOracle, args);
  ASSERT_TRUE(out.has_value()) << "fontTools gave no answer";
  // Keyed by (file index, face index). A repeated key would overwrite the earlier entry.
  std::map<std::pair<std::size_t, std::uint32_t>, Expected> expected;
  std::istringstream lines(*out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag, family, subfamily;
    std::size_t file = 0;
    std::uint32_t face = 0;
    Expected e;
    in >> tag >> file >> face >> e.glyphs >> e.upm >> e.weight >> e.width >> e.fs_type >>
        e.hinted >> e.mapped >> family >> subfamily;
    // A line that does not yield all twelve fields, or lacks the F tag, stops the test, so any
    // stray output from the script counts as an error.
    ASSERT_TRUE(in && tag == "F") << line;
    e.family = from_hex(family);
    e.subfamily = from_hex(subfamily);
    expected[{file, face}] = e;
  }

  std::size_t compared = 0;
  for (std::size_t f = 0; f < parsed.size(); ++f) {
    // The file is read again because mapped_code_points works on the raw bytes, not on the
    // FaceRecord.
    const auto bytes = testing::read_whole_file(parsed[f]);
    for (const FaceRecord& r : records[f]) {
      // A record for a face that fontTools did not print stops the test.
      const auto it = expected.find({f, r.id.index});
      ASSERT_NE(it, expected.end()) << parsed[f] << " face " << r.id.index;
      const Expected& e = it->second;
      const std::string where = parsed[f].string() + " face " + std::to_string(r.id.index);
      EXPECT_EQ(r.glyph_count, e.glyphs) << where;
      EXPECT_EQ(r.metrics.upm, e.upm) << where;
      EXPECT_EQ(r.weight, e.weight) << where;
      EXPECT_EQ(r.width, e.width) << where;
      EXPECT_EQ(r.fs_type.raw, e.fs_type) << where;
      // Hinting is compared only for TrueType outlines. For CFF faces the oracle prints -1, and
      // the record's flag goes unchecked.
      if (e.hinted >= 0) {
        EXPECT_EQ(r.hinted, e.hinted == 1) << where;
      }
      EXPECT_EQ(r.names.family, e.family) << where;
      EXPECT_EQ(r.names.subfamily, e.subfamily) << where;
      EXPECT_EQ(mapped_code_points(ByteView(bytes), r.id.index), e.mapped) << where;
      ++compared;
    }
  }
  // Every oracle face must have been matched by a record. A face fontTools sees but
  // parse_font_file leaves out makes compared come up short.
  EXPECT_EQ(compared, expected.size());
  // Stored as a property in the gtest report, so the corpus size shows in the results.
  RecordProperty("faces_compared", static_cast<int>(compared));
}

// Spot checks on two fonts. Each block runs only if its font is installed, and the test skips only
// when neither is.
TEST(FaceBuilderCorpus, KnownFaces) {
  std::size_t tested = 0;
  if (const auto path = testing::find_corpus_font("DejaVuSans.ttf")) {
    const auto r = parse_font_file(*path, Limits{});
    // The error text is streamed only when the assertion fails, that is, only when r holds an
    // error.
    ASSERT_TRUE(r) << font_index_error_text(r.error());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(r->at(0).format, FontFormat::Ttf);
    EXPECT_TRUE(r->at(0).hinted);
    EXPECT_EQ(r->at(0).metrics.upm, 2048);
    ++tested;
  }
  if (const auto path = testing::find_corpus_font("Amiri-Regular.ttf")) {
    const auto r = parse_font_file(*path, Limits{});
    ASSERT_TRUE(r) << font_index_error_text(r.error());
    const FaceRecord& amiri = r->at(0);
    // Finds the Arabic row among the face's language coverage rows.
    const auto ar = std::find_if(amiri.languages.begin(), amiri.languages.end(),
                                 [](const LanguageCoverage& l) { return l.code == "ar"; });
    ASSERT_NE(ar, amiri.languages.end());
    EXPECT_EQ(ar->grade, Grade::Full);
    EXPECT_EQ(amiri.arabic_style, ArabicStyle::naskh);
    ASSERT_TRUE(amiri.arabic);
    EXPECT_EQ(amiri.arabic->verdict, ArabicVerdict::Ready);
    ++tested;
  }
  if (tested == 0) GTEST_SKIP() << "neither DejaVu Sans nor Amiri is installed";
}

}  // namespace
}  // namespace tolvane
