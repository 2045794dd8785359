// The interface side of the character map: replies, the page cache, the rows and the cells.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "base/utf8.h"
#include "glyph_map/glyph_map.h"
#include "gui/containers.h"
#include "gui/widgets.h"
#include "previews/preview_fonts.h"
#include "ui_text/bidi_layout.h"
#include "unicode_data/unicode_data.h"

namespace tolvane {
namespace {

// Indexed by the numeric value of GlyphMapError, so the rows must follow the enum's values 0 to 7
// in order.
constexpr std::array<TextKey, 8> kErrorTextKeys = {TextKey::CharacterMapWorkerUnavailable,
                                                   TextKey::FileUnreadable,
                                                   TextKey::FontOverPreviewLimit,
                                                   TextKey::FileChangedAfterIndexing,
                                                   TextKey::FontDataInvalid,
                                                   TextKey::FaceAbsent,
                                                   TextKey::NoReadableCharacterMap,
                                                   TextKey::NoDrawableCharacters};

// A page drawn in this frame or the previous one stays cached whatever its LRU place, so eviction
// never takes a texture that visible cells still use.
bool protected_page(const GlyphMapState& map, std::uint64_t page) {
  return map.drawn_now.contains(page) || map.drawn_before.contains(page);
}

// Gives up the least recently used textures that are not protected until fewer than `keep`
// remain or none can go.
void evict_pages(GlyphMapState& map, std::size_t keep) {
  auto it = map.lru.begin();
  // Walks from the least recently used end and stops once at most `keep` textures remain.
  // Protected pages are stepped over, so the count stays above `keep` when only protected pages
  // are left.
  while (map.textures.size() > keep && it != map.lru.end()) {
    if (protected_page(map, *it)) {
      ++it;
      continue;
    }
    // The texture and its LRU entry are removed together, so `lru` and `textures` hold the same
    // pages.
    map.textures.erase(*it);
    it = map.lru.erase(it);
  }
}

// std::erase first removes any earlier entry for the page, so each page appears once and ends at
// the most recently used end.
void touch_page(GlyphMapState& map, std::uint64_t page) {
  std::erase(map.lru, page);
  map.lru.push_back(page);
}

void status_label(gui::Ui& ui, const gui::WidgetText& text) {
  gui::label(ui, text);
}

}  // namespace

TextKey glyph_map_error_text_key(GlyphMapError error) {
  const auto code = static_cast<std::size_t>(error);
  // A value outside 0 to 7 falls back to the first row, the text for an unavailable thread.
  return code < kErrorTextKeys.size() ? kErrorTextKeys[code] : kErrorTextKeys[0];
}

std::string_view glyph_map_error_text(GlyphMapError error, bool english) {
  return localized_text(glyph_map_error_text_key(error), english);
}

// Only the text is set; every other field keeps RichText's defaults.
RichText plain_text_job(std::string_view text) {
  RichText rich;
  rich.text = std::string(text);
  return rich;
}

// Example: a preview size of 48 and a width of 500 give cell 48 and row height max(84, 68) = 84.
// Columns are floor(500 / max(72, 60)) = 6, and the cell width is floor(500 / 6) = 83.
GlyphMapSizes glyph_map_sizes(float preview_size, float available_width) {
  GlyphMapSizes s;
  // A NaN preview size fails the >= test and also gets the 8-pixel floor; larger sizes are capped
  // at 144.
  s.cell = preview_size >= 8.0f ? std::min(preview_size, 144.0f) : 8.0f;  // NaN gives 8 too
  s.row_height = std::max(s.cell + 36.0f, 68.0f);
  const double columns =
      std::floor(static_cast<double>(available_width) / std::max(s.cell + 24.0f, 60.0f));
  std::uint64_t c = 0;
  // The quotient is checked as a double before the cast. A negative or NaN quotient leaves c at 0,
  // which the clamp lifts to one column, and anything at or above 12 becomes 12.
  if (columns >= 1.0) c = columns >= 12.0 ? 12 : static_cast<std::uint64_t>(columns);
  s.columns = std::clamp<std::uint64_t>(c, 1, 12);
  // The whole width is split evenly among the columns, so cells can be wider than the column
  // minimum. A negative width gives a cell width of 0.
  const float width = available_width > 0.0f ? available_width : 0.0f;
  s.cell_width = std::floor(width / static_cast<float>(s.columns));
  return s;
}

std::vector<GlyphMapRow> build_glyph_map_rows(const std::vector<DrawableGlyph>& glyphs,
                                              std::uint64_t columns) {
  std::vector<GlyphMapRow> rows;
  // With zero columns the cell loop below would never advance, so zero is treated as one.
  if (columns == 0) columns = 1;
  const auto block_of = [&](std::size_t i) {
    return unicode_block_name(glyphs[i].codepoint).value_or(kNoBlock);
  };
  std::size_t i = 0;
  while (i < glyphs.size()) {
    const std::string_view block = block_of(i);
    std::size_t j = i + 1;
    while (j < glyphs.size() && block_of(j) == block) ++j;
    rows.emplace_back(GlyphMapHeading{block, j - i});
    // Example with 2 columns: five glyphs of one block followed by two of another give heading{5},
    // cells [0,2), [2,4), [4,5), heading{2}, cells [5,7). The indices refer to the glyph list, not
    // to code points.
    for (std::uint64_t start = i; start < j; start += columns)
      rows.emplace_back(GlyphMapCells{start, std::min<std::uint64_t>(start + columns, j)});
    i = j;
  }
  return rows;
}

std::optional<std::string_view> script_opening_block(std::string_view script) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kBlocks = {{
      {"Arab", "Arabic"},
      {"Aran", "Arabic"},
      {"Hebr", "Hebrew"},
      {"Cyrl", "Cyrillic"},
      {"Grek", "Greek and Coptic"},
      {"Deva", "Devanagari"},
      {"Beng", "Bengali"},
      {"Taml", "Tamil"},
      {"Thai", "Thai"},
      {"Hans", "CJK Unified Ideographs"},
      {"Hant", "CJK Unified Ideographs"},
      {"Hani", "CJK Unified Ideographs"},
      {"Jpan", "Hiragana"},
      {"Kore", "Hangul Syllables"},
  }};
  // A linear search over the 14 pairs. A tag that is not listed gives no opening block, and the
  // list then starts at the top.
  for (const auto& [tag, block] : kBlocks)
    if (tag == script) return block;
  return std::nullopt;
}

