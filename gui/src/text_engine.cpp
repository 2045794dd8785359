#include "text_engine.h"

#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvane::gui {

namespace {

constexpr std::size_t kCacheEntries = 4096;
constexpr std::size_t kCacheCost = std::size_t{32} << 20;

// Characters that belong with the character before them: they stay in its font when that font
// has them, so a mark is positioned by the font of its base.
bool continues_cluster(char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0100 && c <= 0xE01EF)) {
    return true;
  }
  const auto gc = u_charType(static_cast<UChar32>(c));
  return gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK;
}

hb_script_t hb_script_of(std::int32_t code) {
  thread_local std::unordered_map<std::int32_t, hb_script_t> cache;
  auto it = cache.find(code);
  if (it != cache.end()) return it->second;
  const char* name = uscript_getShortName(static_cast<UScriptCode>(code));
  hb_script_t s = name != nullptr ? hb_script_from_string(name, -1) : HB_SCRIPT_UNKNOWN;
  if (code == USCRIPT_COMMON) s = HB_SCRIPT_COMMON;
  if (code == USCRIPT_INHERITED) s = HB_SCRIPT_INHERITED;
  cache.emplace(code, s);
  return s;
}

struct RawGlyph {
  std::uint32_t gid;
  std::uint32_t ch;  // absolute character index of the cluster
  float advance;
  float x_offset;
  float y_offset;
};

struct Group {
  std::size_t begin;
  std::size_t end;
  float width;
};

struct Item {
  std::size_t begin;  // absolute character range
  std::size_t end;
  std::uint8_t level;
  int font;                      // family position, -1 without faces
  std::vector<RawGlyph> glyphs;  // HarfBuzz order: visual within the item
  std::vector<Group> groups;
  std::vector<std::uint32_t> group_of_char;  // relative to begin
};

// A paragraph on its way through the stages: the characters [begin, end) before a line feed
// (or the end of the text).
struct Paragraph {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool has_newline = false;
  std::vector<std::uint8_t> levels;      // resolved embedding levels, one per character
  std::vector<Item> items;               // logical order
  std::vector<std::size_t> item_starts;  // the first character of each item
  std::u16string text;                   // the UTF-16 text as the shaper sees it
  std::size_t utf16_begin = 0;           // where `text` starts in the whole text
  std::vector<float> advance;            // per character: its share of its cluster's width
};

// What the stages make; it becomes the laid-out text.
struct Built {
  std::vector<TextFont> fonts;
  std::vector<TextGlyph> glyphs;
  std::vector<CharBox> chars;
  std::vector<TextRow> rows;
  float width = 0.0f;   // of the widest row
  float height = 0.0f;  // the rows stacked
};

// The pen of the row being placed.
struct RowPen {
  float x = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
};

// Lays one text out in stages: the font of every character, then per paragraph its levels,
// items, shaping, clusters, rows, and for each row the reordering and the placing of glyphs and
// character boxes.
class Layouter {
 public:
  Layouter(const TextIndex& idx, const ResolvedFamily& fam, const TextFormat& fmt,
           hb_buffer_t* buffer);
  Built run() &&;

 private:
  std::vector<int> choose_fonts() const;
  void lay_paragraph(std::size_t begin, std::size_t end, bool has_newline);
  std::vector<Item> itemize(const Paragraph& p) const;
  std::u16string shaping_text(const Paragraph& p) const;
  void measure_spaces(const Paragraph& p, Item& item) const;
  void shape(const Paragraph& p, Item& item);
  void group_clusters(Item& item, std::span<float> advance, std::size_t paragraph_begin) const;
  std::vector<std::pair<std::size_t, std::size_t>> break_rows(const Paragraph& p) const;
  void place_row(const Paragraph& p, std::size_t begin, std::size_t end);
  std::vector<float> place_glyphs(const Item& item, const LineRun& run, std::uint32_t row,
                                  float& x);
  void place_char_boxes(const Paragraph& p, const Item& item, const LineRun& run, std::uint32_t row,
                        std::span<const float> group_x, float run_x);
  void finish_row(const Paragraph& p, std::size_t begin, std::size_t end, std::uint32_t glyph_begin,
                  RowPen pen);
  std::uint16_t slot(int face);
  float px_per_unit(int face) const;

