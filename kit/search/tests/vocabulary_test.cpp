/*
 * Checks the built-in vocabulary table and its row parser. It tests the table's size, header and
 * sample rows, how parse_vocabulary_row splits a line into three tab-separated fields of
 * |-separated entries, and which lines it rejects. Labels come from the first field. Terms list
 * the labels and then every English and Arabic alias, each normalised for search, in order and
 * with duplicates kept.
 */
#include "search/vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using Texts = std::vector<std::string>;

TEST(Vocabulary, BuiltinRows) {
  const auto& rows = load_builtin_vocabulary();
  // 83 rows carry 113 labels in all, because a row may have more than one label.
  ASSERT_EQ(rows.size(), 83u);
  std::size_t labels = 0;
  for (const auto& row : rows) {
    EXPECT_FALSE(row.labels.empty());
    labels += row.labels.size();
    // Every row has English and Arabic aliases after its labels.
    EXPECT_GT(row.terms.size(), row.labels.size() + 1);
  }
  EXPECT_EQ(labels, 113u);
  EXPECT_EQ(rows.front().labels, Texts{"brush tool"});
  EXPECT_EQ(rows[13].labels, (Texts{"rotate 180", "180"}));
  EXPECT_EQ(rows.back().labels, Texts{"duplicate layer"});
  // A second call returns the same object, so the table is built once and kept.
  EXPECT_EQ(&load_builtin_vocabulary(), &rows);

  const std::string_view text = builtin_vocabulary_text();
  EXPECT_TRUE(
      text.starts_with("# Canonical English labels (| separated)\tEnglish aliases (| "
                       "separated)\tArabic aliases (logical order)\n# Vocabulary only; "
                       "adapters decide which tools and commands actually exist.\n"));
  EXPECT_TRUE(text.ends_with("\n"));
}

TEST(Vocabulary, TheFourRowsShown) {
  const std::string_view text = builtin_vocabulary_text();
  // Each row is searched for with its surrounding newlines, so it must match a whole line.
  for (const char* line : {
           "\nBrush Tool\tbrush|paintbrush|painting\tفرشاة|الفرشاة|أداة الفرشاة|رسم بالفرشاة\n",
           "\nRotate 180°|180°\trotate 180|half turn\tتدوير ١٨٠|تدوير 180|نصف دورة\n",
           "\nSave|Save As\t save|save as|write file\tحفظ|حفظ باسم\n",
           "\nColor|Colour|Color Panel\tcolor|colour|colors|colours\tلون|ألوان|لوحة الألوان\n",
       })
    EXPECT_NE(text.find(line), std::string_view::npos) << line;

  const auto brush = parse_vocabulary_row(
      "Brush Tool\tbrush|paintbrush|painting\tفرشاة|الفرشاة|أداة الفرشاة|رسم بالفرشاة");
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->labels, Texts{"brush tool"});
  // The Arabic aliases come back normalised: teh marbuta becomes heh and alef with hamza becomes a
  // bare alef.
  EXPECT_EQ(brush->terms, (Texts{"brush tool", "brush", "paintbrush", "painting", "فرشاه",
                                 "الفرشاه", "اداه الفرشاه", "رسم بالفرشاه"}));

  const auto rotate =
      parse_vocabulary_row("Rotate 180°|180°\trotate 180|half turn\tتدوير ١٨٠|تدوير 180|نصف دورة");
  ASSERT_TRUE(rotate);
  EXPECT_EQ(rotate->labels, (Texts{"rotate 180", "180"}));
  // Duplicates left after normalisation keep their places, such as "rotate 180" from both the
  // label and the alias, and the two spellings of 180.
  EXPECT_EQ(rotate->terms, (Texts{"rotate 180", "180", "rotate 180", "half turn", "تدوير 180",
                                  "تدوير 180", "نصف دوره"}));

  // A leading space in the alias field is trimmed.
  const auto save = parse_vocabulary_row("Save|Save As\t save|save as|write file\tحفظ|حفظ باسم");
  ASSERT_TRUE(save);
  EXPECT_EQ(save->terms,
            (Texts{"save", "save as", "save", "save as", "write file", "حفظ", "حفظ باسم"}));
}

TEST(Vocabulary, LineRules) {
  // These are rejected: blank or whitespace-only lines (Unicode spaces included), a line starting
  // with #, any field count other than three, and an empty third field.
  EXPECT_EQ(parse_vocabulary_row(""), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row(" \t \t "), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row("\u00A0\t\u3000\t"), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row("#a\tb\tc"), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row("a\tb"), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row("a\tb\tc\td"), std::nullopt);
  EXPECT_EQ(parse_vocabulary_row("a\tb\tc\t"), std::nullopt);

  // A # counts as a comment only in the first column. Entries that are empty or normalise to
  // nothing, like "-", are dropped.
  const auto indented = parse_vocabulary_row("  #x\t|-|y\t");  // not a comment
  ASSERT_TRUE(indented);
  EXPECT_EQ(indented->labels, Texts{"x"});
  EXPECT_EQ(indented->terms, (Texts{"x", "y"}));
}

}  // namespace
}  // namespace tolvane
