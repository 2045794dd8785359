// The library model on 20,000 faces: the face-library step of the per-frame update (sort,
// search entries, search index, families; target at most 100 ms on the installed fonts' records)
// and one search-box query, which must fit in a frame. Two libraries: the records of the
// installed fonts repeated with renamed families, as bench/make_library copies them (argument
// 1, "installed"), and a synthetic one (argument 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "installed_library.h"
#include "model/library.h"
#include "test_support/face_records.h"

namespace {

using namespace tolvane;

constexpr std::size_t kFaces = 20'000;

const char* const kSyllables[] = {"ka", "ve", "lo",  "ri", "ta",  "mon", "sel", "dra",
                                  "no", "qu", "zen", "fi", "gar", "ul",  "bre", "si"};
const char* const kKinds[] = {"Sans", "Serif", "Mono", "Display", "Text", "Grotesk", "Slab"};
const char* const kArabicNames[] = {"نسخ", "كوفي", "رقعة", "ثلث", "ديواني", "مغربي", "أميري"};
const char* const kCatalogue[] = {"ar", "en", "fr",      "fa",      "ur", "he", "de", "es",
                                  "it", "pt", "tr",      "ru",      "uk", "el", "hi", "bn",
                                  "ta", "th", "zh-Hans", "zh-Hant", "ja", "ko", "am", "hy",
                                  "ka", "ms", "id",      "sw",      "vi", "pl", "nl"};

// About six faces a family; one family in eight has an Arabic name, one face in three covers
// most catalogue languages (some 200 aliases), the rest a few.
std::vector<FaceRecord> synthetic_library() {
  std::mt19937 rng(2024);
  std::vector<FaceRecord> faces;
  faces.reserve(kFaces);
  for (std::size_t n = 0; n < kFaces; ++n) {
    FaceRecord r = testing::realistic_face_record(rng, n);
    const std::size_t family_id = n / 6;
    std::mt19937 name_rng(static_cast<std::uint32_t>(family_id));
    std::string family;
    for (int s = 0; s < 3; ++s) family += kSyllables[name_rng() % 16];
    family[0] = static_cast<char>(family[0] - 'a' + 'A');
    family += std::string(" ") + kKinds[name_rng() % 7];
    const bool arabic_name = family_id % 8 == 0;
    const std::string arabic =
        std::string(kArabicNames[name_rng() % 7]) + " " + std::to_string(family_id);
    const std::string style = *r.names.subfamily;
    if (arabic_name) family = arabic;
    r.names.family = family;
    r.names.typographic_family = family;
    r.names.full_name = family + " " + style;
    r.names.localized.clear();
    for (std::size_t i = 0; i < kNameFields.size(); ++i)
      if (const auto& text = r.names.*kNameFields[i])
        r.names.localized.push_back({"en-US", kNameFieldIds[i], *text});
    if (family_id % 4 == 0) {
      r.names.localized.push_back({"ar", 1, arabic});
      r.names.localized.push_back({"ar", 2, "عادي"});
      r.names.localized.push_back({"ar", 4, arabic + " عادي"});
    }
    if (n % 3 == 0) {
      r.languages.clear();
      for (const char* code : kCatalogue)
        r.languages.push_back({code, rng() % 6 == 0 ? Grade::Partial : Grade::Full, {}});
      r.scripts = {{"Arab", 1, 1, Grade::Full},
                   {"Cyrl", 1, 1, Grade::Full},
                   {"Grek", 1, 1, Grade::Full},
                   {"Latn", 1, 1, Grade::Full}};
    }
    faces.push_back(std::move(r));
  }
  return faces;
}

const std::vector<FaceRecord>& synthetic_unsorted() {
  static const std::vector<FaceRecord>& faces = *new std::vector<FaceRecord>(synthetic_library());
  return faces;
}

// The installed fonts' records, repeated to 20,000 faces in a shuffled order.
const std::vector<FaceRecord>& installed_unsorted() {
  static const std::vector<FaceRecord>& faces = *[] {
    auto* out =
        new std::vector<FaceRecord>(bench::repeated_library(bench::installed_records(), kFaces));
    std::shuffle(out->begin(), out->end(), std::mt19937(7));
    return out;
  }();
  return faces;
}

const std::vector<FaceRecord>& unsorted_library(std::int64_t installed = 0) {
  return installed != 0 ? installed_unsorted() : synthetic_unsorted();
}

struct Model {
  std::vector<FaceRecord> faces;
  SearchIndex index;
  std::vector<Family> families;
};

// What the per-frame update does with a face library.
void face_library_step(Model& m) {
  LibraryModel built = build_library_model(std::move(m.faces), false);
  m.faces = std::move(built.faces);
  m.index = std::move(built.search_index);
  m.families = std::move(built.families);
}

const Model& built_model(std::int64_t installed = 0) {
  static const Model& synthetic = *[] {
    auto* m = new Model{unsorted_library(0), {}, {}};
    face_library_step(*m);
    return m;
  }();
  if (installed == 0) return synthetic;
  static const Model& real = *[] {
    auto* m = new Model{unsorted_library(1), {}, {}};
    face_library_step(*m);
    return m;
  }();
  return real;
}

// The step itself; dropping the previous model (freeing its items, index and families) is
// measured apart below.
void BM_FaceLibraryStep(benchmark::State& state) {
  Model m;
  for (auto _ : state) {
    state.PauseTiming();
    m = Model{unsorted_library(state.range(0)), {}, {}};
    state.ResumeTiming();
    face_library_step(m);
    benchmark::DoNotOptimize(m.families.data());
  }
  std::size_t aliases = 0;
  for (std::size_t i = 0; i < m.index.prepared.size(); ++i)
    aliases += m.index.items[i].aliases.size();
  state.counters["faces"] = static_cast<double>(m.faces.size());
  state.counters["families"] = static_cast<double>(m.families.size());
  state.counters["aliases_per_face"] = static_cast<double>(aliases) / m.faces.size();
}
BENCHMARK(BM_FaceLibraryStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DropModel(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Model>(Model{unsorted_library(state.range(0)), {}, {}});
    face_library_step(*m);
    state.ResumeTiming();
    m.reset();
  }
}
BENCHMARK(BM_DropModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortFaceList(benchmark::State& state) {
  std::vector<FaceRecord> faces;
  for (auto _ : state) {
    state.PauseTiming();
    faces = unsorted_library(state.range(0));
    state.ResumeTiming();
    sort_face_list(faces);
  }
}
BENCHMARK(BM_SortFaceList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The parts of the step; each also drops what it built.
void BM_SearchEntries(benchmark::State& state) {
  const Model& m = built_model(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(face_search_entries(m.faces));
}
BENCHMARK(BM_SearchEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The search entries and the index built from them.
void BM_SearchIndex(benchmark::State& state) {
  const Model& m = built_model(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(build_search_index(face_search_entries(m.faces)));
}
BENCHMARK(BM_SearchIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The index alone, from entries made before.
void BM_BuildIndex(benchmark::State& state) {
  const Model& m = built_model(state.range(0));
  const std::vector<SearchItem> entries = face_search_entries(m.faces);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<SearchItem> items = entries;
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_search_index(std::move(items)));
  }
}
BENCHMARK(BM_BuildIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildFamilies(benchmark::State& state) {
  const Model& m = built_model(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(build_families(m.faces, false));
}
BENCHMARK(BM_BuildFamilies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One search-box query as the central panel runs it.
void BM_Query(benchmark::State& state, const char* text, std::int64_t installed = 0) {
  const Model& m = built_model(installed);
  std::size_t found = 0;
  for (auto _ : state) {
    const auto families = run_search_query(m.index, text, m.faces.size(), m.families);
    found = families.size();
    benchmark::DoNotOptimize(families.data());
  }
  state.counters["families_found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_Query, matching_word, "naskh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, family_name, "kalori")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, no_match_both_retypings, "qzxwvj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, one_letter, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, arabic_word, "العربية")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, four_words, "kalori sans bold italic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, four_words_no_match, "qzx wvj kyp fmb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, words_and_language, "sans bold lang:ar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, installed_family, "dejavu", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, installed_style, "naskh", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, installed_one_letter, "a", 1)->Unit(benchmark::kMillisecond);

// For comparison: one pass of the plain reading, score_item over every alias of every face
// (a word that matches nothing then takes three such passes).
void BM_ScoreEveryItemOnce(benchmark::State& state) {
  const Model& m = built_model();
  std::vector<PreparedItem> prepared;
  for (std::size_t i = 0; i < m.index.prepared.size(); ++i) prepared.push_back(m.index.prepared[i]);
  const std::string q = normalize_search_text("qzxwvj");
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const auto& item : prepared) matched += score_item(item, q).has_value();
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_ScoreEveryItemOnce)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
