#pragma once

// The JSON form of a face record, as kept in the font cache. The record types are declared to
// the generic JSON layer here, so a record that holds face records (a cache entry) reads and
// writes them with json::field like any other field.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fontindex/coverage.h"
#include "fontindex/face_record.h"
#include "fontindex/packed_names.h"
#include "json/json.h"

namespace tolvane {

// Language rows (Row, of fontindex/coverage.h) in JSON: Complete is [code, grade], Partial is
// [code, grade, [missing characters, each a one-character string]].
// Partial is tried first, then Complete; when neither fits:
// "data did not match any variant of untagged enum Row".
json::JsonResult<Row> read_coverage_row(json::Value value);
// Refuses, in list order, a Complete row graded Partial, a Partial row graded otherwise and a
// Partial row with more than 32 characters: "invalid language coverage row".
json::JsonResult<std::vector<LanguageCoverage>> check_language_rows(std::vector<Row> rows);
// A Partial language as [code, "Partial", first 32 missing characters]; others as [code, grade].
void write_language_rows(json::Writer& out, const std::vector<LanguageCoverage>& languages);

// The `languages` field: rows read, then checked as a whole.
struct LanguageRowsCodec {
  static json::JsonResult<std::vector<LanguageCoverage>> read(json::Value value,
                                                              const json::ReadOptions& options);
  static void write(json::Writer& out, const std::vector<LanguageCoverage>& languages) {
    write_language_rows(out, languages);
  }
};

}  // namespace tolvane

namespace tolvane::json {

// "Unicode", "Symbol", or {"LegacyCodepage": n} with n a u16.
template <>
struct Codec<CmapKind> {
  static JsonResult<CmapKind> read(Value value, const ReadOptions& options);
  static void write(Writer& out, const CmapKind& kind);
};

// Table row: [tag, checksum, offset, length].
template <>
struct Codec<TableEntry> {
  static JsonResult<TableEntry> read(Value value, const ReadOptions& options);
  static void write(Writer& out, const TableEntry& entry);
};

// Script row: [tag, covered, total, grade].
template <>
struct Codec<ScriptCoverage> {
  static JsonResult<ScriptCoverage> read(Value value, const ReadOptions& options);
  static void write(Writer& out, const ScriptCoverage& row);
};

template <>
struct Record<FaceId> {
  static constexpr std::string_view name = "FaceId";
  static constexpr auto fields =
      std::tuple{field("sha256", &FaceId::sha256), field("index", &FaceId::index)};
};

template <>
struct Record<Axis> {
  static constexpr std::string_view name = "Axis";
  static constexpr auto fields = std::tuple{field("tag", &Axis::tag), field("min", &Axis::min),
                                            field("default", &Axis::default_value),
                                            field("max", &Axis::max), field("name", &Axis::name)};
};

template <>
struct Record<Instance> {
  static constexpr std::string_view name = "Instance";
  static constexpr auto fields =
      std::tuple{field("name", &Instance::name), field("postscript", &Instance::postscript),
                 field("coordinates", &Instance::coordinates)};
};

template <>
struct Record<Metrics> {
  static constexpr std::string_view name = "Metrics";
  static constexpr auto fields = std::tuple{field("upm", &Metrics::upm),
                                            field("ascender", &Metrics::ascender),
                                            field("descender", &Metrics::descender),
                                            field("line_gap", &Metrics::line_gap),
                                            field("x_height", &Metrics::x_height),
                                            field("cap_height", &Metrics::cap_height)};
};

template <>
struct Record<PreviewMetrics> {
  static constexpr std::string_view name = "PreviewMetrics";
  static constexpr auto fields =
      std::tuple{field("hhea_ascender", &PreviewMetrics::hhea_ascender),
                 field("hhea_descender", &PreviewMetrics::hhea_descender),
                 field("typo_ascender", &PreviewMetrics::typo_ascender),
                 field("typo_descender", &PreviewMetrics::typo_descender),
                 field("win_ascent", &PreviewMetrics::win_ascent),
                 field("win_descent", &PreviewMetrics::win_descent),
                 field("latin_body", &PreviewMetrics::latin_body),
                 field("arabic_body", &PreviewMetrics::arabic_body)};
};

template <>
struct Record<FsType> {
  static constexpr std::string_view name = "FsType";
  static constexpr auto fields = std::tuple{
      field("raw", &FsType::raw), field("embedding", &FsType::embedding),
      field("no_subsetting", &FsType::no_subsetting), field("bitmap_only", &FsType::bitmap_only)};
};

template <>
struct Record<Features> {
  static constexpr std::string_view name = "Features";
  static constexpr auto fields =
      std::tuple{field("gsub", &Features::gsub), field("gpos", &Features::gpos)};
};

template <>
struct Record<ArabicReadiness> {
  static constexpr std::string_view name = "ArabicReadiness";
  static constexpr auto fields =
      std::tuple{field("joining", &ArabicReadiness::joining), field("rlig", &ArabicReadiness::rlig),
                 field("mark", &ArabicReadiness::mark),
                 field("init_medi_fina", &ArabicReadiness::init_medi_fina),
                 field("verdict", &ArabicReadiness::verdict)};
};

template <>
struct Record<FaceRecord> {
  static constexpr std::string_view name = "FaceRecord";
  static constexpr auto fields =
      std::tuple{field("id", &FaceRecord::id),
                 field("path", &FaceRecord::path),
                 field("format", &FaceRecord::format),
                 field("cmap_kind", &FaceRecord::cmap_kind).defaulted_always(),  // Unicode
                 field("names", &FaceRecord::names),
                 field("weight", &FaceRecord::weight),
                 field("width", &FaceRecord::width),
                 field("slope", &FaceRecord::slope),
                 field("axes", &FaceRecord::axes),
                 field("instances", &FaceRecord::instances),
                 field("metrics", &FaceRecord::metrics),
                 field("preview_metrics", &FaceRecord::preview_metrics)
                     .defaulted_always()
                     .omitted_when_absent(),
                 field("fs_type", &FaceRecord::fs_type),
                 field("glyph_count", &FaceRecord::glyph_count),
                 field("tables", &FaceRecord::tables),
                 field("features", &FaceRecord::features),
                 field("color", &FaceRecord::color),
                 field("hinted", &FaceRecord::hinted),
                 field("scripts", &FaceRecord::scripts),
                 field("languages", &FaceRecord::languages).with<LanguageRowsCodec>(),
                 field("arabic", &FaceRecord::arabic),
                 field("arabic_style", &FaceRecord::arabic_style),
                 field("file_size", &FaceRecord::file_size),
                 field("created", &FaceRecord::created),
                 field("modified", &FaceRecord::modified)};
};

}  // namespace tolvane::json

