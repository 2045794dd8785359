/*
 * Tests the name helpers: the display and style name slot fallbacks, name normalisation, the
 * Arabic-initial test, name comparison with and without a collator, the style sort key, and the
 * dot rules for system-private faces. The names helper fills the five family-level slots in the
 * order display_name tries them.
 */
#include "model/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "faces.h"
#include "model/names_detail.h"

namespace tolvane {
namespace {

using model_test::face;
using Slot = std::optional<std::string>;

FaceRecord names(Slot n16, Slot n21, Slot n1, Slot n4, Slot n6) {
  FaceRecord r;
  r.names.typographic_family = std::move(n16);
  r.names.wws_family = std::move(n21);
  r.names.family = std::move(n1);
  r.names.full_name = std::move(n4);
  r.names.postscript_name = std::move(n6);
  return r;
}

// The first slot with a character other than Unicode white space wins and is returned untrimmed;
// no-break, ideographic and line-break spaces count as blank, and all blank gives "Unnamed font".
TEST(DisplayName, SlotsInOrder) {
  const auto none = std::nullopt;
  struct Case {
    FaceRecord face;
    const char* expected;
  };
  const Case cases[] = {
      {names(none, none, none, none, none), "Unnamed font"},
      {names("   ", "", " \t", "\u00A0\u3000", "\n"), "Unnamed font"},
      {names("   ", none, "Amiri", none, none), "Amiri"},
      {names(" Amiri ", "W", "F", "Full", "PS"), " Amiri "},
      {names(none, "W", "F", "Full", "PS"), "W"},
      {names(none, none, "F", "Full", "PS"), "F"},
      {names(none, none, none, "Full", "PS"), "Full"},
      {names(none, none, none, " ", "PS"), "PS"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_name(c.face), c.expected);
}

// Without any subfamily slot the name is weight, width and slope. Otherwise the typographic
// subfamily beats the WWS one, which beats the plain subfamily; blank slots are skipped and the
// chosen one is untrimmed.
TEST(StyleName, SlotsThenNumbers) {
  FaceRecord r;
  EXPECT_EQ(style_name(r), "400 5 Upright");
  r.weight = 700;
  r.width = 3;
  r.slope = Slope::Italic;
  EXPECT_EQ(style_name(r), "700 3 Italic");
  r.slope = Slope::Oblique;
  EXPECT_EQ(style_name(r), "700 3 Oblique");
  r.names.subfamily = " Bold ";
  EXPECT_EQ(style_name(r), " Bold ");
  r.names.wws_subfamily = "Wws";
  EXPECT_EQ(style_name(r), "Wws");
  r.names.typographic_subfamily = "  ";
  EXPECT_EQ(style_name(r), "Wws");
  r.names.typographic_subfamily = "Typo";
  EXPECT_EQ(style_name(r), "Typo");
}

TEST(NormalizeName, Examples) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"  Noto   Sans\tArabic ", "noto sans arabic"},
      {"", ""},
      {"   ", ""},
      {"\u00A0Noto\u3000SANS\u2028", "noto sans"},
      {"ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος"},  // final sigma in context
      {"\u0130stanbul", "i\u0307stanbul"},
      {"Noto-Sans_Arabic", "noto-sans_arabic"},  // only White_Space separates
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_name(c.input), c.expected) << c.input;
}

// Digits, punctuation, symbols and undecodable bytes are skipped until the first letter. Syriac
// and Thaana letters, the letter ª and text with no letter give false; Arabic presentation forms
// and the extension blocks give true.
TEST(IsArabicInitial, FirstLetterDecides) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"123 نسخ", true},
      {"٣٤", false},
      {"", false},
      {"ܐܪܡܝܐ", false},
      {"ހ", false},
      {"Amiri", false},
      {"«أميري»", true},
      {"©نسخ", true},
      {"ªنسخ", false},
      {"ﻻ", true},
      {"ݐ", true},
      {"\u08A0", true},
      {"- _ 1 2 .", false},
      {"\xFF\xFE"
       "ب",
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_arabic_initial(c.text), c.expected) << c.text;
}

