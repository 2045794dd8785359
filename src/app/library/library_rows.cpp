#include "app/library/library_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/library/family_card.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

constexpr float kCardStep = 315.0f;  // a card of 303 px and the 12 px gap
constexpr float kMinCardWidth = 60.0f;
constexpr float kHeadingTextSize = 14.0f;
constexpr float kHeadingRounding = 4.0f;
constexpr const char* kSymbolsKey = "symbols";

void push_card_rows(AppState& state, const std::vector<std::size_t>& members, std::size_t width,
                    const std::optional<std::string>& code) {
  for (std::size_t i = 0; i < members.size(); i += width) {
    GridRow::Cards cards;
    cards.families.assign(
        members.begin() + static_cast<std::ptrdiff_t>(i),
        members.begin() + static_cast<std::ptrdiff_t>(std::min(members.size(), i + width)));
    cards.section_code = code;
    state.library.grid_rows.push_back(GridRow{std::move(cards)});
  }
}

float row_height(const AppState& state, const GridRow& row) {
  const GridRow::Cards* cards = row.cards();
  if (cards == nullptr) return kHeaderRowHeight;
  float tallest = 0.0f;
  for (const std::size_t f : cards->families) {
    if (f < state.library.card_models.size())
      tallest = std::max(tallest, state.library.card_models[f].height);
  }
  return kCardRowGap + tallest;
}

// The card of the focused face again after a rebuild, preferring the section it was in.
std::optional<std::pair<std::size_t, std::size_t>> refind_focus(
    const AppState& state, const std::optional<std::string>& remembered) {
  struct Candidate {
    std::size_t row;
    std::size_t column;
    const std::optional<std::string>* code;
  };
  // The families whose representative is the focused face, found once: the rows list a family
  // once per section it is in.
  std::vector<char> focused(state.library.families.size(), 0);
  for (std::size_t f = 0; f < state.library.families.size(); ++f) {
    const std::size_t face = state.library.families[f].representative;
    focused[f] = face < state.library.faces.size() &&
                 state.library.faces[face].id == *state.library.focused_face;
  }
  std::vector<Candidate> candidates;
  for (std::size_t r = 0; r < state.library.grid_rows.size(); ++r) {
    const GridRow::Cards* cards = state.library.grid_rows[r].cards();
    if (cards == nullptr) continue;
    for (std::size_t c = 0; c < cards->families.size(); ++c) {
      const std::size_t f = cards->families[c];
      if (f < focused.size() && focused[f] != 0) {
        candidates.push_back({r, c, &cards->section_code});
        break;
      }
    }
  }
  if (candidates.empty()) return std::nullopt;
  const auto wins = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
    return remembered ? *c.code == remembered : !c.code->has_value();
  });
  const Candidate& chosen = wins != candidates.end() ? *wins : candidates.front();
  return std::pair{chosen.row, chosen.column};
}

CardInputs card_inputs(const AppState& state) {
  CardInputs inputs;
  inputs.library_version = state.library.library_version;
  inputs.families = state.library.families.size();
  inputs.card_width = state.library.card_width;
  inputs.sample_size = state.library.sample_size;
  inputs.english = state.english;
  inputs.profile_codes.reserve(state.profile.entries.size());
  for (const ProfileEntry& entry : state.profile.entries)
    inputs.profile_codes.push_back(entry.code);
  inputs.max_sample_lines = state.profile.max_sample_lines;
  return inputs;
}

// Whether a line of the card shows its face's preview otherwise than when it was laid out.
bool card_preview_changed(const AppState& state, const CardContent& card) {
  for (const CardContent::Line& shown : card.lines) {
    const SampleLine& line = shown.line;
    if (line.face >= state.library.faces.size()) continue;
    if (line_preview_status(state.preview.preview_fonts, state.library.faces[line.face].id) !=
        line.preview_status)
      return true;
  }
  return false;
}

