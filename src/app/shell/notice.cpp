/*
 * Builds the notice dialog's texts and contents. notice_message passes through only the
 * keep-one-language text and replaces any other notice with the generic failure text.
 * limit_notice_message joins the reached scan limits with what was left out. notice_modal wraps
 * notice_body in a modal, where OK or a backdrop click counts as dismissal.
 */
#include "app/shell/notice.h"

#include <utility>

#include "dialogs/dialog_icons.h"
#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

namespace {

constexpr float kNoticeWidth = 440.0f;

}  // namespace

std::string notice_message(std::string_view notice, bool english) {
  // Only an exact match with the rule's text in the current interface language passes through. The
  // same rule stored in the other language gets the generic text.
  if (notice == localized_text(TextKey::KeepOneLanguage, english)) return std::string(notice);
  return std::string(localized_text(TextKey::ReadOrSaveFailed, english));
}

std::string limit_notice_message(const ScanLimitReport& limits, bool english) {
  const LimitsReached& reached = limits.reached;
  // The five limits in a fixed order. Each reached limit adds its text and a space. With folders
  // and time reached, the message is the folders text, a space, the time text, a space, then the
  // left-out text.
  const std::pair<bool, ScanLimitText> named[] = {{reached.font_files, ScanLimitText::FontFiles},
                                                  {reached.folders, ScanLimitText::Folders},
                                                  {reached.depth, ScanLimitText::Depth},
                                                  {reached.time, ScanLimitText::Time},
                                                  {reached.cache, ScanLimitText::Cache}};
  std::string message;
  for (const auto& [on, limit] : named) {
    if (!on) continue;
    message += scan_limit_text(limit, english);
    message += ' ';
  }
  return message + left_out_text(english, limits.files_left_out, limits.folders_left_out);
}

bool notice_body(gui::Ui& ui, bool english, std::string_view title, std::string_view message) {
  const bool rtl = !english;
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  bool ok = false;
  ui.with_layout(gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max),
                 [&](gui::Ui& body) {
                   body.set_width(kNoticeWidth);
                   dialog_icon(body, DialogIcon::Warning, 32.0f);
                   bidi_label(body, title, rtl, {gui::FontId{18.0f}, TextRole::Strong, align});
                   bidi_label(body, message, rtl, {gui::FontId{13.0f}, TextRole::Normal, align});
                   ok = bidi_button(body, localized_text(TextKey::Ok, english), rtl,
                                    BidiButtonKind::Accent, 84.0f, 28.0f)
                            .clicked;
                 });
  return ok;
}

bool notice_modal(gui::Context& ctx, bool english, std::string_view title,
                  std::string_view message) {
  bool ok = false;
  const bool backdrop = gui::modal(
      ctx, "ambrel-notice", [&](gui::Ui& ui) { ok = notice_body(ui, english, title, message); });
  // Either way of dismissing counts; the caller then clears the notice.
  return ok || backdrop;
}

}  // namespace tolvane
