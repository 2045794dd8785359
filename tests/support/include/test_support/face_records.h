#pragma once

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

#include "fontindex/face_record.h"

namespace tolvane::testing {

// A face record shaped like those of an installed font library (Noto-like names, tables,
// features, 31 language rows, Arabic analysis for Arabic families), different for each n.
FaceRecord realistic_face_record(std::mt19937& rng, std::size_t n);

// A small Unicode face with name IDs 1 and 2, its file digest's first byte and face index given.
inline FaceRecord face(std::string family, std::string style = "Regular", std::uint8_t digest = 1,
                       std::uint32_t index = 0) {
  FaceRecord r;
  r.names.family = std::move(family);
  r.names.subfamily = std::move(style);
  r.id.sha256[0] = digest;
  r.id.index = index;
  r.path = "/fonts/" + std::to_string(digest) + ".ttf";
  return r;
}

// A language row of a face's coverage, with `missing` letters missing.
struct CoverageRow {
  const char* code;
  Grade grade = Grade::Full;
  std::size_t missing = 0;
};

// The face with the rows added to its languages; the missing letters are consecutive
// characters from U+0660 on.
inline FaceRecord with_languages(FaceRecord r, std::initializer_list<CoverageRow> rows) {
  for (const CoverageRow& row : rows) {
    LanguageCoverage coverage{row.code, row.grade, {}};
    for (std::size_t i = 0; i < row.missing; ++i)
      coverage.missing.push_back(U'\u0660' + static_cast<char32_t>(i));
    r.languages.push_back(std::move(coverage));
  }
  return r;
}

}  // namespace tolvane::testing
