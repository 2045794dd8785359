/*
 * Reads and writes the JSON forms of language coverage rows, cmap kinds, table entries and script
 * coverage rows. A language row is either [code, grade] or [code, grade, missing characters]. It
 * is valid only when the three-element form goes with Grade::Partial and lists no more than
 * kMissingKept characters. read_row checks the shape and row_is_valid checks that rule. The
 * Row-based path and LanguageRowsCodec both rely on row_is_valid and report the same two messages.
 */
#include "fontindex/face_json.h"

#include <variant>

#include "base/utf8.h"

namespace tolvane {
namespace {

constexpr std::string_view kNoRowVariant = "data did not match any variant of untagged enum Row";
constexpr std::string_view kInvalidRow = "invalid language coverage row";

// The one character of a string that holds exactly one.
std::optional<char32_t> single_character(json::Value value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = value.as_string();
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t c = decode_utf8_lenient(text, pos);
  // decode_utf8_lenient moves pos past one character, and anything left over means more than one:
  // "ab" stops at 1 of 2 and is rejected.
  if (pos != text.size()) return std::nullopt;
  return c;
}

// Reads a row that fits Partial (exactly three elements) or Complete (exactly two); the element
// count tells which of the two attempts can succeed. False when it fits neither.
bool read_row(json::Value value, LanguageCoverage& out, bool& partial) {
  if (!value.is_array() || (value.size() != 2 && value.size() != 3)) return false;
  partial = value.size() == 3;
  // Elements are taken in order: code, grade, then the missing list when there are three.
  auto it = value.elements().begin();
  const json::Value code = *it++;
  if (!code.is_string()) return false;
  const auto grade = json::read<Grade>(*it++);
  if (!grade) return false;
  // out is written before the missing list is checked, so on a false return it may hold part of a
  // row; both callers then return a failure and drop it.
  out.code = code.as_string();
  out.grade = *grade;
  // Cleared so that a reused out never keeps characters from an earlier row.
  out.missing.clear();
  if (!partial) return true;
  const json::Value chars = *it;
  if (!chars.is_array()) return false;
  out.missing.reserve(chars.size());
  for (json::Value element : chars.elements()) {
    const auto c = single_character(element);
    if (!c) return false;
    out.missing.push_back(*c);
  }
  return true;
}

// A two-element row with grade Partial is invalid, and so is a three-element row with any other
// grade. A Partial row with more than kMissingKept characters is also invalid. A Complete row
// passes 0 as missing, so only its grade matters.
bool row_is_valid(bool partial, Grade grade, std::size_t missing) {
  return partial == (grade == Grade::Partial) && (!partial || missing <= kMissingKept);
}

}  // namespace

// Only the shape is checked here; the grade and length rule is left to check_language_rows.
json::JsonResult<Row> read_coverage_row(json::Value value) {
  LanguageCoverage row;
  bool partial = false;
  if (!read_row(value, row, partial)) return fail(std::string(kNoRowVariant));
  if (!partial) return Row{Row::Complete{std::move(row.code), row.grade}};
  return Row{Row::Partial{std::move(row.code), row.grade, std::move(row.missing)}};
}

// Converts the rows in order and stops at the first one that breaks the rule; Complete rows get an
// empty missing list.
json::JsonResult<std::vector<LanguageCoverage>> check_language_rows(std::vector<Row> rows) {
  std::vector<LanguageCoverage> out;
  out.reserve(rows.size());
  for (Row& row : rows) {
    if (auto* complete = std::get_if<Row::Complete>(&row.value)) {
      if (!row_is_valid(false, complete->grade, 0)) return fail(std::string(kInvalidRow));
      out.push_back({std::move(complete->code), complete->grade, {}});
      continue;
    }
    auto& partial = std::get<Row::Partial>(row.value);
    if (!row_is_valid(true, partial.grade, partial.characters.size()))
      return fail(std::string(kInvalidRow));
    out.push_back({std::move(partial.code), partial.grade, std::move(partial.characters)});
  }
  return out;
}

// Each language is written in the row form chosen by to_coverage_row, using the same element order
// that read_row expects.
void write_language_rows(json::Writer& out, const std::vector<LanguageCoverage>& languages) {
  out.begin_array();
  // One buffer is reused for every character, and each character is encoded as UTF-8 on its own,
  // so it reads back as a one-character string.
  std::string character;
  for (const LanguageCoverage& language : languages) {
    const Row row = to_coverage_row(language);
    out.begin_array();
    if (const auto* complete = std::get_if<Row::Complete>(&row.value)) {
      out.string(complete->code);
      json::write(out, complete->grade);
    } else {
      const auto& partial = std::get<Row::Partial>(row.value);
      out.string(partial.code);
      json::write(out, partial.grade);
      out.begin_array();
      for (const char32_t c : partial.characters) {
        character.clear();
        append_utf8(character, c);
        out.string(character);
      }
      out.end_array();
    }
    out.end_array();
  }
  out.end_array();
}

json::JsonResult<std::vector<LanguageCoverage>> LanguageRowsCodec::read(json::Value value,
                                                                        const json::ReadOptions&) {
  // The same as read_coverage_row on every element and then check_language_rows, without the
  // intermediate rows: every row's shape is read before the first failed check is reported.
  if (!value.is_array()) return fail(json::invalid_type(value, "a sequence"));
  json::JsonResult<std::vector<LanguageCoverage>> out(std::in_place);
  json::reserve_elements(*out, value);
  bool all_valid = true;
  for (json::Value element : value.elements()) {
    LanguageCoverage& row = out->emplace_back();
    bool partial = false;
    // A shape error returns at once, even when an earlier row already broke the rule: an invalid
    // first row followed by a non-array second row gives the shape message.
    if (!read_row(element, row, partial)) return fail(std::string(kNoRowVariant));
    // Once a row has broken the rule, row_is_valid is no longer called, but later rows are still
    // read for shape.
    all_valid = all_valid && row_is_valid(partial, row.grade, row.missing.size());
  }
  if (!all_valid) return fail(std::string(kInvalidRow));
  return out;
}

}  // namespace tolvane