// Non-Arabic names come before Arabic ones. Names equal once normalised fall back to their raw
// bytes, and names the collator sees as equal fall back to their normalised bytes.
TEST(CompareNames, Order) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each a comes strictly before its b.
  const Case cases[] = {
      {"Zapfino", "أميري"},
      {"123", "أميري"},             // no letters at all: not Arabic-initial
      {"Noto Sans", "noto  sans"},  // equal once normalised: raw bytes, capitals first
      {"amiri", "Amiri Quran"},
      {"أميري", "بيروت"},
      {"پارس", "تونس"},  // the collator puts peh beside beh; the bytes would not
      {"لا", "ﻻ"},       // equal for the collator: normalised bytes decide
      {"Zoe", "Émile"},  // plain bytes of the lower-cased names: é after z
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_names(c.a, c.b), std::strong_ordering::less) << c.a << " < " << c.b;
    EXPECT_EQ(compare_names(c.b, c.a), std::strong_ordering::greater) << c.b << " > " << c.a;
  }
  for (const char* same : {"", "Amiri", "أميري", "  x "})
    EXPECT_EQ(compare_names(same, same), std::strong_ordering::equal);
}

// With a null collator, Arabic names are ordered by bytes, so peh (U+067E) sorts after teh.
TEST(CompareNames, WithoutACollatorArabicNamesGoByBytes) {
  const auto no_collator = []() -> const icu::Collator* { return nullptr; };
  EXPECT_EQ(model_detail::compare_names_with("پارس", "تونس", no_collator),
            std::strong_ordering::greater);
  EXPECT_EQ(model_detail::compare_names_with("Zapfino", "پارس", no_collator),
            std::strong_ordering::less);
}

// Fields: non-regular style name, weight distance from 400 (100 gives 300, 1000 gives 600), width
// distance from 5 (9 and 1 both give 4), non-upright slope. The comparison takes the fields in
// that order, so any regular key sorts first.
TEST(StyleSortKey, Fields) {
  FaceRecord r = face("F", "Regular");
  EXPECT_EQ(style_sort_key(r), (StyleSortKey{false, 0, 0, false}));
  r.names.subfamily = "  regular ";
  EXPECT_FALSE(style_sort_key(r).non_regular);
  for (const char* regular : {"Book", "ROMAN", "Normal"}) {
    r.names.subfamily = regular;
    EXPECT_FALSE(style_sort_key(r).non_regular) << regular;
  }
  r.names.subfamily = "Book Italic";
  EXPECT_TRUE(style_sort_key(r).non_regular);
  r.names.subfamily.reset();
  EXPECT_TRUE(style_sort_key(r).non_regular);  // "400 5 Upright"
  r.weight = 100;
  r.width = 9;
  r.slope = Slope::Oblique;
  EXPECT_EQ(style_sort_key(r), (StyleSortKey{true, 300, 4, true}));
  r.weight = 1000;
  r.width = 1;
  EXPECT_EQ(style_sort_key(r), (StyleSortKey{true, 600, 4, true}));
  EXPECT_LT((StyleSortKey{false, 900, 9, true}), (StyleSortKey{true, 0, 0, false}));
}

// A leading dot after white space in the name, or at the start of the file's base name, marks a
// face private. A dotted directory, an empty path and a path ending in a slash do not.
TEST(IsSystemPrivate, LeadingDots) {
  struct Case {
    const char* name;
    const char* path;
    bool expected;
  };
  const Case cases[] = {
      {"Amiri", "/usr/share/fonts/Amiri.ttf", false},
      {".SF NS", "/System/Fonts/SF.ttf", true},
      {" \t.Hidden", "/fonts/h.ttf", true},
      {"Amiri", "/home/u/.fonts/Amiri.ttf", false},
      {"Amiri", "/home/u/fonts/.Amiri.ttf", true},
      {"Amiri", "/home/u/fonts/.\xFF.ttf", true},
      {"Amiri", "", false},
      {"Amiri", "/fonts/", false},
  };
  for (const auto& c : cases) {
    FaceRecord r = face(c.name);
    r.path = c.path;
    EXPECT_EQ(is_system_private(r), c.expected) << c.name << " " << c.path;
  }
}

}  // namespace
}  // namespace tolvane
