/*
 * Defines a `preview_panel` overload that takes the faces and families as separate spans, reads
 * none of its arguments, draws nothing and leaves `close` as it was.
 */
#include "app/panels.h"

namespace tolvane {

void preview_panel(gui::Ui& ui, PreviewState& preview, bool english, const Profile& profile,
                   std::span<const FaceRecord> faces, std::span<const Family> families,
                   PreviewFonts& preview_fonts, bool& close) {
  (void)ui;
  (void)preview;
  (void)english;
  (void)profile;
  (void)faces;
  (void)families;
  (void)preview_fonts;
  (void)close;
}

}  // namespace tolvane
