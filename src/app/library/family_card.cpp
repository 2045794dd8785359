/*
 * Builds, places and draws the library's family cards. card_content decides what a family's card
 * shows: its chips, and its sample lines or a raster, with every text measured. The file-local
 * place turns that content into rects at a card width. place_card and card_height both run place,
 * so a height computed alone matches the model placed later. family_card draws a CardModel from
 * state.library.card_models each frame, placing it again first if state.library.card_width
 * changed, and handles clicks and preview requests. place_chips lays out chip rows for card
 * placement and for chip_row alike.
 */
#include "app/library/family_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <tuple>

#include "app/library/library_view.h"
#include "dialogs/external_text.h"
#include "dialogs/text_direction.h"
#include "gui/containers.h"
#include "specimen/checked_runs.h"
#include "specimen/specimen_layout.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

// Passed as a wrap width, so text is laid out or measured on one line.
constexpr float kNoWrap = std::numeric_limits<float>::infinity();
constexpr float kInset = 13.0f;  // free on the left, right and bottom of the content
// Card-local y range of the name area; rects below are relative to the card's top-left and shifted
// by rect.min when drawn.
constexpr float kNameTop = 12.0f;
constexpr float kNameBottom = 36.0f;
constexpr float kFirstChipsTop = 41.0f;
constexpr float kNameSize = 14.0f;
constexpr float kChipTextSize = 10.0f;
constexpr float kMessageSize = 12.0f;
constexpr float kChipGap = 5.0f;
constexpr float kCardRounding = 7.0f;
constexpr float kChipRounding = 3.0f;
// How many missing letters the chip label lists; its hover text lists them all.
constexpr std::size_t kChipMissingShown = 6;

float content_width_of(float card_width) {
  // Inset on both sides, never below 20 px: a card 200 wide gives 174, a card 40 wide gives 20.
  return std::max(card_width - 2.0f * kInset, 20.0f);
}

// Texts of one chip row laid out for painting: one line at 10 px in the label's own direction.
BidiLayout chip_label_layout(gui::Context& ctx, std::string_view label) {
  // Direction comes from the label's own text, not the interface language, so a Latin code chip
  // stays left-to-right in the Arabic interface.
  return layout_bidi_text(ctx, label, reads_right_to_left(label), font_format(kChipTextSize),
                          kNoWrap);
}

