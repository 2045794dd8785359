#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tolvane::testing {

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// Writes `head`, then extends the file with a hole to `size` bytes when that is larger, so a
// file over a size limit costs no disk. Throws when the file cannot be written.
void write_sparse_file(const std::filesystem::path& path, std::span<const std::uint8_t> head,
                       std::uint64_t size);
inline void write_sparse_file(const std::filesystem::path& path, std::uint64_t size) {
  write_sparse_file(path, {}, size);
}

}  // namespace tolvane::testing
