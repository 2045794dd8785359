/*
 * Runs parse_name_table over name tables made by the sfnt test builder and checks what it returns:
 * the FaceNames fields, the sorted localized entries, the language tags, the errors and the budget
 * charges. The Parse fixture keeps every parsed table alive, because the NameIndex filled by a
 * parse points into those bytes and later name_string_by_id calls read through it. Each case
 * builds a fresh Parse, so the budget and the index start empty. Standalone tests cover the
 * UTF-16BE and Mac Roman decoders and name_string_by_id, which looks up one name ID in an index
 * that an earlier parse filled.
 */
#include "fontindex/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::ByteWriter;
using testing::mac_name;
using testing::name_table;
using testing::NameRecord;
using testing::utf16be;
using testing::win_name;

// Tests below lower a limit after construction and expect the new limit to apply to this budget.
struct Parse {
  Limits limits;
  ManualClock clock;
  Budget budget = start_budget(limits, clock).value();
  NameIndex index;
  std::vector<Bytes> tables;  // the index points into them

  FontResult<FaceNames> operator()(Bytes table) {
    // The table is stored first and parsed in place, so the index never refers to a temporary;
    // tables from earlier calls stay in the vector.
    tables.push_back(std::move(table));
    return parse_name_table(tables.back(), budget, &index);
  }
};

// Turns success into "accepted" so that table cases can compare a single string for both outcomes.
std::string error_text(const auto& result) {
  return result ? std::string("accepted") : font_index_error_text(result.error());
}

NameRecord record(std::uint16_t platform, std::uint16_t encoding, std::uint16_t language,
                  std::uint16_t name_id, Bytes string) {
  return {platform, encoding, language, name_id, std::move(string)};
}

// A header (format, count, storageOffset) and raw bytes after it.
Bytes header(std::uint16_t format, std::uint16_t count, std::uint16_t storage_offset,
             std::size_t total_size) {
  ByteWriter w;
  w.u16(format).u16(count).u16(storage_offset);
  Bytes b = w.take();
  // Zero padding makes the record area as long or short as the case needs. For example, header(0,
  // 2, 30, 29) holds 6 header bytes plus 23 zeros, while two 12-byte records need 24.
  b.resize(total_size, 0);
  return b;
}

TEST(NameTable, HeaderChecksInOrder) {
  struct Case {
    const char* what;
    Bytes table;
    std::string expected;
  };
  // The builder puts the string at the very end of the table, so dropping the last byte moves its
  // end one byte past the storage.
  Bytes short_string = name_table({win_name(1, "Sans")});
  short_string.pop_back();  // the record's string now ends one byte past the storage
  // The order of the cases shows which check runs first. Three bytes cannot hold the count, so
  // bounds fails. A count of 8193 is rejected as soon as the count can be read, before the storage
  // offset and the format. Only then do format, record room and string room fail. The limit is
  // inclusive, since 8192 records pass. A storage offset past the end is accepted when every
  // string is empty.
  const std::vector<Case> cases = {
      {"3 bytes", Bytes{0, 0, 0}, "malformed font: table bounds"},
      {"8193 records in 4 bytes", Bytes{0, 0, 0x20, 0x01},
       "NameRecords limit 8192 exceeded (8193)"},
      {"8193 records, format 2", Bytes{0, 2, 0x20, 0x01, 0, 6},
       "NameRecords limit 8192 exceeded (8193)"},
      {"4 bytes", Bytes{0, 0, 0, 0}, "malformed font: name"},
      {"5 bytes", Bytes{0, 0, 0, 1, 0}, "malformed font: name"},
      {"format 2", header(2, 0, 6, 6), "malformed font: name records"},
      {"records past the end", header(0, 2, 30, 6 + 12 + 11), "malformed font: name records"},
      {"string past the storage", short_string, "malformed font: name string"},
      {"8192 empty records", header(0, 8192, 0, 6 + 12 * 8192), "accepted"},
      {"string ends at the table's end", name_table({win_name(1, "Sans")}), "accepted"},
      {"count 0", header(0, 0, 6, 6), "accepted"},
      {"storage offset past the end, empty strings", header(1, 1, 500, 6 + 12 + 2), "accepted"},
  };
  for (const auto& c : cases) {
    Parse parse;
    EXPECT_EQ(error_text(parse(c.table)), c.expected) << c.what;
  }
}

TEST(NameTable, EmptyTableHasNoNames) {
  Parse parse;
  // An empty table yields default FaceNames and charges no work at all.
  const FaceNames names = parse(header(0, 0, 6, 6)).value();
  EXPECT_EQ(names, FaceNames{});
  EXPECT_EQ(parse.budget.work_items, 0u);
}

