/*
 * Lists the font files under the corpus root and runs outside commands whose output tests compare
 * against. corpus_font_files walks the tree and sorts what it finds; find_corpus_font and
 * corpus_faces build on that list, so each lookup walks the whole tree again. run_fonttools_script
 * writes the script to a temporary file and runs it through run_command, which reads the command's
 * standard output through popen.
 */
#include "test_support/corpus.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/path_order.h"
#include "fontindex/font_file.h"

namespace tolvane::testing {
namespace {

// The extension is lowercased on a copy, so ".TTF" and ".ttf" both match.
bool is_font_extension(std::string ext) {
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

// An embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

std::vector<std::filesystem::path> corpus_font_files() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A missing corpus root gives an empty list, so corpus tests find no fonts instead of failing.
  if (!std::filesystem::is_directory(kCorpusRoot, ec)) return files;
  // The walk stops at the first error from the iterator or from increment, and the files gathered
  // up to that point are still sorted and returned.
  for (auto it = std::filesystem::recursive_directory_iterator(kCorpusRoot, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows symlinks, so the is_symlink check is what drops links to font files.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
        is_font_extension(it->path().extension().string()))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), PathLess{});
  return files;
}

std::optional<std::filesystem::path> find_corpus_font(const std::string& file_name) {
  // When two installed files share a name, the first one in path order wins.
  for (const auto& p : corpus_font_files())
    if (p.filename() == file_name) return p;
  return std::nullopt;
}

std::optional<std::vector<FaceRecord>> corpus_faces(const std::string& file_name) {
  const auto path = find_corpus_font(file_name);
  if (!path) return std::nullopt;
  auto records = parse_font_file(*path, Limits{});
  if (!records) return std::nullopt;
  return std::move(*records);
}

std::optional<std::string> run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 65536> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  // Any non-zero status, whether from an exit code or a signal, drops all the output that was
  // read.
  if (status != 0) return std::nullopt;
  return out;
}

std::optional<std::string> run_fonttools_script(const std::string& script,
                                                const std::vector<std::string>& args) {
  // mkstemp rewrites the XXXXXX in place, so name then holds the path that is run and unlinked.
  char name[] = "/tmp/tolvane-oracle-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return std::nullopt;
  // A short write counts as a failure: the script is not run, and the temporary file is still
  // removed.
  const bool written =
      ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fd);
  std::optional<std::string> out;
  if (written) {
    std::string cmd = "/usr/bin/python3 " + shell_quote(name);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    out = run_command(cmd);
  }
  ::unlink(name);
  return out;
}

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path) {
  // One read of the known size: a byte-by-byte stream read takes seconds over the corpus
  // under the sanitizers.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const auto size = static_cast<std::streamoff>(in.tellg());
  // This covers an empty file and a failed tellg, which returns -1.
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // Trimming to gcount keeps only the bytes actually read, in case the file shrank after tellg.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace tolvane::testing
