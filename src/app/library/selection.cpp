// The library owns the selection, so the one operation that opens a preview lives here: the
// card's double click, Enter or Space in the grid and the screenshot tour all go through it.

#include "app/library/library_view.h"
#include "previews/preview_loader.h"

namespace tolvane {

void select_family(AppState& state, std::size_t family) {
  if (family >= state.library.families.size()) return;
  const std::size_t face = state.library.families[family].representative;
  if (face >= state.library.faces.size()) return;
  const FaceRecord& record = state.library.faces[face];
  state.library.focused_face = record.id;
  const bool languages = shows_text_samples(record);
  state.preview.preview.reset();  // ends the old preview's character-map worker first
  PreviewState preview;
  preview.family = family;
  preview.face = face;
  preview.preview_size = kPreviewOpeningSize;
  preview.loading = false;
  preview.tab = languages ? PreviewTab::Languages : PreviewTab::Glyphs;
  state.preview.preview = std::move(preview);
  state.library.scroll_to_selection = true;
}

}  // namespace tolvane