TEST(NameTable, ChosenFieldByPriority) {
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::optional<std::string> family;
  };
  // Priority runs en-US, then en, then und, then any other language, and the first record wins a
  // tie. Windows language 0 counts as en, and an unknown Windows ID such as 0x0455 counts as und.
  // en-GB ranks with the other languages. A record in an undecoded encoding still competes and
  // wins with empty text.
  const std::vector<Case> cases = {
      {"en-US over en", {mac_name(1, "Mac"), win_name(1, "Win")}, "Win"},
      {"en over und", {record(0, 3, 0, 1, utf16be("Uni")), mac_name(1, "Mac")}, "Mac"},
      {"und over another language",
       {win_name(1, "Arabic", 0x0401), record(0, 3, 0, 1, utf16be("Uni"))},
       "Uni"},
      {"equal priority keeps the first", {win_name(1, "First"), win_name(1, "Second")}, "First"},
      {"two other languages: the first",
       {win_name(1, "Arabic", 0x0401), win_name(1, "French", 0x040C)},
       "Arabic"},
      {"a language ID missing from the table counts as und",
       {win_name(1, "French", 0x040C), win_name(1, "Unknown", 0x0455)},
       "Unknown"},
      {"Windows language 0 is en", {win_name(1, "Arabic", 0x0401), win_name(1, "Zero", 0)}, "Zero"},
      {"en-GB is just another language",
       {win_name(1, "GB", 0x0809), win_name(1, "Arabic", 0x0401)},
       "GB"},
      {"an undecoded encoding is chosen with an empty text",
       {record(3, 2, 0x0409, 1, {0x82, 0xA0})},
       ""},
      {"no record of the ID", {win_name(2, "Regular")}, std::nullopt},
  };
  for (const auto& c : cases) {
    Parse parse;
    EXPECT_EQ(parse(name_table(c.records)).value().family, c.family) << c.what;
  }
}

TEST(NameTable, FieldsAndLocalizedEntries) {
  Parse parse;
  // The Mac en "Sample" beats the Arabic Windows record for family. The undecoded Windows encoding
  // 2 record gives ID 3 an empty unique_id. The Unicode-platform record supplies full_name at und
  // priority. No record has ID 6, so postscript_name stays unset.
  const FaceNames names = parse(name_table({
                                    win_name(2, "Regular"),
                                    mac_name(1, "Sample"),
                                    win_name(1, "\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9", 0x0401),
                                    win_name(256, "Axis"),
                                    win_name(15, "Reserved"),
                                    record(3, 2, 0x0409, 3, {0x82, 0xA0}),
                                    record(0, 3, 0x0409, 4, utf16be("Full")),
                                }))
                              .value();
  EXPECT_EQ(names.family, "Sample");
  EXPECT_EQ(names.subfamily, "Regular");
  EXPECT_EQ(names.unique_id, "");
  EXPECT_EQ(names.full_name, "Full");
  EXPECT_FALSE(names.postscript_name.has_value());
  // Localized entries keep every record, including IDs 15 and 256, which fill no field. They are
  // sorted by language tag and then by name ID.
  const std::vector<LocalizedName> expected = {
      {"ar-SA", 1, "\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9"},
      {"en", 1, "Sample"},
      {"en-US", 2, "Regular"},
      {"en-US", 3, ""},
      {"en-US", 15, "Reserved"},
      {"en-US", 256, "Axis"},
      {"und", 4, "Full"},  // the Unicode platform has no language table
  };
  EXPECT_EQ(names.localized, expected);
}

TEST(NameTable, EveryNameFieldTakesItsId) {
  std::vector<NameRecord> records;
  // Windows records with IDs 0 to 25 give each field the text of its own ID, through the member
  // pointers in kNameFields paired with kNameFieldIds. All 26 records still appear as localized
  // entries.
  for (std::uint16_t id = 0; id <= 25; ++id)
    records.push_back(win_name(id, "n" + std::to_string(id)));
  Parse parse;
  const FaceNames names = parse(name_table(records)).value();
  for (std::size_t f = 0; f < kNameFields.size(); ++f)
    EXPECT_EQ(names.*kNameFields[f], "n" + std::to_string(kNameFieldIds[f])) << f;
  EXPECT_EQ(names.localized.size(), 26u);
}