// Every card when what the contents depend on changed. Otherwise, after previews changed
// (cards_stale), the cards that show them are measured and placed again; and at a new card width
// every card's height is found again, its placing waiting until it is drawn (family_card). So the
// rows are those of laying every card out again, at a cost of arithmetic for the cards not drawn,
// but for one difference on purpose: a line whose preview was dropped after it was loaded keeps
// the height, text and chips it had then (card_content), where laying the card out anew would
// measure it as waiting; so previews that go and come back move no card. Returns whether a
// card's height may have changed.
bool lay_out_cards(gui::Ui& ui, AppState& state) {
  AppLibrary& library = state.library;
  TextMeasure measure(ui.ctx());
  CardInputs inputs = card_inputs(state);
  const std::size_t families = library.families.size();
  if (!library.cards_laid_out_for || !library.cards_laid_out_for->same_content(inputs) ||
      library.card_contents.size() != families || library.card_models.size() != families) {
    library.card_contents.clear();
    library.card_contents.reserve(families);
    library.card_models.clear();
    library.card_models.resize(families);
    for (std::size_t f = 0; f < families; ++f) {
      library.card_contents.push_back(card_content(measure, state, f));
      place_card(measure, state, library.card_contents[f], library.card_width,
                 library.card_models[f]);
    }
    library.card_contents_made += families;
    library.cards_laid_out_for = std::move(inputs);
    library.cards_stale = false;
    return true;
  }
  const bool new_width = library.cards_laid_out_for->card_width != inputs.card_width;
  const bool previews = library.cards_stale;
  bool heights = false;
  for (std::size_t f = 0; f < families; ++f) {
    CardModel& card = library.card_models[f];
    const float height = card.height;
    if (previews && card_preview_changed(state, library.card_contents[f])) {
      library.card_contents[f] = card_content(measure, state, f, &library.card_contents[f]);
      ++library.card_contents_made;
      place_card(measure, state, library.card_contents[f], library.card_width, card);
    } else if (new_width) {
      card.height = card_height(measure, state, library.card_contents[f], library.card_width);
    }
    heights = heights || card.height != height;
  }
  library.cards_laid_out_for = std::move(inputs);
  library.cards_stale = false;
  return heights;
}

void measure_rows(AppState& state) {
  float total = 0.0f;
  state.library.row_offsets.clear();
  state.library.row_offsets.reserve(state.library.grid_rows.size());
  for (const GridRow& row : state.library.grid_rows) {
    total += row_height(state, row);
    state.library.row_offsets.push_back(total);
  }
}

// Cuts grid_sections into rows of the grid's width, measures the rows and finds the focused card
// again, preferring the section it was in.
void cut_rows(AppState& state) {
  AppLibrary& library = state.library;
  std::optional<std::string> remembered;
  if (library.focused_cell && library.focused_cell->first < library.grid_rows.size()) {
    if (const GridRow::Cards* cards = library.grid_rows[library.focused_cell->first].cards()) {
      remembered = cards->section_code;
    }
  }

  library.grid_rows.clear();
  library.row_offsets.clear();
  const std::size_t width = std::max<std::size_t>(library.grid_columns, 1);
  for (const LanguageSection& section : library.grid_sections.sections) {
    if (!library.grid_sections.headings) {
      push_card_rows(state, section.members, width, std::nullopt);
      continue;
    }
    library.grid_rows.push_back(GridRow{GridRow::Header{section.language, section.members.size()}});
    if (library.collapsed_sections.contains(section_key(section.language))) continue;
    std::optional<std::string> code;
    if (section.language != nullptr) code = std::string(section.language->code);
    push_card_rows(state, section.members, width, code);
  }

  measure_rows(state);

  // Without a selected face no card holds the focus: a cell left behind would point at
  // whatever family now sits there.
  library.focused_cell = library.focused_face ? refind_focus(state, remembered) : std::nullopt;
}

}  // namespace

void refresh_library_cards(gui::Ui& ui, AppState& state) {
  if (lay_out_cards(ui, state)) measure_rows(state);
}

GridMetrics grid_metrics(float width) {
  // In floating point first: a negative or not-a-number width must give one column, not a
  // wrapped-around count.
  const float fitting = std::floor((width + kCardGap) / kCardStep);
  const float columns = fitting >= 1.0f ? fitting : 1.0f;
  GridMetrics m;
  m.columns = static_cast<std::size_t>(std::min(columns, 1.0e6f));
  const float card = (width - kGridGutter - kCardGap * (columns - 1.0f)) / columns;
  m.card_width = card > kMinCardWidth ? card : kMinCardWidth;
  return m;
}

std::string section_key(const CatalogueLanguage* language) {
  return language != nullptr ? std::string(language->code) : std::string(kSymbolsKey);
}

