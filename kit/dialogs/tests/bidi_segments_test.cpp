#include "dialogs/bidi_segments.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace tolvane {
namespace {

// A segment written as its text, with "<" before a right-to-left one and "_" for a space
// segment: "<سلام", "<_", "world".
std::string describe(const BidiSegment& s) {
  std::string out = s.rtl ? "<" : "";
  out += s.is_space ? "_" : s.text;
  return out;
}

std::vector<std::string> describe(const std::vector<BidiSegment>& segments) {
  std::vector<std::string> out;
  for (const auto& s : segments) out.push_back(describe(s));
  return out;
}

struct SegmentCase {
  const char* text;
  bool rtl_base;
  std::vector<std::string> segments;
  std::vector<std::size_t> order;
};

TEST(BidiSegments, SegmentsAndVisualOrder) {
  const SegmentCase cases[] = {
      {"abc", false, {"abc"}, {0}},
      {"abc", true, {"abc"}, {0}},
      {"سلام world", true, {"<سلام", "<_", "world"}, {2, 1, 0}},
      {"سلام world", false, {"<سلام", "_", "world"}, {0, 1, 2}},
      {"عدد 123", true, {"<عدد", "<_", "123"}, {2, 1, 0}},
      {"عدد ١٢٣", true, {"<عدد", "<_", "١٢٣"}, {2, 1, 0}},
      {"عدد 123", false, {"<عدد", "_", "123"}, {0, 1, 2}},
      {"(مثال)", true, {"<(", "<مثال", "<)"}, {2, 1, 0}},
      {"(مثال)", false, {"(", "<مثال", ")"}, {0, 1, 2}},
      {"مرحبا (abc) عالم",
       true,
       {"<مرحبا", "<_", "<(", "abc", "<)", "<_", "<عالم"},
       {6, 5, 4, 3, 2, 1, 0}},
      {"abc (سلام) def", false, {"abc", "_", "(", "<سلام", ")", "_", "def"}, {0, 1, 2, 3, 4, 5, 6}},
      {"hello سلام عليكم world",
       false,
       {"hello", "_", "<سلام", "<_", "<عليكم", "_", "world"},
       {0, 1, 4, 3, 2, 5, 6}},
      {"كتاب ABC 2024", true, {"<كتاب", "<_", "ABC", "_", "2024"}, {2, 3, 4, 1, 0}},
      {"السعر 25 (تقريبا)",
       true,
       {"<السعر", "<_", "25", "<_", "<(", "<تقريبا", "<)"},
       {6, 5, 4, 3, 2, 1, 0}},
      // Hebrew letters are right to left like Arabic ones; a run of them splits from Arabic.
      {"שלום עולם", true, {"<שלום", "<_", "<עולם"}, {2, 1, 0}},
      {"שלום עולם", false, {"<שלום", "<_", "<עולם"}, {2, 1, 0}},
      {"שנת 2024", true, {"<שנת", "<_", "2024"}, {2, 1, 0}},
      {"שנת 2024", false, {"<שנת", "_", "2024"}, {0, 1, 2}},
      {"שלוםسلام", true, {"<שלום", "<سلام"}, {1, 0}},
      // Vowel points stay with their letters.
      {"שָׁלוֹם", true, {"<שָׁלוֹם"}, {0}},
      {"ܫܠܳܡܳܐ", true, {"<ܫܠܳܡܳܐ"}, {0}},
      {"cafe\u0301 عربي", true, {"cafe\u0301", "<_", "<عربي"}, {2, 1, 0}},
      // Arabic Extended-B letters, Extended-C marks and the mathematical letters are Arabic.
      {"\u0870\u0628", true, {"<\u0870\u0628"}, {0}},
      {"\u0628\U00010EFD", true, {"<\u0628\U00010EFD"}, {0}},
      {"\U0001EE01\U0001EE02", true, {"<\U0001EE01\U0001EE02"}, {0}},
      // The separators are neutral: between digits they join the digits.
      {"1٫5", true, {"1٫5"}, {0}},
      {"a  b", false, {"a", "_", "_", "b"}, {0, 1, 2, 3}},
      {"a\tb", false, {"a\tb"}, {0}},
      {"", true, {}, {}},
      {"", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.rtl_base ? " (rtl)" : " (ltr)"));
    const auto segments = bidi_segments(c.text, c.rtl_base);
    EXPECT_EQ(describe(segments), c.segments);
    EXPECT_EQ(bidi_visual_order(segments, c.rtl_base), c.order);
  }
}

