#pragma once

// tolvane::gui: the interface toolkit of Tolvane Font, on Dear ImGui 1.86, SDL2 2.26, OpenGL 3.3,
// HarfBuzz, FreeType and ICU. ImGui supplies windows, z-order, draw lists and the renderer; every
// text is shaped and drawn here, never by ImGui's text functions.
//
// Headers
//   geometry.h   Vec2, Rect, Margin.
//   color.h      Color (premultiplied RGBA8; to_imgui() converts to straight alpha), ColorImage,
//                straight_rgba_bytes (the exact premultiplied-to-straight rule for image files).
//   id.h         Id: a hash of salts; Id::make("family-grid"), id.with("row", 3).
//   fonts.h      FontBytes (owned, mapped or stored), FontData (bytes, face index, FontTweak),
//                FontFamily (proportional, monospace, named), FontId (size, family),
//                FontDefinitions (font data by key, families as ordered key lists; defaults():
//                the four base fonts; interface_defaults(): plus "ambrel-ui-arabic" last in the
//                proportional family), arabic_ui_font_bytes(), embedded_fonts().
//   itemize.h    TextIndex (UTF-8/UTF-16/character offsets), bidi_class, paragraph_levels /
//                char_levels (at a given paragraph level), line_levels / apply_rule_l1 (rule L1),
//                visual_order (rule L2), order_line (a line's runs in display order: rule L1,
//                then rule L2; the one reordering of the text engine and of the interface
//                texts' bidirectional layout), script_runs, grapheme and line-break boundaries,
//                word_at.
//   text.h       TextFormat (font, optional colour, rtl, bidi, wrap width) and LaidOutText: rows,
//                glyphs (position, char_index, font key via fonts(), glyph_id), one CharBox per
//                character, layout rect, ink bounds, caret_at / caret_rect / selection_rects;
//                compose_text assembles one text from laid-out pieces (bidirectional layouts).
//   input.h      Event (keys with repeats and modifiers, UTF-8 text, pointer, wheel, screenshot),
//                RawInput, InputState (consume_key, any_key_pressed, pointer state).
//   style.h      palette::*, Stroke, WidgetVisuals, Style (fills by state, radius, spacing, text
//                sizes per TextStyle), Style::dark().
//   painter.h    Painter: rects, lines, polylines, convex fills, circles, triangles, images
//                (TextureHandle, uv sub-rectangle, tint), text (optional per-vertex colour), clip.
//   context.h    Context: layout() (LRU-cached), set_font_definitions() (next frame),
//                next_font_definitions() (to change them twice in a frame),
//                font_definitions(), style, input(), memory() (typed values by Id), focus,
//                request_repaint(_after), repaint_handle() (any thread), request_screenshot(),
//                close(), copy_text(), load_texture(), access_log() / find_access().
//   ui.h         Ui (a region with a Layout: allocate_exact_size, interact, horizontal_dir,
//                with_layout, scope, push_id, painter, is_rect_visible, scroll_to_rect), Sense,
//                Response (hovered, clicked, double_clicked, dragged, interact_pointer_pos,
//                on_hover_text). Where rectangles overlap the topmost (drawn last) wins.
//   access.h     Role and AccessNode: the accessibility log.
//   widgets.h    WidgetText (a string with direction, or a laid-out text), label, button,
//                selectable, checkbox, slider, drag_int, combo_box / combo_item,
//                shorten_middle, separator, selectable_text, image.
//   text_edit.h  text_field (single line) and text_box (rows, line feeds), bidirectional, by
//                grapheme.
//   containers.h top/bottom/side/central panels, window, modal, area (layers above windows),
//                show_tooltip, fit_hover_text, frame, scroll_area / scroll_area_rows with
//                ScrollState in memory.
//   runner.h     run_native(name, NativeOptions, creator) with App::update / raw_input_hook.
//   headless.h   HeadlessRunner: frames without a window or OpenGL, injected input and clock.
//
// Inside (src/)
//   text_engine  TextEngine: the LRU cache in front of a Layouter, whose stages are the font of
//                each character, then per paragraph its levels, items, shaping, clusters and
//                rows, and per row order_line and the placing of glyphs and character boxes;
//                the ink box last.
//   text_edit    TextEditor: one frame of a text field in stages (allocate and lay out, pointer,
//                keys and typed text, caret in view, paint).
//   runner       run_native: configure_sdl, start_video, open_window, then the FrameLoop (wait
//                for events, a frame's input, update, render, swap).
//   font_registry, glyph_atlas, context_impl, textures, window_system_exit: faces by key,
//                the glyph atlas, the context's frame state, where textures live, how the
//                process ends when its window system goes away.
//
// A frame (inside App::update or a HeadlessRunner body):
//   void update(gui::Context& ctx) {
//     gui::top_panel(ctx, "titlebar", 43, [&](gui::Ui& ui) {
//       ui.with_layout(gui::Layout::right_to_left(), [&](gui::Ui& row) {
//         if (gui::button(row, gui::WidgetText("إعدادات", /*rtl=*/true)).clicked) open = true;
//       });
//     });
//     gui::central_panel(ctx, [&](gui::Ui& ui) {
//       auto text = ctx.layout("مرحبا", {gui::FontId{13}, std::nullopt, /*rtl=*/true});
//       ui.painter().text(ui.cursor(), *text, ui.style().text_color());
//     });
//     gui::window(ctx, {.id = "about", .title = "About", .open = &open}, [&](gui::Ui& ui) {...});
//   }
//
// A test:
//   gui::HeadlessRunner h;                      // 1280 x 800, clock at 0, 1/60 s per frame
//   h.run_frame(body);                           // frame 1 lays the widgets out
//   h.click({40, 20});                           // press and release in the next frame
//   h.run_frame(body);                           // body sees Response::clicked
//   const gui::AccessNode* n = h.ctx().find_access(gui::Role::Button, "OK");
//   // n->rect, n->selected, n->enabled describe the last frame's button.
// Interaction is judged against the rectangles of the previous frame, so a widget answers the
// pointer from its second frame on.

#include "gui/access.h"
#include "gui/color.h"
#include "gui/containers.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/headless.h"
#include "gui/id.h"
#include "gui/input.h"
#include "gui/itemize.h"
#include "gui/painter.h"
#include "gui/runner.h"
#include "gui/style.h"
#include "gui/text.h"
#include "gui/text_edit.h"
#include "gui/ui.h"
#include "gui/widgets.h"
