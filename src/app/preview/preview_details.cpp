// The Details tab: what the font file says about the previewed face, then the family's files.

#include <fmt/format.h>

#include <algorithm>

#include "app/preview/preview_panel.h"
#include "base/unicode_text.h"
#include "base/utf8.h"
#include "dialogs/external_text.h"
#include "gui/widgets.h"
#include "model/names.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"

namespace tolvane {
namespace {

constexpr std::string_view kDot = " \u00B7 ";

std::string_view grade_text(Grade grade, bool english) {
  switch (grade) {
    case Grade::Full: return localized_text(TextKey::Full, english);
    case Grade::Partial: return localized_text(TextKey::Partial, english);
    case Grade::None: break;
  }
  return localized_text(TextKey::NotCovered, english);
}

std::string recorded(const std::optional<std::string>& name, bool english) {
  if (name && !trim_white_space(*name).empty()) return *name;
  return std::string(localized_text(TextKey::NotRecorded, english));
}

std::string present(bool on, bool english) {
  return std::string(localized_text(on ? TextKey::Present : TextKey::Absent, english));
}

std::string script_lines(const FaceRecord& face, bool english) {
  std::string out;
  for (const ScriptCoverage& s : face.scripts) {
    if (!out.empty()) out += '\n';
    out += fmt::format("{}: {} ({}/{})", s.tag, grade_text(s.grade, english), s.covered, s.total);
  }
  return out;
}

std::string language_lines(const FaceRecord& face, bool english) {
  std::string out;
  for (const LanguageCoverage& l : face.languages) {
    if (!out.empty()) out += '\n';
    const CatalogueLanguage* language = find_catalogue_language(l.code);
    const std::string_view name = language == nullptr ? std::string_view(l.code)
                                  : english           ? language->english_name
                                                      : language->arabic_name;
    std::string missing;
    if (l.grade == Grade::Partial) {
      missing = std::string(kDot) + missing_letters_count_text(english, l.missing.size());
    }
    out += fmt::format("{} ({}): {}{}", name, l.code, grade_text(l.grade, english), missing);
  }
  return out;
}

// A file path as a label, left to right in either interface language. The layout breaks lines
// only at white space, which a path seldom holds, so a line feed after the "/" where the next
// part would pass the available width lets a long path wrap there; a single part wider than
// that overflows, as any long word does.
void path_label(gui::Ui& ui, std::string_view path, const BidiTextFormat& format) {
  const std::string shown = path_display_text(path);
  const float width = std::max(ui.available_width(), 10.0f);
  gui::TextFormat measured;
  measured.font = format.font;
  std::string wrapped;
  float line = 0.0f;
  for (std::size_t start = 0; start < shown.size();) {
    const std::size_t slash = shown.find('/', start);
    const std::size_t end = slash == std::string::npos ? shown.size() : slash + 1;
    const std::string_view part = std::string_view(shown).substr(start, end - start);
    const float part_width = layout_bidi_text(ui.ctx(), part, false, measured).width;
    if (line > 0.0f && line + part_width > width) {
      wrapped += '\n';
      line = 0.0f;
    }
    wrapped += part;
    line += part_width;
    start = end;
  }
  bidi_label(ui, wrapped, false, format);
}

}  // namespace

std::string embedding_text(std::uint16_t raw, bool english) {
  const bool restricted = (raw & 0x0002) != 0;
  const bool preview_print = (raw & 0x0004) != 0;
  const bool editable = (raw & 0x0008) != 0;
  const TextKey level = restricted      ? TextKey::RestrictedEmbedding
                        : preview_print ? TextKey::PreviewAndPrintEmbedding
                        : editable      ? TextKey::EditableEmbedding
                                        : TextKey::InstallableEmbedding;
  std::string out = fmt::format("{} (0x{:04X})", localized_text(level, english), raw);
  if (int{restricted} + int{preview_print} + int{editable} > 1) {
    out += kDot;
    out += localized_text(TextKey::ConflictingEmbedding, english);
  }
  if ((raw & 0x0100) != 0) {
    out += kDot;
    out += localized_text(TextKey::NoSubsetting, english);
  }
  if ((raw & 0x0200) != 0) {
    out += kDot;
    out += localized_text(TextKey::BitmapEmbeddingOnly, english);
  }
  out += kDot;
  out += localized_text(TextKey::EmbeddingPermissionOnly, english);
  return out;
}

std::string encoding_label(const FaceRecord& face, bool english) {
  switch (face.cmap_kind.variant) {
    case CmapKind::Variant::Unicode: return std::string(localized_text(TextKey::Unicode, english));
    case CmapKind::Variant::Symbol: return std::string(localized_text(TextKey::Symbols, english));
    case CmapKind::Variant::LegacyCodepage: break;
  }
  const std::uint16_t page = face.cmap_kind.code_page;
  return fmt::format(
      "{} ({})",
      localized_text(page == 1256 ? TextKey::LegacyArabicEncoding : TextKey::LegacyEncoding,
                     english),
      page);
}

std::vector<DetailRow> detail_rows(const FaceRecord& face, bool english) {
  const FaceNames& n = face.names;
  std::vector<DetailRow> rows;
  rows.reserve(20);
  rows.emplace_back(TextKey::Family, n.family ? *n.family : display_name(face));
  rows.emplace_back(TextKey::Subfamily, recorded(n.subfamily, english));
  rows.emplace_back(TextKey::Version, recorded(n.version, english));
  rows.emplace_back(TextKey::Designer, recorded(n.designer, english));
  rows.emplace_back(TextKey::Manufacturer, recorded(n.manufacturer, english));
  rows.emplace_back(TextKey::Copyright, recorded(n.notice, english));
  rows.emplace_back(TextKey::Licence, recorded(n.license, english));
  rows.emplace_back(TextKey::LicenceUrl, recorded(n.license_url, english));
  rows.emplace_back(TextKey::Embedding, embedding_text(face.fs_type.raw, english));
  rows.emplace_back(TextKey::Encoding, encoding_label(face, english));
  rows.emplace_back(TextKey::Weight, fmt::format("{}", face.weight));
  rows.emplace_back(TextKey::Glyphs, fmt::format("{}", face.glyph_count));
  rows.emplace_back(TextKey::FilePath, to_valid_utf8_lossy(face.path.native()));
  const std::string not_applicable(localized_text(TextKey::NotApplicable, english));
  rows.emplace_back(TextKey::Scripts,
                    face.scripts.empty() ? not_applicable : script_lines(face, english));
  rows.emplace_back(TextKey::LanguageCoverage,
                    face.languages.empty() ? not_applicable : language_lines(face, english));
  if (!face.arabic) {
    rows.emplace_back(TextKey::ArabicReadiness, not_applicable);
    return rows;
  }
  const ArabicReadiness& a = *face.arabic;
  rows.emplace_back(
      TextKey::ArabicReadiness,
      std::string(localized_text(
          a.verdict == ArabicVerdict::Ready ? TextKey::Ready : TextKey::ArabicShapingIncomplete,
          english)));
  rows.emplace_back(TextKey::Joining, present(a.joining, english));
  rows.emplace_back(TextKey::RequiredLigatures, present(a.rlig, english));
  rows.emplace_back(TextKey::MarkPositioning, present(a.mark, english));
  rows.emplace_back(TextKey::PositionalForms, present(a.init_medi_fina, english));
  return rows;
}

void details_body(gui::Ui& ui, const FaceRecord& face, bool english, const Family& family) {
  const bool rtl = !english;
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  for (const auto& [key, value] : detail_rows(face, english)) {
    bidi_label(ui, localized_text(key, english), rtl,
               BidiTextFormat{gui::FontId{11.0f}, TextRole::Weak, align});
    const BidiTextFormat value_format{gui::FontId{13.0f}, TextRole::Normal, align};
    if (key == TextKey::FilePath) {
      path_label(ui, value, value_format);
    } else {
      // Names come from the file: they cannot reorder what stands around them.
      const std::string shown = clean_external_text(value);
      bidi_label(ui, shown, has_right_to_left_char(shown), value_format);
    }
    ui.add_space(8.0f);
  }
  gui::separator(ui);
  bidi_label(ui, localized_text(TextKey::FamilyFilePaths, english), rtl,
             BidiTextFormat{gui::FontId{12.0f}, TextRole::Strong, align});
  for (const std::filesystem::path& path : family.paths) {
    path_label(
        ui, path.native(),
        BidiTextFormat{gui::FontId{11.0f, gui::FontFamily::monospace()}, TextRole::Normal, align});
  }
}

}  // namespace tolvane
