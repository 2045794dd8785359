/*
 * Builders that return a modified copy of a test face record, so calls nest inside one another.
 */
#pragma once

// Small face records for the library model's tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"
#include "test_support/face_records.h"

namespace tolvane::model_test {

using testing::face;

using Row = testing::CoverageRow;
using testing::with_languages;

inline FaceRecord with_scripts(FaceRecord r, std::initializer_list<const char*> tags,
                               Grade grade = Grade::Full) {
  // Each tag gets a script row with both counts set to 10 and the given grade.
  for (const char* tag : tags) r.scripts.push_back({tag, 10, 10, grade});
  return r;
}

inline FaceRecord with_cmap(FaceRecord r, CmapKind kind) {
  r.cmap_kind = kind;
  return r;
}

}  // namespace tolvane::model_test
