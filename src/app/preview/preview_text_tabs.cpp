// The Languages and Waterfall tabs: the custom text and the catalogue samples of the languages
// the face covers, and the first language's sample at six sizes. A text is drawn in the face
// only as far as its checks allow.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "app/preview/preview_panel.h"
#include "gui/containers.h"
#include "gui/text_edit.h"
#include "gui/widgets.h"
#include "specimen/checked_runs.h"
#include "specimen/specimen_layout.h"
#include "ui_text/bidi_widgets.h"

namespace tolvane {
namespace {

// Separates a language's names in headings and tooltips.
constexpr std::string_view kDot = " \u00B7 ";

TextAlign reading_start(bool english) {
  return english ? TextAlign::Left : TextAlign::Right;
}

// A right-to-left column aligns its items to the right edge (the max side).
gui::Layout column(bool rtl) {
  return gui::Layout::top_down(rtl ? gui::Align::Max : gui::Align::Min);
}

// An interface label in the interface direction, aligned to the reading start.
gui::Response text_label(gui::Ui& ui, std::string_view text, bool english, float size,
                         TextRole role = TextRole::Normal) {
  return bidi_label(ui, text, !english,
                    BidiTextFormat{gui::FontId{size}, role, reading_start(english)});
}

// Returns the first row for `code` only if its grade is not None. A None row counts as not covered
// at all, so callers skip it.
const LanguageCoverage* covered_row(const FaceRecord& face, std::string_view code) {
  for (const LanguageCoverage& row : face.languages)
    if (row.code == code && row.grade != Grade::None) return &row;
  return nullptr;
}

// The localized label, then the missing code points joined into one text.
std::string missing_line(gui::Ui& ui, const CatalogueSample& sample, bool english) {
  return fmt::format("{}: {}", localized_text(TextKey::MissingInThisFont, english),
                     join_codepoint_texts(ui.ctx(), sample.missing));
}

// Only bytes a–z change, so multibyte UTF-8 sequences pass through untouched; for example, "en"
// becomes "EN".
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::vector<const CatalogueLanguage*> preview_languages(const FaceRecord& face,
                                                        const Profile& profile) {
  std::vector<const CatalogueLanguage*> shown;
  // Symbol and legacy faces get no languages, which also leaves the Glyphs tab without a script.
  if (!face.cmap_kind.is_unicode()) return shown;
  // Skips unknown profile codes (null), languages the face does not cover, and anything already
  // taken.
  const auto take = [&](const CatalogueLanguage* language) {
    if (language == nullptr || covered_row(face, language->code) == nullptr) return;
    // Duplicates are compared by pointer. A profile language is skipped again in the catalogue
    // pass only when `find_catalogue_language` returned that same catalogue entry's address.
    if (std::find(shown.begin(), shown.end(), language) != shown.end()) return;
    shown.push_back(language);
  };
  // The profile goes first, so its languages lead in profile order. For example, a profile of ar,
  // en with a catalogue of en, fr, ar gives ar, en, fr, if all three are covered.
  for (const ProfileEntry& entry : profile.entries) take(find_catalogue_language(entry.code));
  for (const CatalogueLanguage& language : catalogue_languages()) take(&language);
  return shown;
}

std::string language_heading(const CatalogueLanguage& language, bool arabic_for_same_native) {
  // With the flag set, a language whose native name equals its English name shows its Arabic name
  // second, so the heading never repeats itself.
  const std::string_view second =
      arabic_for_same_native && language.native_name == language.english_name
          ? language.arabic_name
          : language.native_name;
  return fmt::format("{}{}{}", language.english_name, kDot, second);
}

void preview_text_tabs(PreviewState& preview, gui::Ui& ui, const FaceRecord& face,
                       const Profile& profile, bool english, const gui::FontFamily& family) {
  const bool rtl = !english;
  text_label(ui, localized_text(TextKey::TypeYourText, english), english, 13.0f);
  gui::TextEditOptions box;
  box.id_salt = "preview-custom-text";
  box.hint = bidi_hint_text(ui, localized_text(TextKey::ClearToRestoreSamples, english), rtl);
  box.rows = 2;
  box.rtl = rtl;
  // One custom text serves every language row and persists in the preview state across frames and
  // faces.
  gui::text_box(ui, preview.custom_text, box);
  ui.add_space(6.0f);

  const std::vector<const CatalogueLanguage*> shown = preview_languages(face, profile);
  gui::ScrollAreaOptions area;
  area.id_salt = "preview-languages";
  // Opens at the top the first time the tab is shown for this interface language.
  area.set_offset = tab_area_offset(preview, PreviewTab::Languages, english);
  gui::scroll_area(ui, area, [&](gui::Ui& content, gui::ScrollFrame&) {
    content.with_layout(column(rtl), [&](gui::Ui& rows) {
      language_coverage_rows(rows, shown, face, english, family, preview.preview_size,
                             preview.custom_text);
    });
  });
}

void language_coverage_rows(gui::Ui& ui, std::span<const CatalogueLanguage* const> languages,
                            const FaceRecord& face, bool english, const gui::FontFamily& family,
                            float preview_size, std::string_view custom_text) {
  // Draws nothing for a face without a Unicode map, whatever list it is given.
  if (!face.cmap_kind.is_unicode()) return;
  const gui::Style& style = ui.style();
  for (const CatalogueLanguage* language : languages) {
    if (language == nullptr) continue;
    const LanguageCoverage* row = covered_row(face, language->code);
    // Coverage is checked again here, so the caller may pass any list; uncovered languages are
    // dropped.
    if (row == nullptr) continue;
    const gui::FrameOptions box{style.faint_bg, style.noninteractive.bg_stroke, 6.0f,
                                gui::Margin::same(12.0f)};
    gui::frame(ui, box, [&](gui::Ui& inner) {
      // The minimum width is set to the full available width so each frame spans the panel, not
      // just its text.
      inner.set_min_width(inner.max_rect().width());
      // The rows align to the interface's reading start; the heading inside then takes its own
      // language's side.
      inner.with_layout(column(!english), [&](gui::Ui& body) {
        language_sample_row(body, *language, *row, english, family, preview_size, custom_text);
      });
    });
    ui.add_space(10.0f);
  }
}

void language_sample_row(gui::Ui& ui, const CatalogueLanguage& language,
                         const LanguageCoverage& coverage, bool english,
                         const gui::FontFamily& family, float preview_size,
                         std::string_view custom_text) {
  const bool rtl = language.right_to_left;
  // The heading stands on the side its own language reads from.
  ui.with_layout(column(rtl), [&](gui::Ui& heading) {
    bidi_label(heading, language_heading(language, true), rtl,
               BidiTextFormat{gui::FontId{20.0f}, TextRole::Strong,
                              rtl ? TextAlign::Right : TextAlign::Left});
  });
  ui.horizontal_dir(!english, [&](gui::Ui& badges) {
    language_grade_badges(badges, language, coverage, english);
  });

  const gui::Color color = ui.style().text_color();
  const CatalogueSample sample = catalogue_sample(ui.ctx(), family, language);
  // The missing code points are listed only when the catalogue sample could not be used whole.
  if (!sample.complete) text_label(ui, missing_line(ui, sample, english), english, 11.0f);
  ui.add_space(6.0f);
  // Typed text replaces the sample in every language row, drawn in each language's own direction.
  if (!custom_text.empty()) {
    specimen_lines(ui, custom_text, family, preview_size, rtl, color, true);
  } else if (!sample.text.empty()) {
    gui::Response note = text_label(
        ui,
        localized_text(sample.complete ? TextKey::CatalogueSample : TextKey::CoveredExemplarLetters,
                       english),
        english, 11.0f, TextRole::Weak);
    // The catalogue's note about the sample shows on hover over the label, laid out left to right.
    bidi_hover_text(ui.ctx(), note, language.sample_note, false);
    specimen_lines(ui, sample.text, family, preview_size, rtl, color, false);
  } else {
    // Neither custom text nor any drawable sample letters: only a message is shown.
    text_label(ui, localized_text(TextKey::NoSafeDrawableLetters, english), english, 12.0f);
  }
}

void language_grade_badges(gui::Ui& ui, const CatalogueLanguage& language,
                           const LanguageCoverage& coverage, bool english) {
  // Full coverage gets the selection colours; any other grade reaching here gets the warning
  // outline and the Partial label.
  const bool full = coverage.grade == Grade::Full;
  const gui::Style& style = ui.style();
  const gui::FrameOptions chip{full ? style.selection_bg : style.inactive.bg_fill,
                               gui::Stroke{1.0f, full ? style.accent : style.warn_fg}, 4.0f,
                               gui::Margin::symmetric(6.0f, 2.0f)};
  gui::frame(ui, chip, [&](gui::Ui& inner) {
    bidi_label(inner, localized_text(full ? TextKey::Full : TextKey::Partial, english), !english,
               BidiTextFormat{gui::FontId{11.0f}, TextRole::Normal, TextAlign::Left});
  });
  // The language code is drawn upper-cased in monospace, always left to right; its tooltip gives
  // the English and Arabic names.
  gui::Response code = bidi_label(ui, upper_ascii(language.code), false,
                                  BidiTextFormat{gui::FontId{11.0f, gui::FontFamily::monospace()},
                                                 TextRole::Weak, TextAlign::Left});
  bidi_hover_text(ui.ctx(), code,
                  fmt::format("{}{}{}", language.english_name, kDot, language.arabic_name),
                  !english);
}

void preview_waterfall(PreviewState& preview, gui::Ui& ui, const FaceRecord& face,
                       const Profile& profile, bool english, const gui::FontFamily& family) {
  // The waterfall shows only the first shown language, which is the profile's first covered
  // language when there is one.
  const std::vector<const CatalogueLanguage*> shown = preview_languages(face, profile);
  if (shown.empty()) {
    text_label(ui, localized_text(TextKey::NoCatalogueLanguage, english), english, 13.0f,
               TextRole::Weak);
    return;
  }
  const CatalogueLanguage& language = *shown.front();
  const CatalogueSample sample = catalogue_sample(ui.ctx(), family, language);
  // Above an incomplete sample, it says the text is built from covered exemplar letters and lists
  // the missing ones.
  if (!sample.complete) {
    text_label(ui, localized_text(TextKey::CoveredExemplarLetters, english), english, 12.0f);
    text_label(ui, missing_line(ui, sample, english), english, 12.0f);
  }
  const bool rtl = language.right_to_left;
  ui.with_layout(column(rtl), [&](gui::Ui& heading) {
    bidi_label(heading, language_heading(language, false), rtl,
               BidiTextFormat{gui::FontId{20.0f}, TextRole::Strong,
                              rtl ? TextAlign::Right : TextAlign::Left});
  });
  gui::ScrollAreaOptions area;
  area.id_salt = "preview-waterfall";
  area.set_offset = tab_area_offset(preview, PreviewTab::Waterfall, english);
  gui::scroll_area(ui, area, [&](gui::Ui& content, gui::ScrollFrame&) {
    // The size rows follow the interface direction, while each sample keeps its language's
    // direction.
    content.with_layout(column(!english), [&](gui::Ui& rows) {
      waterfall_rows(rows, language, sample, english, family);
    });
  });
}

void waterfall_rows(gui::Ui& ui, const CatalogueLanguage& language, const CatalogueSample& sample,
                    bool english, const gui::FontFamily& family) {
  const gui::Color color = ui.style().text_color();
  // One row per entry of `kWaterfallSizes`, smallest first, each preceded by space and followed by
  // a separator.
  for (const float size : kWaterfallSizes) {
    ui.add_space(8.0f);
    // `{:.0f}` drops the fraction, so 12.0 is labelled "12" followed by the localized points word.
    text_label(ui, fmt::format("{:.0f} {}", size, localized_text(TextKey::Points, english)),
               english, 11.0f, TextRole::Weak);
    specimen_lines(ui, sample.text, family, size, language.right_to_left, color, false);
    gui::separator(ui);
  }
}

}  // namespace tolvane
