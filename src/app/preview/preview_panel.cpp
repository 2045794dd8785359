// The preview panel: Close, the family's name, the style and size choices, the encoding note of
// symbol and legacy faces, the tab strip and the chosen tab's body.

#include "app/preview/preview_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "app/shared/text_fit.h"
#include "base/unicode_text.h"
#include "base/utf8.h"
#include "dialogs/external_text.h"
#include "glyph_map/glyph_map.h"
#include "gui/containers.h"
#include "gui/widgets.h"
#include "model/languages.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"

namespace tolvane {
namespace {

// An infinite wrap width keeps a combo box's text on one line, however narrow the box.
constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// English text starts at the left edge; the Arabic interface starts at the right.
TextAlign reading_start(bool english) {
  return english ? TextAlign::Left : TextAlign::Right;
}

// Lays interface text out right to left whenever the interface is not English, at the given point
// size and role.
gui::Response text_label(gui::Ui& ui, std::string_view text, bool english, float size,
                         TextRole role) {
  return bidi_label(ui, text, !english,
                    BidiTextFormat{gui::FontId{size}, role, reading_start(english)});
}

// The family's name on one line, shortened with "…" to the panel's width like the card's
// name, with the whole name as its tooltip. The shortened text is kept from frame to frame:
// shortening a very long name takes many layouts.
void family_header(gui::Ui& ui, std::string_view family_name, bool english) {
  constexpr float kHeaderSize = 20.0f;
  // `width` starts at -1 so the first frame always shortens. A real width is never negative,
  // because it is floored at 10 below.
  struct Shortened {
    std::string name;
    float width = -1.0f;
    std::string shown;
  };
  std::string name = clean_external_text(family_name);
  // Line feeds become spaces so that a name with embedded breaks still fits the one-line header.
  std::replace(name.begin(), name.end(), '\n', ' ');
  // The 10-point floor keeps `shorten_text` from getting a zero or negative width when the panel
  // is collapsed.
  const float width = std::max(ui.available_width(), 10.0f);
  // The memo lives in the context's memory under this `ui`'s "family-header" id, so it survives
  // between frames.
  Shortened& memo = ui.ctx().memory().data<Shortened>(ui.make_id("family-header"));
  // Shortens again only when the width or the cleaned name changes. For example, dragging the
  // panel from 300 to 280 points shortens once at 280, and later frames at 280 reuse `shown`.
  if (memo.width != width || memo.name != name) {
    memo.shown = shorten_text(ui, name, kHeaderSize, width);
    memo.name = std::move(name);
    memo.width = width;
  }
  // The direction comes from the name's own characters, not from the interface language, so an
  // Arabic family name reads right to left in the English interface too.
  const bool rtl = has_right_to_left_char(memo.name);
  gui::Response header = bidi_label(
      ui, memo.shown, rtl,
      BidiTextFormat{gui::FontId{kHeaderSize}, TextRole::Strong, reading_start(english)});
  // The tooltip appears only when `shorten_text` actually cut something.
  if (memo.shown != memo.name) bidi_hover_text(ui.ctx(), header, memo.name, rtl);
}

// A face index counts only if the family lists it. An index left over from a previously previewed
// family fails here.
bool valid_member(const Family& family, std::size_t face) {
  return std::find(family.faces.begin(), family.faces.end(), face) != family.faces.end();
}

// The first of name IDs 17, 22 and 2 that holds more than white space, as stored.
std::string_view base_style_label(const FaceRecord& face) {
  for (const auto* name :
       {&face.names.typographic_subfamily, &face.names.wws_subfamily, &face.names.subfamily}) {
    // A name that is absent, or made only of white space, passes to the next candidate in the
    // order 17, 22, 2.
    if (*name && !trim_white_space(**name).empty()) return **name;
  }
  return "Regular";
}

// Sizes are compared first, which avoids lower-casing strings that cannot match. "Bold" and "BOLD"
// are equal here, while "Bold" and "Bold " are not.
bool same_ascii_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower_case_ascii(a) == lower_case_ascii(b);
}

// The tab strip: one button per offered tab, in rows that fit the width, from the reading start.
void tab_strip(gui::Ui& ui, PreviewTab& tab, const std::vector<PreviewTab>& tabs, bool english) {
  const gui::Style& s = ui.style();
  const float width = ui.available_width();
  // Starts with one empty row so that `rows.back()` is valid for the first button.
  std::vector<std::vector<PreviewTab>> rows(1);
  float used = 0.0f;
  for (const PreviewTab t : tabs) {
    gui::TextFormat format;
    format.font = s.font(gui::TextStyle::Button);
    // A button's width is its label laid out in the interface direction plus the button padding on
    // both sides.
    const float w = layout_bidi_text(ui.ctx(), localized_text(preview_tab_text_key(t), english),
                                     !english, format)
                        .width +
                    2.0f * s.button_padding.x;
    // The first button in a row needs no spacing before it. For example, with a width of 200,
    // buttons 80 wide and spacing 8: the second button needs 168, the third 256, so the third
    // starts a new row with `used` set to 80.
    const float needed = rows.back().empty() ? w : used + s.item_spacing.x + w;
    // The `empty()` test means a button wider than the whole strip still sits alone in its row
    // rather than leaving an empty row behind it.
    if (!rows.back().empty() && needed > width) {
      rows.emplace_back();
      used = w;
    } else {
      used = needed;
    }
    rows.back().push_back(t);
  }
  for (const std::vector<PreviewTab>& row : rows) {
    ui.horizontal_dir(!english, [&](gui::Ui& strip) {
      for (const PreviewTab t : row) {
        const BidiButtonKind kind =
            t == tab ? BidiButtonKind::Selected : BidiButtonKind::Unselected;
        // A click changes `tab` at once. The body drawn later in this frame therefore shows the
        // newly chosen tab.
        if (bidi_button(strip, localized_text(preview_tab_text_key(t), english), !english, kind)
                .clicked)
          tab = t;
      }
    });
  }
}

void languages_or_waterfall(PreviewState& preview, gui::Ui& ui, const FaceRecord& face,
                            const Profile& profile, bool english, PreviewFonts& fonts) {
  // A face with no catalogue language to sample gets only a note, and no preview font is requested
  // for it.
  if (preview_language_for_scripts(face) == nullptr) {
    text_label(ui, localized_text(TextKey::NoCatalogueLanguage, english), english, 13.0f,
               TextRole::Weak);
    return;
  }
  // The request is made on every frame. The tab is drawn only once `preview_family` returns the
  // loaded font family.
  request_preview(fonts, face);
  if (const auto family = preview_family(fonts, face.id)) {
    if (preview.tab == PreviewTab::Waterfall) {
      preview_waterfall(preview, ui, face, profile, english, *family);
    } else {
      preview_text_tabs(preview, ui, face, profile, english, *family);
    }
    return;
  }
  const bool failed = preview_failed(fonts, face.id);
  // `loading` stays true while the font is neither loaded nor failed. `preview_panel_body` clears
  // it at the start of each frame, so it reflects only the current frame.
  preview.loading = !failed;
  text_label(ui,
             localized_text(failed ? TextKey::CannotRenderFont : TextKey::LoadingPreview, english),
             english, 13.0f, TextRole::Weak);
  // When an error code is known, its text is shown as a second, smaller line under the failure
  // message.
  if (const auto code = preview_error_code(fonts, face.id)) {
    text_label(ui, preview_error_text(static_cast<std::uint8_t>(*code), english), english, 12.0f,
               TextRole::Weak);
  }
}

}  // namespace

