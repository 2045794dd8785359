#pragma once

#include <cstddef>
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

}  // namespace tolvane::testing
