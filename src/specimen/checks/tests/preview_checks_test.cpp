/*
 * Unit tests for the preview checks, run against small fonts built in memory. face_tables gives
 * each listed character its own rectangle glyph after an empty glyph 0, plus a format 4 cmap on
 * platform 3, encoding 1. Some tests alter those tables before building the sfnt, adding a GSUB
 * that yields glyph 0, removing maxp or swapping in a format 6 cmap. The cases cover which
 * characters count as missing, the pass and error states of check_preview_run, how catalogue
 * samples are chosen, codepoint labels and the run cache.
 */
#include "specimen/preview_checks.h"

#include <gtest/gtest.h>

#include "fontindex/font_file.h"
#include "test_support/glyph_tables.h"
#include "test_support/layout_builder.h"
#include "test_support/sfnt_builder.h"
#include "test_support/sfnt_tables.h"

namespace tolvane {
namespace {

using namespace testing;

ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// A face of block glyphs mapping each character of `chars` (UTF-8) to its own glyph.
std::vector<Table> face_tables(std::u32string_view chars) {
  // Each new character takes the next glyph id, so for U"ab" 'a' gets glyph 1 and 'b' glyph 2; the
  // GSUB test relies on this.
  std::map<std::uint32_t, std::uint16_t> map;
  std::vector<Bytes> glyphs{Bytes{}};
  for (const char32_t c : chars) {
    map[c] = static_cast<std::uint16_t>(glyphs.size());
    glyphs.push_back(outline_glyph({rectangle(50, 0, 450, 600)}));
  }
  return outline_font_tables(glyphs, {{3, 1, cmap_format4(map)}});
}

Bytes face(std::u32string_view chars) {
  return build_sfnt(face_tables(chars));
}

PreviewCheck check(const Bytes& font, std::string_view text) {
  return check_preview_run(view(font), 0, text);
}

TEST(MissingChars, SkipsFormattingAndAsksSpacesAsSpace) {
  const Bytes ab = face(U"ab ");
  const Bytes no_space = face(U"ab");
  struct Case {
    const char* what;
    const Bytes* font;
    std::string text;
    std::vector<char32_t> missing;
  };
  // Line feed, carriage return and the listed format marks are never reported. Tab and the listed
  // spaces are looked up as a space, so they pass with a space glyph and are each reported as
  // themselves without one. Missing characters keep text order and repeats.
  const Case cases[] = {
      {"empty", &ab, "", {}},
      {"line breaks and a mark", &no_space, "\r\n\u200F\uFEFF\u2066", {}},
      {"tab with a space glyph", &ab, "a\tb\u2009a\u202Fb", {}},
      {"tab without a space glyph", &no_space, "a\tb\u202F", {U'\t', U'\u202F'}},
      {"in text order with repeats", &no_space, "zaz", {U'z', U'z'}},
  };
  for (const Case& c : cases) {
    const auto cmap = find_sfnt_table(*c.font, 0, "cmap");
    ASSERT_TRUE(cmap);
    const auto map = select_face_cmap(*cmap);  // the face builder's choice
    EXPECT_EQ(missing_chars_of_text(map ? &*map : nullptr, c.text), c.missing) << c.what;
  }
  // With no map at all, every character except the line feed is missing.
  EXPECT_EQ(missing_chars_of_text(nullptr, "a\tb\n"), (std::vector<char32_t>{U'a', U'\t', U'b'}));
}

TEST(PreviewCheck, EmptyTextPasses) {
  const PreviewCheck c = check(face(U"ab"), "");
  EXPECT_TRUE(c.passes());
  EXPECT_EQ(c.shaped_glyphs, 0u);
  EXPECT_EQ(c.notdef_glyphs, 0u);
}

TEST(PreviewCheck, MappedTextShapesGlyphByGlyph) {
  const PreviewCheck c = check(face(U"ab "), "ab ba");
  EXPECT_TRUE(c.passes());
  EXPECT_EQ(c.shaped_glyphs, 5u);
}

// When a character is missing the run is not shaped at all, so shaped_glyphs stays 0 and no error
// is set.
TEST(PreviewCheck, MissingCharactersAreReportedOnceWithoutShaping) {
  const PreviewCheck c = check(face(U"a"), "aba");
  EXPECT_FALSE(c.passes());
  EXPECT_EQ(c.missing, (std::vector<char32_t>{U'b'}));
  EXPECT_FALSE(c.error);
  EXPECT_EQ(c.shaped_glyphs, 0u);
}

TEST(PreviewCheck, ANotdefGlyphFromShapingFailsTheCheck) {
  // Every character is mapped, but the face's ccmp feature turns glyph 2 ('b') into glyph 0.
  auto tables = face_tables(U"ab");
  // The subtable reads: format 2, a coverage of glyph 2, one substitute, glyph 0.
  const OtRef to_notdef = ot_node();
  to_notdef->u16(2).off16(coverage1({2})).u16(1).u16(0);  // single substitution, format 2
  // A language system whose only feature index is 0 (ccmp), used under both DFLT and latn so the
  // feature applies whichever script the text is given.
  const LangSysDef uses_ccmp{{0}};
  set_table(tables, "GSUB",
            layout_table(script_list({{"DFLT", uses_ccmp, {}}, {"latn", uses_ccmp, {}}}),
                         feature_list({{"ccmp", {0}}}), lookup_list({lookup(1, {to_notdef})})));
  const Bytes font = build_sfnt(tables);
  const PreviewCheck c = check(font, "abab");
  EXPECT_TRUE(c.missing.empty());
  EXPECT_FALSE(c.error);
  EXPECT_EQ(c.shaped_glyphs, 4u);
  // Four glyphs are shaped, and both 'b's became notdef.
  EXPECT_EQ(c.notdef_glyphs, 2u);
  EXPECT_FALSE(c.passes());
  // Text with only 'a' never reaches the substitution, so it passes.
  EXPECT_TRUE(check(font, "aa").passes());
}

TEST(PreviewCheck, FacesThatCannotBeCheckedOrMapped) {
  const Bytes junk(64, 9);
  // Bytes the reader cannot open and face index 1 of a single-face file both fail with the
  // renderer's cannot-read error.
  EXPECT_EQ(check_preview_run(view(junk), 0, "a"), PreviewCheck::failed(kCheckRendererCannotRead));
  EXPECT_EQ(check_preview_run(view(face(U"a")), 1, "a"),
            PreviewCheck::failed(kCheckRendererCannotRead));

  // Our reader opens the directory, but HarfBuzz finds no glyphs without maxp.
  auto no_maxp = face_tables(U"a");
  remove_table(no_maxp, "maxp");
  EXPECT_EQ(check(build_sfnt(no_maxp), "a"), PreviewCheck::failed(kCheckShaperCannotRead));

  // A face whose only map is format 6 has no usable character map: everything is missing.
  auto format6 = face_tables(U"a");
  set_table(format6, "cmap", cmap_table({{3, 1, cmap_format6('a', {1})}}));
  const PreviewCheck unmapped = check(build_sfnt(format6), "a a");
  // The check lists each missing character once: the text "a a" gives the space, then 'a'.
  EXPECT_EQ(unmapped.missing, (std::vector<char32_t>{U' ', U'a'}));
  EXPECT_FALSE(unmapped.error);
}

// A catalogue language with only a code, the Latn script and a sample set; the other text fields
// are empty and the flag is false.
CatalogueLanguage language(std::string_view code, std::string_view sample) {
  return CatalogueLanguage{code, "", "", "", "Latn", sample, "", false};
}

TEST(CatalogueSampleTest, CompleteCoveredOrNothing) {
  const auto sample_of = [](const Bytes& font, const CatalogueLanguage& lang) {
    return make_catalogue_sample(lang, CheckedFace{view(font), 0}, [&](std::string_view text) {
      return check_preview_run(view(font), 0, text);
    });
  };
  const CatalogueLanguage english = language("en", "abc cab");
  const Bytes full = face(U"abcdefghijklmnopqrstuvwxyz ");
  EXPECT_EQ(sample_of(full, english), (CatalogueSample{"abc cab", {}, true}));

  // The sample passes, but an exemplar letter is missing: the covered letters are shown.
  const Bytes no_z = face(U"abcdefghijklmnopqrstuvwxy ");
  EXPECT_EQ(sample_of(no_z, english),
            (CatalogueSample{"abcdefghijklmnopqrstuvwxy", {U'z'}, false}));

  // The sample itself misses a letter: that letter and the exemplar ones are listed.
  const Bytes no_b = face(U"acdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(sample_of(no_b, english),
            (CatalogueSample{"acdefghijklmnopqrstuvwxyz", {U' ', U'b'}, false}));

  // A language without an exemplar row counts its sample alone.
  EXPECT_EQ(sample_of(no_b, language("xx", "ab")), (CatalogueSample{"", {U'b'}, false}));
}

TEST(CatalogueSampleTest, WithoutInstalledBytesNothingIsShown) {
  const auto not_installed = [](std::string_view) {
    return PreviewCheck::failed(kCheckFaceNotInstalled);
  };
  // With no face bytes and a check that always fails, the sample has no text, nothing missing and
  // is incomplete.
  EXPECT_EQ(make_catalogue_sample(language("en", "abc"), std::nullopt, not_installed),
            (CatalogueSample{"", {}, false}));
}

TEST(CodepointTexts, LabelsAndJoins) {
  // Labels are upper-case hex padded to at least four digits; 0x1F600 keeps all five.
  EXPECT_EQ(codepoint_label(U'a'), "U+0061");
  EXPECT_EQ(codepoint_label(0x1F600), "U+1F600");
  const auto yes = [](char32_t) { return true; };
  const auto no = [](char32_t) { return false; };
  // The predicate decides whether the character itself or its label leads each entry; entries are
  // joined by a middle dot between spaces.
  EXPECT_EQ(join_codepoint_texts({0x0628}, yes), "\u0628 (U+0628)");
  EXPECT_EQ(join_codepoint_texts({0x0628}, no), "U+0628 (U+0628)");
  EXPECT_EQ(join_codepoint_texts({U'a', 0x0628}, yes), "a (U+0061) \u00B7 \u0628 (U+0628)");
  EXPECT_EQ(join_codepoint_texts({}, yes), "");
}

// The cache holds 256 entries. An insert into a full map empties it first, even when the key is
// already present.
TEST(CheckCacheTest, EmptiedWholeWhenFull) {
  PreviewRunCache cache;
  for (int i = 0; i < 256; ++i) cache.insert({"f", std::to_string(i)}, PreviewCheck{});
  EXPECT_EQ(cache.size(), 256u);
  cache.insert({"f", "0"}, PreviewCheck{{U'x'}, {}, 0, 0});  // present, but the map is full
  EXPECT_EQ(cache.size(), 1u);
  ASSERT_TRUE(cache.find({"f", "0"}));
  EXPECT_EQ(cache.find({"f", "0"})->missing, (std::vector<char32_t>{U'x'}));
  // Below the limit, inserting an existing key replaces its value without growing the map.
  cache.insert({"f", "0"}, PreviewCheck{});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.find({"f", "0"})->missing.empty());
  EXPECT_FALSE(cache.find({"g", "0"}));
  // Refilling to 256 and adding one more distinct key again empties the map down to the new entry.
  for (int i = 1; i < 256; ++i) cache.insert({"f", std::to_string(i)}, PreviewCheck{});
  cache.insert({"f", "256"}, PreviewCheck{});  // the 257th distinct insert
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace tolvane