namespace tolvane::json {

// A CmapKind is a bare variant name, or, for LegacyCodepage, a one-key object whose value is the
// code page.
JsonResult<CmapKind> Codec<CmapKind>::read(Value value, const ReadOptions& options) {
  auto variant = read_variant(value, EnumNames<CmapKind::Variant>::names);
  if (!variant) return fail(std::move(variant).error());
  const auto kind = static_cast<CmapKind::Variant>(variant->index);
  if (kind != CmapKind::Variant::LegacyCodepage) {
    // Unit variants accept missing data or null data; any other data fails.
    if (variant->data && !variant->data->is_null())
      return fail(unit_variant_with_data(*variant->data));
    // Non-legacy kinds carry code page 0.
    return CmapKind{kind, 0};
  }
  // LegacyCodepage without data fails, and its data must read as a u16.
  if (!variant->data) return fail(newtype_variant_without_data());
  auto code_page = json::read<std::uint16_t>(*variant->data, options);
  if (!code_page) return fail(std::move(code_page).error());
  return CmapKind::legacy_codepage(*code_page);
}

// Mirrors read: unit variants are written as a string and LegacyCodepage as {name: code_page}.
void Codec<CmapKind>::write(Writer& out, const CmapKind& kind) {
  if (kind.variant != CmapKind::Variant::LegacyCodepage) {
    out.string(enum_name(kind.variant));
    return;
  }
  out.begin_object();
  out.key(enum_name(kind.variant));
  out.integer(kind.code_page);
  out.end_object();
}

// A TableEntry is the array [tag, checksum, offset, length], in the same order write uses.
JsonResult<TableEntry> Codec<TableEntry>::read(Value value, const ReadOptions& options) {
  JsonResult<TableEntry> entry(std::in_place);
  auto r = read_tuple(value, options, entry->tag, entry->checksum, entry->offset, entry->length);
  if (!r) return fail(std::move(r).error());
  return entry;
}

void Codec<TableEntry>::write(Writer& out, const TableEntry& entry) {
  out.begin_array();
  out.string(entry.tag);
  out.integer(entry.checksum);
  out.integer(entry.offset);
  out.integer(entry.length);
  out.end_array();
}

// A script row is the array [tag, covered, total, grade], in the same order write uses.
JsonResult<ScriptCoverage> Codec<ScriptCoverage>::read(Value value, const ReadOptions& options) {
  JsonResult<ScriptCoverage> row(std::in_place);
  auto r = read_tuple(value, options, row->tag, row->covered, row->total, row->grade);
  if (!r) return fail(std::move(r).error());
  return row;
}

void Codec<ScriptCoverage>::write(Writer& out, const ScriptCoverage& row) {
  out.begin_array();
  out.string(row.tag);
  out.integer(row.covered);
  out.integer(row.total);
  json::write(out, row.grade);
  out.end_array();
}

}  // namespace tolvane::json
