/*
 * Turns one face of an sfnt font file into a FaceRecord. read_table_directory checks the face
 * header, slices each table out of the whole file and sorts the rows by tag. build_face_record
 * then reads the fixed header tables, derives style and line metrics, and parses names, variations
 * and GSUB/GPOS features. It then picks a cmap, measures coverage, and records colour and outline
 * facts. One Budget is charged across all of these steps, and the wall clock is checked between
 * phases, so the caller's limits bound the work done on the whole face.
 */
#include "fontindex/face_builder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "fontindex/arabic_readiness.h"
#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fontindex/font_file.h"
#include "fontindex/fvar.h"
#include "fontindex/head_table.h"
#include "fontindex/hhea_table.h"
#include "fontindex/layout_walk.h"
#include "fontindex/maxp_table.h"
#include "fontindex/name_table.h"
#include "fontindex/os2_table.h"
#include "fontindex/outlines.h"
#include "fontindex/post_table.h"
#include "fonts/style_classifier.h"

namespace tolvane {
namespace {

FontIndexError malformed(const char* why) {
  return FontIndexError::malformed(why);
}

// True only when the tag is present and its bytes hold at least size; a missing table and a short
// one both give false.
bool table_at_least(const TableMap& tables, std::string_view tag, std::size_t size) {
  const auto t = tables.find(tag);
  return t && t->size() >= size;
}

// Pairs a bit of the OS/2 code page range with the code page reported for it; classify_cmap tries
// the entries in array order and the first set bit wins.
struct CodePageBit {
  int bit;
  std::uint16_t code_page;
};
// Arabic and Hebrew take precedence over Latin 1.
constexpr std::array<CodePageBit, 15> kCodePageBits = {{{6, 1256},
                                                        {5, 1255},
                                                        {0, 1252},
                                                        {1, 1250},
                                                        {2, 1251},
                                                        {3, 1253},
                                                        {4, 1254},
                                                        {7, 1257},
                                                        {8, 1258},
                                                        {16, 874},
                                                        {17, 932},
                                                        {18, 936},
                                                        {19, 949},
                                                        {20, 950},
                                                        {21, 1361}}};

}  // namespace

// The error does not name the tag, so every missing required table produces the same message.
FontResult<ByteView> require_table(const TableMap& tables, std::string_view tag) {
  if (auto t = tables.find(tag)) return *t;
  return fail(malformed("missing required table"));
}

// An absent table reads as 0 rather than failing; a present table is read normally, so its read
// errors pass through.
FontResult<std::uint16_t> read_optional_u16(std::optional<ByteView> table, std::uint64_t offset) {
  if (!table) return std::uint16_t{0};
  return read_u16_at(*table, offset);
}

// A non-symbol cmap is always Unicode. A symbol cmap takes the code page of the first
// kCodePageBits entry whose bit is set in the OS/2 range: with bits 0 and 6 both set the result is
// 1256, because bit 6 is listed first. With no OS/2, no range or no listed bit, one pair of face
// names still maps to 1256, and anything else is Symbol.
FontResult<CmapKind> classify_cmap(bool symbol, std::optional<ByteView> os2,
                                   const FaceNames& names) {
  if (!symbol) return CmapKind::unicode();
  if (os2) {
    if (const auto range = TV_TRY(read_os2_code_page_range(*os2))) {
      for (const auto& [bit, code_page] : kCodePageBits)
        if (*range & (std::uint32_t{1} << bit)) return CmapKind::legacy_codepage(code_page);
    }
  }
  if (names.family == "Akhbar MT" || names.postscript_name == "AkhbarMT")
    return CmapKind::legacy_codepage(1256);
  return CmapKind::symbol();
}

// True when any row is tagged Arab and covers at least one character; a row with covered 0 does
// not count.
bool find_arabic_coverage(const std::vector<ScriptCoverage>& scripts) {
  return std::any_of(scripts.begin(), scripts.end(),
                     [](const ScriptCoverage& s) { return s.tag == "Arab" && s.covered > 0; });
}

// Accepts only the three single-face version tags; a collection tag fails here, which is why
// read_face_offsets tests for it first.
bool is_sfnt_version(std::uint32_t tag) {
  return tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */;
}

// Reads the 12-byte face header, then num_tables 16-byte records holding tag, checksum, offset and
// length. The record array is bounds-checked as a whole before the loop, and each row charges one
// unit of work.
FontResult<TableDirectory> read_table_directory(ByteView file, std::uint64_t face_offset,
                                                Budget& budget) {
  const Limits& limits = *budget.limits;
  const ByteView face = TV_TRY(slice_from(file, face_offset));
  const std::uint32_t version = TV_TRY(read_u32_at(TV_TRY(slice_range(face, 0, 4)), 0));
  if (!is_sfnt_version(version)) return fail(FontIndexError::unsupported_container());
  const std::uint16_t num_tables = TV_TRY(read_u16_at(face, 4));
  if (num_tables > limits.max_tables)
    return fail(FontIndexError::limit_exceeded(LimitKind::Tables, limits.max_tables, num_tables));
  TV_TRY(slice_range(face, 12, std::uint64_t{16} * num_tables));

  TableDirectory dir;
  dir.rows.reserve(num_tables);
  for (std::uint16_t i = 0; i < num_tables; ++i) {
    // Record i starts at 12 + 16 * i, so the third record (i = 2) starts at byte 44 of the face.
    const std::uint64_t r = 12 + std::uint64_t{16} * i;
    TV_TRY(charge_work(budget));
    std::string tag = TV_TRY(read_tag_string(face, r));
    const std::uint32_t offset = TV_TRY(read_u32_at(face, r + 8));
    const std::uint32_t length = TV_TRY(read_u32_at(face, r + 12));
    // Offsets count from the start of the file, not of the face, so faces in a collection can
    // share tables; a table reaching past the file's end fails here.
    const ByteView bytes = TV_TRY(slice_range(file, offset, length));
    // A repeated tag fails the whole face rather than shadowing the earlier table.
    if (!dir.tables.insert(tag, bytes)) return fail(malformed("duplicate table tag"));
    const std::uint32_t checksum = TV_TRY(read_u32_at(face, r + 4));
    dir.rows.push_back({std::move(tag), checksum, offset, length});
  }
  // Only the rows are sorted; the map in dir.tables is already filled and does not depend on this
  // order.
  std::stable_sort(dir.rows.begin(), dir.rows.end(),
                   [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
  return dir;
}

// Every failure, including a face_index past the last face, collapses to nullopt, so the reason is
// lost; read_table_directory keeps it.
std::optional<TableDirectory> read_face_directory(ByteView file, std::uint32_t face_index,
                                                  Budget& budget) {
  const auto faces = read_face_offsets(file, *budget.limits);
  if (!faces || face_index >= faces->offsets.size()) return std::nullopt;
  auto directory = read_table_directory(file, faces->offsets[face_index], budget);
  if (!directory) return std::nullopt;
  return std::move(*directory);
}

// Same lookup under a fresh budget built from default_limits; a budget that cannot start also
// gives nullopt.
std::optional<TableDirectory> read_face_directory(ByteView file, std::uint32_t face_index) {
  auto budget = start_budget(default_limits());
  if (!budget) return std::nullopt;
  return read_face_directory(file, face_index, *budget);
}

// Any failing step fails the whole face. file_size is the size of the whole file, so every face of
// a collection reports the same value.
FontResult<FaceRecord> build_face_record(ByteView file, std::uint64_t face_offset, const FaceId& id,
                                         const std::filesystem::path& path, bool collection,
                                         Budget& budget) {
  const Limits& limits = *budget.limits;
  TableDirectory dir = TV_TRY(read_table_directory(file, face_offset, budget));
  const TableMap& tables = dir.tables;
  // Our own reader opens every face whose directory passed the checks above, so "SFNT
  // directory" never arises.

  // Required tables and header checks.
  const HeadTable head = TV_TRY(read_head_table(tables));
  const std::uint16_t num_glyphs = TV_TRY(read_glyph_count(tables, limits));
  TV_TRY(check_head_table(head));
  const HheaTable hhea = TV_TRY(read_hhea_table(tables));
  const std::optional<Os2Table> os2 = TV_TRY(read_os2_table(tables));
  TV_TRY(check_post_table(tables));
  // Raw OS/2 bytes for the helpers that take a ByteView; nullopt when the face has no OS/2.
  const std::optional<ByteView> os2_bytes = os2 ? std::optional(os2->bytes) : std::nullopt;

  // Style and metrics.
  FaceRecord record;
  // Without OS/2 every fsSelection test below sees 0, so only head.mac_style can make the face
  // italic. 0x0200 is tested first, so a face with both 0x0200 and 0x0001 is Oblique, not Italic.
  const std::uint16_t fs_selection = os2 ? os2->fs_selection : 0;
  if (fs_selection & 0x0200)
    record.slope = Slope::Oblique;
  else if ((fs_selection & 0x0001) || (head.mac_style & 0x0002))
    record.slope = Slope::Italic;
  else
    record.slope = Slope::Upright;
  if (os2) {
    record.weight = os2->weight_class;
    record.width = os2->width_class;
  } else {
    // Without OS/2, macStyle bit 0x0001 alone decides between weight 700 and 400, and width falls
    // back to 5.
    record.weight = (head.mac_style & 0x0001) ? 700 : 400;
    record.width = 5;
  }
  Metrics& metrics = record.metrics;
  // hhea metrics are the default; they are replaced below only when OS/2 exists and sets
  // fsSelection 0x0080.
  metrics.upm = head.units_per_em;
  metrics.ascender = hhea.ascender;
  metrics.descender = hhea.descender;
  metrics.line_gap = hhea.line_gap;
  if (os2) {
    if (fs_selection & 0x0080) {
      metrics.ascender = os2->typo_ascender;
      metrics.descender = os2->typo_descender;
      metrics.line_gap = os2->typo_line_gap;
    }
    // x_height and cap_height are filled only when read_os2_heights yields a value; otherwise they
    // keep their default values.
    const std::optional<Os2Heights> heights = TV_TRY(read_os2_heights(*os2));
    if (heights) {
      metrics.x_height = heights->x_height;
      metrics.cap_height = heights->cap_height;
    }
  }
  TV_TRY(check_wall_clock(budget));

  // Names, variations and layout.
  const ByteView name_table = TV_TRY(require_table(tables, "name"));
  NameIndex name_index;
  // Names are parsed before fvar because parse_fvar resolves axis and instance name IDs through
  // the name_index filled here.
  record.names = TV_TRY(parse_name_table(name_table, budget, &name_index));
  FvarData fvar = TV_TRY(parse_fvar(tables, name_index, budget));
  record.axes = std::move(fvar.axes);
  record.instances = std::move(fvar.instances);
  LayoutWalk gsub, gpos;
  // A face without GSUB or GPOS keeps a default LayoutWalk, so its feature tags and Arabic feature
  // lists stay empty.
  if (auto t = tables.find("GSUB")) gsub = TV_TRY(walk_layout_table(*t, LayoutTable::Gsub, budget));
  if (auto t = tables.find("GPOS")) gpos = TV_TRY(walk_layout_table(*t, LayoutTable::Gpos, budget));
  record.features.gsub = std::move(gsub.feature_tags);
  record.features.gpos = std::move(gpos.feature_tags);
  TV_TRY(check_wall_clock(budget));

  // Character map and coverage.
  if (!table_at_least(tables, "cmap", 4)) return fail(malformed("cmap"));
  // A short or absent cmap has already failed the check above, so this find yields the table.
  const ByteView cmap = *tables.find("cmap");
  const std::optional<CharacterMap> map = select_face_cmap(cmap);
  if (!map) return fail(malformed("no supported cmap"));
  // classify_cmap reads record.names, so this must run after the name table is parsed.
  record.cmap_kind = TV_TRY(classify_cmap(map->symbol, os2_bytes, record.names));
  const CoverageBitset bitset = TV_TRY(cmap_coverage_bitset(cmap, *map, num_glyphs, budget));
  // Script and language coverage are filled only for Unicode cmaps; for symbol and legacy cmaps
  // record.scripts stays empty, so the Arabic analysis below is skipped.
  if (record.cmap_kind.is_unicode()) record.scripts = TV_TRY(script_coverage(bitset, budget));
  // Characters the chosen cmap does not map resolve to glyph 0.
  const GlyphLookup lookup = [&](char32_t c) { return cmap_lookup(*map, c).value_or(0); };
  record.preview_metrics = TV_TRY(measure_preview_metrics(tables, lookup, hhea.bytes, os2_bytes,
                                                          record.cmap_kind, metrics, budget));
  if (record.cmap_kind.is_unicode()) record.languages = TV_TRY(language_coverage(bitset, budget));

  // Arabic analysis.
  if (find_arabic_coverage(record.scripts)) {
    // Uses the Arabic feature lists gathered by the GSUB and GPOS walks above.
    record.arabic = arabic_readiness(gsub.arab_features, gpos.arab_features);
    // If the built-in style data cannot be loaded, the whole face fails rather than leaving
    // arabic_style unset.
    const std::optional<StyleClassifier>& classifier = init_style_classifier();
    if (!classifier) return fail(malformed("built-in Arabic style data"));
    const auto& n = record.names;
    // Absent names become empty views, so the three positions stay fixed: typographic family,
    // family, full name.
    const std::array<std::string_view, 3> style_names = {
        n.typographic_family ? std::string_view(*n.typographic_family) : std::string_view(),
        n.family ? std::string_view(*n.family) : std::string_view(),
        n.full_name ? std::string_view(*n.full_name) : std::string_view()};
    record.arabic_style = classify_arabic_style(*classifier, style_names);
  }

  // Colour, outlines, finish.
  if (auto colr = tables.find("COLR")) {
    // Only COLR versions 0 and 1 are accepted; any other version fails the face.
    switch (TV_TRY(read_u16_at(*colr, 0))) {
      case 0: record.color.push_back(ColorTech::ColrV0); break;
      case 1: record.color.push_back(ColorTech::ColrV1); break;
      default: return fail(malformed("COLR version"));
    }
  }
  // A face can list several colour technologies; they are appended in the order COLR, SVG, CBDT,
  // sbix.
  if (tables.has("SVG ")) record.color.push_back(ColorTech::Svg);
  if (tables.has("CBDT")) record.color.push_back(ColorTech::Cbdt);
  if (tables.has("sbix")) record.color.push_back(ColorTech::Sbix);
  const OutlineInfo outlines = TV_TRY(outline_step(tables, collection, num_glyphs, budget));
  record.format = outlines.format;
  record.hinted = outlines.hinted;
  TV_TRY(check_wall_clock(budget));

  record.id = id;
  record.path = path;
  // With no OS/2, fs_type is decoded from 0.
  record.fs_type = decode_fs_type(os2 ? os2->fs_type : 0);
  record.created = head.created;
  record.modified = head.modified;
  record.glyph_count = num_glyphs;
  record.file_size = file.size();
  record.tables = std::move(dir.rows);
  return record;
}

}  // namespace tolvane