void request_glyph_page(GlyphMapState& map, std::uint64_t page) {
  // A cached page only moves to the recently used end; nothing is sent.
  if (map.textures.contains(page)) {
    touch_page(map, page);
    return;
  }
  // Without a loaded face there is no identity to send. Pending and failed pages are not asked for
  // again, so a page that could not be drawn is requested once per face.
  if (!map.loaded_face || map.pending.contains(page) || map.failed.contains(page)) return;
  // At most 8 pages wait at once; the others are asked for when their cells are drawn in a later
  // frame.
  if (map.pending.size() >= kGlyphMapPendingPages) return;
  GlyphMapRequest request{GlyphMapRequest::RenderPage{*map.loaded_face, page}};
  const auto refused = map.requests.try_send(std::move(request));
  // try_send gives back nothing on success. On refusal, its `first` holds the reason.
  if (!refused) {
    map.pending.insert(page);
  } else if (refused->first == TrySendError::Disconnected) {
    // A disconnected channel means the thread is gone: no pending reply will arrive, and the view
    // shows WorkerUnavailable.
    map.error = GlyphMapError::WorkerUnavailable;
    map.pending.clear();
  }
  // Full: asked again when the cell is drawn in a later frame.
}

void receive_glyph_map_reply(GlyphMapState& map, gui::Context& ctx, GlyphMapReply reply) {
  if (auto* page = std::get_if<GlyphMapReply::Page>(&reply.value)) {
    // A page for a face no longer shown is dropped before any texture is made.
    if (page->face_id != map.loaded_face) return;
    map.pending.erase(page->page);
    if (!page->image) {
      // A page the thread could not draw is remembered. It is not requested again while this face
      // is loaded, and its cells show the cannot-render text.
      map.failed.insert(page->page);
      return;
    }
    // Evicting down to 7 before the insert leaves at most 8 textures afterwards, unless protected
    // pages keep the count higher.
    evict_pages(map, kGlyphMapPageTextures - 1);
    // The name carries the face index and the page number: page 3 of face index 0 becomes
    // glyph-map-0-3.
    const std::string name = fmt::format("glyph-map-{}-{}", page->face_id.index, page->page);
    map.textures.insert_or_assign(
        page->page, ctx.load_texture(name, glyph_page_image(*page->image), {.linear = true}));
    touch_page(map, page->page);
    return;
  }
  auto& loaded = std::get<GlyphMapReply::Loaded>(reply.value);
  // A load answer for an earlier face is ignored; the current face's load is still awaited.
  if (loaded.face_id != map.loaded_face) return;
  map.loading = false;
  if (loaded.glyphs) {
    map.error.reset();
    map.glyphs = std::move(*loaded.glyphs);
    // A success holding a null list is replaced with an empty one, so `glyphs` can always be
    // dereferenced.
    if (!map.glyphs) map.glyphs = std::make_shared<const std::vector<DrawableGlyph>>();
  } else {
    map.error = loaded.glyphs.error();
    map.glyphs = std::make_shared<const std::vector<DrawableGlyph>>();
  }
  // No column count equals zero, so the next frame rebuilds the rows for the new list.
  map.row_columns = 0;
}

