#include "worker/data_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/utf8.h"

namespace tolvane {
namespace {

std::atomic<std::uint64_t> g_write_counter{0};

constexpr int kPendingNameAttempts = 100;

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
  std::uint64_t n = g_write_counter.fetch_add(1, std::memory_order_seq_cst);
  const std::string name = target.filename().native();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name))
    return fail(io_error_with_text("Invalid data filename", EINVAL));
  auto injected = [&](AtomicWriteStep step) { return faults ? faults(step) : 0; };

  // A taken name belongs to another write, or is left over from a write that was killed (the
  // process id repeats in containers): the next number is tried instead. Only a file this call
  // created is ever removed, so nothing is removed after a failed creation.
  std::filesystem::path temp;
  int fd = -1;
  int err = 0;
  for (int attempt = 1;; ++attempt) {
    temp = target.parent_path() / pending_file_name(name, ::getpid(), n);
    err = injected(AtomicWriteStep::Create);
    if (err == 0) {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) err = errno;
    }
    if (err == 0) break;
    if (err != EEXIST || attempt == kPendingNameAttempts) return fail(io_error_from_errno(err));
    n = g_write_counter.fetch_add(1, std::memory_order_seq_cst);
  }
  // Held until the file is renamed or removed, so that the clean-up of leftovers, here or on
  // another machine sharing the folder, passes over a save in progress however long it lasts
  // (a stopped process, a suspended laptop). A file system without locks saves all the same.
  ::flock(fd, LOCK_EX);

  auto abandon = [&](int e) -> Result<void, IoError> {
    ::unlink(temp.c_str());
    ::close(fd);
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

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 10 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a temporary name of the atomic writer for one of the data files, or none
// for any other name.
std::optional<long> pending_file_pid(std::string_view file_name) {
  constexpr std::string_view kSuffix = ".pending";
  if (!file_name.starts_with('.') || !file_name.ends_with(kSuffix)) return std::nullopt;
  std::string_view rest = file_name.substr(1, file_name.size() - 1 - kSuffix.size());
  const std::size_t number_dash = rest.rfind('-');
  if (number_dash == std::string_view::npos || !all_digits(rest.substr(number_dash + 1)))
    return std::nullopt;
  rest = rest.substr(0, number_dash);
  const std::size_t pid_dash = rest.rfind('-');
  if (pid_dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = rest.substr(pid_dash + 1);
  const std::string_view target = rest.substr(0, pid_dash);
  if (!all_digits(pid) || (target != kFontCacheFileName && target != kProfileFileName &&
                           target != kPreferencesFileName))
    return std::nullopt;
  const long value = std::stol(std::string(pid));
  if (value <= 0) return std::nullopt;
  return value;
}

// Locks not supported here at all. Any other failure may be a lock that another holds
// (EWOULDBLOCK, or EACCES from some network file systems), or only say that this descriptor
// cannot test it (EBADF from NFS for a file the clean-up could open only for reading).
bool no_locks_here(int error) {
  return error == ENOLCK || error == EOPNOTSUPP;
}

bool process_is_running(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::chrono::system_clock::time_point modified_at(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

}  // namespace

std::size_t remove_stale_pending_files(const std::filesystem::path& dir,
                                       std::chrono::system_clock::time_point now) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return 0;
  const int dir_fd = ::dirfd(listing);
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const auto pid = pending_file_pid(entry->d_name);
    if (!pid) continue;
    // Only regular files are opened: opening a device may act on it.
    struct stat named {};
    if (::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
      continue;
    // A save holds its temporary locked until the rename: a file locked by another is a save
    // in progress, whatever its age or process id says. NFS locks exclusively only a descriptor
    // open for writing. Where locks are not supported at all, the age and the process id decide
    // alone, as they do for a writer that saved without one.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    UniqueFd fd(::openat(dir_fd, entry->d_name, O_RDWR | kFlags));
    if (fd.get() < 0) fd = UniqueFd(::openat(dir_fd, entry->d_name, O_RDONLY | kFlags));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && !no_locks_here(errno)) continue;
    const auto age = now - modified_at(st);
    const bool stale =
        age >= kStalePendingAge || (age >= kDeadWriterPendingAge && !process_is_running(*pid));
    // Still the file that was locked: not a new one given the same name meanwhile.
    if (stale && ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
        ::unlinkat(dir_fd, entry->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(listing);
  return removed;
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
