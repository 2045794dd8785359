/*
 * Works out a face's outline format and whether it is hinted, and measures the heights used for
 * previews. outline_step picks the format from the CFF, CFF2 and glyf tables. It then hands
 * hinting to parse_cff, or to a TrueType check that looks for fpgm or prep and otherwise scans
 * each glyph's instruction length. measure_preview_metrics looks up glyph heights through
 * GlyphLocations, which never fails and gives no value when something cannot be read, and takes
 * the ascender and descender values from hhea and OS/2. Every loop charges the shared Budget.
 */
#include "fontindex/outlines.h"

#include <algorithm>
#include <array>
#include <vector>

#include "fontindex/cff.h"

namespace tolvane {
namespace {

// Composite glyph flags.
constexpr std::uint16_t kArg1And2AreWords = 0x0001;
constexpr std::uint16_t kWeHaveAScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr std::uint16_t kWeHaveATwoByTwo = 0x0080;
constexpr std::uint16_t kWeHaveInstructions = 0x0100;

// A table that is present but has zero bytes counts as absent.
bool non_empty(const TableMap& tables, std::string_view tag) {
  const auto t = tables.find(tag);
  return t && !t->empty();
}

// Returns whether the glyph's instruction length is non-zero. A negative contour count marks a
// composite glyph, whose component records must be walked to find where the instructions start.
FontResult<bool> glyph_has_instructions(ByteView glyph, Budget& budget) {
  if (glyph.size() == 1) return fail(FontIndexError::malformed("table bounds"));
  const std::int16_t contours = TV_TRY(read_i16_at(glyph, 0));
  if (contours >= 0) {
    const std::uint64_t n = static_cast<std::uint64_t>(contours);
    // In a simple glyph the instruction length follows the 10-byte header and n two-byte contour
    // end points. For example, 3 contours need 18 bytes and the length is read at 16.
    if (12 + 2 * n > glyph.size()) return fail(FontIndexError::malformed("table bounds"));
    return TV_TRY(read_u16_at(glyph, 10 + 2 * n)) != 0;
  }
  // Composite records start right after the 10-byte header. Each record is charged to the budget,
  // so a long chain of components is cut off by the work limit.
  std::uint64_t p = 10;
  std::uint16_t flags = 0;
  do {
    TV_TRY(charge_work(budget));
    flags = TV_TRY(read_u16_at(glyph, p));
    // 6 bytes are the flags, the component glyph index and two byte-sized arguments. Word
    // arguments add 2 more, and at most one of the three scale forms adds 2, 4 or 8.
    std::uint64_t step = 6;
    if (flags & kArg1And2AreWords) step += 2;
    if (flags & kWeHaveAScale)
      step += 2;
    else if (flags & kWeHaveAnXAndYScale)
      step += 4;
    else if (flags & kWeHaveATwoByTwo)
      step += 8;
    p += step;
    if (p > glyph.size()) return fail(FontIndexError::malformed("table bounds"));
  } while (flags & kMoreComponents);
  // After the last component, p points at the instruction length. Without the instructions flag
  // the glyph counts as unhinted.
  if (flags & kWeHaveInstructions) return TV_TRY(read_u16_at(glyph, p)) != 0;
  return false;
}

// Glyph locations for measuring; never fails: what cannot be read is not measurable.
class GlyphLocations {
 public:
  // Missing tables, a head shorter than 54 bytes, or a loca length that is not a whole number of
  // entries leave usable_ false. y_max then returns nullopt for every glyph.
  GlyphLocations(const TableMap& tables) {
    const auto head = tables.find("head");
    const auto loca = tables.find("loca");
    const auto glyf = tables.find("glyf");
    if (!head || head->size() < 54 || !loca || !glyf) return;
    // An unreadable or non-1 format counts as short offsets. Only format 1 selects 4-byte entries.
    long_ = read_u16_at(*head, 50).value_or(0) == 1;
    if (loca->size() % (long_ ? 4 : 2) != 0) return;
    loca_ = *loca;
    glyf_ = *glyf;
    usable_ = true;
  }

