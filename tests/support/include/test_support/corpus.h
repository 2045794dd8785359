#pragma once

// The real fonts of the Debian font packages, for corpus tests (ctest label "corpus").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fontindex/face_record.h"

namespace tolvane::testing {

inline constexpr const char* kCorpusRoot = "/usr/share/fonts";

// Every .ttf/.otf/.ttc/.otc file under the corpus root (any letter case), in path order.
std::vector<std::filesystem::path> corpus_font_files();

// The corpus file whose name is exactly `file_name` (e.g. "Amiri-Regular.ttf"), if installed.
std::optional<std::filesystem::path> find_corpus_font(const std::string& file_name);

// The face records of that corpus file as the scan reads them, if it is installed and parses.
std::optional<std::vector<FaceRecord>> corpus_faces(const std::string& file_name);

// Runs a shell command and returns its standard output, or nothing when it exits non-zero.
std::optional<std::string> run_command(const std::string& command);

// Runs `script` (a Python program, given as text) with Debian's python3, which has fontTools,
// passing `args` quoted; returns its standard output.
std::optional<std::string> run_fonttools_script(const std::string& script,
                                                const std::vector<std::string>& args = {});

// The whole contents of a file.
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path);

}  // namespace tolvane::testing
