/*
 * Tests the bidi widgets (buttons, labels, widget and job texts, painted texts, tooltips and hover
 * texts) by running frames in a headless GUI runner. Each test passes a frame body to run_frame
 * and then checks three things: the accessibility nodes found through node(), the rects in widget
 * responses, and the draw-list vertices gathered by collect(). Every test owns its runner, so
 * style changes, pointer moves and presses affect only the frames it runs afterwards. Pointer
 * moves, presses and clicks are seen by the next run_frame, so each is followed by at least one
 * frame before checking.
 */
#include "ui_text/bidi_widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dialog_icons.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

using gui::Rect;
using gui::Vec2;

// Looks up the node the last frame registered under this role and label and copies it into an
// optional, so a missing widget gives nullopt and ASSERT_TRUE can check for it.
std::optional<gui::AccessNode> node(gui::HeadlessRunner& h, gui::Role role,
                                    std::string_view label) {
  const gui::AccessNode* n = h.ctx().find_access(role, label);
  return n != nullptr ? std::optional<gui::AccessNode>(*n) : std::nullopt;
}

// The straight-alpha colours of the vertices a body adds to the draw list (but the transparent
// edges of anti-aliased shapes).
struct Collected {
  // Packed vertex colours; a set, so a shape drawn in one colour adds a single entry however many
  // vertices it has.
  std::set<ImU32> colors;
  // Starts from Rect::nothing() so the first union gives the first vertex's point.
  Rect bounds = Rect::nothing();
};

// Draws through the callback and gathers only what it added, by remembering the vertex count
// before the call and scanning from there to the new end.
Collected collect(const gui::Painter& p, const std::function<void()>& draw) {
  ImDrawList* list = p.draw_list();
  const int before = list->VtxBuffer.Size;
  draw();
  Collected out;
  for (int i = before; i < list->VtxBuffer.Size; ++i) {
    if ((list->VtxBuffer[i].col >> 24) != 0) out.colors.insert(list->VtxBuffer[i].col);
    out.bounds = out.bounds.union_with(Vec2(list->VtxBuffer[i].pos));
  }
  return out;
}

// Panel options with a default-constructed inner margin, used by the tests that compare rects and
// widths with the panel's size.
const gui::PanelOptions kBare{.inner_margin = gui::Margin{}};

// Used as a right-to-left label throughout, always passed with rtl set to true.
const std::string kArabicTitle =
    std::string(localized_text(TextKey::FontLibrary, false));  // "Font library"

// Each kind must register a button node whose rect matches its response and whose size comes from
// its laid-out label plus padding.
TEST(BidiButton, EveryKindReportsItselfAndTakesItsSize) {
  gui::HeadlessRunner h;
  const struct {
    const char* label;
    BidiButtonKind kind;
    bool selected;
  } kinds[] = {{"Unselected", BidiButtonKind::Unselected, false},
               {"Selected", BidiButtonKind::Selected, true},
               {"Plain", BidiButtonKind::Plain, false},
               {"Accent", BidiButtonKind::Accent, false}};
  std::vector<Rect> rects;
  Rect minimum, arabic;
  auto body = [&](gui::Context& ctx) {
    rects.clear();
    gui::central_panel(
        ctx,
        [&](gui::Ui& ui) {
          for (const auto& k : kinds) rects.push_back(bidi_button(ui, k.label, false, k.kind).rect);
          // Asks for a minimum width of 200 and height of 40; "OK" is narrower and shorter than
          // that, so both minimums should win.
          minimum = bidi_button(ui, "OK", false, BidiButtonKind::Plain, 200.0f, 40.0f).rect;
          arabic = bidi_button(ui, kArabicTitle, true, BidiButtonKind::Accent).rect;
        },
        kBare);
  };
  h.run_frame(body);
  const gui::Style& s = h.ctx().style();
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const auto n = node(h, gui::Role::Button, kinds[i].label);
    ASSERT_TRUE(n) << kinds[i].label;
    EXPECT_EQ(n->selected, kinds[i].selected) << kinds[i].label;
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(n->rect, rects[i]);
    const BidiLayout l = layout_bidi_text(h.ctx(), kinds[i].label, false,
                                          gui::TextFormat{s.font(gui::TextStyle::Button)});
    // Width is the label layout's width plus padding on both sides, laid out with the Button text
    // style's font.
    EXPECT_FLOAT_EQ(n->rect.width(), l.width + 2.0f * s.button_padding.x);
    // Height is the padded text height, raised to the style's interaction height when that is
    // larger.
    EXPECT_FLOAT_EQ(n->rect.height(),
                    std::max(l.height + 2.0f * s.button_padding.y, s.interact_size.y));
  }
  EXPECT_EQ(minimum.size(), Vec2(200, 40));
  const auto ar = node(h, gui::Role::Button, kArabicTitle);
  ASSERT_TRUE(ar);
  EXPECT_EQ(ar->rect, arabic);
  // An interaction height above the minimum height wins.
  gui::Style tall = s;
  tall.interact_size.y = 50.0f;
  h.ctx().set_style(tall);
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      minimum = bidi_button(ui, "OK", false, BidiButtonKind::Plain, 200.0f, 40.0f).rect;
    });
  });
  EXPECT_EQ(minimum.size(), Vec2(200, 50));
}

