// The layout walk and the Arabic readiness over the GSUB and GPOS tables of the Debian font
// packages, with fontTools as the oracle for the features found.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fontindex/arabic_readiness.h"
#include "fontindex/layout_walk.h"
#include "test_support/corpus.h"
#include "test_support/sfnt_tables.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Results for one face. Both walks start as successful empty walks, so a face without GSUB or GPOS
// reads as no error and no features.
struct FaceLayout {
  FontResult<LayoutWalk> gsub = LayoutWalk{};
  FontResult<LayoutWalk> gpos = LayoutWalk{};
  bool null_list = false;  // a GSUB/GPOS header with a list offset of 0
};

// Walks GSUB then GPOS of every face of the file with one budget, as the face builder does.
std::vector<FaceLayout> walk_file(const std::vector<std::uint8_t>& file) {
  std::vector<FaceLayout> faces;
  const Limits limits;
  // One Budget is shared by every face and both tables, so work spent on earlier faces counts
  // against later ones.
  Budget budget = start_budget(limits).value();
  const std::uint32_t count = sfnt_face_count(file);
  for (std::uint32_t face = 0; face < count; ++face) {
    FaceLayout layout;
    for (const LayoutTable kind : {LayoutTable::Gsub, LayoutTable::Gpos}) {
      const auto table = find_sfnt_table(file, face, kind == LayoutTable::Gsub ? "GSUB" : "GPOS");
      // A missing table leaves the default empty walk in place.
      if (!table) continue;
      // The three 16-bit offsets at bytes 4, 6 and 8 of the layout header (script, feature and
      // lookup lists) are checked for 0. A table shorter than 10 bytes is not inspected.
      if (table->size() >= 10)
        for (std::size_t at = 4; at < 10; at += 2)
          if ((*table)[at] == 0 && (*table)[at + 1] == 0) layout.null_list = true;
      (kind == LayoutTable::Gsub ? layout.gsub : layout.gpos) =
          walk_layout_table(*table, kind, budget);
    }
    faces.push_back(std::move(layout));
  }
  return faces;
}

// Returns empty on success, so EXPECT_EQ against "" prints the error text when a walk fails.
std::string error_of(const FontResult<LayoutWalk>& r) {
  return r ? "" : font_index_error_text(r.error());
}

TEST(LayoutCorpus, EveryTableWalks) {
  const auto files = corpus_font_files();
  if (files.empty()) GTEST_SKIP() << "no fonts under " << kCorpusRoot;
  std::size_t tables_with_null_lists = 0;
  // Fonts expected to carry a zero list offset. Each flag starts false and is set when the loop
  // meets that font with a null list.
  std::map<std::string, bool> null_list_fonts = {{"NotoSansMongolian-Regular.ttf", false},
                                                 {"NotoSansOsage-Regular.ttf", false},
                                                 {"NotoSansTaiViet-Regular.ttf", false}};
  for (const auto& path : files) {
    const auto bytes = read_whole_file(path);
    const auto faces = walk_file(bytes);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      EXPECT_EQ(error_of(faces[i].gsub), "") << path << " face " << i << " GSUB";
      EXPECT_EQ(error_of(faces[i].gpos), "") << path << " face " << i << " GPOS";
      if (faces[i].null_list) {
        ++tables_with_null_lists;
        // Only fonts on the list record that they were seen; other null-list tables just add to
        // the count.
        if (auto it = null_list_fonts.find(path.filename()); it != null_list_fonts.end())
          it->second = true;
      }
    }
  }
  // A listed font that is not installed is not required.
  for (const auto& [name, seen] : null_list_fonts) {
    if (find_corpus_font(name)) {
      EXPECT_TRUE(seen) << name;
    }
  }
  // The total of faces with a null list is stored as a report property rather than asserted.
  RecordProperty("tables_with_null_lists", static_cast<int>(tables_with_null_lists));
}

// fontTools' view of the same tables: per file, the feature tags of GSUB and GPOS and the
// features under "arab" that have lookups.
constexpr const char* kOracle = R"PY(
import sys
from fontTools.ttLib import TTFont

def walk(font, tag):
    if tag not in font:
        return [], []
    t = font[tag].table
    records = t.FeatureList.FeatureRecord if t.FeatureList else []
    tags = sorted({r.FeatureTag for r in records})
    arab = set()
    for s in (t.ScriptList.ScriptRecord if t.ScriptList else []):
        if s.ScriptTag != 'arab':
            continue
        systems = [s.Script.DefaultLangSys] if s.Script.DefaultLangSys else []
        systems += [r.LangSys for r in s.Script.LangSysRecord]
        for ls in systems:
            indices = list(ls.FeatureIndex)
            if ls.ReqFeatureIndex != 0xFFFF:
                indices.append(ls.ReqFeatureIndex)
            for i in indices:
                if records[i].Feature.LookupCount > 0:
                    arab.add(records[i].FeatureTag)
    return tags, sorted(arab)

