// Writes the seeds of the data-file target: files as the program writes them. A scan over a few
// fonts (fixtures assembled in memory and the real fonts named on the command line) writes a
// font cache and a profile; the cache and profile code of the tests writes more; every record
// is given again in its array form. Each seed is the reader's number (see data_files_fuzz.cpp)
// followed by the text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fonts/style_classifier.h"
#include "json/json.h"
#include "langs/profile.h"
#include "test_support/cache_entries.h"
#include "test_support/face_records.h"
#include "test_support/sfnt_builder.h"
#include "worker/font_cache.h"
#include "worker/preferences.h"
#include "worker/profile_store.h"
#include "worker/scan.h"

namespace fs = std::filesystem;
namespace t = tolvane::testing;
using namespace tolvane;

namespace {

// The first byte of every seed names the reader that takes the rest, so these values are written
// as single bytes and must fit in a char.
enum Reader : char { kCache = 0, kProfile = 1, kPreferences = 2, kStyleTable = 3, kInput = 4 };

// Cleared by any refused, unwritten or empty seed; the program still writes every other seed and
// only the exit status reports the failure.
bool g_ok = true;

// Why the reader refuses a seed text, or nothing when it reads.
std::optional<std::string> refusal(Reader reader, std::string_view text) {
  // Each case turns the reader's own failure report into the text printed by seed; a reader that
  // succeeds yields nullopt.
  switch (reader) {
    case kCache: return font_cache_from_text(std::string(text)).warning;
    case kProfile:
      if (auto read = profile_from_json(text); !read) return profile_error_text(read.error());
      return std::nullopt;
    case kPreferences:
      if (auto read = preferences_from_json(std::string(text)); !read) return read.error();
      return std::nullopt;
    case kStyleTable:
      if (auto read = classifier_from_json(text); !read) return read.error();
      return std::nullopt;
    // Input seeds are not checked here, so any text passes.
    case kInput: return std::nullopt;
  }
  // Reached only for a value outside the enumerators.
  return std::nullopt;
}

// Every seed is a file the reader accepts; the fuzzer damages them.
void seed(const fs::path& dir, Reader reader, const std::string& name, std::string_view text) {
  // A refused text is still written below; the refusal only prints a message and clears g_ok.
  if (const auto why = refusal(reader, text)) {
    std::fprintf(stderr, "seed %s is refused: %s\n", name.c_str(), why->c_str());
    g_ok = false;
  }
  std::ofstream out(dir / name, std::ios::binary);
  // The reader byte goes first and the text follows unchanged, with no terminator, so the seed's
  // length is one more than the text's.
  out.put(static_cast<char>(reader));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Catches both a file that could not be opened and a short write, since either leaves the stream
  // not good.
  if (!out.good()) {
    std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
    g_ok = false;
  }
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file and an empty one both read as empty text, so either counts as a failure.
  if (text.empty()) {
    std::fprintf(stderr, "no seed text in %s\n", path.c_str());
    g_ok = false;
  }
  return text;
}

// The keys of the records, in declaration order: an object with the first key and no key
// outside the list is a record, written again as an array (null for a key it leaves out).
const std::vector<std::vector<std::string_view>> kRecords = {
    {"schema", "policy", "files"},
    {"stamp", "faces", "partial_missing", "encoded_size"},
    {"size", "modified_secs", "modified_nanos"},
    {"id",      "path",        "format", "cmap_kind",    "names",     "weight",
     "width",   "slope",       "axes",   "instances",    "metrics",   "preview_metrics",
     "fs_type", "glyph_count", "tables", "features",     "color",     "hinted",
     "scripts", "languages",   "arabic", "arabic_style", "file_size", "created",
     "modified"},
    {"sha256", "index"},
    {"tag", "min", "default", "max", "name"},
    {"name", "postscript", "coordinates"},
    {"upm", "ascender", "descender", "line_gap", "x_height", "cap_height"},
    {"hhea_ascender", "hhea_descender", "typo_ascender", "typo_descender", "win_ascent",
     "win_descent", "latin_body", "arabic_body"},
    {"raw", "embedding", "no_subsetting", "bitmap_only"},
    {"gsub", "gpos"},
    {"joining", "rlig", "mark", "init_medi_fina", "verdict"},
    {"strings", "fields", "localized"},
    {"entries", "max_sample_lines"},
    {"code", "source"},
    {"show_system_private_fonts"},
};

// Lists are tried in order and the first match wins: an object is a record of a list when one of
// its keys is that list's first key and every key is in the list. For example
// {"size":1,"modified_secs":2} matches the third list. An empty object never has the first key, so
// it stays an object.
const std::vector<std::string_view>* record_of(json::Value object) {
  const auto members = object.members();
  for (const auto& keys : kRecords) {
    bool first = false, inside = true;
    for (const auto& member : members) {
      first = first || member.key == keys[0];
      inside = inside && std::find(keys.begin(), keys.end(), member.key) != keys.end();
    }
    if (first && inside) return &keys;
  }
  return nullptr;
}

// Walks the parsed tree depth first and rebuilds the same value, changing only objects that
// record_of recognises.
void write_arrays(json::Writer& out, json::Value value) {
  switch (value.kind()) {
    case json::Kind::Array:
      out.begin_array();
      for (const json::Value element : value.elements()) write_arrays(out, element);
      out.end_array();
      return;
    case json::Kind::Object:
      // The array follows the list's order rather than the object's, so
      // {"size":1,"modified_secs":2} becomes [1,2,null], the null standing for the absent
      // modified_nanos.
      if (const auto* keys = record_of(value)) {
        out.begin_array();
        for (const std::string_view key : *keys) {
          if (const auto member = value.find(key)) {
            write_arrays(out, *member);
          } else {
            out.null();
          }
        }
        out.end_array();
        return;
      }
      // An object that is no record keeps its keys in their order, and its values are still
      // rewritten, so records nested inside it become arrays too.
      out.begin_object();
      for (const auto& member : value.members()) {
        out.key(member.key);
        write_arrays(out, member.value);
      }
      out.end_object();
      return;
    case json::Kind::Null: out.null(); return;
    case json::Kind::Bool: out.boolean(value.as_bool()); return;
    case json::Kind::UInt: out.integer(value.as_uint()); return;
    case json::Kind::Int: out.integer(value.as_int()); return;
    // Doubles are narrowed to float before writing, so the text holds the float value.
    case json::Kind::Float: out.f32(static_cast<float>(value.as_double())); return;
    case json::Kind::String: out.string(value.as_string()); return;
  }
}

// The same text with every record in its array form.
std::string array_form(const std::string& text) {
  // On a parse failure the text comes back unchanged and g_ok is cleared, so the array seed
  // repeats the plain one.
  auto doc = json::parse(text);
  if (!doc) {
    std::fprintf(stderr, "seed text does not parse: %s\n", doc.error().c_str());
    g_ok = false;
    return text;
  }
  std::string out;
  json::Writer writer(out);
  write_arrays(writer, doc->root());
  return out;
}

// Small fonts for the scan: Latin only, Arabic with most letters missing (a long missing
// list, kept whole beside the record) and one with names in Arabic.
void write_fixture_fonts(const fs::path& dir) {
  const auto save = [&](const std::string& name, const t::Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  save("minimal.ttf", t::build_sfnt(t::minimal_font_tables()));
  t::MinimalFont arabic;
  // Glyph 0 stays unmapped; the two Arabic code points and 'x' take glyphs 1 to 3, which is why
  // the face has four glyphs.
  arabic.num_glyphs = 4;
  arabic.cmap_map = {{0x0627, 1}, {0x0628, 2}, {'x', 3}};
  save("arabic.ttf", t::build_sfnt(t::minimal_font_tables(arabic)));
  auto names = t::minimal_font_tables();
  // The name table gets one Windows family name, one Mac subfamily name and a Windows record in a
  // language given by the language tag list.
  t::set_table(names, "name",
               t::name_table({t::win_name(1, "Seed"), t::mac_name(2, "Regular"),
                              t::win_name(16, "\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9", 0x8000)},
                             {"ar"}));
  save("names.ttf", t::build_sfnt(names));
  // A collection of the plain face and the Arabic one, so the scan indexes two faces from one
  // file.
  save("collection.ttc",
       t::build_ttc({t::minimal_font_tables(), t::minimal_font_tables(arabic)}, 0x00020000));
  // One hundred bytes of a single repeated value, not a font, so the scan also meets a file it
  // cannot read.
  save("broken.ttf", t::Bytes(100, 0x41));
}

}  // namespace

int main(int argc, char** argv) {
  // The output directory is required; any further arguments are fonts to add to the scan.
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_data_seeds <directory> [font files to scan...]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable array and not a
  // string literal.
  char name[] = "/tmp/tolvane-data-seeds-XXXXXX";
  const fs::path work = mkdtemp(name);
  const fs::path fonts = work / "fonts", home = work / "home", data = work / "data";
  fs::create_directories(fonts);
  fs::create_directories(home);
  write_fixture_fonts(fonts);
  // Extra fonts are copied by file name alone, so two arguments with the same name, or one named
  // like a fixture, make copy_file throw because the target already exists.
  for (int i = 2; i < argc; ++i) fs::copy_file(argv[i], fonts / fs::path(argv[i]).filename());

  // A scan writes the cache and, from the detected languages, the profile.
  ScanOptions options;
  // HOME points at the empty work directory, and LANGUAGE gives two languages for the scan to
  // detect the profile from.
  options.env = Environment::with({{"HOME", home.string()}, {"LANGUAGE", "ar_EG:fr"}});
  options.system_fonts = fonts;
  auto messages = spawn_scan_worker(RepaintHandle{}, data, options);
  // Drains every message; the cache and profile files are read only after recv reports no more.
  while (messages.recv()) {
  }
  const std::string scanned = read_text(data / "font-index.json");
  seed(dir, kCache, "cache-scan", scanned);
  seed(dir, kCache, "cache-scan-arrays", array_form(scanned));

  // Records as the tests make them, with the long missing lists kept beside them.
  std::mt19937 rng(11);
  CachedFiles files;
  files.emplace("/fonts/a.ttf", t::consistent_entry("/fonts/a.ttf", rng, 2, 0));
  CachedFile long_missing = t::consistent_entry("/fonts/b.ttf", rng, 1, 10);
  // The entry must have at least one face with at least one language row, because [0] is not
  // checked.
  auto& row = long_missing.faces[0].languages[0];
  row.grade = Grade::Partial;
  row.missing.clear();
  // Writes 40 missing code points, U+0621 through U+0648, so the list is long.
  for (char32_t c = 0x0621; c < 0x0621 + 40; ++c) row.missing.push_back(c);
  // Recomputed after the row is edited, so partial_missing agrees with the changed faces.
  long_missing.partial_missing = collect_partial_missing(long_missing.faces);
  files.emplace("/fonts/b.ttf", std::move(long_missing));
  files.emplace("/fonts/huge.ttf", CachedFile{{40'000'000, 1, 2}, {}, {}, 100});
  const std::string records = write_cache_json(files).value();
  seed(dir, kCache, "cache-records", records);
  seed(dir, kCache, "cache-records-arrays", array_form(records));
  // An empty map gives the cache text with no files at all.
  seed(dir, kCache, "cache-empty", write_cache_json({}).value());

  const std::string detected = read_text(data / "profile.json");
  seed(dir, kProfile, "profile-scan", detected);
  // The scan's profile is parsed, changed and saved again, so the edited seed is the program's own
  // output; the results of add_profile_language are discarded.
  Profile profile = profile_from_json(detected).value();
  (void)add_profile_language(profile, "fa");
  (void)add_profile_language(profile, "Urdu");
  profile.max_sample_lines = 6;
  if (auto saved = save_profile(data, profile); !saved) {
    std::fprintf(stderr, "cannot save the profile: %s\n", saved.error().c_str());
    g_ok = false;
  }
  // save_profile rewrites profile.json, which is why the scan's version is seeded before this
  // read.
  const std::string edited = read_text(data / "profile.json");
  seed(dir, kProfile, "profile-edited", edited);
  seed(dir, kProfile, "profile-edited-arrays", array_form(edited));

  // Both passes write the same preferences.json, so each read must follow its own save before the
  // next pass overwrites it.
  for (const bool show : {false, true}) {
    // A failed save only clears g_ok; the file is still read and seeded.
    if (!save_preferences(data, Preferences{show})) g_ok = false;
    const std::string text = read_text(data / "preferences.json");
    seed(dir, kPreferences, show ? "preferences-true" : "preferences-false", text);
    seed(dir, kPreferences, show ? "preferences-true-array" : "preferences-false-array",
         array_form(text));
  }

  seed(dir, kStyleTable, "style-builtin", builtin_style_table_text());
  // The keyword rules are written both as a two-element array and as an object, so both forms
  // reach the reader.
  seed(dir, kStyleTable, "style-rules",
       R"({"arabic_families":{"Amiri":"naskh"},"arabic_keywords":[["kufi","kufi"],)"
       R"({"keyword":"Ruqaa","style":"ruqah"}],"latin_keywords":[["mono","mono"]]})");

  // An INI-like text of groups and items, given whole to the input reader.
  seed(dir, kInput, "input-fcitx5",
       "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
       "[Groups/0/Items/0]\nName=keyboard-ara\nLayout=\n\n[Groups/0/Items/1]\nName=mozc\n");
  // The three texts are joined by NUL bytes; building from std::string first keeps each '\0',
  // where a plain literal would end at the first NUL.
  seed(dir, kInput, "input-files",
       std::string("IMList=fcitx-keyboard-us:True,pinyin:False,  mozc : True\r\n") + '\0' +
           "[xkb:us::eng, 'xkb:de::ger', m17n:ar:kbd, m17n_fa_isiri]\n# comment\n" + '\0' +
           "hangul\n; ibus-unikey\n");

  // Removes the work directory with the fixtures and copied fonts; the exit status is 1 if any
  // seed failed.
  fs::remove_all(work);
  return g_ok ? 0 : 1;
}
