#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fontindex/readers.h"

namespace tolvane {

// A face's tables by tag: slices of the whole file's bytes, never copies. Built once per face
// from its table directory; lookups by tag are a binary search.
class TableMap {
 public:
  // Returns false (and changes nothing) when the tag is already present.
  bool insert(std::string tag, ByteView bytes) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                               [](const auto& e, const std::string& t) { return e.first < t; });
    if (it != entries_.end() && it->first == tag) return false;
    entries_.insert(it, {std::move(tag), bytes});
    return true;
  }

  std::optional<ByteView> find(std::string_view tag) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                               [](const auto& e, std::string_view t) { return e.first < t; });
    if (it != entries_.end() && it->first == tag) return it->second;
    return std::nullopt;
  }

  bool has(std::string_view tag) const { return find(tag).has_value(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, ByteView>> entries_;  // ascending by tag bytes
};

}  // namespace tolvane
