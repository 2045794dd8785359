/*
 * Derives display and style names from a face's name slots and defines the library's name order.
 * normalize_name collapses White_Space and lower-cases. compare_names splits names into non-Arabic
 * and Arabic-initial groups and consults a per-thread Arabic collator only within the Arabic
 * group. It falls back to normalised and then raw bytes, so distinct texts never compare equal. A
 * separate path for ASCII names compares normalised forms without building them. style_sort_key
 * ranks the faces of a family, and is_system_private decides which faces are hidden.
 */
#include "model/names.h"

#include <fmt/format.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "model/names_detail.h"

namespace tolvane {
namespace {

const std::string& unnamed_font() {
  // Allocated once and never freed, so the reference stays valid even during static destruction.
  static const std::string& text = *new std::string("Unnamed font");
  return text;
}

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Space plus tab, line feed, vertical tab, form feed and carriage return (0x09 to 0x0D).
bool is_ascii_white_space(char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Present, and not only White_Space.
bool usable(const std::optional<std::string>& slot) {
  if (!slot) return false;
  const std::string_view text = *slot;
  std::size_t pos = 0;
  // Returns at the first code point that is not White_Space, so an empty string is unusable.
  while (pos < text.size())
    if (!is_white_space(decode_utf8_lenient(text, pos))) return true;
  return false;
}

// Indexed by the numeric Slope value; style_name falls back to "Upright" for any value past the
// end.
constexpr std::array<std::string_view, 3> kSlopeNames = {"Upright", "Italic", "Oblique"};
// Compared against the normalised style name, so "Regular" and " REGULAR " both match but "Regular
// Italic" does not.
constexpr std::array<std::string_view, 4> kRegularWords = {"book", "roman", "normal", "regular"};

bool in_arabic_initial_ranges(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x0870 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

// The process-wide Arabic collator: made on the first comparison of two Arabic names, never
// retried when it cannot be made, never destroyed (detached threads may still compare). ICU
// does not promise that one collator compares on several threads at once, and the library
// model compares on several: each thread uses its own copy.
const icu::Collator* arabic_collator() {
  static const icu::Collator* const collator = []() -> const icu::Collator* {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("ar"), status));
    if (U_FAILURE(status) || !made) return nullptr;
    // Secondary strength makes case-only differences equal, and such names then fall through to
    // the byte comparisons in compare_names_with.
    made->setStrength(icu::Collator::SECONDARY);
    return made.release();
  }();
  if (collator == nullptr) return nullptr;
  thread_local const std::unique_ptr<icu::Collator> own(collator->clone());
  // A failed clone leaves own null, and this thread then uses the shared collator.
  return own ? own.get() : collator;
}

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return c < 0   ? std::strong_ordering::less
         : c > 0 ? std::strong_ordering::greater
                 : std::strong_ordering::equal;
}

// The normalised forms of two ASCII names compared without building them.
std::strong_ordering compare_normalized_ascii(std::string_view a, std::string_view b) {
  // Yields the next byte of the normalised form, or -1 at its end.
  struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    bool started = false;
    int next() {
      // Leading White_Space is skipped without output; an inner run yields one space only if text
      // follows, so "  Foo  Bar " reads f, o, o, space, b, a, r, then -1.
      if (pos < text.size() && is_ascii_white_space(text[pos])) {
        while (pos < text.size() && is_ascii_white_space(text[pos])) ++pos;
        if (started && pos < text.size()) return ' ';
      }
      if (pos >= text.size()) return -1;
      started = true;
      return static_cast<unsigned char>(ascii_lower(text[pos++]));
    }
  };
  Reader ra{a}, rb{b};
  while (true) {
    const int ca = ra.next(), cb = rb.next();
    // The -1 at one end puts a proper prefix first, so "ab" precedes "ab c".
    if (ca != cb) return ca < cb ? std::strong_ordering::less : std::strong_ordering::greater;
    if (ca < 0) return std::strong_ordering::equal;
  }
}

}  // namespace

const std::string& display_name(const FaceRecord& face) {
  const FaceNames& n = face.names;
  for (const auto* slot :
       {&n.typographic_family, &n.wws_family, &n.family, &n.full_name, &n.postscript_name})
    if (usable(*slot)) return **slot;
  return unnamed_font();
}