  const TextIndex& idx_;
  std::span<const char32_t> chars_;
  std::size_t n_;
  const ResolvedFamily& fam_;
  const TextFormat& fmt_;
  hb_buffer_t* buffer_;
  float size_;
  std::uint8_t base_level_;
  std::vector<int> slot_of_face_;  // font slot of each family face, -1 before its first use
  std::vector<int> font_of_;       // family face of each character, -1 without faces
  std::vector<std::int32_t> scripts_;
  std::vector<bool> starts_;  // grapheme starts
  Built built_;
};

Layouter::Layouter(const TextIndex& idx, const ResolvedFamily& fam, const TextFormat& fmt,
                   hb_buffer_t* buffer)
    : idx_(idx),
      chars_(idx.chars()),
      n_(idx.char_count()),
      fam_(fam),
      fmt_(fmt),
      buffer_(buffer),
      size_(std::isfinite(fmt.font.size) ? std::clamp(fmt.font.size, 0.0f, 4096.0f) : 0.0f),
      base_level_(fmt.rtl ? 1 : 0),
      slot_of_face_(fam.faces.size(), -1),
      font_of_(choose_fonts()),
      scripts_(char_scripts(idx)),
      starts_(grapheme_starts(idx)) {}

Built Layouter::run() && {
  built_.chars.resize(n_);
  for (std::size_t c = 0; c < n_; ++c) built_.chars[c].grapheme_start = starts_[c];
  std::size_t begin = 0;
  while (true) {
    std::size_t end = begin;
    while (end < n_ && chars_[end] != U'\n') ++end;
    lay_paragraph(begin, end, end < n_);
    if (end == n_) break;
    begin = end + 1;
  }
  return std::move(built_);
}

// The font slot of a family face in the text, made when the face first draws a glyph.
std::uint16_t Layouter::slot(int face) {
  if (slot_of_face_[face] < 0) {
    const FontTweak& t = fam_.faces[face]->data().tweak;
    slot_of_face_[face] = static_cast<int>(built_.fonts.size());
    built_.fonts.push_back(TextFont{fam_.keys[face], fam_.faces[face], size_ * t.scale,
                                    size_ * t.y_offset_factor + t.y_offset});
  }
  return static_cast<std::uint16_t>(slot_of_face_[face]);
}

float Layouter::px_per_unit(int face) const {
  const FontFace& f = *fam_.faces[face];
  return size_ * f.data().tweak.scale / f.units_per_em();
}

// The font of every character: the family's first font that maps it; a mark or joiner stays
// with the font before it when that font has it; unmapped characters take the first font.
std::vector<int> Layouter::choose_fonts() const {
  std::vector<int> font_of(n_, fam_.faces.empty() ? -1 : 0);
  for (std::size_t c = 0; c < n_ && !fam_.faces.empty(); ++c) {
    const char32_t ch = chars_[c];
    if (c > 0 && chars_[c - 1] != U'\n' && continues_cluster(ch) &&
        fam_.faces[font_of[c - 1]]->glyph_for(ch) != 0) {
      font_of[c] = font_of[c - 1];
      continue;
    }
    for (std::size_t f = 0; f < fam_.faces.size(); ++f) {
      if (fam_.faces[f]->glyph_for(ch) != 0) {
        font_of[c] = static_cast<int>(f);
        break;
      }
    }
  }
  return font_of;
}

void Layouter::lay_paragraph(std::size_t begin, std::size_t end, bool has_newline) {
  Paragraph p;
  p.begin = begin;
  p.end = end;
  p.has_newline = has_newline;
  p.levels = fmt_.bidi ? char_levels(idx_, begin, end, base_level_)
                       : std::vector<std::uint8_t>(end - begin, base_level_);
  p.items = itemize(p);
  for (const Item& item : p.items) p.item_starts.push_back(item.begin);
  p.utf16_begin = idx_.utf16_of_char(begin);
  p.text = shaping_text(p);
  p.advance.assign(end - begin, 0.0f);
  for (Item& item : p.items) {
    shape(p, item);
    group_clusters(item, p.advance, p.begin);
  }
  for (const auto& [row_begin, row_end] : break_rows(p)) place_row(p, row_begin, row_end);
}