TEST(NameTable, LocalizedSortIsStableAndByteOrdered) {
  Parse parse;
  const FaceNames names = parse(name_table({
                                    win_name(2, "b"),
                                    win_name(1, "\xC3\xA9"),  // é sorts after ASCII as bytes
                                    win_name(1, "z"),
                                    win_name(1, "z"),
                                    record(3, 2, 0x0409, 1, {1, 2}),
                                }))
                              .value();
  // Within one language and ID, entries order by value bytes: the empty text first, then "z", and
  // the 0xC3-led "é" after all ASCII. The two equal "z" entries both remain.
  const std::vector<LocalizedName> expected = {{"en-US", 1, ""},
                                               {"en-US", 1, "z"},
                                               {"en-US", 1, "z"},
                                               {"en-US", 1, "\xC3\xA9"},
                                               {"en-US", 2, "b"}};
  EXPECT_EQ(names.localized, expected);
}

TEST(NameTable, LanguageTags) {
  struct Case {
    const char* what;
    NameRecord record;
    std::string language;
  };
  // The Mac and Windows language tables are both consulted whatever the record's platform, as the
  // cross cases show. The Unicode and ISO platforms always give und, and so does an ID of 0x8000
  // or more in a format 0 table.
  const std::vector<Case> cases = {
      {"Mac 0", mac_name(1, "x", 0), "en"},
      {"Mac 27", mac_name(1, "x", 27), "et"},
      {"Mac 151", mac_name(1, "x", 151), "nn"},
      {"Mac 95 is not in the table", mac_name(1, "x", 95), "und"},
      {"Windows 0409", win_name(1, "x", 0x0409), "en-US"},
      {"Windows 040A", win_name(1, "x", 0x040A), "es-ES_tradnl"},
      {"Windows 0C04", win_name(1, "x", 0x0C04), "zh-Hant"},
      {"Windows 540A", win_name(1, "x", 0x540A), "es-US"},
      {"a Windows record with a Mac code", win_name(1, "x", 12), "ar"},
      {"a Mac record with a Windows ID", mac_name(1, "x", 0x0401), "ar-SA"},
      {"Unicode platform", record(0, 4, 0x0409, 1, utf16be("x")), "und"},
      {"ISO platform", record(2, 1, 0, 1, utf16be("x")), "und"},
      {"format 0 with an ID from 0x8000", win_name(1, "x", 0x8000), "und"},
  };
  for (const auto& c : cases) {
    Parse parse;
    EXPECT_EQ(parse(name_table({c.record})).value().localized.at(0).language, c.language) << c.what;
  }
}

TEST(NameTable, Format1LanguageTagRecords) {
  const std::string thirty(30, 'a');
  // Format 1 tag records are indexed from language ID 0x8000. These seven tags exercise the
  // 30-byte length bound, the empty tag, non-ASCII text and a literal "und".
  const std::vector<std::string> tags = {"de-CH",       "",      thirty, thirty + "b",
                                         "fr-\xC3\xA9", "en-US", "und"};
  struct Case {
    std::uint16_t language_id;
    std::string language;
  };
  // 0x8003 is 31 bytes long and 0x8004 holds a non-ASCII byte, so both yield und. A 30-byte tag is
  // kept. 0x8007 and 0xFFFF point past the seven tags. IDs below 0x8000 still use the Windows
  // table.
  const std::vector<Case> cases = {
      {0x8000, "de-CH"}, {0x8001, ""},    {0x8002, thirty}, {0x8003, "und"}, {0x8004, "und"},
      {0x8005, "en-US"}, {0x8006, "und"}, {0x8007, "und"},  {0xFFFF, "und"}, {0x0409, "en-US"},
  };
  for (const auto& c : cases) {
    Parse parse;
    const auto names = parse(name_table({win_name(1, "x", c.language_id)}, tags)).value();
    EXPECT_EQ(names.localized.at(0).language, c.language) << std::hex << c.language_id;
  }

  // An empty tag has priority 0 and "en-US" from a tag record has priority 3.
  Parse parse;
  const auto names = parse(name_table({win_name(1, "Empty", 0x8001), win_name(1, "Arabic", 0x0401),
                                       win_name(1, "Tagged", 0x8005), mac_name(1, "Mac")},
                                      tags))
                         .value();
  EXPECT_EQ(names.family, "Tagged");
}

