// The Arabic style of real Arabic faces, classified from their names 16, 1 and 4 as fontTools
// reads them.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/style_classifier.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// Prints, per font, the path and its names 16, 1 and 4 (empty when absent), tab-separated.
constexpr const char* kNames = R"PY(
import sys
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    name = TTFont(path, lazy=True)['name']
    values = [name.getDebugName(i) or '' for i in (16, 1, 4)]
    print(path, *values, sep='\t')
)PY";

// Classifies whichever listed fonts are installed, using the names fontTools reads and the
// process-wide classifier.
TEST(StyleCorpus, RealArabicFaces) {
  struct Case {
    const char* file;
    ArabicStyle expected;
  };
  using enum ArabicStyle;
  const std::vector<Case> cases = {
      {"Amiri-Regular.ttf", naskh},
      {"AmiriQuran.ttf", naskh},
      {"KacstBook.ttf", naskh},
      {"KacstQurn.ttf", kufi},
      {"KacstDecorative.ttf", diwani},
      {"KacstTitle.ttf", thuluth},
      {"NotoKufiArabic-Regular.ttf", kufi},
      {"NotoKufiArabic-Bold.ttf", kufi},
      {"NotoNastaliqUrdu-Regular.ttf", nastaliq},
      {"NotoNaskhArabic-Regular.ttf", naskh},
      {"NotoSansArabic-Regular.ttf", modern},
      {"DejaVuSans.ttf", modern},
      {"Scheherazade-Regular.ttf", naskh},
  };
  std::vector<std::string> paths;
  std::map<std::string, ArabicStyle> expected;
  for (const auto& c : cases) {
    // Fonts that are not found are left out, so only the installed subset is checked.
    if (auto p = testing::find_corpus_font(c.file)) {
      paths.push_back(p->string());
      // Keyed by the same path string passed to the script, so each output line can be matched
      // back. at() throws if a printed path differs.
      expected[p->string()] = c.expected;
    }
  }
  if (paths.empty()) GTEST_SKIP() << "none of the fonts is installed";
  const auto out = testing::run_fonttools_script(kNames, paths);
  ASSERT_TRUE(out) << "fontTools failed";
  const auto& classifier = init_style_classifier();
  ASSERT_TRUE(classifier.has_value());

  std::istringstream lines(*out);
  std::size_t seen = 0;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    // getline drops a trailing empty field, so absent names at the end of a line are padded back
    // as empty text.
    fields.resize(4);
    // Names 16, 1 and 4 in that order, as the classifier expects.
    const std::array<std::string_view, 3> names = {fields[1], fields[2], fields[3]};
    // Compared by name so that a failure prints readable styles.
    EXPECT_EQ(enum_name(classify_arabic_style(*classifier, names)),
              enum_name(expected.at(fields[0])))
        << fields[0] << ": " << fields[1] << " | " << fields[2] << " | " << fields[3];
    ++seen;
  }
  // Each font must produce exactly one line.
  EXPECT_EQ(seen, paths.size());
}

}  // namespace
}  // namespace tolvane
