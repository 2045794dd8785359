#include "worker/data_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/files.h"
#include "base/utf8.h"

namespace tolvane {
namespace {

std::atomic<std::uint64_t> g_write_counter{0};

}  // namespace

DataDir resolve_data_dir(const Environment& env) {
  if (auto dir = env.get("AMBREL_DATA_DIR")) {
    if (dir->empty()) return fail(std::string("AMBREL_DATA_DIR is empty"));
    return std::filesystem::path(*dir);
  }
  std::filesystem::path base;
  if (auto xdg = env.get("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    base = *xdg;
  } else {
    std::optional<std::string> home = env.get("HOME");
    if (!home || home->empty()) home = password_database_home();
    if (!home)
      return fail(std::string("Your operating system did not provide a user data directory"));
    base = std::filesystem::path(*home) / ".local/share";
  }
  return base / "Tolvane" / "Ambrel";
}

Result<std::string, IoError> read_limited_text(const std::filesystem::path& path,
                                               std::uint64_t limit) {
  std::string text = TV_TRY(read_regular_file(path, limit));
  if (!is_valid_utf8(text))
    return fail(io_error_with_text("stream did not contain valid UTF-8", EILSEQ));
  if (text.size() > limit) return fail(storage_limit_error());  // it grew while being read
  return text;
}

std::string pending_file_name(std::string_view target_name, long pid, std::uint64_t n) {
  return fmt::format(".{}-{}-{}.pending", target_name, pid, n);
}

Result<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes,
                                       const AtomicWriteFaults& faults) {
  const std::uint64_t n = g_write_counter.fetch_add(1, std::memory_order_seq_cst);
  const std::string name = target.filename().native();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name))
    return fail(io_error_with_text("Invalid data filename", EINVAL));
  const std::filesystem::path temp = target.parent_path() / pending_file_name(name, ::getpid(), n);
  auto injected = [&](AtomicWriteStep step) { return faults ? faults(step) : 0; };

  int err = injected(AtomicWriteStep::Create);
  int fd = -1;
  if (err == 0) {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
  }
  // Only a file this call created is ever removed: a failed exclusive create means the name
  // belongs to someone else.
  if (err != 0) return fail(io_error_from_errno(err));

  auto abandon = [&](int e) -> Result<void, IoError> {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(io_error_from_errno(e));
  };

  if ((err = injected(AtomicWriteStep::Write)) != 0) return abandon(err);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    done += static_cast<std::size_t>(w);
  }
  if ((err = injected(AtomicWriteStep::Sync)) != 0) return abandon(err);
  if (::fsync(fd) != 0) return abandon(errno);
  if ((err = injected(AtomicWriteStep::Rename)) != 0) return abandon(err);
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
  ::close(fd);
  return {};
}

Result<void, std::string> preserve_unreadable_profile(const std::filesystem::path& profile_path) {
  const std::filesystem::path dir = profile_path.parent_path();
  for (int n = 0; n < 100; ++n) {
    const std::filesystem::path copy = dir / fmt::format("profile.corrupt-{}.json", n);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(
          fmt::format("Cannot preserve your previous language profile: {}", last_io_error().text));
    }
    ::close(fd);
    if (::rename(profile_path.c_str(), copy.c_str()) != 0) {
      const IoError e = last_io_error();
      ::unlink(copy.c_str());
      return fail(fmt::format("Cannot preserve your previous language profile: {}", e.text));
    }
    return {};
  }
  return fail(
      std::string("The language-profile recovery copies need to be reviewed before saving"));
}

std::string profile_save_error_text(const IoError& error) {
  return fmt::format("Cannot save your languages: {}", error.text);
}

Result<void, IoError> create_data_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(io_error_from_errno(ec.value()));
  return {};
}

}  // namespace tolvane