// Stops at the first character in any of the three ranges, so a long name with an early Hebrew or
// Arabic letter decodes little.
bool has_right_to_left_char(std::string_view text) {
  bool found = false;
  std::size_t pos = 0;
  while (!found && pos < text.size()) {
    // The loop relies on this call moving `pos` past the character it reads.
    const char32_t c = decode_utf8_lenient(text, pos);
    found = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFF);
  }
  return found;
}

std::vector<PreviewTab> offered_tabs(const FaceRecord& face) {
  // Symbol and legacy encodings offer no Languages or Waterfall tab; Glyphs and Details are the
  // two tabs every face offers.
  if (face.cmap_kind.is_unicode())
    return {PreviewTab::Languages, PreviewTab::Waterfall, PreviewTab::Glyphs, PreviewTab::Details};
  return {PreviewTab::Glyphs, PreviewTab::Details};
}

TextKey preview_tab_text_key(PreviewTab tab) {
  switch (tab) {
    case PreviewTab::Languages: return TextKey::Languages;
    case PreviewTab::Waterfall: return TextKey::Waterfall;
    case PreviewTab::Glyphs: return TextKey::Glyphs;
    case PreviewTab::Details: return TextKey::Details;
  }
  // Reached only by a value outside the four enumerators.
  return TextKey::Languages;
}

