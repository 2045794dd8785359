#pragma once

// How well families cover the catalogue languages: the best support of one language in a
// family, the international test, the sections of the by-language grid (with the "symbols"
// section of families that support none), and the language a face is previewed in.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"
#include "langs/catalogue.h"
#include "langs/profile.h"
#include "model/families.h"

namespace tolvane {

// The best coverage row of one language in a family: one row of one of its faces.
struct LanguageSupport {
  std::size_t face = 0;                   // face index
  const LanguageCoverage* row = nullptr;  // in that face's `languages`

  bool complete() const { return row->grade == Grade::Full; }
  std::size_t missing() const { return row->missing.size(); }

  bool operator==(const LanguageSupport&) const = default;
};

struct LanguageSection {
  std::vector<std::size_t> members;             // family indices, in section-member order
  const CatalogueLanguage* language = nullptr;  // null for the "symbols" section

  bool operator==(const LanguageSection&) const = default;
};

// A member of a section with the support that placed it there.
struct SectionMember {
  std::size_t family = 0;
  LanguageSupport support;
};

// Over the family's unique Unicode faces, the first row of each face with the code and a grade
// other than None; complete beats partial, then fewer missing characters, then the earlier face.
std::optional<LanguageSupport> best_language_support(const Family& family,
                                                     std::span<const FaceRecord> faces,
                                                     std::string_view code);

// Supports at least two distinct languages of the profile.
bool is_international(const Family& family, std::span<const FaceRecord> faces,
                      std::span<const ProfileEntry> profile);

// Complete before partial, fewer missing characters, compare_names of the family names, the
// smaller family index.
bool section_member_less(const SectionMember& a, const SectionMember& b,
                         std::span<const Family> families);

// Profile languages first, in profile order; then more members first, then the codes.
bool section_less(const LanguageSection& a, const LanguageSection& b,
                  std::span<const ProfileEntry> profile);

// One section per supported catalogue language (and an empty one for each profile language
// nobody supports), in section order, then the "symbols" section when it has members.
// `filtered` may hold repeats or out-of-range indices; they are dropped.
std::vector<LanguageSection> build_language_sections(std::span<const Family> families,
                                                     std::span<const FaceRecord> faces,
                                                     std::span<const ProfileEntry> profile,
                                                     std::span<const std::size_t> filtered);

// The catalogue language a face is previewed in: the first covered script (in the order of
// the writing-script table, then the others as stored) whose language the face covers, else
// the first covered catalogue language; null for a face without a Unicode map or rows.
const CatalogueLanguage* preview_language_for_scripts(const FaceRecord& face);

}  // namespace tolvane
