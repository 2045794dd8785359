#pragma once

// The licence documents of what the program contains and links, shown by the licences window
// and copied whole by its "Copy all" button. The texts are the published licences, taken from
// the Debian packages the program is built from (data/licences) and embedded at build time.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

struct LicenceDocument {
  std::string_view title;
  std::string_view text;
};

inline constexpr std::size_t kLicenceDocumentCount = 10;

// The ten documents in the window's order.
std::span<const LicenceDocument, kLicenceDocumentCount> licence_documents();

// "Copy all": each document as its title, a blank line and its text, the documents separated
// by a blank line, with nothing after the last one.
std::string licences_clipboard_text(std::span<const LicenceDocument> documents);

}  // namespace tolvane