// Checks which colours each kind paints at rest, when hovered and when pressed, using the vertex
// colours collect() gathers.
TEST(BidiButton, FramesFollowTheKindAndTheInteraction) {
  gui::HeadlessRunner h;
  const gui::Style s = h.ctx().style();
  std::map<BidiButtonKind, Collected> drawn;
  std::map<BidiButtonKind, Rect> rects;
  auto body = [&](gui::Context& ctx) {
    gui::central_panel(
        ctx,
        [&](gui::Ui& ui) {
          for (BidiButtonKind k : {BidiButtonKind::Unselected, BidiButtonKind::Selected,
                                   BidiButtonKind::Plain, BidiButtonKind::Accent}) {
            // Every frame replaces each kind's entry, so the maps always describe the most recent
            // frame.
            drawn[k] =
                collect(ui.painter(), [&] { rects[k] = bidi_button(ui, "Button", false, k).rect; });
          }
        },
        kBare);
  };
  h.run_frame(body);
  const ImU32 blue = kInfoBlue.to_imgui();
  const ImU32 white = gui::Color::white().to_imgui();
  const ImU32 text = s.inactive.fg_stroke.color.to_imgui();
  // At rest: the unselected button shows only its text; the others their fills.
  EXPECT_EQ(drawn[BidiButtonKind::Unselected].colors, std::set<ImU32>{text});
  EXPECT_TRUE(drawn[BidiButtonKind::Selected].colors.count(s.selection_bg.to_imgui()));
  EXPECT_TRUE(drawn[BidiButtonKind::Selected].colors.count(s.strong_text.to_imgui()));
  EXPECT_TRUE(drawn[BidiButtonKind::Plain].colors.count(s.inactive.weak_bg_fill.to_imgui()));
  EXPECT_EQ(drawn[BidiButtonKind::Accent].colors, (std::set<ImU32>{blue, white}));

  // Hovered: the unselected button shows the hovered frame; the accent one stays blue and white.
  for (BidiButtonKind k : {BidiButtonKind::Unselected, BidiButtonKind::Accent}) {
    h.move_pointer(rects[k].center());
    h.run_frame(body);
    h.run_frame(body);
  }
  // Moves the pointer back to the unselected button and runs one frame, so the colours in drawn
  // describe it while hovered.
  h.move_pointer(rects[BidiButtonKind::Unselected].center());
  h.run_frame(body);
  const auto& hovered = drawn[BidiButtonKind::Unselected].colors;
  EXPECT_TRUE(hovered.count(s.hovered.weak_bg_fill.to_imgui()));
  EXPECT_TRUE(hovered.count(s.hovered.bg_stroke.color.to_imgui()));
  EXPECT_TRUE(hovered.count(s.hovered.fg_stroke.color.to_imgui()));
  h.move_pointer(rects[BidiButtonKind::Accent].center());
  h.run_frame(body);
  EXPECT_EQ(drawn[BidiButtonKind::Accent].colors, (std::set<ImU32>{blue, white}));
  // Pressing the accent button must not change its colours; the release afterwards completes the
  // click and is not checked.
  h.press(rects[BidiButtonKind::Accent].center());
  h.run_frame(body);
  EXPECT_EQ(drawn[BidiButtonKind::Accent].colors, (std::set<ImU32>{blue, white}));
  h.release(rects[BidiButtonKind::Accent].center());
  h.run_frame(body);
}

