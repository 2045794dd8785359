/*
 * Draws the Licences window: a heading, a row with a hint and a "Copy all" button, then a scroll
 * area with every licence document as a selectable title and a monospace text. The heading and the
 * copy row follow the interface language's direction and alignment. The documents are always laid
 * out left to right.
 */
#include <limits>

#include "app/windows/licences.h"
#include "app/windows/window_rows.h"
#include "app/windows/windows.h"
#include "gui/containers.h"
#include "gui/widgets.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

void licences_window(gui::Ui& ui, bool english) {
  const bool rtl = !english;
  // Right-aligned for Arabic; used only for the heading and the hint, never for the documents
  // themselves.
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  // A view of the static documents, with no copying; the same span feeds both the list and "Copy
  // all".
  const std::span<const LicenceDocument> documents = licence_documents();
  ui.with_layout(
      gui::Layout::top_down(english ? gui::Align::Min : gui::Align::Max), [&](gui::Ui& body) {
        bidi_label(body, localized_text(TextKey::Licences, english), rtl,
                   {gui::FontId{18.0f}, TextRole::Strong, align});
        centred_row(body, "copy-row", rtl, [&](gui::Ui& row) {
          bidi_label(row, localized_text(TextKey::SelectTextToCopy, english), rtl,
                     {gui::FontId{11.0f}, TextRole::Weak, align});
          if (bidi_button(row, localized_text(TextKey::CopyAll, english), rtl,
                          BidiButtonKind::Plain, 84.0f, 28.0f)
                  .clicked) {
            // Copies all ten documents, whatever part of them is selected, in the format built by
            // licences_clipboard_text.
            body.ctx().copy_text(licences_clipboard_text(documents));
          }
        });

        // The documents take the rest of the window, whatever its size.
        gui::ScrollAreaOptions area;
        // A fixed id salt keeps the scroll position stable from frame to frame.
        area.id_salt = "wexo_licences_documents";
        // The area keeps at least 64 by 64 even when the window leaves less.
        area.min_scrolled_size = {64.0f, 64.0f};
        // The documents are English texts: left-aligned and left to right in both languages.
        gui::scroll_area(body, area, [&](gui::Ui& content, gui::ScrollFrame&) {
          // Looked up once per frame and reused for every title.
          const gui::Color strong = text_role_color(content.style(), TextRole::Strong);
          for (std::size_t i = 0; i < documents.size(); ++i) {
            // Scoping by index keeps the "title" and "text" ids of one document apart from those
            // of the other nine.
            content.push_id(gui::Id::make("licence-document", i), [&](gui::Ui& doc) {
              doc.add_space(8.0f);
              gui::selectable_text(doc, "title",
                                   gui::WidgetText(documents[i].title, false)
                                       .style(gui::TextStyle::Button)
                                       .color(strong));
              gui::selectable_text(
                  doc, "text",
                  gui::WidgetText(documents[i].text, false).style(gui::TextStyle::Monospace),
                  std::numeric_limits<float>::infinity(), gui::TextStyle::Monospace);
              // A separator follows every document, including the last.
              gui::separator(doc);
            });
          }
        });
      });
}

}  // namespace tolvane