// Items: maximal runs of one level, font and script, each shaped on its own.
std::vector<Item> Layouter::itemize(const Paragraph& p) const {
  std::vector<Item> items;
  for (std::size_t c = p.begin; c < p.end; ++c) {
    const std::uint8_t lv = p.levels[c - p.begin];
    if (items.empty() || items.back().level != lv || items.back().font != font_of_[c] ||
        scripts_[items.back().begin] != scripts_[c]) {
      items.push_back(Item{c, c + 1, lv, font_of_[c], {}, {}, {}});
    } else {
      items.back().end = c + 1;
    }
  }
  return items;
}

// The paragraph's UTF-16 text as the shaper sees it: white space that no font of the family has
// becomes a plain space, so a tab never shows as a missing glyph.
std::u16string Layouter::shaping_text(const Paragraph& p) const {
  const std::size_t u1 = idx_.utf16_of_char(p.end);
  std::u16string text(idx_.utf16().begin() + static_cast<std::ptrdiff_t>(p.utf16_begin),
                      idx_.utf16().begin() + static_cast<std::ptrdiff_t>(u1));
  for (std::size_t c = p.begin; c < p.end; ++c) {
    if (chars_[c] < 0x10000 && font_of_[c] >= 0 && is_white_space(chars_[c]) &&
        fam_.faces[font_of_[c]]->glyph_for(chars_[c]) == 0) {
      text[idx_.utf16_of_char(c) - p.utf16_begin] = u' ';
    }
  }
  return text;
}

// Spaces between runs of other fonts: no shaping needed (nothing to substitute or kern within
// the run), which spares a shaper call per word in mixed text.
void Layouter::measure_spaces(const Paragraph& p, Item& item) const {
  const FontFace& face = *fam_.faces[item.font];
  const float s = px_per_unit(item.font);
  for (std::size_t k = 0; k < item.end - item.begin; ++k) {
    const std::size_t c = item.level % 2 ? item.end - 1 - k : item.begin + k;
    const std::uint32_t gid = face.glyph_for(p.text[idx_.utf16_of_char(c) - p.utf16_begin]);
    item.glyphs.push_back(RawGlyph{gid, static_cast<std::uint32_t>(c),
                                   hb_font_get_glyph_h_advance(face.hb(), gid) * s, 0.0f, 0.0f});
  }
}

