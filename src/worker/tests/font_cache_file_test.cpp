/*
 * Exercises the font cache file end to end: entries from `consistent_entry` with a seeded
 * `std::mt19937` are serialized by `write_cache_json` or saved by `save_font_cache`, then read
 * back through `load_font_cache` or the text readers, and compared field by field. Every load
 * returns a `LoadedCache` with a cache and an optional warning. In the cases shown, a rejected
 * file leaves no entries, the current policy and a clean cache. The entry budget
 * (`admit_cache_entry`) is checked against the bytes and JSON nodes of the text it produces. A
 * fast reader (`font_cache_from_saved_text`) must agree with `font_cache_from_whole_text` wherever
 * it accepts a text.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_support/cache_entries.h"
#include "test_support/face_records.h"
#include "test_support/temp_dir.h"
#include "worker/font_cache.h"

namespace tolvane {
namespace {

using testing::consistent_entry;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Serializes through `write_cache_json` and calls `value()`, which throws if no text came back, so
// a failed serialization fails the test instead of being compared as text.
std::string cache_text(const CachedFiles& files) {
  return write_cache_json(files).value();
}

// Builds the object form `{"schema":2,"policy":P,"files":F}`; the doubled braces are literal
// braces in fmt. `extra` is pasted raw before the closing brace, so callers start it with a comma,
// e.g. `,"pad":[[]]`.
std::string envelope(std::string_view policy, std::string_view files, std::string_view extra = "") {
  return fmt::format(R"({{"schema":2,"policy":"{}","files":{}{}}})", policy, files, extra);
}

// A partial row whose 40 missing characters must all survive a save and a load, alongside an entry
// with no faces.
TEST(FontCacheFile, RoundTripRestoresLongMissingLists) {
  TempDir t;
  std::mt19937 rng(7);
  CachedFiles files;
  files.emplace("/fonts/a.ttf", consistent_entry("/fonts/a.ttf", rng, 2, 0));
  CachedFile long_missing = consistent_entry("/fonts/b.ttf", rng, 1, 10);
  auto& row = long_missing.faces[0].languages[0];
  row.grade = Grade::Partial;
  row.missing.clear();
  // Fills the row with the 40 consecutive code points 0x0621 to 0x0648.
  for (char32_t c = 0x0621; c < 0x0621 + 40; ++c) row.missing.push_back(c);
  // The per-face lists are rebuilt from the faces after the row changed, so the entry stays
  // consistent for the loader.
  long_missing.partial_missing = collect_partial_missing(long_missing.faces);
  ASSERT_EQ(long_missing.partial_missing[0].size(), 1u);
  files.emplace("/fonts/b.ttf", long_missing);
  // The fields in order are stamp, faces, partial_missing and encoded_size, as the saved form
  // shows: a stamp of size 40,000,000 and no faces.
  files.emplace("/fonts/empty.ttf", CachedFile{{40'000'000, 1, 2}, {}, {}, 100});

  Cache cache;
  cache.files = files;
  // Set dirty so the save writes; a clean cache is rewritten only when no file exists yet.
  cache.dirty = true;
  ASSERT_EQ(save_font_cache(t.path(), cache), std::nullopt);
  const LoadedCache loaded = load_font_cache(t.path());
  EXPECT_EQ(loaded.warning, std::nullopt);
  EXPECT_EQ(loaded.cache.files, files);  // all 40 characters are back in the row
  EXPECT_EQ(loaded.cache.policy, font_cache_policy());
}

// An empty map gives the bare envelope. The saved key order is not plain byte order: by bytes ' '
// (0x20) sorts before '/' (0x2F), yet "/d/a/b.ttf" must come first, as comparing "a" with "a b"
// component by component would give.
TEST(FontCacheFile, EmptyCacheAndPathOrder) {
  EXPECT_EQ(cache_text({}), envelope(font_cache_policy(), "{}"));
  CachedFiles files;
  files.emplace("/d/a b.ttf", CachedFile{});
  files.emplace("/d/a/b.ttf", CachedFile{});
  const std::string text = cache_text(files);
  EXPECT_LT(text.find("\"/d/a/b.ttf\""), text.find("\"/d/a b.ttf\""));
  // A default `CachedFile` still writes all four fields, with zeros and empty arrays.
  EXPECT_NE(text.find(R"("/d/a/b.ttf":{"stamp":{"size":0,"modified_secs":0,"modified_nanos":0},)"
                      R"("faces":[],"partial_missing":[],"encoded_size":0})"),
            std::string::npos);
}

// The array form is `[schema, policy, files]` with each entry as `[stamp, faces, partial_missing,
// encoded_size]` and the stamp as `[size, secs, nanos]`. The unknown stamp key "x" in the object
// form loads without a warning.
TEST(FontCacheFile, ArrayFormsReadLikeObjects) {
  const std::string policy = font_cache_policy();
  const std::string object_form = envelope(
      policy,
      R"({"/f.ttf":{"stamp":{"size":1,"modified_secs":2,"modified_nanos":3,"x":0},"faces":[],"partial_missing":[],"encoded_size":9}})");
  const std::string array_form = fmt::format(R"([2,"{}",{{"/f.ttf":[[1,2,3],[],[],9]}}])", policy);
  TempDir t;
  write_file(t / "font-index.json", object_form);
  const LoadedCache a = load_font_cache(t.path());
  write_file(t / "font-index.json", array_form);
  const LoadedCache b = load_font_cache(t.path());
  EXPECT_EQ(a.warning, std::nullopt);
  EXPECT_EQ(b.warning, std::nullopt);
  ASSERT_EQ(a.cache.files.size(), 1u);
  EXPECT_EQ(a.cache.files, b.cache.files);
  EXPECT_EQ(a.cache.files.begin()->second.stamp, (Stamp{1, 2, 3}));
}

// Each case sets up one defect, so the warning shows which check caught it first. A check that
// runs later never sees a file that an earlier check rejected.
TEST(FontCacheFile, LoaderChecksInOrder) {
  const std::string policy = font_cache_policy();
  std::mt19937 rng(3);
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> setup;
    std::string warning;  // empty: no warning; a trailing "*" matches a prefix
    std::size_t files = 0;
  };
  // Returns a setup step that writes `s` as the cache file.
  auto text = [](std::string s) {
    return [s](const std::filesystem::path& dir) { write_file(dir / "font-index.json", s); };
  };
  // 10 nodes of envelope, then two per empty array inside "pad" (its bracket and a comma or the
  // outer bracket), and one more for a trailing number when `odd`.
  auto pad = [&](std::uint64_t nodes) {
    // Worked example for 15 nodes: 2 arrays and an odd remainder give `[[],[],0]`, i.e. 10 + 2·2 +
    // 1. The first array is always emitted, so the count holds only for 12 nodes or more.
    const std::uint64_t arrays = (nodes - 10) / 2;
    std::string arr = "[[]";
    arr.reserve(3 * arrays + 4);
    for (std::uint64_t i = 1; i < arrays; ++i) arr += ",[]";
    if ((nodes - 10) % 2 == 1) arr += ",0";
    return envelope(policy, "{}", ",\"pad\":" + arr + "]");
  };
  // Serializes a whole cache of one consistent one-face entry altered by `change`, so that exactly
  // one loader check is tested.
  auto with_entry = [&](const std::string& path, std::function<void(CachedFile&)> change) {
    CachedFile e = consistent_entry(path, rng, 1, 0);
    change(e);
    CachedFiles files;
    files.emplace(path, e);
    return cache_text(files);
  };
  std::string many_rows;
  // 8,193 localized rows, enough to trigger the name-record limit warning in both the object form
  // and the array form.
  for (int i = 0; i < 8193; ++i) many_rows += std::string(i ? "," : "") + "[0,1,1]";
  const std::string many_localized =
      R"({"strings":["en","x"],"fields":[1],"localized":[)" + many_rows + "]}";
  // A single decoded name of 1,048,577 bytes, one byte over 1 MiB.
  const std::string huge_name =
      R"({"strings":[")" + std::string(1'048'577, 'n') + R"("],"fields":[0]})";
  // The loop runs i = 0..20000 inclusive, giving 20,001 entries.
  std::string twenty_thousand_and_one = "{";
  for (int i = 0; i <= 20'000; ++i)
    twenty_thousand_and_one += fmt::format(R"({}"/f{}":[[0,0,0],[],[],0])", i ? "," : "", i);
  twenty_thousand_and_one += "}";
  // Entries are decoded side by side: of two bad ones, the first in key order is reported.
  std::string two_bad = "{";
  // The bad entries sit at keys /f090 (a five-element array) and /f330 (an integer). The
  // three-digit keys keep key order equal to i, so the expected error text is that of /f090.
  for (int i = 0; i < 400; ++i) {
    const char* entry = i == 90 ? "[[1,2,3,4,5]]" : i == 330 ? "5000000" : "[[0,0,0],[],[],0]";
    two_bad += fmt::format(R"({}"/f{:03}":{})", i ? "," : "", i, entry);
  }
  two_bad += "}";

  // The cases show the order of the checks. The "other policy, schema 2" case holds an entry of 7
  // yet loads with no warning and no files, so a schema-2 policy change drops the cache before any
  // entry is decoded. A relative path and a missing per-face list both surface as the face-count
  // limit.
  const std::vector<Case> cases = {
      {"missing file", [](const auto&) {}, "", 0},
      {"unreadable",
       [](const std::filesystem::path& d) {
         // A directory at the cache path makes the read fail without a size or content problem.
         std::filesystem::create_directory(d / "font-index.json");
       },
       "The font cache could not be read; rebuilding it: *"},
      {"over the storage bound",
       [](const std::filesystem::path& d) {
         // `ftruncate` makes the file one byte over `kFileBytes` without writing any content.
         const int fd = ::open((d / "font-index.json").c_str(), O_CREAT | O_WRONLY, 0644);
         ASSERT_EQ(::ftruncate(fd, CacheLimits::kFileBytes + 1), 0);
         ::close(fd);
       },
       "The font cache could not be read; rebuilding it: File exceeds its storage limit"},
      {"not UTF-8", text("{\"\xFF\":1}"),
       "The font cache could not be read; rebuilding it: stream did not contain valid UTF-8"},
      {"exactly the node bound", text(pad(CacheLimits::kNodes)), ""},
      {"one node more", text(pad(CacheLimits::kNodes + 1)),
       "The font cache exceeds its metadata-node limit; rebuilding it"},
      {"syntax", text("{\"schema\":"), "The font cache is invalid; rebuilding it: *"},
      {"nested 129 deep", text(std::string(129, '[') + std::string(129, ']')),
       "The font cache is invalid; rebuilding it: *"},
      {"8,193 localized names",
       text(envelope(policy, R"({"/f.ttf":{"faces":[{"names":)" + many_localized + "}]}}")),
       "The font cache exceeds its name-record limit; rebuilding it"},
      {"decoded names over 1 MiB",
       text(envelope(policy, R"({"/f.ttf":{"faces":[{"names":)" + huge_name + "}]}}")),
       "The font cache exceeds its decoded-name limit; rebuilding it"},
      {"8,193 localized names, all in array form",
       text(fmt::format(
           R"([2,"{}",{{"/f.ttf":[[0,0,0],[[0,0,0,0,[["en","x"],[1],[{}]]]],[[]],0]}}])", policy,
           many_rows)),
       "The font cache exceeds its name-record limit; rebuilding it"},
      {"decoded names over 1 MiB, all in array form",
       text(fmt::format(R"([2,"{}",{{"/f.ttf":[[0,0,0],[[0,0,0,0,[["{}"],[0],[]]]],[[]],0]}}])",
                        policy, std::string(1'048'577, 'n'))),
       "The font cache exceeds its decoded-name limit; rebuilding it"},
      {"other policy, schema 2", text(envelope("another policy", R"({"/f.ttf":7})")), ""},
      {"entry that is no object", text(envelope(policy, R"({"/f.ttf":5000000})")),
       "The font cache is invalid; rebuilding it: invalid type: integer `5000000`, expected "
       "struct CachedFile"},
      {"entry as an odd array", text(envelope(policy, R"({"/f.ttf":[[1,2,3,4,5]]})")),
       "The font cache is invalid; rebuilding it: invalid length 5, expected fewer elements in "
       "array"},
      {"two bad entries among 400", text(envelope(policy, two_bad)),
       "The font cache is invalid; rebuilding it: invalid length 5, expected fewer elements in "
       "array"},
      {"files as an array", text(envelope(policy, "[]")),
       "The font cache is invalid; rebuilding it: *"},
      {"schema 1", text(fmt::format(R"({{"schema":1,"policy":"another policy","files":{{}}}})")),
       "The font cache uses an older parser policy; rebuilding it"},
      {"other policy in array form", text(R"([2,"another policy",{}])"),
       "The font cache uses an older parser policy; rebuilding it"},
      {"20,001 files", text(envelope(policy, twenty_thousand_and_one)),
       "The font cache exceeds its file-count limit; rebuilding it"},
      {"relative path", text(with_entry("fonts/a.ttf", [](CachedFile&) {})),
       "The font cache exceeds its face-count limit; rebuilding it"},
      {"missing list per face",
       text(with_entry("/a.ttf", [](CachedFile& e) { e.partial_missing.clear(); })),
       "The font cache exceeds its face-count limit; rebuilding it"},
      {"face index 1", text(with_entry("/a.ttf", [](CachedFile& e) { e.faces[0].id.index = 1; })),
       "The font cache is inconsistent; rebuilding it"},
      {"other file size",
       text(with_entry("/a.ttf", [](CachedFile& e) { e.faces[0].file_size = 1; })),
       "The font cache is inconsistent; rebuilding it"},
      {"consistent entry", text(with_entry("/a.ttf", [](CachedFile&) {})), "", 1},
  };
  // Each case gets a fresh directory. Whatever the outcome, the policy is the current one and the
  // cache is not dirty.
  for (const auto& c : cases) {
    TempDir t;
    c.setup(t.path());
    const LoadedCache loaded = load_font_cache(t.path());
    if (c.warning.empty()) {
      EXPECT_EQ(loaded.warning, std::nullopt) << c.name << ": " << loaded.warning.value_or("");
    } else if (c.warning.ends_with("*")) {
      ASSERT_TRUE(loaded.warning.has_value()) << c.name;
      EXPECT_TRUE(loaded.warning->starts_with(c.warning.substr(0, c.warning.size() - 1)))
          << c.name << ": " << *loaded.warning;
    } else {
      EXPECT_EQ(loaded.warning.value_or(""), c.warning) << c.name;
    }
    EXPECT_EQ(loaded.cache.files.size(), c.files) << c.name;
    EXPECT_EQ(loaded.cache.policy, policy) << c.name;
    EXPECT_FALSE(loaded.cache.dirty) << c.name;
  }
}

// `save_font_cache` returns no value on success and an error text otherwise.
TEST(FontCacheFile, SavingOnlyWhenNeeded) {
  TempDir t;
  Cache cache;
  cache.policy = font_cache_policy();
  ASSERT_EQ(save_font_cache(t.path(), cache), std::nullopt);  // no file yet: written though clean
  const auto path = t / "font-index.json";
  struct stat before {};
  // The inode is recorded so that a replacement by rename would show up as a different inode.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(save_font_cache(t.path(), cache), std::nullopt);  // clean and present: untouched
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // An entry whose path cannot be a key is left out; the rest is saved.
  cache.dirty = true;
  // 0xFF is not valid UTF-8, so this path cannot become a JSON key; the save drops it and keeps
  // the other entry.
  cache.files.emplace("/fonts/\xFF.ttf", CachedFile{});
  cache.files.emplace("/fonts/a.ttf", CachedFile{{4, 5, 6}, {}, {}, 0});
  EXPECT_EQ(save_font_cache(t.path(), cache), std::nullopt);
  const LoadedCache saved = load_font_cache(t.path());
  EXPECT_EQ(saved.warning, std::nullopt);
  ASSERT_EQ(saved.cache.files.size(), 1u);
  EXPECT_EQ(saved.cache.files.begin()->first, "/fonts/a.ttf");
  EXPECT_EQ(saved.cache.files.begin()->second.stamp, (Stamp{4, 5, 6}));

  // A directory cannot be created under /proc, so the save reports the directory error instead of
  // writing.
  EXPECT_TRUE(save_font_cache("/proc/tolvane-none", cache)
                  ->starts_with("Cannot create the font-cache directory: "));
}

TEST(FontCacheFile, TheBudgetsChargesCoverTheSavedFile) {
  // What the entry budget charges for the entries it admits bounds the file they make, in bytes
  // and in nodes, so that a budget within the loader's bounds always gives a file that loads.
  std::mt19937 rng(5);
  CachedFiles files;
  EntryBudget budget;
  for (int i = 0; i < 40; ++i) {
    // The quotes and backslash in the paths need escaping, which makes the text longer than the
    // raw key. Cycling i % 3 and i % 4 varies the directories and face counts.
    const std::string path = fmt::format("/fonts/dir \"{}\"/f\\{:02}.ttf", i % 3, i);
    CachedFile entry = consistent_entry(path, rng, static_cast<std::size_t>(i % 4), i * 10);
    ASSERT_TRUE(admit_cache_entry(budget, path, entry));
    files.emplace(path, std::move(entry));
  }
  const std::string text = cache_text(files);
  // `budget.bytes` and `budget.nodes` hold the running totals of everything admitted, so they
  // bound the whole file, envelope included.
  EXPECT_LE(text.size(), budget.bytes);
  // `UINT64_MAX` as the limit lets the count run uncapped.
  EXPECT_LE(json_node_count(text, UINT64_MAX), budget.nodes);
  const LoadedCache loaded = font_cache_from_text(text);
  EXPECT_EQ(loaded.warning, std::nullopt);
  ASSERT_EQ(loaded.cache.files.size(), files.size());
  // The loader finds the nodes the measure found.
  for (const auto& [path, entry] : loaded.cache.files)
    EXPECT_EQ(entry.encoded_nodes, files.at(path).encoded_nodes) << path;
}

// Entries keyed `/fonts/f00000` to `/fonts/f04999` vary the second argument of `consistent_entry`
// from 0 to 4999.
TEST(FontCacheFile, ASavedCacheAlwaysLoadsAgain) {
  // 5,000 faces, far more than the loader's first bounds allowed: the save keeps every entry,
  // in path order, and the file loads without a warning.
  std::mt19937 rng(11);
  Cache cache;
  cache.dirty = true;
  for (int i = 0; i < 5000; ++i) {
    const std::string path = fmt::format("/fonts/f{:05}.ttf", i);
    cache.files.emplace(path, consistent_entry(path, rng, 1, static_cast<std::size_t>(i)));
  }
  TempDir t;
  ASSERT_EQ(save_font_cache(t.path(), cache), std::nullopt);
  const std::string text = read_file(t / "font-index.json");
  EXPECT_TRUE(json_node_count_within(text, CacheLimits::kNodes));
  const LoadedCache loaded = load_font_cache(t.path());
  EXPECT_EQ(loaded.warning, std::nullopt);
  EXPECT_EQ(loaded.cache.files.size(), 5000u);
  // Walks both maps side by side; the equal sizes checked above keep `it` in range.
  auto it = cache.files.begin();
  for (const auto& [path, entry] : loaded.cache.files) {
    EXPECT_EQ(path, it->first);
    EXPECT_EQ(entry, it->second);
    ++it;
  }
}

// The paths carry an escaped quote and backslash, and every seventh one a space, so the reader
// must unescape keys.
TEST(FontCacheFile, TheSavedFormReadsAsTheWholeTextDoes) {
  // The saved form is read entry by entry on all cores; any text it declines is read whole.
  // Where it reads a text, it gives what the whole reading gives.
  std::mt19937 rng(13);
  const std::string policy = font_cache_policy();
  CachedFiles files;
  for (int i = 0; i < 300; ++i) {
    const std::string path = fmt::format("/fonts/{}/f\\\"{:03}.ttf", i % 7 == 0 ? "a b" : "a", i);
    files.emplace(path, consistent_entry(path, rng, static_cast<std::size_t>(i % 3), i));
  }
  const std::string saved = cache_text(files);
  const std::string one = cache_text({{"/f.ttf", consistent_entry("/f.ttf", rng, 1, 0)}});
  // The one entry's value: after its key, before the two closing braces.
  const std::size_t value_at = one.find("\"/f.ttf\":") + 9;
  // Drops the two closing braces of the files object and the envelope, leaving the entry's JSON
  // value alone.
  const std::string entry = one.substr(value_at, one.size() - 2 - value_at);
  std::string deep = "0";
  // 126 nested arrays around 0 make an entry deep enough that the fast reader must decline it.
  for (int i = 0; i < 126; ++i) deep = "[" + deep + "]";
  struct Case {
    std::string name;
    std::string text;
    bool read_as_saved;
  };
  const std::vector<Case> cases = {
      {"a saved cache", saved, true},
      {"no files", envelope(policy, "{}"), true},
      {"an escaped path", envelope(policy, "{\"\\/f.ttf\":" + entry + "}"), true},
      {"another parser's cache", envelope("other", "{\"/f.ttf\":" + entry + "}"), true},
      {"white space", " " + saved, false},
      {"a path given twice",
       envelope(policy, "{\"/f.ttf\":" + entry + ",\"/f.ttf\":" + entry + "}"), false},
      {"files given twice", envelope(policy, "{}", ",\"files\":{\"/f.ttf\":" + entry + "}"), false},
      {"an entry as an array", envelope(policy, R"({"/f.ttf":[[0,0,0],[],[],0]})"), false},
      {"a deep entry", envelope(policy, R"({"/f.ttf":{"x":)" + deep + "}}"), false},
      {"an entry of the wrong kind", envelope(policy, R"({"/f.ttf":{"stamp":5}})"), false},
      {"a raw control character in a path", envelope(policy, "{\"/f\x01.ttf\":" + entry + "}"),
       false},
      {"text after the end", saved + "x", false},
      {"an unclosed entry", saved.substr(0, saved.size() - 3), false},
  };
  // `font_cache_from_text` must match the whole reading in every case, whichever reader it used.
  // When the fast reader accepts, it must match too, down to each entry's `encoded_nodes`.
  for (const auto& c : cases) {
    const auto fast = font_cache_from_saved_text(c.text);
    const LoadedCache whole = font_cache_from_whole_text(c.text);
    EXPECT_EQ(fast.has_value(), c.read_as_saved) << c.name;
    const LoadedCache read = font_cache_from_text(c.text);
    EXPECT_EQ(read.warning, whole.warning) << c.name;
    EXPECT_EQ(read.cache.files, whole.cache.files) << c.name;
    EXPECT_EQ(read.cache.policy, whole.cache.policy) << c.name;
    if (!fast) continue;
    EXPECT_EQ(fast->warning, whole.warning) << c.name;
    EXPECT_EQ(fast->cache.files, whole.cache.files) << c.name;
    // The files compared equal above, so both maps have the same keys in the same order and `a`
    // stays in step.
    auto a = fast->cache.files.begin();
    for (const auto& [path, e] : whole.cache.files) {
      EXPECT_EQ(a->second.encoded_nodes, e.encoded_nodes) << c.name << path;
      ++a;
    }
  }
  // The 300 distinct escaped paths all survive as separate keys.
  EXPECT_EQ(font_cache_from_text(saved).cache.files.size(), 300u);
}

}  // namespace
}  // namespace tolvane