// The first frame places the button so its rect is known before the click is sent.
TEST(BidiButton, ClicksReachTheCaller) {
  gui::HeadlessRunner h;
  bool clicked = false;
  Rect r;
  auto body = [&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      const gui::Response resp = bidi_button(ui, kArabicTitle, true, BidiButtonKind::Plain);
      r = resp.rect;
      // Keeps any click reported in any frame, so it does not matter which frame reports it.
      clicked = clicked || resp.clicked;
    });
  };
  h.run_frame(body);
  h.click(r.center());
  h.run_frame(body);
  EXPECT_TRUE(clicked);
}

// Each role must paint its label in one fixed colour and register an enabled label node.
TEST(BidiLabel, RolesPaintInTheirColours) {
  gui::HeadlessRunner h;
  std::map<TextRole, Collected> drawn;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      for (TextRole role : {TextRole::Normal, TextRole::Strong, TextRole::Weak}) {
        drawn[role] = collect(ui.painter(), [&] {
          // Names each label after the integer value of its role; the loop at 626 looks them up as
          // "Label 0" to "Label 2", so it expects the three roles to cast to 0, 1 and 2.
          bidi_label(ui, "Label " + std::to_string(static_cast<int>(role)), false,
                     BidiTextFormat{gui::FontId{13.0f}, role, TextAlign::Left});
        });
      }
    });
  });
  EXPECT_EQ(drawn[TextRole::Normal].colors,
            std::set<ImU32>{gui::Color::rgb(239, 234, 244).to_imgui()});
  EXPECT_EQ(drawn[TextRole::Strong].colors,
            std::set<ImU32>{gui::Color::rgb(255, 255, 255).to_imgui()});
  EXPECT_EQ(drawn[TextRole::Weak].colors,
            std::set<ImU32>{gui::Color::rgb(182, 172, 195).to_imgui()});
  for (int role = 0; role < 3; ++role) {
    const auto n = node(h, gui::Role::Label, "Label " + std::to_string(role));
    ASSERT_TRUE(n) << role;
    EXPECT_TRUE(n->enabled);
  }
  // An override text colour of the style is the normal role's colour.
  gui::Style s = h.ctx().style();
  // The override colour replaces only the Normal role's colour; the Weak role keeps weak_text.
  s.override_text_color = gui::Color::rgb(1, 2, 3);
  EXPECT_EQ(text_role_color(s, TextRole::Normal), gui::Color::rgb(1, 2, 3));
  EXPECT_EQ(text_role_color(s, TextRole::Weak), s.weak_text);
}

