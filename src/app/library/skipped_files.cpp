#include <fmt/format.h>

#include <algorithm>

#include "app/library/library_view.h"
#include "app/shared/text_fit.h"
#include "dialogs/external_text.h"
#include "gui/containers.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

// The reasons of what the scan left out at one of the library's limits or could not enter; not
// in the text table, like the status tooltip's labels.
std::string_view left_out_reason(SkipReason::Limit limit, bool english) {
  switch (limit) {
    case SkipReason::Limit::FontFiles:
      return english
                 ? "Not indexed: one scan reads up to 20,000 font files, and your font folders "
                   "hold more."
                 : "لم يُفهرَس: يقرأ الفحص الواحد حتى 20,000 ملف خط، ومجلدات خطوطك تضم أكثر من ذلك.";
    case SkipReason::Limit::Folders:
      return english ? "Not searched: your font folders hold more folders or items than one scan "
                       "can look through."
                     : "لم يُبحث فيه: تضم مجلدات خطوطك من المجلدات والعناصر أكثر مما يستطيع "
                       "الفحص الواحد المرور عليه.";
    case SkipReason::Limit::Time:
      return english ? "Not indexed: the scan reached its two-minute time limit before it got to "
                       "this file."
                     : "لم يُفهرَس: بلغ الفحص حدّه الزمني، دقيقتين، قبل الوصول إليه.";
    case SkipReason::Limit::CacheBudget:
      return english ? "Not indexed: the font cache reached its size limit."
                     : "لم يُفهرَس: بلغت ذاكرة الخطوط المؤقتة حدّ حجمها.";
    case SkipReason::Limit::None: break;
  }
  return english ? "Not indexed: the library reached one of the scan's limits."
                 : "لم يُفهرَس: بلغت المكتبة أحد حدود الفحص.";
}

constexpr std::string_view kUnreadableFolderEnglish =
    "The folder could not be opened. Check that it exists and that you can read it.";
constexpr std::string_view kUnreadableFolderArabic =
    "تعذّر فتح المجلد. تحقّق من أنه موجود وأن لديك إذن قراءته.";
constexpr std::string_view kFolderTooDeepEnglish =
    "Not searched: the folder lies more than 32 levels deep in its font folder.";
constexpr std::string_view kFolderTooDeepArabic =
    "لم يُبحث فيه: يقع المجلد على عمق يتجاوز 32 مستوى داخل مجلد الخطوط.";
constexpr std::string_view kFaceOverCacheLimitEnglish =
    "Not added: a face of this font has more axes, named instances or names than the library "
    "can keep.";
constexpr std::string_view kFaceOverCacheLimitArabic =
    "لم يُضَف: في أحد وجوه هذا الخط محاور أو نسخ مسمّاة أو أسماء تفوق ما تستطيع المكتبة حفظه.";
constexpr float kRowHeight = 38.0f;
constexpr float kListHeight = 76.0f;
constexpr float kLineSize = 11.0f;

double mebibytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1048576.0;
}

gui::TextFormat line_format() {
  gui::TextFormat f;
  f.font = gui::FontId{kLineSize};
  return f;
}

// One line of a row: shortened to the row's width, painted at `top`, with the row's hover text.
float skipped_line(gui::Ui& ui, const gui::Rect& row, float top, std::string_view text, bool rtl,
                   bool english, gui::Id id, std::string_view hover) {
  const std::string shown = shorten_text(ui, text, kLineSize, row.width());
  const BidiLayout laid = layout_bidi_text(ui.ctx(), shown, rtl, line_format());
  const gui::Rect rect{{row.min.x, top}, {row.max.x, top + laid.height}};
  paint_bidi_layout(laid, ui.painter(), rect, english ? 0 : 2, ui.style().weak_text);
  gui::Response r = ui.interact(rect, id, gui::Sense::hover());
  ui.report(gui::Role::Label, std::string(text), r);
  bidi_hover_text(ui.ctx(), r, hover, !english);
  return laid.height;
}

}  // namespace

