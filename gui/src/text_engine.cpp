#include "text_engine.h"

#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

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

struct Piece {
  std::size_t item;
  std::size_t begin;
  std::size_t end;
  std::uint8_t level;
};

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

TextRef TextEngine::layout_uncached(std::string_view text_in, const TextFormat& fmt) {
  auto out = std::make_shared<LaidOutText>();
  out->text_ = std::string(text_in);
  out->format_ = fmt;
  out->index_ = TextIndex(out->text_);
  const TextIndex& idx = out->index_;
  const auto chars = idx.chars();
  const std::size_t n = idx.char_count();
  const ResolvedFamily& fam = fonts_.family(fmt.font.family);
  out->resolved_family_ = fam.family;
  const float size = std::isfinite(fmt.font.size) ? std::clamp(fmt.font.size, 0.0f, 4096.0f) : 0.0f;
  const std::uint8_t base_level = fmt.rtl ? 1 : 0;

  // Font slots of the text, made as the family's faces come into use.
  std::vector<int> slot_of_face(fam.faces.size(), -1);
  auto slot = [&](int face) -> std::uint16_t {
    if (slot_of_face[face] < 0) {
      const FontFace& f = *fam.faces[face];
      const FontTweak& t = f.data().tweak;
      slot_of_face[face] = static_cast<int>(out->fonts_.size());
      out->fonts_.push_back(TextFont{fam.keys[face], fam.faces[face], size * t.scale,
                                     size * t.y_offset_factor + t.y_offset});
    }
    return static_cast<std::uint16_t>(slot_of_face[face]);
  };
  auto px_per_unit = [&](int face) {
    const FontFace& f = *fam.faces[face];
    return size * f.data().tweak.scale / f.units_per_em();
  };

  // The font of every character: the family's first font that maps it; a mark or joiner stays
  // with the font before it when that font has it; unmapped characters take the first font.
  std::vector<int> font_of(n, fam.faces.empty() ? -1 : 0);
  for (std::size_t c = 0; c < n && !fam.faces.empty(); ++c) {
    const char32_t ch = chars[c];
    if (c > 0 && chars[c - 1] != U'\n' && continues_cluster(ch) &&
        fam.faces[font_of[c - 1]]->glyph_for(ch) != 0) {
      font_of[c] = font_of[c - 1];
      continue;
    }
    for (std::size_t f = 0; f < fam.faces.size(); ++f) {
      if (fam.faces[f]->glyph_for(ch) != 0) {
        font_of[c] = static_cast<int>(f);
        break;
      }
    }
  }
  const auto scripts = char_scripts(idx);
  const auto starts = grapheme_starts(idx);
  out->chars_.resize(n);
  for (std::size_t c = 0; c < n; ++c) out->chars_[c].grapheme_start = starts[c];

  float y = 0.0f;
  float max_width = 0.0f;
  std::size_t pb = 0;
  while (true) {
    std::size_t pe = pb;
    while (pe < n && chars[pe] != U'\n') ++pe;
    const bool has_newline = pe < n;

    // Levels of the paragraph.
    std::vector<std::uint8_t> levels = fmt.bidi ? char_levels(idx, pb, pe, base_level)
                                                : std::vector<std::uint8_t>(pe - pb, base_level);

    // Items: maximal runs of one level, font and script.
    std::vector<Item> items;
    for (std::size_t c = pb; c < pe; ++c) {
      const std::uint8_t lv = levels[c - pb];
      if (items.empty() || items.back().level != lv || items.back().font != font_of[c] ||
          scripts[items.back().begin] != scripts[c]) {
        items.push_back(Item{c, c + 1, lv, font_of[c], {}, {}, {}});
      } else {
        items.back().end = c + 1;
      }
    }

    // The paragraph's UTF-16 text as the shaper sees it: white space that no font of the family
    // has becomes a plain space, so a tab never shows as a missing glyph.
    const std::size_t u0 = idx.utf16_of_char(pb);
    const std::size_t u1 = idx.utf16_of_char(pe);
    std::u16string para(idx.utf16().begin() + static_cast<std::ptrdiff_t>(u0),
                        idx.utf16().begin() + static_cast<std::ptrdiff_t>(u1));
    for (std::size_t c = pb; c < pe; ++c) {
      if (chars[c] < 0x10000 && font_of[c] >= 0 && is_white_space(chars[c]) &&
          fam.faces[font_of[c]]->glyph_for(chars[c]) == 0) {
        para[idx.utf16_of_char(c) - u0] = u' ';
      }
    }

    std::vector<float> advance(pe - pb, 0.0f);
    for (Item& item : items) {
      bool only_space = item.font >= 0;
      for (std::size_t c = item.begin; c < item.end && only_space; ++c) {
        only_space = chars[c] == U' ' || chars[c] == U'\u00A0';
      }
      if (only_space) {
        // Spaces between runs of other fonts: no shaping needed (nothing to substitute or
        // kern within the run), which spares a shaper call per word in mixed text.
        const FontFace& face = *fam.faces[item.font];
        const float s = px_per_unit(item.font);
        for (std::size_t k = 0; k < item.end - item.begin; ++k) {
          const std::size_t c = item.level % 2 ? item.end - 1 - k : item.begin + k;
          const std::uint32_t gid = face.glyph_for(para[idx.utf16_of_char(c) - u0]);
          item.glyphs.push_back(RawGlyph{gid, static_cast<std::uint32_t>(c),
                                         hb_font_get_glyph_h_advance(face.hb(), gid) * s, 0.0f,
                                         0.0f});
        }
      } else if (item.font >= 0) {
        const FontFace& face = *fam.faces[item.font];
        const float s = px_per_unit(item.font);
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf16(
            buffer_, reinterpret_cast<const std::uint16_t*>(para.data()),
            static_cast<int>(para.size()),
            static_cast<unsigned>(idx.utf16_of_char(item.begin) - u0),
            static_cast<int>(idx.utf16_of_char(item.end) - idx.utf16_of_char(item.begin)));
        hb_buffer_set_direction(buffer_, item.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer_, hb_script_of(scripts[item.begin]));
        hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        unsigned flags = HB_BUFFER_FLAG_DEFAULT;
        if (item.begin == pb) flags |= HB_BUFFER_FLAG_BOT;
        if (item.end == pe) flags |= HB_BUFFER_FLAG_EOT;
        hb_buffer_set_flags(buffer_, static_cast<hb_buffer_flags_t>(flags));
        hb_shape(face.hb(), buffer_, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
        item.glyphs.reserve(count);
        for (unsigned g = 0; g < count; ++g) {
          std::size_t ch = idx.char_of_utf16(u0 + info[g].cluster);
          ch = std::clamp(ch, item.begin, item.end - 1);
          item.glyphs.push_back(RawGlyph{info[g].codepoint, static_cast<std::uint32_t>(ch),
                                         pos[g].x_advance * s, pos[g].x_offset * s,
                                         pos[g].y_offset * s});
        }
      }
      // Clusters in logical order; a cluster covers the characters up to the next one, and a
      // cluster without advance joins the one before it.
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
          nstarts += starts[c] ? 1 : 0;
        }
        const float each = gr.width / static_cast<float>(std::max<std::size_t>(nstarts, 1));
        for (std::size_t c = gr.begin; c < gr.end; ++c) {
          advance[c - pb] = (starts[c] || (nstarts == 0 && c == gr.begin)) ? each : 0.0f;
        }
      }
    }

    // Rows of the paragraph: break at line-break opportunities before a character that would
    // overflow; white space hangs at the end of its row; a word wider than the row is cut at a
    // grapheme boundary.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    if (std::isfinite(fmt.wrap_width) && pe > pb) {
      std::vector<bool> can_break(pe - pb + 1, false);
      for (std::size_t c : line_break_chars(idx, pb, pe)) can_break[c - pb] = true;
      std::size_t ls = pb;
      while (ls < pe) {
        float w = 0.0f;
        std::size_t best = 0;
        std::size_t le = pe;
        for (std::size_t c = ls; c < pe; ++c) {
          if (c > ls && can_break[c - pb]) best = c;
          w += advance[c - pb];
          if (c > ls && w > fmt.wrap_width && !is_white_space(chars[c])) {
            if (best > ls) {
              le = best;
            } else {
              le = c;
              while (le > ls + 1 && !starts[le]) --le;
            }
            break;
          }
        }
        lines.emplace_back(ls, le);
        ls = le;
      }
    } else {
      lines.emplace_back(pb, pe);
    }

    for (const auto& [ls, le] : lines) {
      // Pieces: the items cut to the line, and cut again where rule L1 moves trailing white
      // space to the paragraph level.
      std::vector<std::uint8_t> lv(levels.begin() + static_cast<std::ptrdiff_t>(ls - pb),
                                   levels.begin() + static_cast<std::ptrdiff_t>(le - pb));
      if (fmt.bidi) apply_rule_l1(idx, ls, le, lv, base_level);
      std::vector<Piece> pieces;
      for (std::size_t it = 0; it < items.size(); ++it) {
        const std::size_t b = std::max(items[it].begin, ls);
        const std::size_t e = std::min(items[it].end, le);
        for (std::size_t c = b; c < e; ++c) {
          if (pieces.empty() || pieces.back().item != it || pieces.back().level != lv[c - ls]) {
            pieces.push_back(Piece{it, c, c + 1, lv[c - ls]});
          } else {
            pieces.back().end = c + 1;
          }
        }
      }
      std::vector<std::uint8_t> piece_levels;
      for (const Piece& p : pieces) piece_levels.push_back(p.level);
      const auto order = visual_order(piece_levels);

      const auto row_index = static_cast<std::uint32_t>(out->rows_.size());
      const auto glyph_begin = static_cast<std::uint32_t>(out->glyphs_.size());
      float x = 0.0f;
      float ascent = 0.0f;
      float descent = 0.0f;
      for (std::size_t oi : order) {
        const Piece& p = pieces[oi];
        const Item& item = items[p.item];
        const float piece_x = x;
        std::vector<float> group_x(item.groups.size(), std::numeric_limits<float>::infinity());
        for (const RawGlyph& g : item.glyphs) {
          if (g.ch < p.begin || g.ch >= p.end) continue;
          const std::uint32_t gi = item.group_of_char[g.ch - item.begin];
          group_x[gi] = std::min(group_x[gi], x);
          const std::uint16_t font = slot(item.font);
          out->glyphs_.push_back(
              TextGlyph{{x + g.x_offset, -g.y_offset + out->fonts_[font].y_offset},
                        g.advance,
                        g.ch,
                        g.gid,
                        font,
                        row_index});
          x += g.advance;
        }
        if (item.font >= 0) {
          const FontFace& face = *fam.faces[item.font];
          const float s = px_per_unit(item.font);
          ascent = std::max(ascent, face.ascender() * s);
          descent = std::max(descent, face.descender() * s);
        }
        // Character boxes of the piece: each group's width is shared by its grapheme starts,
        // from the left in a left-to-right item and from the right in a right-to-left one.
        const bool rtl = item.level % 2 == 1;
        std::size_t c = p.begin;
        while (c < p.end) {
          const std::uint32_t gi = item.group_of_char[c - item.begin];
          const Group& gr = item.groups[gi];
          const std::size_t ge = std::min(gr.end, p.end);
          const float gx = std::isfinite(group_x[gi]) ? group_x[gi] : piece_x;
          float offset = 0.0f;
          float last_x = rtl ? gx + gr.width : gx;
          for (; c < ge; ++c) {
            CharBox& box = out->chars_[c];
            box.row = row_index;
            box.rtl = rtl;
            const float w = advance[c - pb];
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
      if (out->glyphs_.size() == glyph_begin) {
        if (!fam.faces.empty()) {
          const float s = px_per_unit(0);
          ascent = fam.faces[0]->ascender() * s;
          descent = fam.faces[0]->descender() * s;
        } else {
          ascent = 0.8f * size;
          descent = 0.2f * size;
        }
      }
      const float baseline = y + ascent;
      for (std::size_t g = glyph_begin; g < out->glyphs_.size(); ++g)
        out->glyphs_[g].pos.y += baseline;
      const bool last_line = le == pe;
      TextRow row;
      row.rect = Rect{{0.0f, y}, {x, y + ascent + descent}};
      row.baseline = baseline;
      row.glyph_begin = glyph_begin;
      row.glyph_end = static_cast<std::uint32_t>(out->glyphs_.size());
      row.char_begin = static_cast<std::uint32_t>(ls);
      row.char_end = static_cast<std::uint32_t>(le);
      row.ends_with_newline = last_line && has_newline;
      out->rows_.push_back(row);
      if (row.ends_with_newline) {
        CharBox& nl = out->chars_[pe];
        nl.row = row_index;
        nl.x = fmt.rtl ? 0.0f : x;
        nl.width = 0.0f;
        nl.rtl = fmt.rtl;
      }
      max_width = std::max(max_width, x);
      y += ascent + descent;
    }
    if (!has_newline) break;
    pb = pe + 1;
  }

  out->rect_ = Rect{{0.0f, 0.0f}, {max_width, y}};
  Rect ink = Rect::nothing();
  for (const TextGlyph& g : out->glyphs_) {
    const TextFont& font = out->fonts_[g.font];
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
  out->ink_ = ink;
  return out;
}

}  // namespace tolvane::gui
