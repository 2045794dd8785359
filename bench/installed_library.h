#pragma once

// Face records of a large library shaped like a real one: the records of every font installed
// under /usr/share/fonts, repeated with the families renamed as bench/make_library renames its
// copies (a round word after the family names), each copy with its own digest and path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fontindex/face_record.h"
#include "fontindex/font_file.h"

namespace tolvane::bench {

// The round word of copy round n, as bench/make_library makes it.
inline std::string round_word(std::size_t n) {
  static const char* const kSyllables[] = {"ka", "ve", "lo", "ri", "ta", "mon", "sel", "dra"};
  std::string word = std::string(kSyllables[n % 8]) + kSyllables[(n / 8) % 8];
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  if (const std::size_t rest = n / 64; rest > 0) word += std::to_string(rest);
  return word;
}

// The records of every font file under `root` that the reader accepts, in path order.
inline std::vector<FaceRecord> installed_records(
    const std::filesystem::path& root = "/usr/share/fonts") {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<FaceRecord> out;
  for (const auto& path : paths) {
    auto records = parse_font_file(path, Limits{});
    if (!records) continue;
    for (auto& r : *records) out.push_back(std::move(r));
  }
  return out;
}

// Copy `round` of a record (round 0 is the record itself).
inline FaceRecord renamed_copy(const FaceRecord& face, std::size_t round) {
  FaceRecord r = face;
  if (round == 0) return r;
  const std::string word = round_word(round - 1);
  const auto renamed = [&](std::uint16_t id, const std::string& text) {
    switch (id) {
      case 1:
      case 4:
      case 16:
      case 21: return text + " " + word;
      case 6: {
        const std::size_t dash = text.find('-');
        return dash == std::string::npos ? text + word
                                         : text.substr(0, dash) + word + text.substr(dash);
      }
      case 3: return text + "-" + word;
      default: return text;
    }
  };
  FaceNames& n = r.names;
  for (std::size_t i = 0; i < kNameFields.size(); ++i)
    if (auto& slot = n.*kNameFields[i]) *slot = renamed(kNameFieldIds[i], *slot);
  for (auto& record : n.localized) record.value = renamed(record.name_id, record.value);
  for (std::size_t b = 0; b < 4; ++b)
    r.id.sha256[28 + b] ^= static_cast<std::uint8_t>(round >> (8 * (3 - b)));
  r.path = std::filesystem::path("/bench") / ("r" + std::to_string(round)) / face.path.filename();
  return r;
}

// `count` records: the installed ones, then their renamed copies round by round.
inline std::vector<FaceRecord> repeated_library(const std::vector<FaceRecord>& installed,
                                                std::size_t count) {
  std::vector<FaceRecord> out;
  if (installed.empty()) return out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(renamed_copy(installed[i % installed.size()], i / installed.size()));
  return out;
}

}  // namespace tolvane::bench