// Shapes the item in its direction with the whole paragraph as context.
void Layouter::shape(const Paragraph& p, Item& item) {
  if (item.font < 0) return;
  bool only_space = true;
  for (std::size_t c = item.begin; c < item.end && only_space; ++c) {
    only_space = chars_[c] == U' ' || chars_[c] == U'\u00A0';
  }
  if (only_space) {
    measure_spaces(p, item);
    return;
  }
  const FontFace& face = *fam_.faces[item.font];
  const float s = px_per_unit(item.font);
  const std::size_t u0 = p.utf16_begin;
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf16(
      buffer_, reinterpret_cast<const std::uint16_t*>(p.text.data()),
      static_cast<int>(p.text.size()), static_cast<unsigned>(idx_.utf16_of_char(item.begin) - u0),
      static_cast<int>(idx_.utf16_of_char(item.end) - idx_.utf16_of_char(item.begin)));
  hb_buffer_set_direction(buffer_, item.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, hb_script_of(scripts_[item.begin]));
  hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  unsigned flags = HB_BUFFER_FLAG_DEFAULT;
  if (item.begin == p.begin) flags |= HB_BUFFER_FLAG_BOT;
  if (item.end == p.end) flags |= HB_BUFFER_FLAG_EOT;
  hb_buffer_set_flags(buffer_, static_cast<hb_buffer_flags_t>(flags));
  hb_shape(face.hb(), buffer_, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
  item.glyphs.reserve(count);
  for (unsigned g = 0; g < count; ++g) {
    std::size_t ch = idx_.char_of_utf16(u0 + info[g].cluster);
    ch = std::clamp(ch, item.begin, item.end - 1);
    item.glyphs.push_back(RawGlyph{info[g].codepoint, static_cast<std::uint32_t>(ch),
                                   pos[g].x_advance * s, pos[g].x_offset * s, pos[g].y_offset * s});
  }
}

// Clusters in logical order; a cluster covers the characters up to the next one, and a cluster
// without advance joins the one before it. Each group's width is shared by its grapheme starts
// (`advance`, relative to the paragraph), so the caret can stand inside a ligature.
void Layouter::group_clusters(Item& item, std::span<float> advance,
                              std::size_t paragraph_begin) const {
  std::vector<std::size_t> cluster_starts;
  for (const RawGlyph& g : item.glyphs) cluster_starts.push_back(g.ch);
  std::sort(cluster_starts.begin(), cluster_starts.end());
  cluster_starts.erase(std::unique(cluster_starts.begin(), cluster_starts.end()),
                       cluster_starts.end());
  if (cluster_starts.empty() || cluster_starts.front() != item.begin) {
    cluster_starts.insert(cluster_starts.begin(), item.begin);
  }
  std::vector<float> cluster_width(cluster_starts.size(), 0.0f);
  for (const RawGlyph& g : item.glyphs) {
    auto k = std::upper_bound(cluster_starts.begin(), cluster_starts.end(), g.ch) -
             cluster_starts.begin() - 1;
    cluster_width[static_cast<std::size_t>(k)] += g.advance;
  }
  for (std::size_t k = 0; k < cluster_starts.size(); ++k) {
    const std::size_t cb = cluster_starts[k];
    const std::size_t ce = k + 1 < cluster_starts.size() ? cluster_starts[k + 1] : item.end;
    if (cluster_width[k] == 0.0f && !item.groups.empty()) {
      item.groups.back().end = ce;
    } else {
      item.groups.push_back(Group{cb, ce, cluster_width[k]});
    }
  }
  item.group_of_char.resize(item.end - item.begin);
  for (std::size_t gi = 0; gi < item.groups.size(); ++gi) {
    const Group& gr = item.groups[gi];
    std::size_t nstarts = 0;
    for (std::size_t c = gr.begin; c < gr.end; ++c) {
      item.group_of_char[c - item.begin] = static_cast<std::uint32_t>(gi);
      nstarts += starts_[c] ? 1 : 0;
    }
    const float each = gr.width / static_cast<float>(std::max<std::size_t>(nstarts, 1));
    for (std::size_t c = gr.begin; c < gr.end; ++c) {
      advance[c - paragraph_begin] = (starts_[c] || (nstarts == 0 && c == gr.begin)) ? each : 0.0f;
    }
  }
}

// Rows of the paragraph: break at line-break opportunities before a character that would
// overflow; white space hangs at the end of its row; a word wider than the row is cut at a
// grapheme boundary.
std::vector<std::pair<std::size_t, std::size_t>> Layouter::break_rows(const Paragraph& p) const {
  const std::size_t pb = p.begin;
  const std::size_t pe = p.end;
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  if (!std::isfinite(fmt_.wrap_width) || pe == pb) {
    rows.emplace_back(pb, pe);
    return rows;
  }
  std::vector<bool> can_break(pe - pb + 1, false);
  for (std::size_t c : line_break_chars(idx_, pb, pe)) can_break[c - pb] = true;
  std::size_t ls = pb;
  while (ls < pe) {
    float w = 0.0f;
    std::size_t best = 0;
    std::size_t le = pe;
    for (std::size_t c = ls; c < pe; ++c) {
      if (c > ls && can_break[c - pb]) best = c;
      w += p.advance[c - pb];
      if (c > ls && w > fmt_.wrap_width && !is_white_space(chars_[c])) {
        if (best > ls) {
          le = best;
        } else {
          le = c;
          while (le > ls + 1 && !starts_[le]) --le;
        }
        break;
      }
    }
    rows.emplace_back(ls, le);
    ls = le;
  }
  return rows;
}

// One row: its items cut to the row and reordered for display, their glyphs and character boxes
// placed from the left.
void Layouter::place_row(const Paragraph& p, std::size_t begin, std::size_t end) {
  const auto runs =
      order_line(idx_, begin, end, std::span(p.levels).subspan(begin - p.begin, end - begin),
                 base_level_, p.item_starts);
  const auto row = static_cast<std::uint32_t>(built_.rows.size());
  const auto glyph_begin = static_cast<std::uint32_t>(built_.glyphs.size());
  RowPen pen;
  for (const LineRun& run : runs) {
    const Item& item = p.items[run.unit];
    const float run_x = pen.x;
    const std::vector<float> group_x = place_glyphs(item, run, row, pen.x);
    if (item.font >= 0) {
      const FontFace& face = *fam_.faces[item.font];
      const float s = px_per_unit(item.font);
      pen.ascent = std::max(pen.ascent, face.ascender() * s);
      pen.descent = std::max(pen.descent, face.descender() * s);
    }
    place_char_boxes(p, item, run, row, group_x, run_x);
  }
  finish_row(p, begin, end, glyph_begin, pen);
}

// The run's glyphs from x on; returns the left edge of each of the item's groups in the run
// (infinity for a group the run does not draw).
std::vector<float> Layouter::place_glyphs(const Item& item, const LineRun& run, std::uint32_t row,
                                          float& x) {
  std::vector<float> group_x(item.groups.size(), std::numeric_limits<float>::infinity());
  for (const RawGlyph& g : item.glyphs) {
    if (g.ch < run.begin || g.ch >= run.end) continue;
    const std::uint32_t gi = item.group_of_char[g.ch - item.begin];
    group_x[gi] = std::min(group_x[gi], x);
    const std::uint16_t font = slot(item.font);
    built_.glyphs.push_back(TextGlyph{{x + g.x_offset, -g.y_offset + built_.fonts[font].y_offset},
                                      g.advance,
                                      g.ch,
                                      g.gid,
                                      font,
                                      row});
    x += g.advance;
  }
  return group_x;
}

// Character boxes of the run: each group's width is shared by its grapheme starts, from the left
// in a left-to-right item and from the right in a right-to-left one.
void Layouter::place_char_boxes(const Paragraph& p, const Item& item, const LineRun& run,
                                std::uint32_t row, std::span<const float> group_x, float run_x) {
  const bool rtl = item.level % 2 == 1;
  std::size_t c = run.begin;
  while (c < run.end) {
    const std::uint32_t gi = item.group_of_char[c - item.begin];
    const Group& gr = item.groups[gi];
    const std::size_t ge = std::min(gr.end, run.end);
    const float gx = std::isfinite(group_x[gi]) ? group_x[gi] : run_x;
    float offset = 0.0f;
    float last_x = rtl ? gx + gr.width : gx;
    for (; c < ge; ++c) {
      CharBox& box = built_.chars[c];
      box.row = row;
      box.rtl = rtl;
      const float w = p.advance[c - p.begin];
      if (w > 0.0f) {
        box.x = rtl ? gx + gr.width - offset - w : gx + offset;
        box.width = w;
        offset += w;
        last_x = box.x;
      } else {
        box.x = rtl ? last_x : (gx + offset);
        box.width = 0.0f;
      }
    }
  }
}

// The row's height from the fonts it used (the first font's when it drew nothing), its glyphs
// moved onto its baseline, and the line feed's box at the row's end.
void Layouter::finish_row(const Paragraph& p, std::size_t begin, std::size_t end,
                          std::uint32_t glyph_begin, RowPen pen) {
  if (built_.glyphs.size() == glyph_begin) {
    if (!fam_.faces.empty()) {
      const float s = px_per_unit(0);
      pen.ascent = fam_.faces[0]->ascender() * s;
      pen.descent = fam_.faces[0]->descender() * s;
    } else {
      pen.ascent = 0.8f * size_;
      pen.descent = 0.2f * size_;
    }
  }
  const float y = built_.height;
  const float baseline = y + pen.ascent;
  for (std::size_t g = glyph_begin; g < built_.glyphs.size(); ++g)
    built_.glyphs[g].pos.y += baseline;
  const auto row_index = static_cast<std::uint32_t>(built_.rows.size());
  TextRow row;
  row.rect = Rect{{0.0f, y}, {pen.x, y + pen.ascent + pen.descent}};
  row.baseline = baseline;
  row.glyph_begin = glyph_begin;
  row.glyph_end = static_cast<std::uint32_t>(built_.glyphs.size());
  row.char_begin = static_cast<std::uint32_t>(begin);
  row.char_end = static_cast<std::uint32_t>(end);
  row.ends_with_newline = end == p.end && p.has_newline;
  built_.rows.push_back(row);
  if (row.ends_with_newline) {
    CharBox& nl = built_.chars[p.end];
    nl.row = row_index;
    nl.x = fmt_.rtl ? 0.0f : pen.x;
    nl.width = 0.0f;
    nl.rtl = fmt_.rtl;
  }
  built_.width = std::max(built_.width, pen.x);
  built_.height += pen.ascent + pen.descent;
}

// Union of the glyphs' outline boxes.
Rect ink_of(std::span<const TextGlyph> glyphs, std::span<const TextFont> fonts) {
  Rect ink = Rect::nothing();
  for (const TextGlyph& g : glyphs) {
    const TextFont& font = fonts[g.font];
    const FontFace::Extents& ext = font.face->extents(g.glyph_id);
    if (ext.width == 0.0f || ext.height == 0.0f) continue;
    const float s = font.size / font.face->units_per_em();
    const float x0 = g.pos.x + ext.x_bearing * s;
    const float x1 = x0 + ext.width * s;
    const float y0 = g.pos.y - ext.y_bearing * s;
    const float y1 = y0 - ext.height * s;
    ink = ink.union_with(
        Rect{{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}});
  }
  return ink;
}

}  // namespace