  std::optional<std::int16_t> y_max(std::uint32_t g) const {
    if (!usable_) return std::nullopt;
    const std::uint64_t entries = loca_.size() / (long_ ? 4 : 2);
    // Glyph g needs entries g and g + 1, so the last loca entry is only an end marker.
    if (std::uint64_t{g} + 1 >= entries) return std::nullopt;
    const std::uint64_t start = entry(g), end = entry(g + 1);
    // Equal offsets mark an empty glyph, which has no height to measure.
    if (start >= end || end > glyf_.size()) return std::nullopt;
    const ByteView glyph = glyf_.subspan(start, end - start);
    // A glyph needs the 10-byte header to reach yMax at offset 8. A simple glyph also needs 2 more
    // bytes for at least one contour end point.
    if (glyph.size() < 10) return std::nullopt;
    const std::int16_t contours = read_i16_at(glyph, 0).value_or(0);
    if (contours >= 0 && glyph.size() < 12) return std::nullopt;
    return read_i16_at(glyph, 8).value_or(0);
  }

 private:
  // Short entries store half the byte offset. For example, 0x0010 gives byte 32. An unreadable
  // entry reads as 0.
  std::uint64_t entry(std::uint32_t g) const {
    if (long_) return read_u32_at(loca_, std::uint64_t{g} * 4).value_or(0);
    return std::uint64_t{read_u16_at(loca_, std::uint64_t{g} * 2).value_or(0)} * 2;
  }

