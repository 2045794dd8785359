/*
 * Builds pseudo-random face records from a caller's generator, so one seed always yields the same
 * sequence of records. Every field choice draws from rng in a fixed order, and reordering or
 * adding a draw changes every later field and every later record from the same generator. n is
 * used only in the path, so two records with identical draws still differ there.
 */
#include "test_support/face_records.h"

#include <iterator>
#include <string>
#include <string_view>

namespace tolvane::testing {
namespace {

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

}  // namespace

FaceRecord realistic_face_record(std::mt19937& rng, std::size_t n) {
  // pick(count) returns rng() % count, a value from 0 to count - 1; a test such as pick(8) == 0
  // holds for about one draw in eight.
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(rng() % count); };
  FaceRecord r;
  for (auto& b : r.id.sha256) b = static_cast<std::uint8_t>(rng());
  // About one face in eight gets a second draw for its index, 0 to 3, which can itself be 0.
  r.id.index = pick(8) == 0 ? static_cast<std::uint32_t>(pick(4)) : 0;
  const std::string script = kScripts[pick(std::size(kScripts))];
  const std::string style = kStyles[pick(std::size(kStyles))];
  const std::string family = "Noto " + script + " Text";
  const std::string ps = "Noto" + script + "Text-" + style;
  // For script Thai, style Bold and n = 7, the path ends in NotoThaiText-Bold-7.ttf.
  r.path = "/usr/share/fonts/truetype/noto/" + ps + "-" + std::to_string(n) + ".ttf";
  r.format = pick(4) == 0 ? FontFormat::OtfCff : FontFormat::Ttf;

  FaceNames& names = r.names;
  names.family = family;
  names.subfamily = style;
  names.full_name = family + " " + style;
  names.postscript_name = ps;
  names.unique_id = "2.004;GOOG;" + ps;
  names.version = "Version 2.004";
  // About half the faces carry a manufacturer and trademark; the block below adds designer,
  // license and notice to about one in six.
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
  // Each name field that is set above gets an en-US localized copy, with the i-th entry of
  // kNameFields paired to the i-th id in kNameFieldIds.
  for (std::size_t i = 0; i < kNameFields.size(); ++i) {
    if (const auto& text = names.*kNameFields[i])
      names.localized.push_back({"en-US", kNameFieldIds[i], *text});
  }

  // Weights run from 100 to 900 in steps of 100.
  r.weight = static_cast<std::uint16_t>(100 * (1 + pick(9)));
  r.width = 5;
  r.slope = style.find("Italic") != std::string::npos ? Slope::Italic : Slope::Upright;
  // About one face in ten is variable: two axes, plus nine instances at weights 100 to 900, named
  // kStyles[1] through kStyles[9] because i % 10 == i for i from 1 to 9.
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
  // Between 9 and 16 tables, always taken from the front of kTables, whose 20 entries keep the
  // index in range.
  const std::size_t table_count = 9 + pick(8);
  for (std::size_t i = 0; i < table_count; ++i)
    r.tables.push_back({kTables[i], static_cast<std::uint32_t>(rng()),
                        static_cast<std::uint32_t>(rng() % 400000),
                        static_cast<std::uint32_t>(rng() % 90000)});
  // Each GSUB tag is kept with a chance of one in three, and each GPOS tag with a chance of one in
  // two.
  for (std::size_t i = 0; i < std::size(kGsub); ++i)
    if (pick(3) == 0) r.features.gsub.push_back(kGsub[i]);
  for (std::size_t i = 0; i < std::size(kGpos); ++i)
    if (pick(2) == 0) r.features.gpos.push_back(kGpos[i]);
  r.hinted = pick(2) == 0;
  // Arabic and Naskh families get an Arab script row, Partial grades for ar and fa with three
  // missing letters, and a Ready Arabic analysis; every face grades en and fr Full and the other
  // languages None.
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
  // File sizes fall between 100,000 and 499,999, and modified is never earlier than created and is
  // less than 1,000,000 after it.
  r.file_size = 100'000 + rng() % 400'000;
  r.created = 3'600'000'000 + rng() % 100'000'000;
  r.modified = r.created + rng() % 1'000'000;
  return r;
}

}  // namespace tolvane::testing
