// libFuzzer target: the readers of the files the program keeps and reads on every start. The
// first byte picks the reader, the rest is the file's text:
//   0  the font cache: every check of the loader and the records in both forms
//   1  the language profile
//   2  the preferences
//   3  the Arabic style table
//   4  the input-method configuration (several files, separated by NUL bytes)
// Besides any crash, leak or sanitizer report, a text that reads is written again and must read
// back the same: a saved file always loads again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/style_classifier.h"
#include "langs/detection.h"
#include "langs/profile.h"
#include "worker/font_cache.h"
#include "worker/preferences.h"

namespace {

using namespace tolvane;

[[noreturn]] void fail_round_trip(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s did not read back the same: %s\n", what, detail.c_str());
  std::abort();
}

// Floats beyond the 32-bit range read as infinities and are written as null, which no float
// field accepts: such a cache reads once and is rebuilt the next time, by design.
bool all_floats_finite(const CachedFiles& files) {
  for (const auto& [path, entry] : files)
    for (const FaceRecord& face : entry.faces) {
      for (const Axis& axis : face.axes)
        if (!std::isfinite(axis.min) || !std::isfinite(axis.default_value) ||
            !std::isfinite(axis.max))
          return false;
      for (const Instance& instance : face.instances)
        for (const float c : instance.coordinates)
          if (!std::isfinite(c)) return false;
    }
  return true;
}

void font_cache(std::string text) {
  const LoadedCache loaded = font_cache_from_text(std::move(text));
  if (loaded.warning || loaded.cache.files.empty() || !all_floats_finite(loaded.cache.files))
    return;
  auto saved = write_cache_json(loaded.cache.files);
  if (!saved) fail_round_trip("font cache", "cannot be written: " + saved.error());
  const LoadedCache again = font_cache_from_text(std::move(*saved));
  if (again.warning) fail_round_trip("font cache", *again.warning);
  if (again.cache.files != loaded.cache.files) fail_round_trip("font cache", "other records");
}

void profile(std::string_view text) {
  const auto read = profile_from_json(text);
  if (!read) return;
  const auto written = profile_to_json(*read);
  if (!written) fail_round_trip("profile", profile_error_text(written.error()));
  const auto again = profile_from_json(*written);
  if (!again) fail_round_trip("profile", profile_error_text(again.error()));
  if (*again != *read) fail_round_trip("profile", *written);
}

void preferences(std::string text) {
  const auto read = preferences_from_json(std::move(text));
  if (!read) return;
  const auto again = preferences_from_json(preferences_json(*read));
  if (!again || *again != *read) fail_round_trip("preferences", preferences_json(*read));
}

void style_table(std::string_view text) {
  const auto classifier = classifier_from_json(text);
  if (!classifier) return;
  const std::string_view names[] = {"Amiri Quran", "Noto Naskh Arabic", text.substr(0, 64)};
  (void)classify_arabic_style(*classifier, names);
}

void input_methods(std::string_view text) {
  std::vector<std::string> texts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\0', start);
    texts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  (void)parse_input_method_config(texts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: font_cache(std::string(text)); break;
    case 1: profile(text); break;
    case 2: preferences(std::string(text)); break;
    case 3: style_table(text); break;
    default: input_methods(text); break;
  }
  return 0;
}