// Left- and right-aligned labels take their text's width, while a centred one takes the whole
// region.
TEST(BidiLabel, SizesFollowTheAlignmentAndTheRegion) {
  gui::HeadlessRunner h;
  Rect left, centred, right, narrow;
  float text_width = 0.0f;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(
        ctx,
        [&](gui::Ui& ui) {
          text_width =
              layout_bidi_text(ctx, "Short", false, gui::TextFormat{gui::FontId{13.0f}}).width;
          left = bidi_label(ui, "Short", false,
                            {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Left})
                     .rect;
          centred = bidi_label(ui, "Short", false,
                               {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Center})
                        .rect;
          right = bidi_label(ui, "Short", false,
                             {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Right})
                      .rect;
          // A child region only 6 pixels wide, to check the lowest wrap width.
          gui::Ui slim = ui.child(Rect{{0, 400}, {6, 500}}, gui::Layout::top_down());
          narrow = bidi_label(slim, "Short", false,
                              {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Left})
                       .rect;
        },
        kBare);
  });
  EXPECT_FLOAT_EQ(left.width(), text_width);
  EXPECT_FLOAT_EQ(right.width(), text_width);
  // A centred label fills the region, which here is the full 1280-pixel width of the bare panel.
  EXPECT_FLOAT_EQ(centred.width(), 1280.0f);
  // A region narrower than 10 pixels still wraps at 10.
  EXPECT_FLOAT_EQ(narrow.width(), std::min(10.0f, text_width));
}

// A right-aligned Arabic title must end at the region's right edge, and each row of a two-row
// label must end at the label's right side.
TEST(BidiLabel, RightAlignedArabicTitle) {
  gui::HeadlessRunner h;
  const std::string title =
      kArabicTitle + " \u2014 " + std::string(localized_text(TextKey::AllFonts, false));
  Collected drawn;
  Rect rect;
  std::vector<Collected> rows;
  Rect two_rows;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(
        ctx,
        [&](gui::Ui& ui) {
          // A title at the right of a right-to-left row.
          ui.with_layout(gui::Layout::right_to_left(), [&](gui::Ui& row) {
            drawn = collect(row.painter(), [&] {
              rect = bidi_label(row, title, true,
                                {gui::FontId{18.0f}, TextRole::Strong, TextAlign::Right})
                         .rect;
            });
          });
          // Two rows of a right-aligned label end at the right of its rectangle.
          gui::Ui box = ui.child(Rect{{100, 300}, {400, 600}}, gui::Layout::top_down());
          const gui::Painter p = box.painter();
          ImDrawList* list = p.draw_list();
          const int before = list->VtxBuffer.Size;
          // The first row holds only the title word and the second the whole title, so the second
          // row is the wider one.
          two_rows = bidi_label(box, kArabicTitle + "\n" + title, true,
                                {gui::FontId{18.0f}, TextRole::Normal, TextAlign::Right})
                         .rect;
          // Vertices above the label's vertical midpoint count for row 0 and the rest for row 1,
          // which works because the two rows have equal height.
          const float split = two_rows.min.y + two_rows.height() / 2.0f;
          rows.resize(2);
          for (int i = before; i < list->VtxBuffer.Size; ++i) {
            const ImDrawVert& v = list->VtxBuffer[i];
            rows[v.pos.y < split ? 0 : 1].bounds =
                rows[v.pos.y < split ? 0 : 1].bounds.union_with(Vec2(v.pos));
          }
        },
        kBare);
  });
  const auto n = node(h, gui::Role::Label, title);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->rect, rect);
  // In a right-to-left layout over the bare 1280-pixel panel, the label's rect reaches the panel's
  // right edge.
  EXPECT_FLOAT_EQ(rect.max.x, 1280.0f);
  EXPECT_NEAR(drawn.bounds.max.x, 1280.0f, 3.0f);
  EXPECT_TRUE(drawn.colors.count(gui::Color::white().to_imgui()));
  // The box is 300 wide; the wider second row sets the label's width, both rows end at its right.
  EXPECT_NEAR(rows[0].bounds.max.x, two_rows.max.x, 3.0f);
  EXPECT_NEAR(rows[1].bounds.max.x, two_rows.max.x, 3.0f);
  EXPECT_LT(rows[0].bounds.width(), rows[1].bounds.width());
}

