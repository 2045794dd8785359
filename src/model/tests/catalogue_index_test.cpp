/*
 * Checks that model_detail::catalogue_index agrees with find_catalogue_language, both on whether a
 * code is found and on its position in catalogue_languages(). It tests each code, the code with a
 * trailing space, its first letter, case variants, unknown codes and an empty string.
 */
#include "model/catalogue_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

// The same answer as the catalogue's own byte-for-byte lookup.
TEST(CatalogueIndex, AgreesWithTheCatalogue) {
  std::vector<std::string> codes;
  for (const auto& language : catalogue_languages()) {
    codes.emplace_back(language.code);
    codes.push_back(std::string(language.code) + " ");
    codes.push_back(std::string(language.code).substr(0, 1));
  }
  for (const char* other : {"", "AR", "Ar", "ara", "zh", "zh-hans", "ZH-Hans", "zz", "a{", "\xFF"})
    codes.emplace_back(other);
  const auto* first = catalogue_languages().data();
  for (const auto& code : codes) {
    const CatalogueLanguage* language = find_catalogue_language(code);
    const auto at = model_detail::catalogue_index(code);
    ASSERT_EQ(at.has_value(), language != nullptr) << code;
    if (at) {
      // The expected position is the pointer offset from the first catalogue entry.
      EXPECT_EQ(*at, static_cast<std::size_t>(language - first)) << code;
    }
  }
}

}  // namespace
}  // namespace tolvane
