// Prints the JSON face records of one font file, parsed three ways that must agree.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fontindex/fontindex.h"

// Exits 2 on a usage error, and 1 on a parse failure, disagreement, write failure or empty output.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: face_records <font file>\n");
    return 2;
  }
  const std::string path = argv[1];
  // The path-based parse is the reference the two byte-based parses are compared against.
  auto r = tolvane::parse_font_file(std::string(path), tolvane::Limits{});
  if (!r) {
    const std::string text = tolvane::font_index_error_text(r.error());
    std::fprintf(stderr, "%s: %s\n", path.c_str(), text.c_str());
    return 1;
  }

  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto from_bytes = tolvane::parse_font_bytes(bytes, path, tolvane::Limits{});
  const auto faces = tolvane::parse_faces(bytes, path, tolvane::Limits{});
  // Any failed parse or any record list unequal to the reference ends the run with 1.
  if (!from_bytes || !faces || *from_bytes != *r || *faces != *r) {
    std::fprintf(stderr, "%s: the three entry points disagree\n", path.c_str());
    return 1;
  }

  std::string out;
  for (const tolvane::FaceRecord& record : *r) {
    // Nothing has been printed yet, so a failed write leaves stdout empty.
    if (!tolvane::write_face_record(record, out)) return 1;
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // A file with no records yields empty output and exits 1.
  return out.empty() ? 1 : 0;
}