  bool usable_ = false;
  bool long_ = false;
  ByteView loca_, glyf_;
};

}  // namespace

FontResult<bool> detect_truetype_hinting(const TableMap& tables, std::uint32_t num_glyphs,
                                         Budget& budget) {
  // A non-empty fpgm or prep means hinted without looking at any glyph.
  if (non_empty(tables, "fpgm") || non_empty(tables, "prep")) return true;
  const auto head = tables.find("head");
  const auto glyf = tables.find("glyf");
  const auto loca = tables.find("loca");
  // A font without head, glyf or loca is reported as unhinted, not as an error.
  if (!head || !glyf || !loca) return false;
  if (head->size() < 52) return fail(FontIndexError::malformed("table bounds"));
  const std::uint16_t format = TV_TRY(read_u16_at(*head, 50));
  // Unlike GlyphLocations, any loca format other than 0 or 1 is an error here.
  if (format > 1) return fail(FontIndexError::malformed("loca format"));
  const bool long_offsets = format == 1;
  auto loca_entry = [&](std::uint32_t g) -> FontResult<std::uint64_t> {
    if (long_offsets) return TV_TRY(read_u32_at(*loca, std::uint64_t{g} * 4));
    return std::uint64_t{TV_TRY(read_u16_at(*loca, std::uint64_t{g} * 2))} * 2;
  };
  for (std::uint32_t g = 0; g < num_glyphs; ++g) {
    TV_TRY(charge_work(budget));
    const std::uint64_t start = TV_TRY(loca_entry(g));
    // Reading entry g + 1 needs num_glyphs + 1 loca entries. A shorter loca returns the reader's
    // error.
    const std::uint64_t end = TV_TRY(loca_entry(g + 1));
    if (end < start) return fail(FontIndexError::malformed("loca order"));
    if (end > glyf->size()) return fail(FontIndexError::malformed("table bounds"));
    // Empty glyphs are skipped. The scan stops at the first glyph with instructions.
    if (end == start) continue;
    if (TV_TRY(glyph_has_instructions(glyf->subspan(start, end - start), budget))) return true;
  }
  return false;
}

FontResult<OutlineInfo> outline_step(const TableMap& tables, bool collection,
                                     std::uint32_t num_glyphs, Budget& budget) {
  const auto cff = tables.find("CFF ");
  const bool cff2 = tables.has("CFF2");
  OutlineInfo info;
  // In a collection any CFF or CFF2 table gives Otc. For a single font CFF2 wins over CFF, and CFF
  // over TrueType.
  if (collection)
    info.format = cff || cff2 ? FontFormat::Otc : FontFormat::Ttc;
  else
    info.format = cff2 ? FontFormat::OtfCff2 : cff ? FontFormat::OtfCff : FontFormat::Ttf;
  if (cff) {
    info.hinted = TV_TRY(parse_cff(*cff, num_glyphs, budget));
  } else {
    // With CFF2 and no CFF table, the TrueType check still runs. Without glyf it can only report
    // hinted through fpgm or prep.
    if (!cff2 && !tables.has("glyf"))
      return fail(FontIndexError::malformed("missing outline table"));
    info.hinted = TV_TRY(detect_truetype_hinting(tables, num_glyphs, budget));
  }
  return info;
}

FontResult<PreviewMetrics> measure_preview_metrics(const TableMap& tables,
                                                   const GlyphLookup& lookup, ByteView hhea,
                                                   std::optional<ByteView> os2,
                                                   const CmapKind& cmap_kind,
                                                   const Metrics& metrics, Budget& budget) {
  PreviewMetrics pm;
  const GlyphLocations glyphs(tables);
  auto measured = [&](char32_t c) -> std::optional<std::uint16_t> {
    const std::uint32_t g = lookup(c);
    // Glyph 0 is what an unmapped character resolves to, so it counts as not measured, as do
    // non-positive heights.
    if (g == 0) return std::nullopt;
    const auto y = glyphs.y_max(g);
    if (!y || *y <= 0) return std::nullopt;
    return static_cast<std::uint16_t>(*y);
  };
  const bool unicode = cmap_kind.is_unicode();
  if (unicode) pm.latin_body = measured(U'x');
  // The stored x-height is used only when 'x' could not be measured or the cmap is not Unicode.
  if (!pm.latin_body && metrics.x_height && *metrics.x_height > 0)
    pm.latin_body = static_cast<std::uint16_t>(*metrics.x_height);
  if (unicode) {
    std::array<std::uint16_t, 3> kept{};
    std::size_t n = 0;
    for (const char32_t c : {U'\u0633', U'\u0647', U'\u0645'}) {
      TV_TRY(charge_work(budget));
      if (auto y = measured(c)) kept[n++] = *y;
    }
    // One value: itself; two: the larger; three: the median.
    if (n == 1) pm.arabic_body = kept[0];
    if (n == 2) pm.arabic_body = std::max(kept[0], kept[1]);
    // The three-value form is the median. For example, 500, 300 and 400 give max(min(500,300),
    // min(500,400)) = max(300, 400) = 400.
    if (n == 3)
      pm.arabic_body =
          std::max(std::min(kept[0], kept[1]), std::min(std::max(kept[0], kept[1]), kept[2]));
  }
  // The wall-clock check comes after the glyph lookups and before the plain field reads.
  TV_TRY(check_wall_clock(budget));
  if (hhea.size() < 8) return fail(FontIndexError::malformed("table bounds"));
  pm.hhea_ascender = TV_TRY(read_i16_at(hhea, 4));
  pm.hhea_descender = TV_TRY(read_i16_at(hhea, 6));
  // OS/2 is optional. When it is present it must reach 78 bytes, which covers the win values at 74
  // and 76.
  if (os2) {
    if (os2->size() < 78) return fail(FontIndexError::malformed("table bounds"));
    pm.typo_ascender = TV_TRY(read_i16_at(*os2, 68));
    pm.typo_descender = TV_TRY(read_i16_at(*os2, 70));
    pm.win_ascent = TV_TRY(read_u16_at(*os2, 74));
    pm.win_descent = TV_TRY(read_u16_at(*os2, 76));
  }
  return pm;
}

}  // namespace tolvane