void trim_glyph_map_pages(GlyphMapState& map) {
  // Runs after the rows are drawn, when drawn_now lists every page of this frame.
  evict_pages(map, kGlyphMapPageTextures);
  // The sets rotate: this frame's pages become the previous frame's. clear() leaves the moved-from
  // set empty for the next frame.
  map.drawn_before = std::move(map.drawn_now);
  map.drawn_now.clear();
}

void glyph_map_row_ui(GlyphMapState& map, gui::Ui& ui, std::size_t first, std::size_t end,
                      const GlyphMapSizes& sizes, bool english) {
  gui::Context& ctx = ui.ctx();
  const gui::Style& style = ui.style();
  const gui::Color text_color = style.text_color();
  const float h = sizes.row_height;
  const float L = sizes.cell;
  const float w = sizes.cell_width;
  const std::vector<DrawableGlyph>& glyphs = *map.glyphs;
  // The row index is also bounded by the row count, so a range from the scroll area never reads
  // past `rows`.
  for (std::size_t row = first; row < end && row < map.rows.size(); ++row) {
    // Every row, heading or cells, takes the same height h, which the scroll area's row arithmetic
    // relies on.
    const gui::Response area = ui.allocate_exact_size(
        {ui.available_width(), h}, ui.make_id("glyph-map-row", row), gui::Sense::hover());
    const gui::Rect r = area.rect;
    const gui::Painter painter = ui.painter();
    if (const auto* heading = std::get_if<GlyphMapHeading>(&map.rows[row])) {
      const std::string text =
          fmt::format("{} \u00B7 {}", arabic_block_name(heading->block, english), heading->count);
      const float wrap = std::max(r.width() - 6.0f, 10.0f);
      gui::TextFormat format;
      format.font = gui::FontId{13.0f, gui::FontFamily::proportional()};
      // Headings are laid out right to left unless the interface is English, and the alignment
      // passed below follows the same flag.
      const BidiLayout laid = layout_bidi_text(ctx, text, !english, format, wrap);
      const gui::Rect box{{r.min.x + 3.0f, r.max.y - laid.height - 10.0f},
                          {r.min.x + 3.0f + wrap, r.max.y - 10.0f}};
      paint_bidi_layout(laid, painter, box, english ? 0 : 2, text_color);
      painter.line_segment({r.min.x, r.max.y - 3.0f}, {r.max.x, r.max.y - 3.0f},
                           gui::Stroke{1.0f, style.noninteractive.bg_stroke.color});
      ui.report(gui::Role::Label, text, area);
      continue;
    }
    const auto& cells = std::get<GlyphMapCells>(map.rows[row]);
    // g is also kept below the list size.
    for (std::uint64_t g = cells.start; g < cells.end && g < glyphs.size(); ++g) {
      const std::uint32_t u = glyphs[g].codepoint;
      const std::uint32_t n = glyphs[g].glyph_id;
      // Cells sit at multiples of the cell width from the row's left edge, leaving a 4-pixel gap
      // on the right and 5 pixels at the bottom.
      const float x = r.min.x + static_cast<float>(g - cells.start) * w;
      const gui::Rect cell{{x, r.min.y}, {x + w - 4.0f, r.min.y + h - 5.0f}};
      gui::Response response =
          ui.interact(cell, ui.make_id("mapped-character", u), gui::Sense::click_only());
      ui.report(gui::Role::Button, fmt::format("U+{:04X}", u), response);
      const gui::Stroke outline =
          response.hovered ? style.hovered.bg_stroke : style.noninteractive.bg_stroke;
      painter.rect(cell, 4.0f, style.inactive.bg_fill, outline);

      // Each page holds 64 consecutive glyph-list entries: glyph 75 is on page 1.
      const std::uint64_t page = g / kGlyphsPerPage;
      // Recorded before the request and before trimming, so this frame's eviction leaves the page
      // alone.
      map.drawn_now.insert(page);
      // Called every frame the cell is drawn: it either refreshes the page's LRU place or sends a
      // request if none is waiting.
      request_glyph_page(map, page);
      const float centre_x = x + (w - 4.0f) / 2.0f;
      if (const auto texture = map.textures.find(page); texture != map.textures.end()) {
        // The glyph square is no wider than the cell and no larger than the preview size L.
        const float side = std::min(w - 4.0f, L);
        const gui::Rect square =
            gui::Rect::from_center_size({centre_x, r.min.y + L / 2.0f + 4.0f}, {side, side});
        // A page texture is an 8 x 8 grid, so each glyph takes an eighth of it on each axis. Glyph
        // 75 sits at column 75 % 8 = 3 and row (75 / 8) % 8 = 1, giving u0 = 0.375 and v0 = 0.125.
        const float u0 = static_cast<float>(g % 8) / 8.0f;
        const float v0 = static_cast<float>((g / 8) % 8) / 8.0f;
        painter.image(texture->second, square, gui::Rect{{u0, v0}, {u0 + 0.125f, v0 + 0.125f}},
                      text_color);
      } else if (map.failed.contains(page)) {
        paint_bidi_text_at(painter, TextAnchor{gui::Align::Center, gui::Align::Min},
                           localized_text(TextKey::CannotRender, english), !english,
                           gui::FontId{10.0f}, style.warn_fg, {centre_x, r.min.y + 12.0f});
      }
      paint_bidi_text_at(painter, TextAnchor{gui::Align::Center, gui::Align::Max},
                         fmt::format("{:04X}", u), false, gui::FontId{10.0f}, text_color,
                         {centre_x, r.min.y + h - 10.0f});

      // Only Unicode scalar values are copied, since a surrogate code point has no UTF-8 form.
      if (response.clicked && is_scalar_value(u)) ctx.copy_text(utf8_of(u));
      if (response.hovered) {
        // The tip shows the code point and glyph number, then adds the character's name on a
        // second line when the Unicode table has one.
        std::string tip =
            fmt::format("U+{:04X} \u00B7 {} {}", u, localized_text(TextKey::Glyph, english), n);
        if (const auto name = unicode_char_name(u)) {
          tip += '\n';
          tip += *name;
        }
        bidi_hover_text(ctx, response, tip, !english);
      }
    }
  }
}