// Checks the WidgetText builders: wrapping, direction, fonts and colours, and that a window title
// is found by its text.
TEST(BidiTexts, WidgetJobHintAndTitleTexts) {
  gui::HeadlessRunner h;
  gui::WidgetText widget, job_empty, job_strong, hint, title;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      widget = bidi_widget_text(ui, "one two three", false, gui::FontId{13.0f}, 40.0f);
      // An empty RichText still lays out to one row with no glyphs, with a font size of 14 and
      // gray 160, as checked below.
      job_empty = bidi_job_text(ui, RichText{}, false);
      RichText strong;
      strong.text = kArabicTitle;
      strong.size = 20.0f;
      strong.strong = true;
      job_strong = bidi_job_text(ui, strong, true);
      hint = bidi_hint_text(ui, "Search fonts", false);
      title = window_title_text(ctx, kArabicTitle, true);
    });
  });
  gui::Context& ctx = h.ctx();
  const gui::TextRef w = widget.layout(ctx, gui::TextStyle::Body);
  EXPECT_GE(w->rows().size(), 2u);  // wrapped at 40
  // A widget text has no colour of its own, so the colour is left unset.
  EXPECT_FALSE(w->format().color);  // takes the widget's colour
  const gui::TextRef e = job_empty.layout(ctx, gui::TextStyle::Body);
  EXPECT_EQ(e->rows().size(), 1u);
  EXPECT_TRUE(e->glyphs().empty());
  EXPECT_EQ(e->format().font.size, 14.0f);
  EXPECT_EQ(e->format().color, gui::Color::gray(160));
  const gui::TextRef s = job_strong.layout(ctx, gui::TextStyle::Body);
  EXPECT_EQ(s->format().font.size, 20.0f);
  EXPECT_EQ(s->format().color, ctx.style().strong_text);
  EXPECT_TRUE(s->format().rtl);
  const gui::TextRef ht = hint.layout(ctx, gui::TextStyle::Body);
  EXPECT_EQ(ht->format().color, ctx.style().weak_text);
  EXPECT_EQ(ht->text(), "Search fonts");
  const gui::TextRef t = title.layout(ctx, gui::TextStyle::Body);
  EXPECT_EQ(t->format().font, ctx.style().font(gui::TextStyle::Heading));
  EXPECT_TRUE(t->format().rtl);
  EXPECT_EQ(t->rows().size(), 1u);
  // A toolkit window shows the merged title.
  bool open = true;
  h.run_frame([&](gui::Context& c) {
    gui::window(c,
                {.id = "about", .title = window_title_text(c, kArabicTitle, true), .open = &open},
                [](gui::Ui&) {});
  });
  // The window's accessibility node carries the merged title, so it is found by the Arabic text.
  EXPECT_TRUE(node(h, gui::Role::Window, kArabicTitle));
}

// Checks anchored and centred painting, and that a tooltip shows only after the pointer rests on
// the button.
TEST(BidiTexts, PaintedTextsAndTooltips) {
  gui::HeadlessRunner h;
  Rect at, centred_bounds;
  Rect button_rect;
  auto body = [&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      const gui::Painter p = ui.painter();
      at = paint_bidi_text_at(p, {gui::Align::Max, gui::Align::Max}, "Anchor", false,
                              gui::FontId{13.0f}, gui::Color::white(), {300, 200});
      centred_bounds = collect(p, [&] {
                         paint_bidi_text_centered(p, kArabicTitle, true, gui::FontId{13.0f},
                                                  gui::Color::white(), {600, 400});
                       }).bounds;
      gui::Response r = bidi_button(ui, "Hover me", false, BidiButtonKind::Plain);
      button_rect = r.rect;
      bidi_hover_text(ctx, r, kArabicTitle, true);
    });
  };
  h.run_frame(body);
  EXPECT_EQ(at.max, Vec2(300, 200));
  EXPECT_GT(at.width(), 0.0f);
  EXPECT_NEAR(centred_bounds.center().x, 600.0f, 3.0f);
  // The vertical tolerance is wider than the horizontal one because the glyph quads need not be
  // centred on the line box.
  EXPECT_NEAR(centred_bounds.center().y, 400.0f, 6.0f);
  // On the first frame the pointer is not over the button, so there is no tooltip node yet.
  EXPECT_FALSE(node(h, gui::Role::Tooltip, kArabicTitle));
  h.move_pointer(button_rect.center());
  h.run_frame(body);
  h.run_frame(body);
  EXPECT_TRUE(node(h, gui::Role::Tooltip, kArabicTitle));
}