// A closing bracket takes the direction its opening partner resolved to; brackets without a
// partner on the line resolve from their neighbours as every other neutral does.
TEST(BidiSegments, BracketPairsKeepOneDirection) {
  const SegmentCase cases[] = {
      {"مرحبا 123 (test)", true, {"<مرحبا", "<_", "123", "_", "(test)"}, {2, 3, 4, 1, 0}},
      {"مرحبا 123 (test)", false, {"<مرحبا", "_", "123", "_", "(test)"}, {0, 1, 2, 3, 4}},
      {"مرحبا 1 «test».", true, {"<مرحبا", "<_", "1", "_", "«test»", "<."}, {5, 2, 3, 4, 1, 0}},
      // An Arabic word in brackets, at the end of either line.
      {"abc (سلام)", false, {"abc", "_", "(", "<سلام", ")"}, {0, 1, 2, 3, 4}},
      {"abc (سلام)", true, {"abc", "<_", "<(", "<سلام", "<)"}, {4, 3, 2, 1, 0}},
      // Nested pairs each keep their own direction.
      {"مرحبا (a [b])", true, {"<مرحبا", "<_", "<(", "a", "_", "[b]", "<)"}, {6, 3, 4, 5, 2, 1, 0}},
      // A closing bracket closes the nearest open one of its kind.
      {"مرحبا (a) b)",
       true,
       {"<مرحبا", "<_", "<(", "a", "<)", "_", "b", "<)"},
       {7, 5, 6, 4, 3, 2, 1, 0}},
      // No partner on the line: as before.
      {"مرحبا test)", true, {"<مرحبا", "<_", "test", "<)"}, {3, 2, 1, 0}},
      {"مرحبا 1 (test", true, {"<مرحبا", "<_", "1", "_", "(test"}, {2, 3, 4, 1, 0}},
      {"مرحبا 1 (test]", true, {"<مرحبا", "<_", "1", "_", "(test", "<]"}, {5, 2, 3, 4, 1, 0}},
      {"مرحبا 1 )test(", true, {"<مرحبا", "<_", "1", "_", ")test", "<("}, {5, 2, 3, 4, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.rtl_base ? " (rtl)" : " (ltr)"));
    const auto segments = bidi_segments(c.text, c.rtl_base);
    EXPECT_EQ(describe(segments), c.segments);
    EXPECT_EQ(bidi_visual_order(segments, c.rtl_base), c.order);
  }
}

TEST(BidiSegments, CharClasses) {
  using enum BidiCharClass;
  const std::pair<char32_t, BidiCharClass> cases[] = {
      {U'0', Ltr},     {U'9', Ltr},       {0x0660, Ltr},     {0x06F9, Ltr},      {0x0628, Rtl},
      {0x064E, Rtl},   {0x0600, Rtl},     {0x066B, Neutral}, {0x066C, Neutral},  {0x0750, Rtl},
      {0x08A0, Rtl},   {0xFB50, Rtl},     {0xFEFC, Rtl},     {0x0870, Rtl},      {0x10EC2, Rtl},
      {0x1EE00, Rtl},  {0x05D0, Rtl},     {0x0710, Rtl},     {0x0780, Rtl},      {0x07CA, Rtl},
      {0x07C1, Rtl},   {0x10800, Rtl},    {U'A', Ltr},       {U'z', Ltr},        {0x00AA, Ltr},
      {0x03B1, Ltr},   {0x0416, Ltr},     {0x4E00, Ltr},     {U' ', Neutral},    {U'(', Neutral},
      {U'.', Neutral}, {0x00AB, Neutral}, {0x200D, Neutral}, {0x1F600, Neutral},
  };
  for (const auto& [c, expected] : cases) {
    const char32_t one[] = {c};
    EXPECT_EQ(bidi_char_class(one), std::vector<BidiCharClass>{expected})
        << std::hex << static_cast<std::uint32_t>(c);
  }
  // A non-spacing mark takes the class of what it follows; alone it keeps its own.
  const char32_t marks[] = {0x05E9, 0x05B8, U'e', 0x0301, U' ', 0x0301, 0x05B8};
  EXPECT_EQ(bidi_char_class(marks),
            (std::vector<BidiCharClass>{Rtl, Rtl, Ltr, Ltr, Neutral, Neutral, Neutral}));
  const char32_t lone[] = {0x05B8};
  EXPECT_EQ(bidi_char_class(lone), std::vector<BidiCharClass>{Ltr});  // Alphabetic
}

TEST(BidiSegments, IllFormedUtf8BecomesReplacementCharacters) {
  const auto segments = bidi_segments(
      "a\xFF"
      "b",
      false);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text,
            "a\uFFFD"
            "b");
}

