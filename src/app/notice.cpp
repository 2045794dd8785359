#include "app/notice.h"

#include "app/interface_text.h"
#include "gui/containers.h"
#include "ui_text/text_table.h"

namespace tolvane {

namespace {

constexpr float kNoticeWidth = 440.0f;
constexpr TextKey kKeepOneLanguage = 34;
constexpr TextKey kOk = 50;
constexpr TextKey kGenericNotice = 54;

}  // namespace

std::string_view notice_message(std::string_view notice, bool english) {
  if (notice == localized_text(kKeepOneLanguage, english)) return notice;
  return localized_text(kGenericNotice, english);
}

bool notice_body(gui::Ui& ui, bool english, std::string_view title, std::string_view message) {
  const bool rtl = !english;
  const shell_text::Align align = english ? shell_text::Align::Left : shell_text::Align::Right;
  bool ok = false;
  ui.with_layout(gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max), [&](gui::Ui&
                                                                                             body) {
    body.set_width(kNoticeWidth);
    shell_text::warning_icon(body, 32.0f);
    shell_text::label(body, title, rtl, 18.0f, shell_text::Role::Strong, align);
    shell_text::label(body, message, rtl, 13.0f, shell_text::Role::Normal, align);
    ok = shell_text::accent_button(body, localized_text(kOk, english), rtl, {84.0f, 28.0f}).clicked;
  });
  return ok;
}

bool notice_modal(gui::Context& ctx, bool english, std::string_view title,
                  std::string_view message) {
  bool ok = false;
  const bool backdrop = gui::modal(
      ctx, "ambrel-notice", [&](gui::Ui& ui) { ok = notice_body(ui, english, title, message); });
  return ok || backdrop;
}

}  // namespace tolvane
