/*
 * Draws the Preferences window body and applies its edits to AppState: a checkbox for
 * system-private fonts, the ordered language profile with move and remove buttons, the sample-line
 * count and re-detection controls, and a filtered catalogue of languages to add. The row helpers
 * only draw their row and report a click as a returned ProfileAction or bool. preferences_body
 * applies a profile action only after the profile list has finished drawing, so the profile is
 * never edited while its entries are being iterated. Profile edits set the caller's
 * profile_changed flag instead of being saved here; only the font toggle saves, through
 * save_preferences. Until state.scan.startup_profile_taken, editing is disabled or skipped.
 */
#include <algorithm>
#include <limits>

#include "app/shared/controls.h"
#include "app/windows/window_rows.h"
#include "app/windows/windows.h"
#include "base/thread.h"
#include "dialogs/text_direction.h"
#include "gui/containers.h"
#include "gui/text_edit.h"
#include "gui/widgets.h"
#include "langs/detection.h"
#include "model/families.h"
#include "search/text.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"
#include "worker/preferences.h"

namespace tolvane {

namespace {

// A fixed height for the profile list; longer profiles scroll inside it.
constexpr float kProfileListHeight = 245.0f;
// The catalogue list fills what the window leaves below the other controls, but never less
// than three rows: a window shorter than that scrolls its body instead.
constexpr float kCatalogueListLeast = 110.0f;
// The field's range is 1 to 8, while the stored byte can hold 0 to 255, so a stored 0 shows as 1
// and a stored 12 shows as 8.
constexpr int kMinSampleLines = 1;
constexpr int kMaxSampleLinesValue = 8;

constexpr float kBadgeTextSize = 10.0f;
const gui::Color kBadgeText = gui::Color::rgb(182, 172, 195);
// Premultiplied with alpha 128, so the outline is half transparent.
const gui::Color kBadgeOutline = gui::Color::premultiplied(91, 86, 98, 128);

// Right alignment for Arabic, left for English; passed to every label in this window that follows
// the interface language.
TextAlign reading_align(bool english) {
  return english ? TextAlign::Left : TextAlign::Right;
}

// Runs `body` in a nested region that is greyed and ignores input unless `enabled`.
void enabled_scope(gui::Ui& ui, bool enabled, const std::function<void(gui::Ui&)>& body) {
  // The enabled flag is set only on the nested scope, so the caller's ui keeps its own state
  // afterwards.
  ui.scope([&](gui::Ui& scoped) {
    scoped.set_enabled(enabled);
    body(scoped);
  });
}

// An arrow button of a profile row; returns whether it was clicked.
bool arrow_button(gui::Ui& row, std::string_view arrow, bool enabled, TextKey hover, bool english) {
  // The click is carried out of the lambda because enabled_scope returns nothing; a disabled
  // button leaves it false.
  bool clicked = false;
  enabled_scope(row, enabled, [&](gui::Ui& ui) {
    gui::Response r = gui::button(ui, gui::WidgetText(arrow, false).style(gui::TextStyle::Body));
    // The hover text is localized, and it is laid out right to left for Arabic.
    bidi_hover_text(ui.ctx(), r, localized_text(hover, english), !english);
    clicked = r.clicked;
  });
  return clicked;
}

// The source badge: an outlined frame around the badge label, centred in the row like the
// other items (the toolkit's frame sits at the top of a row).
void source_badge(gui::Ui& row, std::string_view text) {
  const gui::Margin margin = gui::Margin::symmetric(5.0f, 2.0f);
  gui::TextFormat format;
  format.font = gui::FontId{kBadgeTextSize};
  // The text is measured in its own direction, so the allocated size fits what badge_label then
  // draws inside it.
  const BidiLayout laid = layout_bidi_text(row.ctx(), text, reads_right_to_left(text), format);
  // The size taken is the laid-out text plus the margin on both sides; it senses hover only, so
  // the badge never takes clicks.
  const gui::Response r = row.allocate_exact_size(gui::Vec2{laid.width, laid.height} + margin.sum(),
                                                  gui::Sense::hover());
  row.painter().rect(r.rect, 3.0f, gui::Color::transparent(), gui::Stroke{1.0f, kBadgeOutline});
  gui::Ui inside = row.child(margin.shrink(r.rect), gui::Layout::top_down());
  badge_label(inside, text, kBadgeText);
}

}  // namespace

// The in-memory state changes first and stays changed even when the save fails.
void system_private_toggle(AppState& state, bool value) {
  state.library.show_system_private_fonts = value;
  // Families are rebuilt from all faces with the new setting, and the version is bumped; the
  // preview, the focused face and the focused cell are then dropped, and the rows are marked for
  // rebuilding.
  state.library.families = build_families(state.library.faces, value);
  ++state.library.library_version;
  state.preview.preview.reset();  // ends its character-map worker
  state.library.focused_face.reset();
  state.library.focused_cell.reset();
  state.library.rows_dirty = true;
  // With no data directory nothing is saved; otherwise a write failure becomes the notice shown to
  // the user.
  if (!state.scan.data_dir) return;
  auto saved = save_preferences(*state.scan.data_dir, Preferences{value});
  if (!saved) state.notice = saved.error();
}

// Returns true only when the profile actually changed; every refusal or error is reported through
// state.notice instead.
bool apply_profile_action(AppState& state, const ProfileAction& action) {
  Result<void, ProfileError> done;
  switch (action.kind) {
    case ProfileActionKind::MoveUp:
      done = move_profile_language_up(state.profile, action.code);
      break;
    case ProfileActionKind::MoveDown:
      done = move_profile_language_down(state.profile, action.code);
      break;
    case ProfileActionKind::Remove:
      // Removing is refused whenever only one entry is left, whichever code the action names, so
      // the profile never becomes empty.
      if (state.profile.entries.size() == 1) {
        state.notice = std::string(localized_text(TextKey::KeepOneLanguage, state.english));
        return false;
      }
      done = remove_profile_language(state.profile, action.code);
      break;
  }
  if (!done) {
    state.notice = profile_error_text(done.error());
    return false;
  }
  return true;
}

// A language already in the profile is never listed. An empty filter lists all the others.
// Otherwise one of the four names must contain the filter once normalized, so a filter of "fr"
// matches a language whose code is "fr". The filter must already be normalized by the caller.
bool catalogue_language_listed(const Profile& profile, const CatalogueLanguage& language,
                               std::string_view normalized_filter) {
  const bool in_profile =
      std::any_of(profile.entries.begin(), profile.entries.end(),
                  [&](const ProfileEntry& e) { return e.code == language.code; });
  if (in_profile) return false;
  if (normalized_filter.empty()) return true;
  for (std::string_view text :
       {language.code, language.english_name, language.arabic_name, language.native_name}) {
    if (normalize_search_text(text).find(normalized_filter) != std::string::npos) return true;
  }
  return false;
}

// index and count only enable the arrows: with three entries, row 0 has its up arrow disabled and
// row 2 its down arrow. At most one action comes back per row, and if several buttons report a
// click the last one checked wins.
std::optional<ProfileAction> profile_row(gui::Ui& ui, const ProfileEntry& entry,
                                         const CatalogueLanguage& language, std::size_t index,
                                         std::size_t count, bool english) {
  const bool rtl = !english;
  std::optional<ProfileAction> action;
  centred_row(ui, "profile-row", rtl, [&](gui::Ui& row) {
    bidi_label(row, english ? language.english_name : language.arabic_name, rtl,
               {gui::FontId{14.0f}, TextRole::Strong, reading_align(english)});
    source_badge(
        row, localized_text(entry.source.is_added() ? TextKey::Added : TextKey::Detected, english));
    if (arrow_button(row, "\u2191", index > 0, TextKey::MoveUp, english)) {
      action = ProfileAction{entry.code, ProfileActionKind::MoveUp};
    }
    if (arrow_button(row, "\u2193", index + 1 < count, TextKey::MoveDown, english)) {
      action = ProfileAction{entry.code, ProfileActionKind::MoveDown};
    }
    if (bidi_button(row, localized_text(TextKey::Remove, english), rtl, BidiButtonKind::Unselected)
            .clicked) {
      action = ProfileAction{entry.code, ProfileActionKind::Remove};
    }
  });
  return action;
}

bool catalogue_row(gui::Ui& ui, const CatalogueLanguage& language, bool english) {
  const bool rtl = !english;
  bool add = false;
  centred_row(ui, "catalogue-row", rtl, [&](gui::Ui& row) {
    bidi_label(row, english ? language.english_name : language.arabic_name, rtl,
               {gui::FontId{13.0f}, TextRole::Normal, reading_align(english)});
    // The native name takes its own script's direction and alignment, independent of the interface
    // language.
    bidi_label(row, language.native_name, language.right_to_left,
               {gui::FontId{13.0f}, TextRole::Weak,
                language.right_to_left ? TextAlign::Right : TextAlign::Left});
    add = bidi_button(row, localized_text(TextKey::AddLanguage, english), rtl,
                      BidiButtonKind::Unselected)
              .clicked;
  });
  return add;
}

// Starts at most one detection at a time. The receiver is stored only once the thread has started,
// so after a failed spawn redetect_rx stays empty and a later click tries again.
void start_redetection(AppState& state, gui::Context& ctx) {
  if (state.scan.redetect_rx) return;  // a detection is running or its result is not taken yet
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  auto started = spawn_detached(
      std::string(kRedetectThreadName),
      [tx = std::move(tx), repaint = ctx.repaint_handle(), env = state.env]() mutable {
        redetect_thread_main(std::move(tx), std::move(repaint), std::move(env));
      });
  if (!started) {
    state.notice = started.error().text;
    return;
  }
  state.scan.redetect_rx = std::move(rx);
}

// The drag field edits a local copy. For example, a stored 12 shows as 8: leaving it at 8 writes
// nothing and 12 stays stored, while dragging to 7 writes 7 and flags the profile as changed.
void profile_controls(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx) {
  const bool english = state.english;
  const bool rtl = !english;
  bidi_label(ui, localized_text(TextKey::MaxSampleLines, english), rtl,
             {gui::FontId{13.0f}, TextRole::Normal, reading_align(english)});
  // A stored count outside the field's range shows clamped; only the user's own change is
  // written back.
  const int shown =
      std::clamp<int>(state.profile.max_sample_lines, kMinSampleLines, kMaxSampleLinesValue);
  int value = shown;
  gui::drag_int(ui, value, kMinSampleLines, kMaxSampleLinesValue, {.speed = 0.25f, .width = 48.0f});
  if (value != shown) {
    // The outer clamp keeps the cast into the byte in range.
    state.profile.max_sample_lines = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    profile_changed = true;
  }
  if (bidi_button(ui, localized_text(TextKey::Redetect, english), rtl, BidiButtonKind::Unselected)
          .clicked) {
    start_redetection(state, ctx);
  }
}

void preferences_body(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx) {
  const bool english = state.english;
  const bool rtl = !english;
  // Until the saved profile has arrived the profile on screen is a placeholder that the
  // start-up data would replace, so nothing may be edited or saved before then.
  const bool editable = state.scan.startup_profile_taken;
  ui.with_layout(
      gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max), [&](gui::Ui& body) {
        // Disabling the scope keeps the checkbox from reporting a change before the start-up
        // profile arrives.
        enabled_scope(body, editable, [&](gui::Ui& row) {
          bool value = state.library.show_system_private_fonts;
          const gui::WidgetText label = bidi_widget_text(
              row, localized_text(TextKey::ShowSystemPrivateFonts, english), rtl,
              row.style().font(gui::TextStyle::Body), std::numeric_limits<float>::infinity());
          if (gui::checkbox(row, value, label).changed) system_private_toggle(state, value);
        });
        gui::separator(body);

        const BidiTextFormat heading{gui::FontId{22.0f}, TextRole::Strong, reading_align(english)};
        const BidiTextFormat note{gui::FontId{13.0f}, TextRole::Weak, reading_align(english)};
        bidi_label(body, localized_text(TextKey::Languages, english), rtl, heading);
        bidi_label(body, localized_text(TextKey::SamplesFollowLanguageOrder, english), rtl, note);
        body.add_space(8.0f);

        // The action is collected during the list and applied after it, so moving or removing
        // never reorders entries mid-loop; editable is checked again at the point of applying.
        std::optional<ProfileAction> action;
        mirrored_scroll_area(body, english, "profile-list", kProfileListHeight, [&](gui::Ui& list) {
          list.set_enabled(editable);
          const std::size_t count = state.profile.entries.size();
          for (std::size_t i = 0; i < count; ++i) {
            const ProfileEntry& entry = state.profile.entries[i];
            const CatalogueLanguage* language = find_catalogue_language(entry.code);
            // Because hidden entries still count, a hidden last entry leaves the down arrow of the
            // last shown row enabled.
            if (language == nullptr) continue;  // still counted, never shown
            // The id is keyed by language code, so each row keeps its widget state when entries
            // move.
            list.push_id(gui::Id::make("profile-entry", entry.code), [&](gui::Ui& scoped) {
              if (auto chosen = profile_row(scoped, entry, *language, i, count, english)) {
                action = std::move(chosen);
              }
            });
          }
        });
        if (action && editable && apply_profile_action(state, *action)) profile_changed = true;

        gui::separator(body);
        enabled_scope(body, editable, [&](gui::Ui& scoped) {
          centred_row(scoped, "profile-controls", rtl,
                      [&](gui::Ui& row) { profile_controls(row, state, profile_changed, ctx); });
        });
        body.add_space(8.0f);

        gui::TextEditOptions filter;
        filter.id_salt = "catalogue-filter";
        filter.hint = bidi_hint_text(body, localized_text(TextKey::SearchLanguages, english), rtl);
        filter.rtl = rtl;
        // The query is kept in state.windows, so it survives from frame to frame and between
        // openings of the window.
        gui::text_field(body, state.windows.catalogue_query, filter);

        // Normalized once per frame instead of once per catalogue language.
        const std::string normalized = normalize_search_text(state.windows.catalogue_query);
        mirrored_scroll_area(
            body, english, "catalogue-list", std::numeric_limits<float>::infinity(),
            [&](gui::Ui& list) {
              list.set_enabled(editable);
              for (const CatalogueLanguage& language : catalogue_languages()) {
                if (!catalogue_language_listed(state.profile, language, normalized)) continue;
                bool add = false;
                list.push_id(
                    gui::Id::make("catalogue-language", language.code),
                    [&](gui::Ui& scoped) { add = catalogue_row(scoped, language, english); });
                if (!add || !editable) continue;
                // The profile is updated inside the loop, so later catalogue rows in this frame
                // are already checked against the grown profile; the added language is gone from
                // the list on the next frame.
                auto added = add_profile_language(state.profile, language.code);
                if (added) {
                  profile_changed = true;
                } else {
                  // A failed add leaves profile_changed untouched and shows the error as the
                  // notice.
                  state.notice = profile_error_text(added.error());
                }
              }
            },
            kCatalogueListLeast);
      });
}

}  // namespace tolvane
