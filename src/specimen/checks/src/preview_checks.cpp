/*
 * Decides whether a face can show a text. It first asks the face's own character map for each
 * counted character, and only when none is missing shapes the text with HarfBuzz and counts glyph
 * id 0. make_catalogue_sample combines the caller's check of a language's sample with a map lookup
 * of that language's exemplar letters to choose the full sample, the covered letters or nothing.
 * The remaining functions format code point labels for the characters reported missing.
 */
#include "specimen/preview_checks.h"

#include <fmt/format.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "base/utf8.h"
#include "fontindex/coverage.h"
#include "fontindex/face_builder.h"
#include "fontindex/font_file.h"

namespace tolvane {
namespace {

// Line feed, carriage return, byte-order mark, zero-width, directional and invisible formatting
// characters are never counted.
bool skipped(char32_t c) {
  return c == 0x000A || c == 0x000D || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F);
}

// Tab, thin space and narrow no-break space are looked up as U+0020.
char32_t asked_as(char32_t c) {
  return (c == 0x0009 || c == 0x2009 || c == 0x202F) ? U' ' : c;
}

// A null map, or a lookup giving glyph 0, counts as unmapped.
bool maps(const CharacterMap* map, char32_t c) {
  return map && cmap_lookup(*map, c).value_or(0) != 0;
}

// Sorted, each once. The characters come as ascending runs (a text's missing characters, then an
// exemplar row's, which is ascending): the runs are merged, which a row of thousands of
// characters needs far more than a sort.
void sort_unique(std::vector<char32_t>& v, std::size_t second_run = 0) {
  // With the default second_run of 0 the first run is empty, so a sorted vector is merged
  // trivially and an unsorted one is sorted. Example with second_run 2: {U+0628, U+062A, U+0627,
  // U+0628} merges to {0627, 0628, 0628, 062A}, then dedups to three.
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(std::min(second_run, v.size()));
  if (std::is_sorted(v.begin(), middle) && std::is_sorted(middle, v.end())) {
    std::inplace_merge(v.begin(), middle, v.end());
  } else {
    std::sort(v.begin(), v.end());
  }
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The face as our reader opens it: its table directory, and its character map when it has a
// usable one. Nothing when the face does not open.
struct OpenedFace {
  std::optional<CharacterMap> map;
};

// Fails only when the table directory does not read; a face with no cmap table or no usable
// subtable opens with an empty map, so every counted character is missing.
std::optional<OpenedFace> open_face(ByteView font, std::uint32_t face_index) {
  const auto directory = read_face_directory(font, face_index);
  if (!directory) return std::nullopt;
  OpenedFace face;
  if (const auto cmap = directory->tables.find("cmap")) face.map = select_face_cmap(*cmap);
  return face;
}

template <class T, void (*Destroy)(T*)>
struct HbDelete {
  void operator()(T* p) const { Destroy(p); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDelete<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDelete<hb_face_t, hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDelete<hb_font_t, hb_font_destroy>>;
using HbBuffer = std::unique_ptr<hb_buffer_t, HbDelete<hb_buffer_t, hb_buffer_destroy>>;

}  // namespace

std::vector<char32_t> missing_chars_of_text(const CharacterMap* map, std::string_view text) {
  std::vector<char32_t> missing;
  for_each_code_point(text, [&](char32_t c) {
    if (!skipped(c) && !maps(map, asked_as(c))) missing.push_back(c);
  });
  return missing;
}

// The map test runs first; any missing character returns with shaped_glyphs left at 0 and HarfBuzz
// is never called.
PreviewCheck check_preview_run(ByteView font, std::uint32_t face_index, std::string_view text) {
  const auto face = open_face(font, face_index);
  if (!face) return PreviewCheck::failed(kCheckRendererCannotRead);
  PreviewCheck check;
  check.missing = missing_chars_of_text(face->map ? &*face->map : nullptr, text);
  sort_unique(check.missing);
  if (!check.missing.empty()) return check;

  // HarfBuzz takes the blob length as unsigned and the text length as int; larger inputs fail
  // instead of being truncated.
  if (font.size() > UINT_MAX || text.size() > INT_MAX)
    return PreviewCheck::failed(kCheckShaperCannotRead);
  // Read-only mode lends the bytes without copying, so font must outlive blob, which it does
  // within this call.
  const HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(font.data()),
                                   static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr));
  const HbFace hb_face(hb_face_create(blob.get(), face_index));
  // HarfBuzz answers a face it cannot read with its empty face: no glyphs at all.
  if (hb_face_get_glyph_count(hb_face.get()) == 0)
    return PreviewCheck::failed(kCheckShaperCannotRead);
  const HbFont hb_font(hb_font_create(hb_face.get()));
  const HbBuffer buffer(hb_buffer_create());
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf8(buffer.get(), text.data(), length, 0, length);
  // Script, direction and language are guessed from the text; the null feature list means default
  // features.
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(hb_font.get(), buffer.get(), nullptr, 0);
  if (!hb_buffer_allocation_successful(buffer.get()))
    return PreviewCheck::failed(kCheckShaperCannotRead);

  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
  check.shaped_glyphs = count;
  // After shaping, each info's codepoint field holds a glyph id, and id 0 is .notdef.
  check.notdef_glyphs = static_cast<std::uint64_t>(std::count_if(
      glyphs, glyphs + count, [](const hb_glyph_info_t& g) { return g.codepoint == 0; }));
  return check;
}

CatalogueSample make_catalogue_sample(const CatalogueLanguage& language,
                                      const std::optional<CheckedFace>& face,
                                      const RunCheck& check) {
  const PreviewCheck sample_check = check(language.sample);
  std::vector<char32_t> missing = sample_check.missing;
  // Exemplar letters are appended after this index, so sort_unique can merge the two sorted runs.
  const std::size_t from_row = missing.size();
  std::string covered;
  const ExemplarRow* row = find_exemplar_row(language.code);
  // With no face bytes, or with bytes that do not open, the exemplar row is skipped and only the
  // sample's own check decides.
  const auto opened = face ? open_face(face->bytes, face->face_index) : std::nullopt;
  if (row && opened) {
    const CharacterMap* map = opened->map ? &*opened->map : nullptr;
    for_each_code_point(row->characters, [&](char32_t letter) {
      if (maps(map, letter))
        append_utf8(covered, letter);
      else
        missing.push_back(letter);
    });
  }
  sort_unique(missing, from_row);

  CatalogueSample sample;
  if (!sample_check.error && sample_check.notdef_glyphs == 0 && missing.empty()) {
    sample.text = std::string(language.sample);
    sample.complete = true;
    return sample;
  }
  // covered holds the mapped exemplar letters in row order; it becomes the text only when its own
  // check passes, otherwise the text stays empty.
  if (check(covered).passes()) sample.text = std::move(covered);
  sample.missing = std::move(missing);
  return sample;
}

std::string codepoint_label(char32_t c) {
  // At least four digits, more when needed: U+0628, U+1F600.
  return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
}

std::string char_or_codepoint_text(char32_t c, bool interface_maps_it) {
  return interface_maps_it ? utf8_of(c) : codepoint_label(c);
}

// For example, U+0628 mapped by an interface font gives "ب (U+0628)", and an unmapped one gives
// "U+0628 (U+0628)"; entries are joined by " · ".
std::string join_codepoint_texts(const std::vector<char32_t>& chars,
                                 const std::function<bool(char32_t)>& interface_maps) {
  std::string out;
  for (const char32_t c : chars) {
    if (!out.empty()) out += " \u00B7 ";
    out += fmt::format("{} ({})", char_or_codepoint_text(c, interface_maps(c)), codepoint_label(c));
  }
  return out;
}

}  // namespace tolvane
