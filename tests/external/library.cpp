// Prints the families of the given font files and the families a search-box text selects,
// through the library model's one header.
#include "model/library.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fontindex/fontindex.h"

// argv[1] is the search text and every later argument a font file; exits 2 on a usage error, 1
// when no family is built, else 0.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: library_families <search text> <font file>...\n");
    return 2;
  }
  std::vector<tolvane::FaceRecord> faces;
  // A file that fails to parse is skipped without a message, and its records are moved into the
  // one shared list.
  for (int i = 2; i < argc; ++i)
    if (auto records = tolvane::parse_font_file(std::string(argv[i]), tolvane::Limits{}))
      for (auto& record : *records) faces.push_back(std::move(record));
  // Sorting comes before the index and the families are built, since family.representative is
  // later used as a position in faces, so faces must not be reordered afterwards.
  std::stable_sort(faces.begin(), faces.end(), tolvane::face_list_less);
  const tolvane::SearchIndex index =
      tolvane::build_search_index(tolvane::face_search_entries(faces));
  const std::vector<tolvane::Family> families = tolvane::build_families(faces, false);

  for (const tolvane::Family& family : families) {
    const std::string style = tolvane::style_name(faces[family.representative]);
    std::printf("family\t%s\t%s\t%zu", family.name.c_str(), style.c_str(), family.style_count);
    for (const std::string code : family.languages) std::printf("\t%s", code.c_str());
    std::printf("\n");
  }
  // The profile holds one entry marking "ar" as an added language, and it is handed to
  // build_language_sections with the search result.
  const std::vector<tolvane::ProfileEntry> profile = {{"ar", tolvane::LanguageSource::added()}};
  // The query gets the face count and the families, and its result selects the section members.
  const std::vector<std::size_t> found =
      tolvane::run_search_query(index, argv[1], faces.size(), families);
  for (const auto& section : tolvane::build_language_sections(families, faces, profile, found)) {
    // A section with no language is printed as "symbols".
    std::printf("section\t%s",
                section.language ? std::string(section.language->code).c_str() : "symbols");
    // Members are positions in families.
    for (const std::size_t f : section.members) std::printf("\t%s", families[f].name.c_str());
    std::printf("\n");
  }
  for (const tolvane::FaceRecord& face : faces) {
    const tolvane::CatalogueLanguage* preview = tolvane::preview_language_for_scripts(face);
    const std::string name = tolvane::display_name(face);
    std::printf("preview\t%s\t%s\n", name.c_str(),
                preview ? std::string(preview->code).c_str() : "-");
  }
  return families.empty() ? 1 : 0;
}