std::string face_style_label(const FaceRecord& face, const Family& family,
                             std::span<const FaceRecord> faces) {
  const std::string_view base = base_style_label(face);
  std::size_t same = 0;
  // The face counts its own label, so `same` is 1 for a unique style. For example, two faces both
  // labelled "Regular" give 2, and each label becomes "Regular · " followed by its file name.
  for (const std::size_t i : family.faces) {
    // Indices past the end of `faces` are ignored rather than read.
    if (i < faces.size() && same_ascii_folded(base_style_label(faces[i]), base)) ++same;
  }
  // Made safe to show: the name from the font cleaned, the file name as paths are shown (a line
  // feed reads "\n", and an Arabic name keeps its own order beside the style in an Arabic label).
  if (same <= 1) return clean_external_text(base);
  return fmt::format("{} \u00B7 {}", clean_external_text(base),
                     path_display_text(face.path.filename().native()));
}

void style_combo_items(gui::Ui& ui, const Family& family, std::span<const FaceRecord> faces,
                       bool english, std::size_t& face) {
  const gui::FontId body = ui.style().font(gui::TextStyle::Body);
  for (const std::size_t i : family.faces) {
    // An index past the end of `faces` gets no item.
    if (i >= faces.size()) continue;
    const std::string label = face_style_label(faces[i], family, faces);
    gui::Response item =
        gui::combo_item(ui, i == face, bidi_widget_text(ui, label, !english, body, kNoWrap), [&] {
          return bidi_hover_layout(ui.ctx(), path_display_text(faces[i].path.native()), false);
        });
    // Only records the choice. `preview_panel_body` checks the index again after the combo box
    // returns.
    if (item.clicked) face = i;
  }
}

std::optional<float> tab_area_offset(PreviewState& preview, PreviewTab tab, bool english) {
  // Each tab has one bit for English and one, four places higher, for Arabic. For example, a tab
  // valued 1 uses bit 1 (mask 2) in English and bit 5 (mask 32) in Arabic.
  const auto bit =
      static_cast<std::uint8_t>(1u << (static_cast<unsigned>(tab) + (english ? 0u : 4u)));
  // After the first call for a tab and language, the offset is left unset so the scroll position
  // is kept.
  if ((preview.areas_shown & bit) != 0) return std::nullopt;
  preview.areas_shown |= bit;
  return 0.0f;
}