std::size_t TextEngine::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::string>{}(k.text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(k.family));
  mix(std::hash<float>{}(k.size));
  mix(std::hash<float>{}(k.wrap));
  mix(k.color);
  mix(k.flags);
  return h;
}

TextEngine::TextEngine(const FontRegistry& fonts) : fonts_(fonts), buffer_(hb_buffer_create()) {}

TextEngine::~TextEngine() {
  hb_buffer_destroy(buffer_);
}

void TextEngine::clear_cache() {
  map_.clear();
  lru_.clear();
  cost_ = 0;
}

TextRef TextEngine::layout(std::string_view text, const TextFormat& format) {
  Key key{std::string(text),
          format.font.family.identity(),
          format.font.size,
          format.wrap_width,
          format.color
              ? (std::uint32_t{format.color->r} << 24 | std::uint32_t{format.color->g} << 16 |
                 std::uint32_t{format.color->b} << 8 | format.color->a)
              : 0,
          static_cast<std::uint8_t>((format.rtl ? 1 : 0) | (format.bidi ? 2 : 0) |
                                    (format.color ? 4 : 0))};
  auto it = map_.find(key);
  if (it != map_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->text;
  }
  TextRef laid = layout_uncached(text, format);
  const std::size_t cost = text.size() * 2 + laid->glyphs().size() * sizeof(TextGlyph) +
                           laid->chars().size() * (sizeof(CharBox) + 12) + 256;
  lru_.push_front(Entry{key, laid, cost});
  map_.emplace(std::move(key), lru_.begin());
  cost_ += cost;
  while (!lru_.empty() && (lru_.size() > kCacheEntries || cost_ > kCacheCost)) {
    cost_ -= lru_.back().cost;
    map_.erase(lru_.back().key);
    lru_.pop_back();
  }
  return laid;
}

TextRef TextEngine::layout_uncached(std::string_view text, const TextFormat& format) {
  auto out = std::make_shared<LaidOutText>();
  out->text_ = std::string(text);
  out->format_ = format;
  out->index_ = TextIndex(out->text_);
  const ResolvedFamily& fam = fonts_.family(format.font.family);
  out->resolved_family_ = fam.family;
  Built built = Layouter(out->index_, fam, format, buffer_).run();
  out->fonts_ = std::move(built.fonts);
  out->glyphs_ = std::move(built.glyphs);
  out->chars_ = std::move(built.chars);
  out->rows_ = std::move(built.rows);
  out->rect_ = Rect{{0.0f, 0.0f}, {built.width, built.height}};
  out->ink_ = ink_of(out->glyphs_, out->fonts_);
  return out;
}

}  // namespace tolvane::gui
