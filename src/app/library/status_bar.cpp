#include <fmt/format.h>

#include "app/library/library_view.h"
#include "app/shared/controls.h"
#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

std::string status_counts_text(bool english, std::uint64_t families, std::uint64_t preview_failures,
                               std::uint64_t scan_skipped) {
  return fmt::format("{} · {} {}", families_styles_count_text(english, families, true),
                     preview_failures + scan_skipped, localized_text(TextKey::Skipped, english));
}

std::string status_counts_hover_text(bool english, std::uint64_t preview_failures,
                                     std::uint64_t scan_skipped) {
  return fmt::format("{}: {} · {}: {}", english ? "Scan omissions" : "ملفات مستبعدة من الفحص",
                     scan_skipped, english ? "Preview failures" : "تعذّر المعاينة",
                     preview_failures);
}

void status_bar(gui::Ui& ui, const AppLibrary& library, const AppScan& scan,
                const AppPreview& preview, bool english) {
  const std::uint64_t preview_failures = preview.preview_fonts.failures;
  const std::uint64_t scan_skipped = scan.scan_skipped;
  const bool rtl = !english;
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  gui::frame(ui,
             gui::FrameOptions{gui::Color::transparent(),
                               gui::Stroke{1.0f, gui::Color::premultiplied(114, 72, 121, 128)},
                               3.0f, gui::Margin::symmetric(5.0f, 2.0f)},
             [&](gui::Ui& badge) {
               badge_label(badge, localized_text(TextKey::Alpha, english), gui::palette::kAccent);
             });
  bidi_label(ui, localized_text(TextKey::LocalLibrary, english), rtl,
             {gui::FontId{13.0f}, TextRole::Normal, align});
  gui::separator(ui);
  gui::Response counts = bidi_label(
      ui, status_counts_text(english, library.families.size(), preview_failures, scan_skipped), rtl,
      {gui::FontId{11.0f}, TextRole::Weak, align});
  bidi_hover_text(ui.ctx(), counts,
                  status_counts_hover_text(english, preview_failures, scan_skipped), rtl);
  if (scan.scanning) {
    bidi_label(ui,
               fmt::format("{} {}/{}", localized_text(TextKey::IndexingFonts, english),
                           scan.scan_processed, scan.scan_total),
               rtl, {gui::FontId{11.0f}, TextRole::Weak, align});
  } else {
    bidi_label(ui, localized_text(TextKey::Ready, english), rtl,
               {gui::FontId{13.0f}, TextRole::Normal, align});
  }
}

}  // namespace tolvane