for path in sys.argv[1:]:
    font = TTFont(path, lazy=True)
    for tag in ('GSUB', 'GPOS'):
        tags, arab = walk(font, tag)
        print(path, tag, ','.join(tags), ','.join(arab), sep='|')
)PY";

// Joins with commas in the given order. The oracle sorts and de-duplicates its tags, so the
// comparison passes only if feature_tags arrive in that same order.
std::string joined(const std::vector<std::string>& tags) {
  std::string out;
  for (const auto& t : tags) out += (out.empty() ? "" : ",") + t;
  return out;
}

// Compares a fixed list of fonts, each only if installed, against fontTools' feature lists.
TEST(LayoutCorpus, FeaturesMatchFontTools) {
  std::vector<std::string> paths;
  for (const char* name :
       {"Amiri-Regular.ttf", "AmiriQuran.ttf", "DejaVuSans.ttf", "DejaVuSerif-Bold.ttf",
        "NotoNaskhArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf", "NotoNastaliqUrdu-Regular.ttf",
        "NotoSansArabic-Regular.ttf", "NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf",
        "NotoSansMongolian-Regular.ttf", "NotoSansOsage-Regular.ttf", "KacstBook.ttf",
        "mry_KacstQurn.ttf", "Scheherazade-Regular.ttf"})
    if (auto p = find_corpus_font(name)) paths.push_back(p->string());
  if (paths.empty()) GTEST_SKIP() << "none of the fonts is installed";
  const auto out = run_fonttools_script(kOracle, paths);
  ASSERT_TRUE(out) << "fontTools oracle failed";

  // Only face 0 of each file is compared, because the oracle opens each path without a font
  // number.
  std::map<std::string, std::vector<FaceLayout>> ours;
  for (const auto& p : paths) ours[p] = walk_file(read_whole_file(p));
  std::istringstream lines(*out);
  std::string line;
  std::size_t compared = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    // Splits the line on '|' into path, table, feature tags and "arab" features.
    for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
    // getline yields no field after a final '|', so an empty last column would be missing. resize
    // restores it as an empty string.
    f.resize(4);
    // at() throws if the printed path is not one of the paths passed in.
    const auto& face = ours.at(f[0]).at(0);
    const auto& walk = f[1] == "GSUB" ? face.gsub : face.gpos;
    ASSERT_TRUE(walk) << f[0] << " " << f[1] << ": " << error_of(walk);
    EXPECT_EQ(joined(walk->feature_tags), f[2]) << f[0] << " " << f[1];
    EXPECT_EQ(joined({walk->arab_features.begin(), walk->arab_features.end()}), f[3])
        << f[0] << " " << f[1];
    ++compared;
  }
  // Two lines per file, one for GSUB and one for GPOS.
  EXPECT_EQ(compared, 2 * paths.size());
}

TEST(LayoutCorpus, ArabicReadiness) {
  struct Case {
    const char* file;
    ArabicReadiness expected;
  };
  // The fully ready result that every case except the last expects.
  const ArabicReadiness ready{true, true, true, true, ArabicVerdict::Ready};
  const std::vector<Case> cases = {
      {"Amiri-Regular.ttf", ready},
      {"DejaVuSans.ttf", ready},
      {"NotoNaskhArabic-Regular.ttf", ready},
      {"NotoNaskhArabic-Bold.ttf", ready},
      {"NotoKufiArabic-Regular.ttf", ready},
      {"NotoNastaliqUrdu-Regular.ttf", ready},
      // Joining forms and marks, but no rlig under "arab".
      {"KacstBook.ttf", {true, false, true, true, ArabicVerdict::MissingFeatures}},
  };
  std::size_t tested = 0;
  for (const auto& c : cases) {
    const auto path = find_corpus_font(c.file);
    if (!path) continue;
    const auto faces = walk_file(read_whole_file(*path));
    ASSERT_EQ(faces.size(), 1u) << c.file;
    // Both walks must succeed before their "arab" feature sets are graded.
    ASSERT_TRUE(faces[0].gsub && faces[0].gpos) << c.file;
    EXPECT_EQ(arabic_readiness(faces[0].gsub->arab_features, faces[0].gpos->arab_features),
              c.expected)
        << c.file;
    ++tested;
  }
  // Skips rather than passes when no listed font is installed.
  if (tested == 0) GTEST_SKIP() << "none of the fonts is installed";
}

}  // namespace
}  // namespace tolvane