TEST(NameTable, Format1TagOutsideTheStorageOrTableHasNoTag) {
  // One record (language 0x8000) and one tag record whose string lies past the storage.
  ByteWriter w;
  // The storage offset is 24: a 6-byte header, one 12-byte record, a 2-byte tag count and one
  // 4-byte tag record.
  w.u16(1).u16(1).u16(6 + 12 + 2 + 4);
  w.u16(3).u16(1).u16(0x8000).u16(1).u16(2).u16(0);
  w.u16(1).u16(2).u16(2);  // tag: length 2 at offset 2, one byte past
  // The storage holds 3 bytes, so the tag at offset 2 with length 2 ends at 4.
  w.u16('x').u8('a');
  Parse parse;
  EXPECT_EQ(parse(w.bytes()).value().localized.at(0).language, "und");

  // The tag count itself lies past the table: no tag, no failure.
  ByteWriter t;
  // The storage offset is 18, which equals the table length, so the tag count at offset 18 cannot
  // be read. The record's string has length 0.
  t.u16(1).u16(1).u16(18).u16(3).u16(1).u16(0x8000).u16(1).u16(0).u16(0);
  Parse parse2;
  EXPECT_EQ(parse2(t.bytes()).value().localized.at(0).language, "und");
}

TEST(NameTable, ChargesWorkAndMetadataPerRecord) {
  Parse parse;
  // Parsing charges one work item per record.
  ASSERT_TRUE(parse(name_table({win_name(1, "abc"), mac_name(2, "de")})).has_value());
  EXPECT_EQ(parse.budget.work_items, 2u);
  // The expected total is 48, written as 6×6 + 6×2.
  EXPECT_EQ(parse.budget.metadata_bytes, 6u * 6 + 6u * 2);

  Parse limited;
  limited.limits.max_metadata_bytes = 6 * 6 + 6 * 2 - 1;
  // The error reports the limit and the total the parse would have reached.
  EXPECT_EQ(error_text(limited(name_table({win_name(1, "abc"), mac_name(2, "de")}))),
            "MetadataBytes limit 47 exceeded (48)");

  Parse no_work;
  no_work.limits.max_work_items = 1;
  // The second record's work item exceeds a work limit of 1.
  EXPECT_EQ(error_text(no_work(name_table({win_name(1, "abc"), mac_name(2, "de")}))),
            "Work limit 1 exceeded (2)");
}

TEST(NameTable, FailureLeavesTheIndexUntouched) {
  Parse parse;
  ASSERT_TRUE(parse(name_table({win_name(1, "Kept")})).has_value());
  Bytes broken = name_table({win_name(1, "Lost")});
  // The truncated table fails with its string past the storage.
  broken.pop_back();
  ASSERT_FALSE(parse(broken).has_value());
  // After the failed parse, the index still resolves ID 1 to the earlier table's text.
  EXPECT_EQ(name_string_by_id(parse.index, 1, parse.budget).value(), "Kept");
}

TEST(Utf16beName, SurrogatesAndOddLength) {
  struct Case {
    Bytes bytes;
    std::u32string expected;
  };
  // An odd trailing byte is dropped. An unpaired high or low surrogate becomes U+FFFD, and
  // decoding resumes at the next unit, so a high surrogate followed by a valid pair yields U+FFFD
  // and then the pair. U+0000 and U+FFFE pass through as ordinary characters.
  const std::vector<Case> cases = {
      {{0x00, 0x41, 0x00, 0x42, 0x00}, U"AB"},
      {{0xD8, 0x00, 0x00, 0x41}, U"\uFFFDA"},
      {{0xDC, 0x00}, U"\uFFFD"},
      {{0x00, 0x41, 0xD8, 0x3D}, U"A\uFFFD"},
      {{0xD8, 0x3D, 0xDE, 0x00}, U"\U0001F600"},
      {{0xDB, 0xFF, 0xDF, 0xFF}, U"\U0010FFFF"},
      {{0xD8, 0x00, 0xD8, 0x00, 0xDC, 0x00}, U"\uFFFD\U00010000"},
      {{0xDC, 0x00, 0xD8, 0x00}, U"\uFFFD\uFFFD"},
      {{0x00, 0x00, 0xFF, 0xFE}, std::u32string(U"\u0000\uFFFE", 2)},
      {{}, U""},
      {{0x41}, U""},
  };
  for (const auto& c : cases) {
    std::string expected;
    // The expected code points are encoded with append_utf8, because the decoder returns UTF-8.
    for (char32_t ch : c.expected) append_utf8(expected, ch);
    EXPECT_EQ(decode_utf16be_name(c.bytes), expected);
  }
}