namespace tolvane {

// Appends the record's object. Fails with "path contains invalid UTF-8 characters" when the path
// is not UTF-8; the buffer then holds an incomplete text, which the caller discards.
inline json::JsonResult<void> write_face_record(json::Writer& out, const FaceRecord& record) {
  json::write(out, record);
  return out.status();
}

// Reads a face record from its object or array form (the generic record rules), with the
// defaults of `cmap_kind` (Unicode) and `preview_metrics` (absent), the packed names rebuilt and
// the language rows checked.
inline json::JsonResult<FaceRecord> read_face_record(json::Value value) {
  return json::read<FaceRecord>(value);
}

// The parts, by the same rules.
inline void write_face_id(json::Writer& out, const FaceId& v) {
  json::write(out, v);
}
inline void write_font_format(json::Writer& out, FontFormat v) {
  json::write(out, v);
}
inline void write_cmap_kind(json::Writer& out, const CmapKind& v) {
  json::write(out, v);
}
inline void write_axis(json::Writer& out, const Axis& v) {
  json::write(out, v);
}
inline void write_instance(json::Writer& out, const Instance& v) {
  json::write(out, v);
}
inline void write_metrics(json::Writer& out, const Metrics& v) {
  json::write(out, v);
}
inline void write_preview_metrics(json::Writer& out, const PreviewMetrics& v) {
  json::write(out, v);
}
inline void write_fs_type(json::Writer& out, const FsType& v) {
  json::write(out, v);
}
inline void write_features(json::Writer& out, const Features& v) {
  json::write(out, v);
}
inline void write_arabic_readiness(json::Writer& out, const ArabicReadiness& v) {
  json::write(out, v);
}
inline void write_table_rows(json::Writer& out, const std::vector<TableEntry>& v) {
  json::write(out, v);
}
inline void write_script_rows(json::Writer& out, const std::vector<ScriptCoverage>& v) {
  json::write(out, v);
}
inline void write_arabic_style(json::Writer& out, const std::optional<ArabicStyle>& v) {
  json::write(out, v);
}

inline json::JsonResult<FaceId> read_face_id(json::Value v) {
  return json::read<FaceId>(v);
}
inline json::JsonResult<Axis> read_axis(json::Value v) {
  return json::read<Axis>(v);
}
inline json::JsonResult<Instance> read_instance(json::Value v) {
  return json::read<Instance>(v);
}
inline json::JsonResult<Metrics> read_metrics(json::Value v) {
  return json::read<Metrics>(v);
}
inline json::JsonResult<PreviewMetrics> read_preview_metrics(json::Value v) {
  return json::read<PreviewMetrics>(v);
}
inline json::JsonResult<FsType> read_fs_type(json::Value v) {
  return json::read<FsType>(v);
}
inline json::JsonResult<Features> read_features(json::Value v) {
  return json::read<Features>(v);
}
inline json::JsonResult<ArabicReadiness> read_arabic_readiness(json::Value v) {
  return json::read<ArabicReadiness>(v);
}
inline json::JsonResult<FontFormat> read_font_format(json::Value v) {
  return json::read<FontFormat>(v);
}
inline json::JsonResult<CmapKind> read_cmap_kind(json::Value v) {
  return json::read<CmapKind>(v);
}
inline json::JsonResult<Slope> read_slope(json::Value v) {
  return json::read<Slope>(v);
}
inline json::JsonResult<Embedding> read_embedding(json::Value v) {
  return json::read<Embedding>(v);
}
inline json::JsonResult<ColorTech> read_color_tech(json::Value v) {
  return json::read<ColorTech>(v);
}
inline json::JsonResult<Grade> read_grade(json::Value v) {
  return json::read<Grade>(v);
}
inline json::JsonResult<ArabicVerdict> read_arabic_verdict(json::Value v) {
  return json::read<ArabicVerdict>(v);
}
inline json::JsonResult<ArabicStyle> read_arabic_style(json::Value v) {
  return json::read<ArabicStyle>(v);
}

}  // namespace tolvane
