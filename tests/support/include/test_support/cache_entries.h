#pragma once

// Font-cache entries for tests and seed files of the cache (header-only: the cache lives above
// this library).

#include <cstddef>
#include <filesystem>
#include <random>
#include <utility>

#include "test_support/face_records.h"
#include "worker/font_cache.h"

namespace tolvane::testing {

// An entry whose faces agree with its path and stamp, as the scan makes them.
inline CachedFile consistent_entry(const std::filesystem::path& path, std::mt19937& rng,
                                   std::size_t faces, std::size_t seed) {
  CachedFile entry;
  entry.stamp = {1234, 1'700'000'000, 5};
  for (std::size_t k = 0; k < faces; ++k) {
    FaceRecord f = realistic_face_record(rng, seed + k);
    f.path = path;
    f.file_size = entry.stamp.size;
    f.id.index = static_cast<std::uint32_t>(k);
    if (k > 0) f.id.sha256 = entry.faces[0].id.sha256;
    entry.faces.push_back(std::move(f));
  }
  entry.partial_missing = collect_partial_missing(entry.faces);
  const EntryMeasure measure = measure_cache_entry(entry);
  entry.encoded_size = measure.encoded_size;
  entry.encoded_nodes = measure.encoded_nodes;
  return entry;
}

}  // namespace tolvane::testing
