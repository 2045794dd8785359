// libFuzzer target: the preview path over any bytes the font reader accepts. Every face is
// enumerated and its first glyph pages drawn as the character map draws them (8 x 8 cells of
// outlines and embedded bitmaps), and the preview loader loads each face from a file holding the
// bytes, by its raster path and by its font path.
//
// Besides any crash, leak, hang or sanitizer report, the loader must answer an accepted file
// with a page, a font or a drawing failure (never as if the file were unreadable, changed or
// without the face), and a raster page must be the one the interface expects: 8 x 2 cells, 1 to
// 16 glyphs in code point order, each drawn with ink, white on transparent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "fontindex/font_file.h"
#include "glyphs/glyph_pages.h"
#include "previews/preview_loader.h"
#include "test_support/temp_dir.h"

namespace {

using namespace tolvane;

// Glyph pages drawn per input: the first pages of the character map, enough to reach the
// glyphs the mutations touch without drawing every glyph of a large font.
constexpr std::size_t kMaxPages = 4;
// Faces of a collection handed to the loader; each load reads and parses the whole file again.
constexpr std::size_t kMaxLoadedFaces = 4;

[[noreturn]] void fail(const char* what, const FaceId& id, const std::string& detail) {
  std::fprintf(stderr, "preview of face %u: %s: %s\n", id.index, what, detail.c_str());
  std::abort();
}

void check_raster_page(const GlyphPage& page, const FaceRecord& record) {
  if (page.width != 8 * kGlyphCellSize || page.height != 2 * kGlyphCellSize ||
      page.pixels.size() != page.width * page.height)
    fail("raster page", record.id, "not 8 x 2 cells");
  if (page.cells.empty() || page.cells.size() > kRasterPreviewGlyphs)
    fail("raster page", record.id, std::to_string(page.cells.size()) + " glyphs");
  for (std::size_t i = 0; i < page.cells.size(); ++i) {
    const DrawableGlyph& g = page.cells[i];
    if (g.glyph_id == 0 || g.glyph_id >= record.glyph_count || !is_scalar_value(g.codepoint))
      fail("raster page", record.id, "a cell holds glyph " + std::to_string(g.glyph_id));
    if (i > 0 && g.codepoint <= page.cells[i - 1].codepoint)
      fail("raster page", record.id, "code points out of order");
  }
  std::vector<bool> inked(16, false);
  for (std::uint64_t y = 0; y < page.height; ++y)
    for (std::uint64_t x = 0; x < page.width; ++x) {
      const std::uint32_t p = page.pixels[y * page.width + x];
      if (p != (p & 0xFF) * 0x01010101u) fail("raster page", record.id, "a pixel is not white");
      const std::uint64_t cell = (y / kGlyphCellSize) * 8 + x / kGlyphCellSize;
      if (p != 0 && cell >= page.cells.size())
        fail("raster page", record.id, "ink in an empty cell");
      if (p != 0) inked[cell] = true;
    }
  for (std::size_t i = 0; i < page.cells.size(); ++i)
    if (!inked[i]) fail("raster page", record.id, "cell " + std::to_string(i) + " without ink");
}

void load(const std::filesystem::path& path, const FaceRecord& record, bool raster) {
  const PreviewLoad result = load_preview_face(path, record.id, raster);
  if (const auto* page = std::get_if<GlyphPage>(&result)) return check_raster_page(*page, record);
  if (const auto* font = std::get_if<PreviewFont>(&result)) {
    if (raster) fail("raster request", record.id, "answered with a font");
    if (!font->bytes || font->face_index != record.id.index)
      fail("font", record.id, "not the requested face");
    return;
  }
  const PreviewError error = std::get<PreviewError>(result);
  if (error == PreviewError::NoDrawableGlyphs) return;
  if (!raster && error == PreviewError::RendererTables) return;
  fail(raster ? "raster load" : "font load", record.id,
       "failed with code " + std::to_string(static_cast<int>(error)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Limits& limits = *new Limits{};
  // One file per fuzzing process, rewritten for every input; removed when the process exits.
  static const testing::TempDir dir;
  static const std::filesystem::path path = dir / "face.ttf";

  const ByteView bytes(data, size);
  const auto records = parse_faces(bytes, path, limits);
  if (!records) return 0;

  (void)draw_glyph_pages_of_file(bytes, kMaxPages);

  testing::write_file(path, std::string(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i < records->size() && i < kMaxLoadedFaces; ++i) {
    load(path, (*records)[i], true);
    load(path, (*records)[i], false);
  }
  return 0;
}
