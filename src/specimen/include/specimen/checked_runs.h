#pragma once

// Checks of texts against the preview fonts the interface has installed, so that what is
// checked is exactly what is drawn. Results are kept in the UI memory of the context under
// "ambrel-checked-preview-runs" and "ambrel-checked-catalogue" (at most 256 entries each,
// emptied whole when full); results with an error are not kept, so a check made before a
// preview font was installed is made again. Interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "langs/catalogue.h"
#include "specimen/preview_checks.h"

namespace tolvane {

inline constexpr std::string_view kCheckedPreviewRunsMemory = "ambrel-checked-preview-runs";
inline constexpr std::string_view kCheckedCatalogueMemory = "ambrel-checked-catalogue";

// The two caches in the context's UI memory (made empty on first use).
PreviewRunCache& checked_preview_runs(gui::Context& ctx);
CatalogueCache& checked_catalogue(gui::Context& ctx);

// The font data of the one font of `family` in the installed font definitions, or one of the
// check's error texts (not installed, not exactly one key, no data under the key).
Result<gui::FontDataRef, std::string_view> preview_face_bytes(gui::Context& ctx,
                                                              const gui::FontFamily& family);

// `text` checked against the installed face of `family`, from the cache when present.
PreviewCheck checked_preview_run(gui::Context& ctx, const gui::FontFamily& family,
                                 std::string_view text);

// What `language` can show in the installed face of `family`, from the cache when present.
CatalogueSample catalogue_sample(gui::Context& ctx, const gui::FontFamily& family,
                                 const CatalogueLanguage& language);

// True when some font of the installed proportional family maps `c` to a glyph other than 0.
bool interface_font_maps_char(gui::Context& ctx, char32_t c);

// The character itself when an interface font maps it, else "U+XXXX".
std::string char_or_codepoint_text(gui::Context& ctx, char32_t c);

// "{char_or_codepoint_text} (U+XXXX)" of each character, joined by " · ".
std::string join_codepoint_texts(gui::Context& ctx, const std::vector<char32_t>& chars);

}  // namespace tolvane
