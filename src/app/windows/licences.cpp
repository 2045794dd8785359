/*
 * Supplies the licence documents shown by the Licences window. Each one pairs a fixed title with
 * an embedded text whose trailing line feeds are trimmed. licence_documents builds the array once
 * on its first call and returns views into it. licences_clipboard_text joins any span of those
 * documents into the text for "Copy all".
 */
#include "app/windows/licences.h"

#include <array>

namespace tolvane {

namespace embedded {
// Generated from data/licences by the build (src/app/licences.cmake).
extern const std::string_view LicenceDearImgui;
// Each declaration is only a view; its characters live in the generated definitions, and the
// documents below keep views into them rather than copies.
extern const std::string_view LicenceSdl2;
extern const std::string_view LicenceApache20;
extern const std::string_view LicenceUnicodeV3;
extern const std::string_view LicenceFreetype;
extern const std::string_view LicenceHarfbuzz;
extern const std::string_view LicenceLibpng;
extern const std::string_view LicenceFmt;
extern const std::string_view LicenceFonts;
extern const std::string_view LicenceIcu;
}  // namespace embedded

namespace {

// The files end with a line feed; the documents do not.
std::string_view without_final_line_feeds(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Removes every trailing '\n', so "abc\n\n" becomes "abc"; an empty text, or one made only of
  // line feeds, becomes empty.
  return text;
}

}  // namespace

std::span<const LicenceDocument, kLicenceDocumentCount> licence_documents() {
  // A function-local static, built once on the first call. The order here is the window's order.
  // With fewer than kLicenceDocumentCount entries the remaining slots would be empty documents,
  // and more would not compile.
  static const std::array<LicenceDocument, kLicenceDocumentCount> documents = {{
      {"Dear ImGui — MIT License", without_final_line_feeds(embedded::LicenceDearImgui)},
      {"SDL2 — zlib License", without_final_line_feeds(embedded::LicenceSdl2)},
      {"Apache License 2.0 — OpenSSL, simdjson",
       without_final_line_feeds(embedded::LicenceApache20)},
      {"Unicode License V3 — Unicode 17.0 character data, CLDR 48.2 exemplar characters",
       without_final_line_feeds(embedded::LicenceUnicodeV3)},
      {"FreeType — The FreeType Project License",
       without_final_line_feeds(embedded::LicenceFreetype)},
      {"HarfBuzz — MIT License", without_final_line_feeds(embedded::LicenceHarfbuzz)},
      {"libpng — PNG Reference Library License", without_final_line_feeds(embedded::LicenceLibpng)},
      {"{fmt} — MIT License", without_final_line_feeds(embedded::LicenceFmt)},
      {"Interface fonts — SIL Open Font License 1.1 (the Noto fonts) and the Hack licence",
       without_final_line_feeds(embedded::LicenceFonts)},
      {"ICU — MIT License (Unicode, Inc.)", without_final_line_feeds(embedded::LicenceIcu)},
  }};
  // The span views the static array, so the views in it stay valid for the life of the program.
  return documents;
}

// For two documents with titles A and B and texts X and Y, the result is "A\n\nX\n\nB\n\nY". An
// empty span gives an empty string.
std::string licences_clipboard_text(std::span<const LicenceDocument> documents) {
  std::string all;
  bool first = true;
  for (const LicenceDocument& d : documents) {
    // The separator is written before every document except the first, so nothing trails the last
    // text.
    if (!first) all += "\n\n";
    first = false;
    all.append(d.title).append("\n\n").append(d.text);
  }
  return all;
}

}  // namespace tolvane