std::string skipped_file_reason(const SkippedFile& file, bool english) {
  switch (file.reason.kind) {
    case SkipReason::Kind::TooLarge:
      return fmt::format("{} (\u2066{:.1f} MiB > {:.0f} MiB\u2069 {})",
                         localized_text(TextKey::FontOverPreviewLimit, english),
                         mebibytes(file.bytes), mebibytes(file.reason.limit_bytes),
                         localized_text(TextKey::Limit, english));
    case SkipReason::Kind::PathNotUtf8:
      return english ? "The file name is not valid UTF-8 text. Rename the file to include it."
                     : "اسم الملف ليس نصًا صالحًا بترميز UTF-8. أعد تسمية الملف لإدراجه.";
    case SkipReason::Kind::LeftOut: return std::string(left_out_reason(file.reason.limit, english));
    case SkipReason::Kind::UnreadableFile:
      return std::string(localized_text(TextKey::FileUnreadable, english));
    case SkipReason::Kind::UnreadableFolder:
      return std::string(english ? kUnreadableFolderEnglish : kUnreadableFolderArabic);
    case SkipReason::Kind::FolderTooDeep:
      return std::string(english ? kFolderTooDeepEnglish : kFolderTooDeepArabic);
    case SkipReason::Kind::FaceOverCacheLimit:
      return std::string(english ? kFaceOverCacheLimitEnglish : kFaceOverCacheLimitArabic);
    case SkipReason::Kind::InvalidFont: break;
  }
  return std::string(localized_text(TextKey::FontDataInvalid, english));
}

void skipped_files_line(gui::Ui& ui, const AppScan& scan, AppWindows& windows, bool english) {
  if (scan.skipped_files.empty()) return;
  const std::string line = fmt::format(
      "{} — {}", files_cannot_preview_text(english, scan.skipped_files.size()),
      localized_text(windows.skipped_list_open ? TextKey::Hide : TextKey::Show, english));
  const std::string shown =
      shorten_text(ui, line, 13.0f, std::max(ui.available_width() - 20.0f, 1.0f));
  if (bidi_button(ui, shown, !english, BidiButtonKind::Unselected).clicked) {
    windows.skipped_list_open = !windows.skipped_list_open;
  }
  if (windows.skipped_list_open) {
    const gui::Style& style = ui.style();
    gui::frame(
        ui,
        gui::FrameOptions{gui::Color::transparent(), style.noninteractive.bg_stroke,
                          style.noninteractive.rounding, gui::Margin::same(8.0f)},
        [&](gui::Ui& inner) {
          gui::ScrollAreaOptions options;
          options.id_salt = "skipped-font-files";
          options.max_height = kListHeight;
          options.shrink_to_content = true;
          options.min_scrolled_size = {64.0f, 64.0f};
          gui::scroll_area_rows(
              inner, options, kRowHeight, scan.skipped_files.size(),
              [&](gui::Ui& rows, std::size_t first, std::size_t end) {
                for (std::size_t i = first; i < end; ++i) {
                  const SkippedFile& file = scan.skipped_files[i];
                  const gui::Rect row = rows.allocate_space({rows.available_width(), kRowHeight});
                  // Shown as the hover text shows the path: a line feed reads "\n" and keeps
                  // the row's two lines from running over the next row.
                  const std::string name = path_display_text(file.path.filename().native());
                  const std::string reason = skipped_file_reason(file, english);
                  // The path reads left to right in the Arabic hover text too.
                  const std::string hover = fmt::format(
                      "\u2066{}\u2069\n{}", path_display_text(file.path.native()), reason);
                  const float first_height =
                      skipped_line(rows, row, row.min.y, name, false, english,
                                   rows.make_id("skipped-name", i), hover);
                  skipped_line(rows, row, row.min.y + first_height, reason, !english, english,
                               rows.make_id("skipped-reason", i), hover);
                }
              });
        });
  }
  ui.add_space(4.0f);
}

}  // namespace tolvane