void rebuild_library_rows(gui::Ui& ui, AppState& state) {
  AppLibrary& library = state.library;
  if (library.families.empty() && !library.faces.empty()) {
    library.families = build_families(library.faces, library.show_system_private_fonts);
    ++library.library_version;
  }

  lay_out_cards(ui, state);

  const auto in_view = [&](std::size_t f) {
    return matches_nav_view(f, library.nav_view, library.families, library.faces,
                            state.profile.entries);
  };
  std::vector<std::size_t> candidates = run_search_query(
      library.search_index, library.search_query, library.faces.size(), library.families, in_view);
  std::erase_if(candidates, [&](std::size_t f) { return !in_view(f); });

  GridSections& shown = library.grid_sections;
  shown.sections.clear();
  shown.headings = !library.sort_az || library.nav_view == NavView::ByLanguage;
  if (shown.headings) {
    shown.sections =
        build_language_sections(library.families, library.faces, state.profile.entries, candidates);
  } else {
    order_families_az(candidates, library.families);
    shown.sections.push_back(LanguageSection{std::move(candidates), nullptr});
  }

  cut_rows(state);
  library.rows_dirty = false;
  // Other rows (a view, a search, a sort): the grid keeps its offset, not the selection's place.
  library.selection_shown.reset();
}

void reflow_library_rows(gui::Ui& ui, AppState& state) {
  lay_out_cards(ui, state);
  cut_rows(state);
}

void section_heading(gui::Ui& ui, AppState& state, const gui::Rect& rect,
                     const CatalogueLanguage* language, std::size_t count, std::size_t row,
                     bool pinned, HeadingInput input) {
  const std::string key = section_key(language);
  const bool folded = state.library.collapsed_sections.contains(key);
  const bool english = state.english;
  const gui::Painter painter = ui.painter();
  painter.rect_filled(rect, kHeadingRounding, gui::palette::kRaised);

  std::string title;
  if (language != nullptr) {
    const std::string_view second = language->native_name == language->english_name
                                        ? language->arabic_name
                                        : language->native_name;
    title = fmt::format("{} · {}", language->english_name, second);
  } else {
    title = std::string(localized_text(TextKey::SymbolsAndLegacy, english));
  }
  const std::string count_text = families_styles_count_text(english, count, true);

  gui::Response response =
      ui.interact(rect, ui.make_id("heading", row, pinned), gui::Sense::click_only());
  if (input.ignore_pointer) response.hovered = response.clicked = false;
  ui.report(gui::Role::Button,
            fmt::format("{}  {} — {}", folded ? "\u25B8" : "\u25BE", title, count_text), response,
            !folded);

  const std::string visible = fmt::format("\u2068{}\u2069 — \u2068{}\u2069", title, count_text);
  const std::string shown = shorten_text(ui, visible, kHeadingTextSize, rect.width() - 40.0f);
  gui::TextFormat format;
  format.font = gui::FontId{kHeadingTextSize};
  const BidiLayout laid = layout_bidi_text(ui.ctx(), shown, !english, format);
  const float start = 29.0f, end = 10.0f;
  const gui::Rect text_rect{{rect.min.x + (english ? start : end), rect.min.y + 3.0f},
                            {rect.max.x - (english ? end : start), rect.max.y - 3.0f}};
  // Centred in the heading's height, at the reading start.
  const float top = text_rect.min.y + std::max(0.0f, (text_rect.height() - laid.height) / 2.0f);
  paint_bidi_layout(laid, painter.with_clip_rect(rect),
                    gui::Rect{{text_rect.min.x, top}, {text_rect.max.x, text_rect.max.y}},
                    english ? 0 : 2, gui::palette::kText);

  const gui::Vec2 at{english ? rect.min.x + 15.0f : rect.max.x - 15.0f, rect.center().y};
  if (folded) {
    const float t = english ? 3.0f : -3.0f;
    painter.triangle_filled(at + gui::Vec2{-t, -5.0f}, at + gui::Vec2{t, 0.0f},
                            at + gui::Vec2{-t, 5.0f}, gui::palette::kWeakText);
  } else {
    painter.triangle_filled(at + gui::Vec2{-5.0f, -3.0f}, at + gui::Vec2{5.0f, -3.0f},
                            at + gui::Vec2{0.0f, 3.0f}, gui::palette::kWeakText);
  }

  if (response.clicked && (input.folded_this_frame == nullptr || !*input.folded_this_frame)) {
    if (folded) {
      state.library.collapsed_sections.erase(key);
    } else {
      state.library.collapsed_sections.insert(key);
    }
    state.library.rows_dirty = true;
    if (input.folded_this_frame != nullptr) *input.folded_this_frame = true;
  }
}

}  // namespace tolvane