std::string upper_ascii(std::string_view code) {
  std::string out(code);
  for (char& c : out) {
    // Only ASCII a–z change; every other byte, including UTF-8 continuation bytes, passes through
    // unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The coverage row of `code` in a face with a grade other than None.
const LanguageCoverage* coverage_row(const FaceRecord& face, std::string_view code) {
  for (const LanguageCoverage& row : face.languages) {
    // Returns the first matching row; a row graded None counts as no coverage.
    if (row.code == code && row.grade != Grade::None) return &row;
  }
  return nullptr;
}

// The face of the family that shows language `code`: complete before partial, then fewer
// missing letters, then the representative face; the earlier face on a tie.
std::size_t line_face(const Family& family, std::span<const FaceRecord> faces,
                      std::string_view code) {
  const std::size_t representative = family.representative;
  // Tuple compares lexicographically with false before true: complete (Partial false) wins, then
  // fewer missing letters, then the representative (its third field is false).
  std::optional<std::tuple<bool, std::size_t, bool>> best;
  std::size_t chosen = representative;
  for (const std::size_t f : family.faces) {
    // Skips out-of-range indices and faces without a Unicode cmap.
    if (f >= faces.size() || !faces[f].cmap_kind.is_unicode()) continue;
    const LanguageCoverage* row = coverage_row(faces[f], code);
    if (row == nullptr) continue;
    const std::tuple<bool, std::size_t, bool> entry{row->grade == Grade::Partial,
                                                    row->missing.size(), f != representative};
    // Strict less-than keeps the earlier face on a full tie. E.g. A partial with 2 missing against
    // B complete with 5: (false,5,…) < (true,2,…), so B shows the line.
    if (!best || entry < *best) {
      best = entry;
      chosen = f;
    }
  }
  // Falls back to the representative when no face qualifies; callers check its coverage again.
  return chosen;
}

// The languages of a card's lines, and whether they stand outside the user's profile.
std::pair<std::vector<const CatalogueLanguage*>, bool> line_languages(
    const AppState& state, const Family& family, const FaceRecord& representative) {
  std::vector<const CatalogueLanguage*> languages;
  // Profile order is kept; codes unknown to the catalogue or unsupported by any face of the family
  // are dropped.
  for (const ProfileEntry& entry : state.profile.entries) {
    const CatalogueLanguage* language = find_catalogue_language(entry.code);
    if (language == nullptr) continue;
    if (!best_language_support(family, state.library.faces, entry.code)) continue;
    // Only drops a repeat of the language just added, for profile entries that resolve to the same
    // catalogue language in a row.
    if (!languages.empty() && languages.back() == language) continue;
    languages.push_back(language);
  }
  bool not_in_profile = false;
  if (languages.empty()) {
    // With no profile language, one line in a language from the representative's scripts, flagged
    // as outside the profile.
    if (const CatalogueLanguage* own = preview_language_for_scripts(representative)) {
      languages.push_back(own);
      not_in_profile = true;
    }
  }
  // The line budget is clamped to 1..8: 0 gives one line, 12 gives eight.
  const std::size_t limit = std::clamp<std::size_t>(state.profile.max_sample_lines, 1, 8);
  if (languages.size() > limit) languages.resize(limit);
  return {std::move(languages), not_in_profile};
}

// The family's own chips (styles, copies, international, encoding, shaping).
std::vector<Chip> family_chips(const AppState& state, const Family& family,
                               const FaceRecord& representative, bool shows_samples) {
  const bool english = state.english;
  std::vector<Chip> chips;
  // The style count chip is always first; its hover names the representative's style.
  chips.push_back({families_styles_count_text(english, family.style_count, false),
                   clean_external_text(style_name(representative)), gui::palette::kWeakText});
  if (family.max_copies >= 2) {
    chips.push_back({fmt::format("{} {}", family.max_copies, english ? "copies" : "نسخ"),
                     english
                         ? "Different files claim this family and style. See Details for all paths."
                         : "تتشارك ملفات مختلفة العائلة والنمط. راجع المسارات في التفاصيل.",
                     gui::palette::kWarning});
  }
  if (is_international(family, state.library.faces, state.profile.entries)) {
    const std::string text(localized_text(TextKey::International, english));
    chips.push_back({text, text, gui::palette::kAccent});
  }
  // Only for raster cards: the chip says why no text sample is shown, refined by the
  // representative's cmap kind.
  if (!shows_samples) {
    TextKey key = TextKey::NoCatalogueLanguage;
    const CmapKind& kind = representative.cmap_kind;
    if (kind.variant == CmapKind::Variant::Symbol) key = TextKey::Symbols;
    if (kind.variant == CmapKind::Variant::LegacyCodepage)
      key = kind.code_page == 1256 ? TextKey::LegacyArabicEncoding : TextKey::LegacyEncoding;
    const std::string text(localized_text(key, english));
    chips.push_back({text, text, gui::palette::kWarning});
  }
  if (representative.arabic && representative.arabic->verdict == ArabicVerdict::MissingFeatures) {
    chips.push_back({english ? "Shaping" : "التشكيل",
                     std::string(localized_text(TextKey::ArabicShapingIncomplete, english)),
                     gui::palette::kWarning});
  }
  return chips;
}

gui::Rect translated(const gui::Rect& r, gui::Vec2 by) {
  return r.translate(by);
}

CardContent::MeasuredChip measured_chip(TextMeasure& measure, Chip chip) {
  // Measured once at chip size on one line; place_chips reuses this size unless the label must be
  // shortened.
  const gui::Vec2 size =
      measure.size(chip.label, kChipTextSize, reads_right_to_left(chip.label), kNoWrap);
  return {std::move(chip), size};
}

// The chip rows of chip_row from chips measured before: only a label too long for the width is
// measured again, to be shortened. With `placed`, the chips are written over those at
// `placed[at]` and after (placing a card again reuses their texts' storage); without, only the
// layout cursor advances.
void place_chips(bool english, TextMeasure& measure, std::vector<PlacedChip>* placed,
                 std::size_t& at, float& y, std::span<const CardContent::MeasuredChip> chips,
                 float content_width) {
  // Room for a label inside a chip, whose width is label plus 12 px padding.
  const float max_label = std::max(content_width - 12.0f, 1.0f);
  float x = 0.0f;
  float row_height = 0.0f;
  std::string shortened;
  for (const CardContent::MeasuredChip& chip : chips) {
    gui::Vec2 size = chip.label_size;
    const bool whole = size.x <= max_label;
    if (!whole) {
      shortened = shorten_text(measure, chip.chip.label, kChipTextSize, max_label);
      size = measure.size(shortened, kChipTextSize, reads_right_to_left(shortened), kNoWrap);
    }
    // Chip width is capped at the content width and its height is at least 22: a 50×14 label gives
    // a 62×22 chip.
    const float w = std::min(size.x + 12.0f, content_width);
    const float c = std::max(size.y + 6.0f, 22.0f);
    // Wraps only when the chip is not first on its row, so an overlong chip sits alone rather than
    // leaving an empty row.
    if (x > 0.0f && x + w > content_width) {
      y += row_height + kChipGap;
      x = 0.0f;
      row_height = 0.0f;
    }
    if (placed != nullptr) {
      // Grows the vector only at its end; otherwise overwrites an entry from an earlier placing,
      // reusing its strings.
      if (at == placed->size()) placed->emplace_back();
      PlacedChip& out = (*placed)[at++];
      out.label = whole ? chip.chip.label : shortened;
      out.hover_text = chip.chip.hover_text;
      // Arabic mirrors the flow from the right edge: content 174 wide, first chip 62 wide gives
      // left 13+174−0−62 = 125, its right edge at 187, 13 px from a 200 px card's edge.
      const float left = english ? kInset + x : kInset + content_width - x - w;
      out.rect = gui::Rect::from_min_size({left, y}, {w, c});
      out.colour = chip.chip.colour;
    }
    x += w + kChipGap;
    row_height = std::max(row_height, c);
  }
  // Leaves 4 px under the last row; with no chips row_height is 0 and y still moves by 4.
  y += row_height + 4.0f;
}

// The card placed at `card_width`: its height, and with `model` the whole model written there.
// The height and the model come from one computation, so the rows measured with heights alone
// hold the cards placed later.
float place(TextMeasure& measure, const AppState& state, const CardContent& content,
            float card_width, CardModel* model) {
  // Every step below runs whether or not `model` is given, so card_height and place_card reach the
  // same y.
  const float w = content_width_of(card_width);
  if (model != nullptr) {
    model->card_width = card_width;
    model->name_rect = gui::Rect{{kInset, kNameTop}, {kInset + w, kNameBottom}};
    // The name is shortened only when its measured width overflows the content width.
    if (content.name_width <= w) {
      model->name = content.name;
    } else {
      model->name = shorten_text(measure, content.name, kNameSize, w);
    }
    // Cleared so a model placed earlier for a raster card keeps no stale raster rect.
    model->raster_rect.reset();
  }
  // Without a model place_chips only advances `y`.
  std::vector<PlacedChip>* chips = model != nullptr ? &model->chips : nullptr;
  std::size_t chip = 0;
  float y = kFirstChipsTop;
  // A name-only card skips the chips: its height is 41 + 13 = 54.
  if (!content.named_only) place_chips(state.english, measure, chips, chip, y, content.chips, w);
  std::size_t lines = 0;
  if (content.raster) {
    // The raster is a quarter as tall as it is wide: content 174 wide gives 43.5.
    const gui::Rect raster{{kInset, y + 4.0f}, {kInset + w, y + 4.0f + w / 4.0f}};
    if (model != nullptr) model->raster_rect = raster;
    y = raster.max.y;
  } else {
    for (const CardContent::Line& from : content.lines) {
      y += 4.0f;
      place_chips(state.english, measure, chips, chip, y, from.chips, w);
      float h = 0.0f;
      // A measured sample height wins, then a height kept from an earlier content, else the
      // message wrapped at the content width.
      if (from.sample_height) {
        h = *from.sample_height;
      } else if (from.kept_height) {
        h = *from.kept_height;
      } else {
        const gui::Vec2 message = measure.size(from.message, kMessageSize, !state.english, w);
        // At least two sample sizes plus 8: sample size 24 gives 56.
        h = std::max(message.y, 2.0f * state.library.sample_size + 8.0f);
      }
      // Rounded up, then 2 px are added to the rect and 3 px of gap below it.
      h = std::ceil(h);
      const gui::Rect rect{{kInset, y}, {kInset + w, y + h + 2.0f}};
      if (model != nullptr) {
        // Like the chips, lines grow only at the end and are otherwise overwritten in place.
        if (lines == model->lines.size()) model->lines.emplace_back();
        SampleLine& line = model->lines[lines];
        line = from.line;
        line.rect = rect;
      }
      ++lines;
      y = rect.max.y + 3.0f;
    }
  }
  const float height = y + kInset;
  if (model != nullptr) {
    // Trims chips and lines left over from an earlier placing that had more of them.
    model->chips.resize(chip);
    model->lines.resize(lines);
    model->height = height;
  }
  return height;
}

}  // namespace

void chip_row(bool english, TextMeasure& measure, std::vector<PlacedChip>& placed, float& y,
              std::vector<Chip> chips, float content_width) {
  std::vector<CardContent::MeasuredChip> measured;
  measured.reserve(chips.size());
  for (Chip& chip : chips) measured.push_back(measured_chip(measure, std::move(chip)));
  std::size_t at = placed.size();
  place_chips(english, measure, &placed, at, y, measured, content_width);
}

void chip_row(bool english, gui::Ui& ui, std::vector<PlacedChip>& placed, float& y,
              std::vector<Chip> chips, float content_width) {
  // Builds a TextMeasure on the Ui's context and forwards.
  TextMeasure measure(ui.ctx());
  chip_row(english, measure, placed, y, std::move(chips), content_width);
}

std::int16_t line_preview_status(const PreviewFonts& fonts, const FaceId& id) {
  // Runs for every line of every card when previews change: no family name is made here.
  if (preview_installed(fonts, id)) return kPreviewInstalled;
  if (const auto code = preview_error_code(fonts, id)) return static_cast<std::int16_t>(*code);
  return kPreviewLoading;
}

std::string preview_message(std::optional<PreviewError> error, bool english) {
  // No error means the font is still loading.
  if (!error) return std::string(localized_text(TextKey::LoadingPreview, english));
  return fmt::format("{}: {}", localized_text(TextKey::CannotRenderFont, english),
                     preview_error_text(static_cast<std::uint8_t>(*error), english));
}

std::string preview_message(const AppState& state, std::size_t face) {
  std::optional<PreviewError> error;
  // An out-of-range face has no error and so reads as loading.
  if (face < state.library.faces.size())
    error = preview_error_code(state.preview.preview_fonts, state.library.faces[face].id);
  return preview_message(error, state.english);
}

CardContent card_content(TextMeasure& measure, const AppState& state, std::size_t family_index,
                         const CardContent* before) {
  CardContent content;
  // An unknown family index yields an empty name-only card.
  if (family_index >= state.library.families.size()) {
    content.named_only = true;
    return content;
  }
  const Family& family = state.library.families[family_index];
  // The name area holds one line: a line feed inside a name would spill onto the chips.
  content.name = clean_external_text(family.name);
  // clean_external_text runs first; any line feed left is then made a space.
  std::replace(content.name.begin(), content.name.end(), '\n', ' ');
  content.name_width =
      measure.size(content.name, kNameSize, reads_right_to_left(content.name), kNoWrap).x;
  // With no valid representative the card keeps only its name, without chips.
  if (family.representative >= state.library.faces.size()) {
    content.named_only = true;
    return content;
  }
  const FaceRecord& representative = state.library.faces[family.representative];
  gui::Context& ctx = measure.ctx();

  // Samples are shown if any in-range face of the family can show text, not only the
  // representative.
  const bool shows_samples = std::any_of(family.faces.begin(), family.faces.end(), [&](auto f) {
    return f < state.library.faces.size() && shows_text_samples(state.library.faces[f]);
  });
  for (Chip& chip : family_chips(state, family, representative, shows_samples))
    content.chips.push_back(measured_chip(measure, std::move(chip)));
  // Otherwise the card shows the representative's raster and has no lines.
  if (!shows_samples) {
    content.raster = true;
    return content;
  }

  const auto [languages, not_in_profile] = line_languages(state, family, representative);
  // One line of the budget's message, measured once for the card and only when a line has its
  // font: a loaded line is never lower, so that the message fits should the font be refused.
  std::optional<float> message_line;
  for (const CatalogueLanguage* language : languages) {
    const std::size_t face_index = line_face(family, state.library.faces, language->code);
    const FaceRecord& face = state.library.faces[face_index];
    const LanguageCoverage* row = coverage_row(face, language->code);
    // line_face may fall back to the representative, which can lack a Unicode cmap or this
    // language; such a language gets no line.
    if (!face.cmap_kind.is_unicode() || row == nullptr) continue;

    CardContent::Line out;
    SampleLine& line = out.line;
    line.language = language;
    line.grade = row->grade;
    line.missing_count = row->missing.size();
    line.not_in_profile = not_in_profile;
    line.face = face_index;

    const std::optional<gui::FontFamily> font =
        preview_family(state.preview.preview_fonts, face.id);
    line.preview_status =
        font ? kPreviewInstalled : line_preview_status(state.preview.preview_fonts, face.id);
    // Loading or refused for the renderer budget both count as waiting, as both may still turn
    // into an installed font.
    const bool waiting =
        line.preview_status == kPreviewLoading ||
        line.preview_status == static_cast<std::int16_t>(PreviewError::RendererBudget);
    if (waiting && before != nullptr) {
      const auto learnt = std::find_if(
          before->lines.begin(), before->lines.end(), [&](const CardContent::Line& earlier) {
            // Only an earlier line for the same face and language that had a measured or kept
            // height qualifies.
            return (earlier.sample_height || earlier.kept_height) &&
                   earlier.line.face == face_index && earlier.line.language == language;
          });
      if (learnt != before->lines.end()) {
        CardContent::Line kept = *learnt;
        // The earlier sample height becomes a kept height, so place uses it while the line shows a
        // message; the chips and text from before are kept too.
        if (kept.sample_height) kept.kept_height = kept.sample_height;
        kept.sample_height.reset();
        kept.line.preview_status = line.preview_status;
        content.lines.push_back(std::move(kept));
        continue;
      }
    }
    std::optional<CatalogueSample> sample;
    if (font) {
      sample = catalogue_sample(ctx, *font, *language);
      // Text exists only with an installed font; otherwise the line shows a message instead.
      line.text = sample->text;
    }

    std::vector<Chip> chips;
    // The code chip shows the uppercased code; its hover gives the English and native names.
    chips.push_back({upper_ascii(language->code),
                     fmt::format("{} · {}", language->english_name, language->native_name),
                     gui::palette::kAccent});
    if (row->grade == Grade::Partial) {
      const std::string_view partial = localized_text(TextKey::Partial, state.english);
      chips.push_back({std::string(partial),
                       fmt::format("{} · {}", partial,
                                   missing_letters_count_text(state.english, row->missing.size())),
                       gui::palette::kWarning});
    }
    if (sample && !sample->complete) {
      const std::string_view missing = localized_text(TextKey::MissingInThisFont, state.english);
      // E.g. 10 missing letters give 6 in the label and all 10 in the hover.
      const std::size_t shown = std::min(sample->missing.size(), kChipMissingShown);
      const std::vector<char32_t> first(
          sample->missing.begin(), sample->missing.begin() + static_cast<std::ptrdiff_t>(shown));
      chips.push_back({fmt::format("{}: {}", missing, join_codepoint_texts(ctx, first)),
                       fmt::format("{}: {}", missing, join_codepoint_texts(ctx, sample->missing)),
                       gui::palette::kWarning});
    }
    if (not_in_profile) {
      const std::string text(localized_text(TextKey::NotInYourLanguages, state.english));
      chips.push_back({text, text, gui::palette::kWeakText});
    }
    for (Chip& chip : chips) out.chips.push_back(measured_chip(measure, std::move(chip)));

    if (font) {
      line.font_size =
          script_preview_size(ctx, face, *font, language->script, state.library.sample_size);
      // Measured lazily on one line, at most once per card.
      if (!message_line) {
        message_line = measure
                           .size(preview_message(PreviewError::RendererBudget, state.english),
                                 kMessageSize, !state.english, kNoWrap)
                           .y;
      }
      // Never lower than one message line, so if the font is later refused the message still fits.
      out.sample_height =
          std::max(specimen_height(ctx, line.text, *font, line.font_size, language->right_to_left),
                   *message_line);
    } else {
      line.font_size = optical_preview_size(face, language->script, state.library.sample_size);
      // A line waiting for its font may yet be refused for the budget: it is measured by that
      // message, the longer of the two it may show, so that the wait's turns move nothing.
      out.message = waiting ? preview_message(PreviewError::RendererBudget, state.english)
                            : preview_message(state, face_index);
    }
    content.lines.push_back(std::move(out));
  }
  return content;
}

void place_card(TextMeasure& measure, const AppState& state, const CardContent& content,
                float card_width, CardModel& model) {
  // Same computation as card_height, writing into `model`.
  place(measure, state, content, card_width, &model);
}

float card_height(TextMeasure& measure, const AppState& state, const CardContent& content,
                  float card_width) {
  return place(measure, state, content, card_width, nullptr);
}

CardModel family_card_body(TextMeasure& measure, const AppState& state, std::size_t family_index,
                           float card_width) {
  CardModel model;
  // Made without a `before`, so no earlier height is kept.
  place_card(measure, state, card_content(measure, state, family_index), card_width, model);
  return model;
}

CardModel family_card_body(gui::Ui& ui, const AppState& state, std::size_t family,
                           float card_width) {
  TextMeasure measure(ui.ctx());
  return family_card_body(measure, state, family, card_width);
}

void family_card(gui::Ui& ui, AppState& state, const gui::Rect& rect, std::size_t row,
                 std::size_t column, std::size_t family_index, bool ignore_pointer) {
  // Draws nothing for an index missing from the families or from the placed models.
  if (family_index >= state.library.families.size() ||
      family_index >= state.library.card_models.size())
    return;
  const Family& family = state.library.families[family_index];
  if (family.representative >= state.library.faces.size()) return;
  CardModel& model = state.library.card_models[family_index];
  // A model placed at another width is placed again from its stored content, if that content
  // exists.
  if (model.card_width != state.library.card_width &&
      family_index < state.library.card_contents.size()) {
    TextMeasure measure(ui.ctx());
    place_card(measure, state, state.library.card_contents[family_index], state.library.card_width,
               model);
  }
  const FaceRecord& representative = state.library.faces[family.representative];
  const FaceId representative_id = representative.id;
  gui::Context& ctx = ui.ctx();
  const bool english = state.english;

  // Counts each card drawn; this function only increments it.
  ++state.library.visible_cards;

  const gui::Id id = ui.make_id("family", row, family_index);
  gui::Response response = ui.interact(rect, id, gui::Sense{true, false, true});
  // The interaction still runs, so ids stay stable, but its results are dropped.
  if (ignore_pointer) {
    response.hovered = response.clicked = response.double_clicked = false;
  }
  // Read before the click so the report gives the selection as it was.
  const bool selected_before = state.library.focused_face == representative_id;
  ui.report(gui::Role::Button, family.name, response, selected_before);
  if (response.clicked) {
    state.library.focused_face = representative_id;
    // Focus also records the grid cell, so keyboard moves can start from it.
    state.library.focused_cell = std::pair{row, column};
    ctx.request_focus(id);
  }
  if (response.double_clicked) select_family(state, family_index);

  // Requested on every frame the card is drawn, visible rows or not.
  request_preview(state.preview.preview_fonts, representative);

  const gui::Painter painter = ui.painter();
  const gui::Vec2 origin = rect.min;
  // Read after the click so the outline changes in the same frame.
  const bool selected = state.library.focused_face == representative_id;
  painter.rect(rect, kCardRounding, gui::palette::kSurface,
               gui::Stroke{1.0f, selected ? gui::palette::kAccent : gui::palette::kOutline});

  // Alignment follows the interface language, while each text keeps its own direction.
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  const BidiLayout name = layout_bidi_text(ctx, model.name, reads_right_to_left(model.name),
                                           font_format(kNameSize), kNoWrap);
  paint_bidi_layout(name, painter, translated(model.name_rect, origin),
                    static_cast<std::uint8_t>(align), gui::palette::kText);

  for (std::size_t k = 0; k < model.chips.size(); ++k) {
    const PlacedChip& chip = model.chips[k];
    const gui::Rect chip_rect = translated(chip.rect, origin);
    // Off-screen chips are neither painted nor given a hover interaction.
    if (!ui.is_rect_visible(chip_rect)) continue;
    painter.rect_stroke(chip_rect, kChipRounding, gui::Stroke{1.0f, chip.colour.faded(0.5f)});
    const BidiLayout label = chip_label_layout(ctx, chip.label);
    // Text sits 5 px in from the chip's sides and 2 px from its top and bottom.
    const gui::Rect text_rect{{chip_rect.min.x + 5.0f, chip_rect.min.y + 2.0f},
                              {chip_rect.max.x - 5.0f, chip_rect.max.y - 2.0f}};
    paint_bidi_layout(label, painter, text_rect, static_cast<std::uint8_t>(align), chip.colour);
    gui::Response hover =
        ui.interact(chip_rect, ui.make_id("chip", row, family_index, k), gui::Sense::hover());
    if (ignore_pointer) hover.hovered = false;
    ui.report(gui::Role::Label, chip.label, hover);
    bidi_hover_text(ctx, hover, chip.hover_text, !english);
  }

  for (std::size_t k = 0; k < model.lines.size(); ++k) {
    const SampleLine& line = model.lines[k];
    if (line.face >= state.library.faces.size() || line.language == nullptr) continue;
    const FaceRecord& face = state.library.faces[line.face];
    // Requested before the visibility check, so each line's face is requested even when scrolled
    // out of view.
    request_preview(state.preview.preview_fonts, face);
    const gui::Rect line_rect = translated(line.rect, origin);
    if (!ui.is_rect_visible(line_rect)) continue;
    gui::Response shown;
    shown.rect = line_rect;
    // With a font installed the specimen is drawn; otherwise the preview message is drawn in its
    // place.
    if (const auto font = preview_family(state.preview.preview_fonts, face.id)) {
      card_specimen(ui, line_rect, line.text, *font, line.font_size, line.language->right_to_left,
                    gui::palette::kText);
      ui.report(gui::Role::Label, line.text, shown);
    } else {
      const std::string text = preview_message(state, line.face);
      BidiLayout message =
          layout_bidi_text(ctx, text, !english, font_format(kMessageSize), line_rect.width());
      // A line that kept the height of a low sample shows the message on one line, shortened,
      // and the whole of it on hover.
      const bool cut = message.height > line_rect.height();
      std::string shortened;
      if (cut) {
        shortened = shorten_text(ui, text, kMessageSize, line_rect.width());
        message = layout_bidi_text(ctx, shortened, !english, font_format(kMessageSize), kNoWrap);
      }
      paint_bidi_layout(message, painter.with_clip_rect(line_rect), line_rect,
                        static_cast<std::uint8_t>(align), gui::palette::kWeakText);
      if (cut) {
        gui::Response hover =
            ui.interact(line_rect, ui.make_id("line", row, family_index, k), gui::Sense::hover());
        if (ignore_pointer) hover.hovered = false;
        bidi_hover_text(ctx, hover, text, !english);
      }
      // Assistive technology reads the whole message, not the line's shortened one.
      ui.report(gui::Role::Label, text, shown);
    }
  }

  if (model.raster_rect) {
    if (const RasterPreview* raster =
            preview_raster(state.preview.preview_fonts, representative_id)) {
      // Drawn only once the raster preview exists; the whole texture is used, tinted with the text
      // colour.
      painter.image(raster->texture, translated(*model.raster_rect, origin),
                    gui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}}, gui::palette::kText);
    }
  }
}

}  // namespace tolvane