TEST(MacRomanName, Bytes) {
  struct Case {
    std::uint8_t byte;
    char32_t expected;
  };
  // Bytes below 0x80 map to the same code point, including 0x00 and 0x7F. Higher bytes map through
  // the Mac Roman table, as in 0x80 to U+00C4.
  const std::vector<Case> cases = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x00C4}, {0xA5, 0x2022},
      {0xCA, 0x00A0}, {0xDB, 0x20AC}, {0xDE, 0xFB01}, {0xF0, 0xF8FF}, {0xFF, 0x02C7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_mac_roman_name(Bytes{c.byte}), utf8_of(c.expected)) << int{c.byte};
}

TEST(NameStringById, PicksEnUsThenEnThenUntaggedThenFirst) {
  // With these tags, language 0x8000 reads "und" and 0x8001 reads "en".
  const std::vector<std::string> tags = {"und", "en"};
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::string expected;
  };
  // The order is en-US, en, untagged, then the first record of the ID. Unlike the field priority,
  // a tag record reading "und" counts as a tagged other language, so the earlier Arabic record
  // wins. A tag reading "en" ranks as en. Records of other IDs are ignored.
  const std::vector<Case> cases = {
      {"en-US last", {win_name(300, "ar", 0x0401), mac_name(300, "en"), win_name(300, "us")}, "us"},
      {"en over untagged", {record(0, 3, 0, 300, utf16be("uni")), mac_name(300, "en")}, "en"},
      {"untagged over other",
       {win_name(300, "ar", 0x0401), record(0, 3, 0, 300, utf16be("uni"))},
       "uni"},
      {"an unknown language ID is untagged",
       {win_name(300, "ar", 0x0401), win_name(300, "?", 0x0455)},
       "?"},
      {"a tag record reading und is a tag",
       {win_name(300, "ar", 0x0401), win_name(300, "tagged", 0x8000)},
       "ar"},
      {"a tag record reading en counts as en",
       {record(0, 3, 0, 300, utf16be("uni")), win_name(300, "en", 0x8001)},
       "en"},
      {"first of equals", {win_name(300, "one"), win_name(300, "two")}, "one"},
      {"other IDs do not interfere", {win_name(301, "other"), win_name(300, "ar", 0x0401)}, "ar"},
  };
  for (const auto& c : cases) {
    Parse parse;
    ASSERT_TRUE(parse(name_table(c.records, tags)).has_value()) << c.what;
    EXPECT_EQ(name_string_by_id(parse.index, 300, parse.budget).value(), c.expected) << c.what;
  }
}

TEST(NameStringById, Charges) {
  Parse parse;
  ASSERT_TRUE(parse(name_table({win_name(256, "\xC3\xA9\xF0\x9F\x98\x80"),
                                record(3, 2, 0x0409, 257, {0x82, 0xA0})}))
                  .has_value());
  const Budget before = parse.budget;

  // A lookup for an absent ID returns nullopt and charges nothing.
  EXPECT_EQ(name_string_by_id(parse.index, 258, parse.budget).value(), std::nullopt);
  EXPECT_EQ(parse.budget.work_items, before.work_items);
  EXPECT_EQ(parse.budget.metadata_bytes, before.metadata_bytes);

  EXPECT_EQ(name_string_by_id(parse.index, 256, parse.budget).value(), "\xC3\xA9\xF0\x9F\x98\x80");
  // Decoding charges one work item per character and one metadata byte per UTF-8 byte: "é" takes 2
  // bytes and the emoji 4.
  EXPECT_EQ(parse.budget.work_items, before.work_items + 2);          // two characters
  EXPECT_EQ(parse.budget.metadata_bytes, before.metadata_bytes + 6);  // six UTF-8 bytes

  // The undecoded encoding yields an empty string with no further work.
  EXPECT_EQ(name_string_by_id(parse.index, 257, parse.budget).value(), "");
  EXPECT_EQ(parse.budget.work_items, before.work_items + 2);

  // Decoding the two characters again needs work + 2, which is limit + 1, so the call fails with
  // that number.
  const std::uint64_t limit = parse.budget.work_items + 1;
  parse.limits.max_work_items = limit;
  EXPECT_EQ(
      error_text(name_string_by_id(parse.index, 256, parse.budget)),
      "Work limit " + std::to_string(limit) + " exceeded (" + std::to_string(limit + 1) + ")");
}

TEST(NameStringById, EmptyIndexHasNoNames) {
  Limits limits;
  Budget budget = start_budget(limits).value();
  // A default NameIndex finds nothing and charges no work, here with a budget started without a
  // clock.
  EXPECT_EQ(name_string_by_id(NameIndex{}, 1, budget).value(), std::nullopt);
  EXPECT_EQ(budget.work_items, 0u);
}

}  // namespace
}  // namespace tolvane