void preview_panel_body(PreviewState& preview, gui::Ui& ui, const Family& family,
                        std::span<const FaceRecord> faces, const Profile& profile, bool english,
                        PreviewFonts& preview_fonts) {
  const bool rtl = !english;
  // Cleared on every frame; only `languages_or_waterfall` sets it again, while a font is still
  // pending.
  preview.loading = false;
  // A face outside this family falls back to the family's representative face.
  if (!valid_member(family, preview.face)) preview.face = family.representative;
  // Draws nothing, not even the header, when even the representative index lies outside `faces`.
  if (preview.face >= faces.size()) return;

  family_header(ui, family.name, english);
  ui.add_space(5.0f);

  ui.horizontal_dir(rtl, [&](gui::Ui& row) {
    bidi_label(row, localized_text(TextKey::Style, english), rtl,
               BidiTextFormat{gui::FontId{13.0f}, TextRole::Normal, TextAlign::Left});
    const gui::FontId body = row.style().font(gui::TextStyle::Body);
    const std::string current = face_style_label(faces[preview.face], family, faces);
    gui::combo_box(row, "preview-style", bidi_widget_text(row, current, rtl, body, kNoWrap),
                   std::min(row.available_width(), 220.0f), [&](gui::Ui& popup) {
                     style_combo_items(popup, family, faces, english, preview.face);
                   });
  });
  // Checked again because the style popup may have changed `preview.face` during this frame.
  if (preview.face >= faces.size()) return;
  const FaceRecord& face = faces[preview.face];
  const std::vector<PreviewTab> tabs = offered_tabs(face);
  // A tab that the chosen face does not offer becomes Glyphs, which `offered_tabs` always
  // includes.
  if (std::find(tabs.begin(), tabs.end(), preview.tab) == tabs.end())
    preview.tab = PreviewTab::Glyphs;
  ui.add_space(3.0f);

  ui.horizontal_dir(rtl, [&](gui::Ui& row) {
    bidi_label(row, localized_text(TextKey::Size, english), rtl,
               BidiTextFormat{gui::FontId{13.0f}, TextRole::Normal, TextAlign::Left});
    gui::SliderOptions slider;
    slider.step = 1.0f;
    slider.suffix = fmt::format(" {}", localized_text(TextKey::Points, english));
    slider.rtl = rtl;
    // Sizes run from 8 to 144 points in whole-point steps.
    gui::slider(row, preview.preview_size, 8.0f, 144.0f, slider);
  });

  // Symbol and legacy faces show their encoding and a note about it between the size row and the
  // tabs.
  if (!face.cmap_kind.is_unicode()) {
    text_label(ui, encoding_label(face, english), english, 13.0f, TextRole::Strong);
    text_label(ui, localized_text(TextKey::SymbolEncodingNote, english), english, 12.0f,
               TextRole::Weak);
  }
  ui.add_space(6.0f);
  tab_strip(ui, preview.tab, tabs, english);
  gui::separator(ui);

  switch (preview.tab) {
    case PreviewTab::Glyphs: {
      // The glyph map and its worker are made once, the first time the Glyphs tab is drawn, and
      // then kept in the preview state.
      if (!preview.glyph_map) preview.glyph_map = make_glyph_map(start_glyph_map_worker(ui.ctx()));
      const std::vector<const CatalogueLanguage*> shown = preview_languages(face, profile);
      std::optional<std::string_view> script;
      // The glyph map is given the script of the first shown language. A face without a Unicode
      // map has no shown languages, so it gets no script.
      if (!shown.empty()) script = shown.front()->script;
      glyph_map_view(*preview.glyph_map, ui, face, english, preview.preview_size, script);
      break;
    }
    case PreviewTab::Details: {
      gui::ScrollAreaOptions area;
      area.id_salt = "preview-details";
      // The Details area opens at the top the first time it appears for this interface language.
      area.set_offset = tab_area_offset(preview, PreviewTab::Details, english);
      gui::scroll_area(ui, area, [&](gui::Ui& content, gui::ScrollFrame&) {
        content.with_layout(gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max),
                            [&](gui::Ui& body) { details_body(body, face, english, family); });
      });
      break;
    }
    case PreviewTab::Languages:
    case PreviewTab::Waterfall:
      languages_or_waterfall(preview, ui, face, profile, english, preview_fonts);
      break;
  }
}

void preview_panel(gui::Ui& ui, const AppLibrary& library, PreviewState& preview,
                   PreviewFonts& preview_fonts, const Profile& profile, bool english, bool& close) {
  const std::span<const FaceRecord> faces = library.faces;
  const std::span<const Family> families = library.families;
  // Close is drawn before the family index is checked, so it appears even for a family that no
  // longer exists.
  if (bidi_button(ui, localized_text(TextKey::Close, english), !english, BidiButtonKind::Unselected)
          .clicked)
    close = true;
  // A stale family index both asks to close the panel and skips the body.
  if (preview.family >= families.size()) {
    close = true;
    return;
  }
  preview_panel_body(preview, ui, families[preview.family], faces, profile, english, preview_fonts);
}

}  // namespace tolvane
