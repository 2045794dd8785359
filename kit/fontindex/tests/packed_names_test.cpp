/*
 * Checks the packed JSON form of FaceNames. write_face_names interns every text once into
 * "strings" and writes 19 field slots as string indices or null, then the localized entries as
 * [language index, name ID, value index] triples. face_names_from_packed reads either the object
 * form or a three-element array form. It requires exactly 19 fields and in-range indices, caps the
 * number of entries, and bounds the total bytes that the texts expand to.
 */
#include "fontindex/packed_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

std::string packed_text(const FaceNames& names) {
  std::string out;
  json::Writer w(out);
  write_face_names(w, names);
  // The writer reports failure through ok() rather than a return value.
  EXPECT_TRUE(w.ok());
  return out;
}

json::JsonResult<FaceNames> read_packed(std::string text) {
  auto doc = json::parse(std::move(text));
  // JSON syntax errors are prefixed with "parse: ", unlike the decoder's own messages.
  if (!doc) return fail("parse: " + doc.error());
  return face_names_from_packed(doc->root());
}

std::string nulls(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i == 0 ? "null" : ",null";
  return s;
}

FaceNames sample_names() {
  FaceNames names;
  names.family = "Sample";
  names.subfamily = "Regular";
  names.full_name = "Sample";
  names.localized = {{"ar", 1, "عينة"}, {"en-US", 1, "Sample"}, {"en-US", 2, "Regular"}};
  return names;
}

TEST(PackedNames, InternsFieldsThenEntriesLanguageBeforeValue) {
  // Strings are interned in order of first use: fields before entries, and within an entry the
  // language before the value. "Sample" is family, full_name and an entry value, and keeps index 0
  // throughout.
  EXPECT_EQ(packed_text(sample_names()), R"({"strings":["Sample","Regular","ar","عينة","en-US"],)"
                                         R"("fields":[0,1,null,null,null,null,0,)" +
                                             nulls(12) +
                                             R"(],"localized":[[2,1,3],[4,1,0],[4,2,1]]})");
  EXPECT_EQ(packed_text(FaceNames{}),
            R"({"strings":[],"fields":[)" + nulls(19) + R"(],"localized":[]})");
}

TEST(PackedNames, WriteThenReadGivesTheSameNames) {
  FaceNames names = sample_names();
  names.description = "";
  names.license = "OFL \"1.1\"\n";
  names.notice = "Regular";
  names.localized.push_back({"und", 256, ""});
  names.localized.push_back({"en", 0, "Regular"});
  EXPECT_EQ(read_packed(packed_text(names)).value(), names);
  EXPECT_EQ(read_packed(packed_text(FaceNames{})).value(), FaceNames{});
}

TEST(PackedNames, ReadsTheArrayFormAndKeepsTheStoredEntryOrder) {
  const FaceNames names =
      read_packed(R"([["b","a","x"],[2,)" + nulls(18) + R"(],[[0,5,2],[1,1,2],[0,3,2]]])").value();
  EXPECT_EQ(names.family, "x");
  EXPECT_FALSE(names.subfamily);
  ASSERT_EQ(names.localized.size(), 3u);
  EXPECT_EQ(names.localized[0], (LocalizedName{"b", 5, "x"}));
  EXPECT_EQ(names.localized[1], (LocalizedName{"a", 1, "x"}));
  EXPECT_EQ(names.localized[2], (LocalizedName{"b", 3, "x"}));
}

TEST(PackedNames, Errors) {
  const std::string fields19 = "[" + nulls(19) + "]";
  // The field array must hold exactly 19 slots. Every index, in fields and in either position of
  // an entry, must be below the string count. The remaining messages come from the decoder's type,
  // length and integer range checks.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"strings":[],"fields":[)" + nulls(18) + R"(],"localized":[]})", "name record count"},
      {R"({"strings":[],"fields":[)" + nulls(20) + R"(],"localized":[]})", "name record count"},
      {R"({"strings":["a"],"fields":[1,)" + nulls(18) + R"(],"localized":[]})",
       "name string index"},
      {R"({"strings":["a"],"fields":)" + fields19 + R"(,"localized":[[0,1,1]]})",
       "name string index"},
      {R"({"strings":["a"],"fields":)" + fields19 + R"(,"localized":[[1,1,0]]})",
       "name string index"},
      {"1", "invalid type: integer `1`, expected struct OwnedPacked"},
      {"[[],[]]", "invalid length 2, expected struct OwnedPacked with 3 elements"},
      {R"({"fields":[],"localized":[]})", "missing field `strings`"},
      {R"({"strings":[5],"fields":[],"localized":[]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"strings":[],"fields":[-1],"localized":[]})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"strings":["a"],"fields":)" + fields19 + R"(,"localized":[[0,70000,0]]})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"strings":["a"],"fields":)" + fields19 + R"(,"localized":[[0,1]]})",
       "invalid length 2, expected a tuple of size 3"},
  };
  for (const auto& [text, error] : cases) {
    auto r = read_packed(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), error) << text;
  }
}

TEST(PackedNames, TooManyLocalizedEntries) {
  std::string text = R"({"strings":["a"],"fields":[)" + nulls(19) + R"(],"localized":[)";
  for (std::size_t i = 0; i < kMaxPackedLocalizedNames; ++i)
    text += i == 0 ? "[0,1,0]" : ",[0,1,0]";
  EXPECT_TRUE(read_packed(text + "]}"));
  // Exactly kMaxPackedLocalizedNames entries are accepted, and one more fails.
  EXPECT_EQ(read_packed(text + ",[0,1,0]]}").error(), "name record count");
}

TEST(PackedNames, ExpandedTextsAreBoundedAt64MiB) {
  // 32 entries naming a 1 MiB text twice each make exactly 64 MiB.
  const std::string head = R"({"strings":[")" + std::string(1 << 20, 'x') + R"(","y"],"fields":[)";
  std::string localized = R"(],"localized":[)";
  for (int i = 0; i < 32; ++i) localized += i == 0 ? "[0,1,0]" : ",[0,1,0]";
  localized += "]}";
  // 32 entries × 2 references × 1 MiB equals the bound exactly and is accepted.
  EXPECT_TRUE(read_packed(head + nulls(19) + localized));
  // One more byte, named by a field (fields are counted first).
  EXPECT_EQ(read_packed(head + "1," + nulls(18) + localized).error(), "decoded name byte limit");
}

}  // namespace
}  // namespace tolvane