void glyph_map_view(GlyphMapState& map, gui::Ui& ui, const FaceRecord& face, bool english,
                    float preview_size, std::optional<std::string_view> script) {
  gui::Context& ctx = ui.ctx();
  const bool rtl = !english;
  const gui::FontId body = ui.style().font(gui::TextStyle::Body);
  const float no_wrap = std::numeric_limits<float>::infinity();

  // 1. Every waiting reply.
  for (;;) {
    // Every waiting reply is taken before drawing, so one frame can install several pages.
    TryRecvError error = TryRecvError::Empty;
    std::optional<GlyphMapReply> reply = map.replies.try_recv(&error);
    if (!reply) {
      // A closed channel counts as a failure only while something is still awaited. A thread gone
      // with nothing open leaves the view as it is.
      if (error == TryRecvError::Disconnected && (!map.pending.empty() || map.loading)) {
        map.error = GlyphMapError::WorkerUnavailable;
        map.loading = false;
        map.pending.clear();
      }
      break;
    }
    receive_glyph_map_reply(map, ctx, std::move(*reply));
  }

  // 2. A face not asked for yet.
  if (map.loaded_face != face.id) {
    // A new face, the first one included, is asked for here. The glyph record count goes along as
    // the glyph limit.
    GlyphMapRequest request{GlyphMapRequest::LoadFace{face.path, face.id, face.glyph_count}};
    const auto refused = map.requests.try_send(std::move(request));
    // When the queue is full, loaded_face stays unchanged, so the next frame tries the same send
    // again. The loading text shows meanwhile.
    if (refused && refused->first == TrySendError::Full) {
      status_label(ui, bidi_widget_text(ui, localized_text(TextKey::LoadingCharacterMap, english),
                                        rtl, body, no_wrap));
      return;
    }
    const bool sent = !refused;
    // From here the face counts as asked for. A disconnected channel sets WorkerUnavailable
    // instead of loading.
    map.loaded_face = face.id;
    map.loading = sent;
    map.first_scroll = true;
    if (sent) {
      map.error.reset();
    } else {
      map.error = GlyphMapError::WorkerUnavailable;
    }
    // Everything tied to the previous face is dropped, including textures and drawn-page sets, so
    // no page of the old face can be drawn or kept.
    map.glyphs = std::make_shared<const std::vector<DrawableGlyph>>();
    map.rows.clear();
    map.pending.clear();
    map.failed.clear();
    map.textures.clear();
    map.lru.clear();
    map.drawn_now.clear();
    map.drawn_before.clear();
    map.row_columns = 0;
  }

  // 3.-5. Loading, failure, or the status line.
  if (map.loading) {
    status_label(ui, bidi_widget_text(ui, localized_text(TextKey::LoadingCharacterMap, english),
                                      rtl, body, no_wrap));
    return;
  }
  if (map.error) {
    RichText strong = plain_text_job(localized_text(TextKey::CannotRenderFont, english));
    strong.strong = true;
    status_label(ui, bidi_job_text(ui, strong, rtl));
    status_label(
        ui, bidi_widget_text(ui, glyph_map_error_text(*map.error, english), rtl, body, no_wrap));
    return;
  }
  const std::vector<DrawableGlyph>& glyphs = *map.glyphs;
  status_label(ui, bidi_widget_text(
                       ui,
                       fmt::format("{} {}", glyphs.size(),
                                   localized_text(TextKey::MappedCharactersClickToCopy, english)),
                       rtl, body, no_wrap));
  // Any page the thread could not draw adds a warning line under the count.
  if (!map.failed.empty()) {
    RichText warning = plain_text_job(localized_text(TextKey::SomeGlyphsNotRendered, english));
    warning.color = ui.style().warn_fg;
    status_label(ui, bidi_job_text(ui, warning, rtl));
  }

  // 6.-7. Sizes, and the rows for the column count.
  // The cells share the width left beside the scroll bar, so the last column is not under it.
  const float bar = ui.style().scroll_bar_width + 4.0f;
  // The scroll bar's width plus 4 pixels is taken off first, so the last column is not covered.
  const GlyphMapSizes sizes = glyph_map_sizes(preview_size, ui.available_width() - bar);
  // Rows are rebuilt only when the column count changes or row_columns was zeroed by a new list or
  // a new face.
  if (sizes.columns != map.row_columns) {
    map.rows = build_glyph_map_rows(glyphs, sizes.columns);
    map.row_columns = sizes.columns;
  }

  // 8. The first scroll, to the block of the face's script.
  std::optional<float> offset;
  // The first frame that has rows after a face change chooses the start position, once.
  if (map.first_scroll && !map.rows.empty()) {
    if (const auto block = script ? script_opening_block(*script) : std::nullopt) {
      for (std::size_t i = 0; i < map.rows.size(); ++i) {
        const auto* heading = std::get_if<GlyphMapHeading>(&map.rows[i]);
        if (heading != nullptr && heading->block == *block) {
          // Every row has the same height plus the item spacing. The heading at row 10, with
          // 84-pixel rows and 4-pixel spacing, starts at 10 * 88 = 880.
          offset = static_cast<float>(i) * (sizes.row_height + ui.style().item_spacing.y);
          break;
        }
      }
    }
    // No opening block: the top, not wherever the previous face's list stood.
    if (!offset) offset = 0.0f;
    map.first_scroll = false;
  }
  // Without a first scroll, a change of interface language restores the other panel's offset,
  // since that list would otherwise start at the top.
  if (!offset && map.list_english && *map.list_english != english) offset = map.list_offset;

  // 9. The rows in view.
  gui::ScrollAreaOptions options;
  options.id_salt = "character-map";
  // An empty offset leaves the scroll area where the user left it.
  options.set_offset = offset;
  const gui::ScrollAreaOutput list =
      gui::scroll_area_rows(ui, options, sizes.row_height, map.rows.size(),
                            [&](gui::Ui& rows, std::size_t first, std::size_t end) {
                              glyph_map_row_ui(map, rows, first, end, sizes, english);
                            });
  // The language and offset are stored every frame so that a later language switch can restore
  // them.
  map.list_english = english;
  map.list_offset = list.offset;
  // Trimming after the rows keeps every page drawn in this frame.
  trim_glyph_map_pages(map);

  // 10. A request that found the thread gone: show it in the next frame.
  if (map.error) ctx.request_repaint();
}

}  // namespace tolvane