TEST(BidiSegments, Mirroring) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"a(b)", "a)b(", "(b)a"},
      {"«x»", "»x«", "«x»"},
      {"<[{}]>", ">]}{[<", "<[{}]>"},
      {"سلام (1)", "سلام )1(", "(1) مالس"},
      {"", "", ""},
  };
  for (const auto& [text, mirrored, reversed] : cases) {
    std::string out = "=";
    push_mirrored(text, out);
    EXPECT_EQ(out, std::string("=") + mirrored) << text;
    EXPECT_EQ(out.size(), std::string_view(text).size() + 1) << text;
    out = "=";
    push_reversed_mirrored(text, out);
    EXPECT_EQ(out, std::string("=") + reversed) << text;
  }
}

// Any bytes at all: the segments cover the text (read leniently) exactly once, in order, with
// no empty segment, and the visual order is a permutation.
TEST(BidiSegments, AnyInputIsCoveredOnce) {
  const char32_t alphabet[] = {U'a',   U' ',   U'(',   U')',   U'1',   0x0628, 0x0661, 0x05D0,
                               0x05B8, 0x0301, 0x202E, 0x2069, 0x200D, 0x066B, U'\t',  0x1F600};
  std::mt19937 random(20240601);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      if (random() % 10 == 0)
        text += static_cast<char>(0x80 + random() % 0x80);  // a stray byte
      else
        append_utf8(text, alphabet[random() % std::size(alphabet)]);
    }
    for (bool rtl_base : {false, true}) {
      const auto segments = bidi_segments(text, rtl_base);
      std::string joined;
      for (const auto& segment : segments) {
        EXPECT_FALSE(segment.text.empty());
        EXPECT_EQ(segment.is_space, segment.text == " ");
        joined += segment.text;
      }
      EXPECT_EQ(joined, to_valid_utf8_lossy(text));
      auto order = bidi_visual_order(segments, rtl_base);
      std::sort(order.begin(), order.end());
      for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
      std::string mirrored;
      push_reversed_mirrored(text, mirrored);
      EXPECT_TRUE(is_valid_utf8(mirrored));
    }
  }
}

// The whole line as it appears on screen: the segments in display order, right-to-left ones
// reversed with mirrored brackets.
std::string displayed(std::string_view text, bool rtl_base) {
  const auto segments = bidi_segments(text, rtl_base);
  std::string out;
  for (std::size_t i : bidi_visual_order(segments, rtl_base)) {
    if (segments[i].rtl)
      push_reversed_mirrored(segments[i].text, out);
    else
      out += segments[i].text;
  }
  return out;
}

std::string icu_displayed(std::string_view text, bool rtl_base) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
  ubidi_setPara(bidi.get(), source.getBuffer(), source.length(), rtl_base ? 1 : 0, nullptr,
                &status);
  std::u16string reordered(static_cast<std::size_t>(source.length()) + 16, u'\0');
  const int32_t length =
      ubidi_writeReordered(bidi.get(), reordered.data(), static_cast<int32_t>(reordered.size()),
                           UBIDI_DO_MIRRORING, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::string out;
  icu::UnicodeString(reordered.data(), length).toUTF8String(out);
  return out;
}

// Lines where the small reordering is meant to give what the full algorithm gives: Arabic,
// Hebrew and Latin words, digits inside right-to-left lines, brackets, trailing spaces. (Digits
// that follow right-to-left text in a left-to-right line are where the two part: the segments
// keep such digits left to right of their own.)
TEST(BidiSegments, VisualOrderAgreesWithTheFullAlgorithm) {
  const std::pair<const char*, bool> lines[] = {
      {"abc", false},
      {"abc def", true},
      {"abc ", true},
      {"سلام ", false},
      {"سلام world", true},
      {"سلام world", false},
      {"عدد 123", true},
      {"العدد ١٢٣", true},
      {"(مثال)", true},
      {"(مثال)", false},
      {"مرحبا (abc) عالم", true},
      {"abc (سلام) def", false},
      {"سلام (abc)", false},
      {"hello سلام عليكم world", false},
      {"كتاب ABC 2024", true},
      {"السعر 25 (تقريبا)", true},
      {"نص «مقتبس» هنا", true},
      {"quote «نص» here", false},
      {"שלום עולם", true},
      {"שלום עולם", false},
      {"שנת 2024", true},
      {"Tolvane Font مكتبة الخطوط", false},
      {"حول Tolvane Font", true},
  };
  for (const auto& [text, rtl_base] : lines)
    EXPECT_EQ(displayed(text, rtl_base), icu_displayed(text, rtl_base))
        << text << (rtl_base ? " (rtl)" : " (ltr)");
}

}  // namespace
}  // namespace tolvane