std::string style_name(const FaceRecord& face) {
  const FaceNames& n = face.names;
  for (const auto* slot : {&n.typographic_subfamily, &n.wws_subfamily, &n.subfamily})
    if (usable(*slot)) return **slot;
  const auto slope = static_cast<std::size_t>(face.slope);
  // For example, weight 700, width 5 and a slope of value 1 give "700 5 Italic".
  return fmt::format("{} {} {}", face.weight, face.width,
                     slope < kSlopeNames.size() ? kSlopeNames[slope] : "Upright");
}

std::string normalize_name(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  // ASCII text takes a byte loop with ASCII lower-casing; other text finds White_Space by code
  // point and runs the full Unicode lower-case mapping on the joined result.
  if (is_ascii(text)) {
    bool gap = false;
    for (const char c : text) {
      if (is_ascii_white_space(c)) {
        gap = true;
        continue;
      }
      // A space is written only between two kept runs: a gap before any output is dropped, and a
      // trailing gap is never flushed.
      if (gap && !joined.empty()) joined.push_back(' ');
      gap = false;
      joined.push_back(ascii_lower(c));
    }
    return joined;
  }
  bool gap = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (is_white_space(decode_utf8_lenient(text, pos))) {
      gap = true;
      continue;
    }
    if (gap && !joined.empty()) joined.push_back(' ');
    gap = false;
    // Copies the original bytes of the code point, not a re-encoding of it.
    joined.append(text, at, pos - at);
  }
  return lower_case_full(joined);
}

bool is_arabic_initial(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = decode_utf8_lenient(text, pos);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    // Digits, punctuation and non-letters below U+00AA are skipped, so "123 نسخ" is
    // Arabic-initial: its first letter is in U+0600 to U+06FF.
    if (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
      return in_arabic_initial_ranges(c);
  }
  return false;
}

std::strong_ordering compare_names(std::string_view a, std::string_view b) {
  return model_detail::compare_names_with(a, b, &arabic_collator);
}

std::strong_ordering model_detail::compare_names_with(std::string_view a, std::string_view b,
                                                      const icu::Collator* (*collator_of)()) {
  const bool arabic_a = is_arabic_initial(a);
  const bool arabic_b = is_arabic_initial(b);
  // Arabic-initial names sort after all others, whatever their content.
  if (arabic_a != arabic_b)
    return arabic_a ? std::strong_ordering::greater : std::strong_ordering::less;
  if (arabic_a) {
    // With no collator, a failed comparison or an equal result, Arabic names fall through to the
    // normalised comparison.
    if (const icu::Collator* collator = collator_of()) {
      UErrorCode status = U_ZERO_ERROR;
      const UCollationResult r = collator->compareUTF8(
          icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
          icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
      if (U_SUCCESS(status) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  const auto normalized = is_ascii(a) && is_ascii(b)
                              ? compare_normalized_ascii(a, b)
                              : compare_bytes(normalize_name(a), normalize_name(b));
  if (normalized != std::strong_ordering::equal) return normalized;
  // Raw bytes break ties between texts that normalise alike, so "Foo" precedes "foo" because 'F'
  // is 0x46.
  return compare_bytes(a, b);
}

StyleSortKey style_sort_key(const FaceRecord& face) {
  return model_detail::style_sort_key_of(face, normalize_name(style_name(face)));
}

StyleSortKey model_detail::style_sort_key_of(const FaceRecord& face,
                                             std::string_view normalized_style) {
  StyleSortKey key;
  key.sloped = face.slope != Slope::Upright;
  // The distance counts both ways, so weights 300 and 500 both give 100.
  key.weight_distance =
      static_cast<std::uint16_t>(face.weight > 400 ? face.weight - 400 : 400 - face.weight);
  key.width_distance = static_cast<std::uint16_t>(face.width > 5 ? face.width - 5 : 5 - face.width);
  // Starts as non-regular; only an exact match with one of the four words clears it.
  key.non_regular = true;
  for (const std::string_view word : kRegularWords)
    if (normalized_style == word) key.non_regular = false;
  return key;
}

bool is_system_private(const FaceRecord& face) {
  const std::string_view name = display_name(face);
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t at = pos;
    // Only the first non-White_Space code point is checked; the face is private if it is a '.'
    // byte.
    if (!is_white_space(decode_utf8_lenient(name, pos))) {
      if (name[at] == '.') return true;
      break;
    }
  }
  // The last component of the path, read from its text: no path object is built for it.
  const std::string_view path = face.path.native();
  // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole path is then
  // taken as the file name.
  const std::string_view file = path.substr(path.rfind('/') + 1);
  return !file.empty() && file.front() == '.';
}

}  // namespace tolvane
