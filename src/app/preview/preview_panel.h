#pragma once

// The preview side panel and its parts: the header with its style and size choices, the Languages
// and Waterfall tabs (texts in the previewed face, only what its checks allow), and the Details tab
// (what the font file says about the face). The Glyphs tab is the character map of
// glyph_map/glyph_map.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shared/preview_state.h"
#include "app/shell/app_state.h"
#include "fontindex/face_record.h"
#include "gui/fonts.h"
#include "gui/ui.h"
#include "langs/catalogue.h"
#include "langs/profile.h"
#include "model/families.h"
#include "previews/preview_fonts.h"
#include "specimen/preview_checks.h"
#include "ui_text/text_table.h"

namespace tolvane {

// The preview side panel ("preview-en" / "preview-ar") for the preview taken out of the state;
// `close` set asks the frame to drop the preview.
void preview_panel(gui::Ui& ui, const AppLibrary& library, PreviewState& preview,
                   PreviewFonts& preview_fonts, const Profile& profile, bool english, bool& close);

// True when the text holds a character of U+0590..U+08FF, U+FB1D..U+FDFF or U+FE70..U+FEFF: a
// name or value is then laid out right to left.
bool has_right_to_left_char(std::string_view text);

// ---- the panel

// The tabs a face offers, in strip order: all four for a Unicode character map, else Glyphs and
// Details.
std::vector<PreviewTab> offered_tabs(const FaceRecord& face);
TextKey preview_tab_text_key(PreviewTab tab);

// The style label of a face in its family: its typographic, WWS or plain subfamily name (the
// first that is not blank; else "Regular"), with " · " and its file name when another face of
// the family has the same label up to ASCII case; made safe to show.
std::string face_style_label(const FaceRecord& face, const Family& family,
                             std::span<const FaceRecord> faces);

// The popup of the style combo box: one item per valid face of the family, with its file path
// on hover; choosing one sets `face`.
void style_combo_items(gui::Ui& ui, const Family& family, std::span<const FaceRecord> faces,
                       bool english, std::size_t& face);

// The offset to give a tab's scroll area: the top the first time the area shows in this preview
// and interface language, then none, so that it stays where the user left it.
std::optional<float> tab_area_offset(PreviewState& preview, PreviewTab tab, bool english);

// Everything below the Close button for a valid family.
void preview_panel_body(PreviewState& preview, gui::Ui& ui, const Family& family,
                        std::span<const FaceRecord> faces, const Profile& profile, bool english,
                        PreviewFonts& preview_fonts);

// ---- Languages and Waterfall

// The catalogue languages shown for a face: the profile's first, in profile order, then the
// rest of the catalogue; each once, and only those the face covers at all.
std::vector<const CatalogueLanguage*> preview_languages(const FaceRecord& face,
                                                        const Profile& profile);

void preview_text_tabs(PreviewState& preview, gui::Ui& ui, const FaceRecord& face,
                       const Profile& profile, bool english, const gui::FontFamily& family);

void language_coverage_rows(gui::Ui& ui, std::span<const CatalogueLanguage* const> languages,
                            const FaceRecord& face, bool english, const gui::FontFamily& family,
                            float preview_size, std::string_view custom_text);

void language_sample_row(gui::Ui& ui, const CatalogueLanguage& language,
                         const LanguageCoverage& coverage, bool english,
                         const gui::FontFamily& family, float preview_size,
                         std::string_view custom_text);

void language_grade_badges(gui::Ui& ui, const CatalogueLanguage& language,
                           const LanguageCoverage& coverage, bool english);

// The heading of a language row ("English · الإنجليزية" where the native name is the English
// one) and of the waterfall (always the native name).
std::string language_heading(const CatalogueLanguage& language, bool arabic_for_same_native);

void preview_waterfall(PreviewState& preview, gui::Ui& ui, const FaceRecord& face,
                       const Profile& profile, bool english, const gui::FontFamily& family);

inline constexpr float kWaterfallSizes[] = {12.0f, 16.0f, 24.0f, 36.0f, 48.0f, 72.0f};

void waterfall_rows(gui::Ui& ui, const CatalogueLanguage& language, const CatalogueSample& sample,
                    bool english, const gui::FontFamily& family);

// ---- Details

using DetailRow = std::pair<TextKey, std::string>;

// 16 rows, or 20 with Arabic readiness.
std::vector<DetailRow> detail_rows(const FaceRecord& face, bool english);

// The embedding text of an OS/2 fsType value.
std::string embedding_text(std::uint16_t fs_type, bool english);

// "Unicode", "Symbols", or the legacy encoding with its code page.
std::string encoding_label(const FaceRecord& face, bool english);

// The rows, then the family's file paths.
void details_body(gui::Ui& ui, const FaceRecord& face, bool english, const Family& family);

}  // namespace tolvane