// Hover texts of any length and shape, in either direction, lie inside the window and end
// with "…" where they are cut.
TEST(BidiTexts, AHoverTextOfAnyLengthFitsTheWindow) {
  // Repeats an Arabic word and a space until the text is at least 12000 bytes long.
  std::string arabic;
  while (arabic.size() < 12000) arabic += "\u0643\u0644\u0645\u0629 ";
  // Holds one long unbroken Latin run, a run of dots, long Arabic prose and a Latin run followed
  // by Arabic, so cutting is tested both with and without spaces to break at.
  const std::string texts[] = {std::string(12000, 'W'), std::string(20000, '.'), arabic,
                               std::string(3000, 'W') + " " + arabic};
  for (const gui::Vec2 screen : {gui::Vec2{400, 300}, gui::Vec2{1280, 800}}) {
    // Runs at a small screen and at a large one, since the room a hover text may take is checked
    // at both sizes.
    gui::HeadlessRunner h({.screen_size = screen});
    // Runs one empty frame first so the context knows the screen size before hover_text_room is
    // read.
    h.run_frame([](gui::Context&) {});
    const gui::Vec2 room = gui::hover_text_room(h.ctx());
    for (const bool rtl : {false, true}) {
      for (std::size_t i = 0; i < std::size(texts); ++i) {
        const gui::TextRef t = bidi_hover_layout(h.ctx(), texts[i], rtl);
        EXPECT_LE(t->size().x, room.x) << i << " " << rtl << " at " << screen.x;
        EXPECT_LE(t->size().y, room.y) << i << " " << rtl << " at " << screen.x;
        EXPECT_GT(t->rows().size(), 2u) << i << " " << rtl << " at " << screen.x;
        // Every one of these texts is too long to fit, so each must come out cut and end with an
        // ellipsis.
        EXPECT_TRUE(t->text().ends_with("\u2026")) << i << " " << rtl << " at " << screen.x;
      }
    }
  }
}

// A hover text that wraps starts each row at its reading edge: at the right in Arabic, the last
// short row included.
TEST(BidiTexts, AWrappedHoverTextStartsEachRowAtItsReadingEdge) {
  gui::HeadlessRunner h;
  h.run_frame([](gui::Context&) {});  // the screen is known from the first frame on
  for (const bool rtl : {false, true}) {
    std::string text;
    // Repeats a word 41 times and adds a final word, enough to wrap into more than two rows at the
    // default screen size.
    for (int i = 0; i < 41; ++i) text += rtl ? "كلمة " : "word ";
    text += rtl ? "آخر" : "end";
    const gui::TextRef laid = bidi_hover_layout(h.ctx(), text, rtl);
    ASSERT_GT(laid->rows().size(), 2u) << rtl;
    for (std::size_t r = 0; r < laid->rows().size(); ++r) {
      float left = std::numeric_limits<float>::infinity();
      float right = 0.0f;
      for (const gui::CharBox& box : laid->chars()) {
        // Skips other rows and zero-width boxes, so that only visible characters decide the row's
        // edges.
        if (box.row != r || box.width <= 0.0f) continue;
        left = std::min(left, box.x);
        right = std::max(right, box.x + box.width);
      }
      // White space at a row's end may hang past its reading edge; its letters start there.
      if (rtl)
        EXPECT_GE(right, laid->size().x - 8.0f) << "row " << r;
      else
        EXPECT_LE(left, 0.5f) << "row " << r;
    }
  }
}

}  // namespace
}  // namespace tolvane
