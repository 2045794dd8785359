#include "model/library_step.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "model/library.h"
#include "test_support/face_records.h"

namespace tolvane {
namespace {

// Enough faces and families that every part of the step works on several threads: some share
// a family name, some are copies of another face, some have Arabic names.
std::vector<FaceRecord> many_faces() {
  std::mt19937 rng(17);
  std::vector<FaceRecord> faces;
  for (std::size_t n = 0; n < 3000; ++n) {
    FaceRecord r = testing::realistic_face_record(rng, n);
    r.names.typographic_family = "Family " + std::to_string(n / 2);
    if (n % 5 == 0) r.names.typographic_family = "Shared " + std::to_string(n % 40);
    if (n % 11 == 0) r.names.typographic_family = "نسخ " + std::to_string(n % 7);
    if (n % 13 == 0 && n > 0) r.id = faces[n - 1].id;
    faces.push_back(std::move(r));
  }
  std::shuffle(faces.begin(), faces.end(), rng);
  return faces;
}

TEST(LibraryStep, SameModelAsOneFaceAndOneFamilyAtATime) {
  const std::vector<FaceRecord> faces = many_faces();
  const LibraryModel model = build_library_model(faces, false);

  std::vector<FaceRecord> sorted = faces;
  sort_face_list(sorted);
  ASSERT_EQ(model.faces, sorted);

  // Every search item as if its face were the only one.
  ASSERT_EQ(model.search_index.items.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    SearchItem alone = face_search_entries(std::span(&sorted[i], 1)).at(0);
    alone.id = std::to_string(i);
    ASSERT_EQ(model.search_index.items[i], alone) << i;
    if (i % 17 == 0) {
      ASSERT_EQ(model.search_index.prepared[i], prepare_item(alone)) << i;
    }
  }

  // Every family as the model makes it from that family's faces alone.
  ASSERT_GT(model.families.size(), 1000u);
  for (std::size_t f = 0; f < model.families.size(); f += 7) {
    const Family& family = model.families[f];
    std::vector<FaceRecord> own;
    for (const std::size_t i : family.all_faces) own.push_back(sorted[i]);
    const std::vector<Family> alone = build_families(own, false);
    ASSERT_EQ(alone.size(), 1u) << family.name;
    Family expected = alone[0];
    for (std::size_t& i : expected.faces) i = family.all_faces[i];
    for (std::size_t& i : expected.all_faces) i = family.all_faces[i];
    expected.representative = family.all_faces[expected.representative];
    EXPECT_EQ(family, expected) << family.name;
  }
  EXPECT_EQ(build_library_model(faces, false).families, model.families);
}

}  // namespace
}  // namespace tolvane
