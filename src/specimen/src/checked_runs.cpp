/*
 * Connects the preview checks to the fonts the interface has installed. It finds a family's single
 * font data in the context's font definitions, checks texts or catalogue samples against those
 * bytes, and keeps the results in two caches held in the context's UI memory. catalogue_sample
 * checks its texts through checked_preview_run, so its runs fill the run cache too. Results with
 * an error, and samples made while the face had no bytes, are not stored, so a later call makes
 * them again. The remaining functions ask whether a font of the proportional interface family maps
 * a character.
 */
#include "specimen/checked_runs.h"

#include <optional>
#include <utility>

#include "glyphs/glyph_pages.h"

namespace tolvane {
namespace {

ByteView view_of(const gui::FontData& data) {
  const auto span = data.bytes.span();
  return ByteView(span.data(), span.size());
}

}  // namespace

PreviewRunCache& checked_preview_runs(gui::Context& ctx) {
  // The id is made once from the memory name; memory().data returns the cache stored under it.
  static const gui::Id id = gui::Id::make(kCheckedPreviewRunsMemory);
  return ctx.memory().data<PreviewRunCache>(id);
}

CatalogueCache& checked_catalogue(gui::Context& ctx) {
  static const gui::Id id = gui::Id::make(kCheckedCatalogueMemory);
  return ctx.memory().data<CatalogueCache>(id);
}

Result<gui::FontDataRef, std::string_view> preview_face_bytes(gui::Context& ctx,
                                                              const gui::FontFamily& family) {
  const auto defs = ctx.font_definitions();
  const auto keys = defs->families.find(family);
  if (keys == defs->families.end()) return fail(kCheckFaceNotInstalled);
  // Zero keys and more than one key both fail the same way, since a single face is needed.
  if (keys->second.size() != 1) return fail(kCheckFamilyNotSingle);
  const auto data = defs->font_data.find(keys->second.front());
  if (data == defs->font_data.end() || !data->second) return fail(kCheckFaceBytesUnavailable);
  return data->second;
}

PreviewCheck checked_preview_run(gui::Context& ctx, const gui::FontFamily& family,
                                 std::string_view text) {
  // The key pairs the family's identity with the text, so the same text in another family is a
  // separate entry.
  PreviewRunKey key{family.identity(), std::string(text)};
  if (const PreviewCheck* cached = checked_preview_runs(ctx).find(key)) return *cached;
  const auto face = preview_face_bytes(ctx, family);
  if (!face) return PreviewCheck::failed(face.error());
  // The data stays alive through `face` while it is shaped, whatever the definitions do.
  PreviewCheck check = check_preview_run(view_of(**face), (*face)->index, text);
  if (!check.error) checked_preview_runs(ctx).insert(std::move(key), check);
  return check;
}

CatalogueSample catalogue_sample(gui::Context& ctx, const gui::FontFamily& family,
                                 const CatalogueLanguage& language) {
  CatalogueKey key{family.identity(), std::string(language.code)};
  if (const CatalogueSample* cached = checked_catalogue(ctx).find(key)) return *cached;
  const auto face = preview_face_bytes(ctx, family);
  std::optional<CheckedFace> checked;
  if (face) checked = CheckedFace{view_of(**face), (*face)->index};
  CatalogueSample sample = make_catalogue_sample(language, checked, [&](std::string_view text) {
    return checked_preview_run(ctx, family, text);
  });
  // A sample made without the face's bytes is not kept: the face may be installed next frame.
  if (preview_face_bytes(ctx, family)) checked_catalogue(ctx).insert(std::move(key), sample);
  return sample;
}

bool interface_font_maps_char(gui::Context& ctx, char32_t c) {
  const auto defs = ctx.font_definitions();
  const auto keys = defs->families.find(gui::FontFamily::proportional());
  if (keys == defs->families.end()) return false;
  // Keys are tried in order and the first font that maps `c` answers; keys with no data are
  // skipped.
  for (const std::string& key : keys->second) {
    const auto data = defs->font_data.find(key);
    if (data == defs->font_data.end() || !data->second) continue;
    if (face_maps_char(view_of(*data->second), data->second->index, c)) return true;
  }
  return false;
}

std::string char_or_codepoint_text(gui::Context& ctx, char32_t c) {
  return char_or_codepoint_text(c, interface_font_maps_char(ctx, c));
}

std::string join_codepoint_texts(gui::Context& ctx, const std::vector<char32_t>& chars) {
  return join_codepoint_texts(chars, [&](char32_t c) { return interface_font_maps_char(ctx, c); });
}

}  // namespace tolvane
