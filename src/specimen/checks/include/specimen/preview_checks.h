#pragma once

// The system never shows a sample text in a face that cannot draw it. A check finds the
// characters of a text that the face's character map lacks and, when there are none, shapes
// the text with HarfBuzz (default features, script, direction and language guessed from the
// text) and counts the glyphs and the .notdef glyphs among them.
//
// Everything here is pure and works on font bytes; the interface keeps the results in two
// bounded caches keyed by plain values (CheckCache below).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/readers.h"
#include "langs/catalogue.h"

namespace tolvane {

// The check's own error texts: English only, never shown as they stand.
inline constexpr std::string_view kCheckFaceNotInstalled = "face is not installed";
inline constexpr std::string_view kCheckFamilyNotSingle =
    "preview family must contain exactly one face";
inline constexpr std::string_view kCheckFaceBytesUnavailable = "face bytes unavailable";
inline constexpr std::string_view kCheckRendererCannotRead = "renderer cannot read this face";
inline constexpr std::string_view kCheckShaperCannotRead = "shaper cannot read this face";

struct PreviewCheck {
  std::vector<char32_t> missing;     // unmapped characters of the text, ascending, once each
  std::optional<std::string> error;  // the check could not be made
  std::uint64_t notdef_glyphs = 0;   // shaped glyphs with glyph id 0
  std::uint64_t shaped_glyphs = 0;   // 0 whenever `missing` or `error` is set

  bool passes() const { return !error && notdef_glyphs == 0 && missing.empty(); }
  bool operator==(const PreviewCheck&) const = default;

  static PreviewCheck failed(std::string_view why) { return {{}, std::string(why), 0, 0}; }
};

// The characters of a UTF-8 text, in text order and with repeats, that the face cannot map
// (`map` null: the face has no usable map, so every counted character). Line breaks, the
// byte-order mark, zero-width and directional formatting characters are not counted; a tab, a
// thin space and a narrow no-break space are asked as U+0020 but reported as themselves.
std::vector<char32_t> missing_chars_of_text(const CharacterMap* map, std::string_view text);

// Checks a text against face `face_index` of font bytes the font reader accepted.
PreviewCheck check_preview_run(ByteView font, std::uint32_t face_index, std::string_view text);

// What one catalogue language can show in a face.
struct CatalogueSample {
  std::string text;               // the full sample, the covered exemplar letters, or empty
  std::vector<char32_t> missing;  // of the sample and the exemplar letters, ascending, once each
  bool complete = false;          // `text` is the full sample

  bool operator==(const CatalogueSample&) const = default;
};

// The installed bytes of a preview face.
struct CheckedFace {
  ByteView bytes;
  std::uint32_t face_index = 0;
};

// Checks one text against the face (the interface passes its cached check).
using RunCheck = std::function<PreviewCheck(std::string_view text)>;

// The catalogue sample of `language` in a face: the full sample when it shapes without .notdef
// and every exemplar letter is mapped; else the covered exemplar letters when they pass their
// own check; else nothing. `face` is absent when the face's bytes are not installed: then only
// the sample's own check counts, and the interface must not cache the result.
CatalogueSample make_catalogue_sample(const CatalogueLanguage& language,
                                      const std::optional<CheckedFace>& face,
                                      const RunCheck& check);

// "U+0628": at least four upper-case hexadecimal digits.
std::string codepoint_label(char32_t c);

// The character itself when an interface font maps it, else its code point label.
std::string char_or_codepoint_text(char32_t c, bool interface_maps_it);

// "{text} (U+XXXX)" per character, joined by " · "; `interface_maps` tells whether some
// interface font maps a character.
std::string join_codepoint_texts(const std::vector<char32_t>& chars,
                                 const std::function<bool(char32_t)>& interface_maps);

// Cache keys: a family identity (different families, different texts) with the checked text
// or the catalogue language code.
struct PreviewRunKey {
  std::string family;
  std::string text;
  auto operator<=>(const PreviewRunKey&) const = default;
};
struct CatalogueKey {
  std::string family;
  std::string language;
  auto operator<=>(const CatalogueKey&) const = default;
};

inline constexpr std::size_t kCheckCacheLimit = 256;

// An ordered map that is emptied whole before an insert finds it holding 256 entries or more,
// so it never holds more than 256. Only results without an error belong in it.
template <class Key, class Value>
class CheckCache {
 public:
  const Value* find(const Key& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  void insert(Key key, Value value) {
    if (entries_.size() >= kCheckCacheLimit) entries_.clear();
    entries_.insert_or_assign(std::move(key), std::move(value));
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<Key, Value> entries_;
};

using PreviewRunCache = CheckCache<PreviewRunKey, PreviewCheck>;
using CatalogueCache = CheckCache<CatalogueKey, CatalogueSample>;

}  // namespace tolvane
