// Writing and reading back 20,000 face records shaped like those of an installed font library
// (about 30 MiB of JSON). Target: parse and read at least 150 MB/s; peak memory while reading
// below 3 times the text size. The memory figures come from a fresh child process that only
// reads, so nothing of the writing side counts.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fontindex/face_json.h"

namespace {

using namespace tolvane;

constexpr std::size_t kFaces = 20'000;

const char* const kScripts[] = {"Arabic",   "Latin",    "Hebrew", "Devanagari", "Thai", "Armenian",
                                "Georgian", "Ethiopic", "Mono",   "Serif",      "Sans", "Naskh"};
const char* const kStyles[] = {"Regular", "Bold",     "Italic",    "BoldItalic", "Light",
                               "Medium",  "SemiBold", "ExtraBold", "Thin",       "Black"};
const char* const kLanguages[] = {"ar", "en", "fr", "de",      "es",      "it", "pt", "ru",
                                  "tr", "fa", "ur", "ps",      "ku",      "he", "el", "hi",
                                  "bn", "ja", "ko", "zh-Hans", "zh-Hant", "th", "vi", "id",
                                  "ms", "sw", "nl", "pl",      "uk",      "sv", "cs"};
const char* const kTables[] = {"GDEF", "GPOS", "GSUB", "OS/2", "cmap", "cvt ", "fpgm",
                               "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                               "name", "post", "prep", "DSIG", "STAT", "meta"};
const char* const kGsub[] = {"aalt", "ccmp", "dlig", "fina", "frac", "init", "isol", "liga",
                             "locl", "medi", "numr", "onum", "rlig", "salt", "ss01", "sups"};
const char* const kGpos[] = {"curs", "kern", "mark", "mkmk", "dist", "cpsp"};

FaceRecord make_record(std::mt19937& rng, std::size_t n) {
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(rng() % count); };
  FaceRecord r;
  for (auto& b : r.id.sha256) b = static_cast<std::uint8_t>(rng());
  r.id.index = pick(8) == 0 ? static_cast<std::uint32_t>(pick(4)) : 0;
  const std::string script = kScripts[pick(std::size(kScripts))];
  const std::string style = kStyles[pick(std::size(kStyles))];
  const std::string family = "Noto " + script + " Text";
  const std::string ps = "Noto" + script + "Text-" + style;
  r.path = "/usr/share/fonts/truetype/noto/" + ps + "-" + std::to_string(n) + ".ttf";
  r.format = pick(4) == 0 ? FontFormat::OtfCff : FontFormat::Ttf;

  FaceNames& names = r.names;
  names.family = family;
  names.subfamily = style;
  names.full_name = family + " " + style;
  names.postscript_name = ps;
  names.unique_id = "2.004;GOOG;" + ps;
  names.version = "Version 2.004";
  if (pick(2) == 0) {
    names.manufacturer = "Monotype Imaging Inc.";
    names.trademark = "Noto is a trademark of Google LLC.";
  }
  if (pick(6) == 0) {
    names.designer = "Monotype Design Team";
    names.vendor_url = "http://www.google.com/get/noto/";
    names.license =
        "This Font Software is licensed under the SIL Open Font License, Version 1.1. This "
        "license is available with a FAQ at: https://openfontlicense.org";
    names.license_url = "https://openfontlicense.org";
    names.notice = "Copyright 2022 The Noto Project Authors (https://github.com/notofonts)";
  }
  for (std::size_t i = 0; i < kNameFields.size(); ++i) {
    if (const auto& text = names.*kNameFields[i])
      names.localized.push_back({"en-US", kNameFieldIds[i], *text});
  }

  r.weight = static_cast<std::uint16_t>(100 * (1 + pick(9)));
  r.width = 5;
  r.slope = style.find("Italic") != std::string::npos ? Slope::Italic : Slope::Upright;
  if (pick(10) == 0) {
    r.axes = {{"wght", 100.0f, 400.0f, 900.0f, "Weight"}, {"wdth", 62.5f, 100.0f, 100.0f, "Width"}};
    for (int i = 1; i <= 9; ++i)
      r.instances.push_back({kStyles[i % std::size(kStyles)],
                             std::nullopt,
                             {100.0f * static_cast<float>(i), 100.0f}});
  }
  r.metrics = {1000, 1069, -293, 0, 536, 714};
  r.preview_metrics = PreviewMetrics{1069, -293, 1069, -293, 1069, 293, 536, std::nullopt};
  r.fs_type = {0, Embedding::Installable, false, false};
  r.glyph_count = static_cast<std::uint32_t>(300 + pick(3000));
  const std::size_t table_count = 9 + pick(8);
  for (std::size_t i = 0; i < table_count; ++i)
    r.tables.push_back({kTables[i], static_cast<std::uint32_t>(rng()),
                        static_cast<std::uint32_t>(rng() % 400000),
                        static_cast<std::uint32_t>(rng() % 90000)});
  for (std::size_t i = 0; i < std::size(kGsub); ++i)
    if (pick(3) == 0) r.features.gsub.push_back(kGsub[i]);
  for (std::size_t i = 0; i < std::size(kGpos); ++i)
    if (pick(2) == 0) r.features.gpos.push_back(kGpos[i]);
  r.hinted = pick(2) == 0;
  const bool arabic = script == "Arabic" || script == "Naskh";
  r.scripts.push_back({"Latn", 96, 96, Grade::Full});
  if (arabic) r.scripts.push_back({"Arab", 250, 260, Grade::Partial});
  for (const char* code : kLanguages) {
    LanguageCoverage row{code, Grade::None, {}};
    if (std::string_view(code) == "en" || std::string_view(code) == "fr") row.grade = Grade::Full;
    if (arabic && (std::string_view(code) == "ar" || std::string_view(code) == "fa")) {
      row.grade = Grade::Partial;
      row.missing = {U'\u0671', U'\u06A4', U'\u06CC'};
    }
    r.languages.push_back(std::move(row));
  }
  if (arabic) {
    r.arabic = ArabicReadiness{true, true, true, true, ArabicVerdict::Ready};
    r.arabic_style = ArabicStyle::naskh;
  }
  r.file_size = 100'000 + rng() % 400'000;
  r.created = 3'600'000'000 + rng() % 100'000'000;
  r.modified = r.created + rng() % 1'000'000;
  return r;
}

const std::vector<FaceRecord>& records() {
  static const auto& all = *[] {
    auto* v = new std::vector<FaceRecord>;
    std::mt19937 rng(20240601);
    for (std::size_t i = 0; i < kFaces; ++i) v->push_back(make_record(rng, i));
    return v;
  }();
  return all;
}

std::string write_all(const std::vector<FaceRecord>& faces, std::size_t reserve = 0) {
  std::string out;
  out.reserve(reserve);
  json::Writer w(out);
  w.begin_array();
  for (const FaceRecord& face : faces) {
    if (!write_face_record(w, face)) std::abort();
  }
  w.end_array();
  return out;
}

const std::string& text() {
  static const std::string& t = *new std::string(write_all(records()));
  return t;
}

std::vector<FaceRecord> read_all(std::string text, std::size_t* tree_bytes = nullptr) {
  auto doc = json::parse(std::move(text));
  if (!doc) std::abort();
  if (tree_bytes) *tree_bytes = doc->root().document()->node_count * sizeof(json::detail::Node);
  std::vector<FaceRecord> out;
  out.reserve(doc->root().size());
  for (json::Value v : doc->root().elements()) {
    auto r = read_face_record(v);
    if (!r) std::abort();
    out.push_back(std::move(*r));
  }
  return out;
}

void BM_WriteFaceRecords(benchmark::State& state) {
  const auto& faces = records();
  const std::size_t size = text().size();
  for (auto _ : state) {
    std::string out = write_all(faces, size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteFaceRecords)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);

void BM_ParseOnly(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = t;
    state.ResumeTiming();
    auto doc = json::parse(std::move(copy));
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);

void BM_ParseAndReadFaceRecords(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = t;
    state.ResumeTiming();
    auto faces = read_all(std::move(copy));
    benchmark::DoNotOptimize(faces.data());
    state.PauseTiming();
    faces = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseAndReadFaceRecords)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2)->MinTime(3);

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Child mode: read the file, then parse and read once, in a process that did nothing else.
int measure_reading(const char* path) {
  const long base = resident_kib();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string t = std::move(buffer).str();
  const double mb = static_cast<double>(t.size()) / 1e6;
  const long with_text = resident_kib();
  const auto start = std::chrono::steady_clock::now();
  std::size_t tree_bytes = 0;
  std::vector<FaceRecord> faces = read_all(std::move(t), &tree_bytes);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long records_only = resident_kib();  // text and parsed tree are freed by now
  const long peak = peak_kib();
  const double text_kib = mb * 1e6 / 1024;
  std::printf("text: %.1f MB, %zu faces\n", mb, faces.size());
  std::printf("first parse and read in a fresh process: %.0f ms, %.0f MB/s\n", ms, mb / ms * 1e3);
  std::printf("peak RSS while reading: %.1f MiB above the process start = %.2f x text\n",
              static_cast<double>(peak - base) / 1024, static_cast<double>(peak - base) / text_kib);
  std::printf("  of which the read records: %.1f MiB = %.2f x text\n",
              static_cast<double>(records_only - base) / 1024,
              static_cast<double>(records_only - base) / text_kib);
  std::printf("  text, parsed tree and reading: %.1f MiB = %.2f x text (text alone %.2f x)\n",
              static_cast<double>(peak - records_only) / 1024,
              static_cast<double>(peak - records_only) / text_kib,
              static_cast<double>(with_text - base) / text_kib);
  std::printf("  parsed tree: %.1f MiB = %.2f x text\n", static_cast<double>(tree_bytes) / 1048576,
              static_cast<double>(tree_bytes) / (mb * 1e6));
  return 0;
}

void report_reading_memory(const char* self) {
  char path[] = "/tmp/tolvane-json-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const std::string& t = text();
  if (write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size())) std::abort();
  close(fd);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", self, "--measure-reading", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  unlink(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--measure-reading")
    return measure_reading(argv[2]);
  report_reading_memory(argv[0]);
  // Keep freed memory in the process, so that repeated iterations measure the parser and the
  // readers rather than the kernel handing out fresh pages (the child above shows a cold run).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
