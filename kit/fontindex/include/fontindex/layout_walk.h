#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

enum class LayoutTable : std::uint8_t { Gsub, Gpos };

// Feature tags as four printable-ASCII characters, ordered by their bytes, each once.
using TagSet = std::set<std::string, std::less<>>;

// What one GSUB or GPOS table offers.
struct LayoutWalk {
  // Every FeatureRecord's tag, whatever script uses it, ascending by bytes, each once.
  std::vector<std::string> feature_tags;
  // The features with at least one lookup that a LangSys of the script "arab" refers to.
  TagSet arab_features;

  bool operator==(const LayoutWalk&) const = default;
};

// Validates the structure of one GSUB or GPOS table (`table` holds exactly its bytes) within
// the file's budget and reports its features. Reads structure only: no glyph ids, coverage
// contents, class definitions or value records. The first failed check is the result.
FontResult<LayoutWalk> walk_layout_table(ByteView table, LayoutTable kind, Budget& budget);

}  // namespace tolvane
