#include "worker/data_files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"

// flock(2) as a file system of a network home gives it, for the tests that set it up: locks
// not supported at all (ENOLCK), an exclusive lock refused to a descriptor that is not open for
// writing (NFS), or every lock held elsewhere and told by EACCES. Every other time, and for
// every other test, the system's own.
namespace {
enum class FlockWorld : int { Local, NoLocks, WritersOnly, HeldElsewhere };
std::atomic<FlockWorld> g_flock_world{FlockWorld::Local};
}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
  const FlockWorld world = g_flock_world.load();
  if (world == FlockWorld::NoLocks || world == FlockWorld::HeldElsewhere) {
    errno = world == FlockWorld::NoLocks ? ENOLCK : EACCES;
    return -1;
  }
  if (world == FlockWorld::WritersOnly && (operation & LOCK_EX) != 0 &&
      (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  using Flock = int (*)(int, int);
  static const auto system_flock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
  return system_flock(fd, operation);
}

namespace tolvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::vector<std::string> pending_files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".pending") out.push_back(e.path().filename());
  return out;
}

TEST(DataDir, Resolution) {
  struct Case {
    Environment env;
    std::string expected;  // a path, or "error: " and the text
  };
  const std::vector<Case> cases = {
      {Environment::with({{"AMBREL_DATA_DIR", "rel/data"}, {"HOME", "/h"}}), "rel/data"},
      {Environment::with({{"AMBREL_DATA_DIR", ""}, {"HOME", "/h"}}),
       "error: AMBREL_DATA_DIR is empty"},
      {Environment::with({{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/h"}}), "/xdg/Tolvane/Ambrel"},
      {Environment::with({{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}}),
       "/h/.local/share/Tolvane/Ambrel"},
      {Environment::with({{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}),
       "/h/.local/share/Tolvane/Ambrel"},
  };
  for (const auto& c : cases) {
    const DataDir d = resolve_data_dir(c.env);
    EXPECT_EQ(d ? d->string() : "error: " + d.error(), c.expected);
  }
  // Without HOME the password database answers (root has /root here).
  const DataDir d = resolve_data_dir(Environment::with({}));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->filename(), "Ambrel");
}

TEST(ReadLimitedText, BoundsAndEncoding) {
  TempDir dir;
  write_file(dir / "exact", std::string(16, 'a'));
  write_file(dir / "over", std::string(17, 'a'));
  write_file(dir / "latin1", "caf\xE9");
  EXPECT_EQ(read_limited_text(dir / "exact", 16).value(), std::string(16, 'a'));
  EXPECT_EQ(read_limited_text(dir / "over", 16).error().text, "File exceeds its storage limit");
  EXPECT_EQ(read_limited_text(dir / "latin1", 16).error().text,
            "stream did not contain valid UTF-8");
  const auto missing = read_limited_text(dir / "missing", 16);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(is_not_found(missing.error()));

  // A FIFO at the path is refused at once instead of blocking the thread.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(read_limited_text(dir / "fifo", 16).has_value());
}

TEST(WriteAtomically, ReplacesWholeAndNamesTemporariesUniquely) {
  TempDir dir;
  const auto target = dir / "profile.json";
  write_file(target, "old");
  ASSERT_TRUE(write_atomically(target, "new content").has_value());
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_TRUE(pending_files(dir.path()).empty());

  EXPECT_EQ(pending_file_name("profile.json", 4242, 7), ".profile.json-4242-7.pending");
  EXPECT_EQ(write_atomically(dir.path() / "..", "x").error().text, "Invalid data filename");
  EXPECT_EQ(write_atomically(std::filesystem::path("/tmp") / "\xFF.json", "x").error().text,
            "Invalid data filename");
}

TEST(WriteAtomically, FailureAtEachStepLeavesTargetAndNoTemporary) {
  TempDir dir;
  const auto target = dir / "preferences.json";
  write_file(target, "old");
  for (auto step : {AtomicWriteStep::Create, AtomicWriteStep::Write, AtomicWriteStep::Sync,
                    AtomicWriteStep::Rename}) {
    auto r =
        write_atomically(target, "new", [&](AtomicWriteStep s) { return s == step ? EIO : 0; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().errnum, EIO);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_TRUE(pending_files(dir.path()).empty());
  }
  // A directory that does not exist fails at creation.
  EXPECT_FALSE(write_atomically(dir / "no/such/file.json", "x").has_value());
}

TEST(WriteAtomically, ATakenTemporaryNameIsLeftAloneAndAnotherUsed) {
  // Leftovers of a killed save by an earlier process with this process's id (ids repeat in
  // containers) took the names this process's next writes would use: the exclusive create
  // failed and every later save failed with it.
  TempDir dir;
  const auto target = dir / "font-index.json";
  // Predict the next number by making one write first; the one after uses number + 1.
  std::string seen;
  ASSERT_TRUE(write_atomically(target, "a", [&](AtomicWriteStep s) {
                if (s == AtomicWriteStep::Rename) seen = pending_files(dir.path()).at(0);
                return 0;
              }).has_value());
  const auto dash = seen.rfind('-');
  const std::uint64_t next = std::stoull(seen.substr(dash + 1)) + 1;
  std::vector<std::filesystem::path> leftovers;
  for (std::uint64_t n = next; n < next + 3; ++n) {
    leftovers.push_back(dir / pending_file_name("font-index.json", ::getpid(), n));
    write_file(leftovers.back(), "someone else's");
  }
  ASSERT_TRUE(write_atomically(target, "b").has_value());
  EXPECT_EQ(read_file(target), "b");
  for (const auto& leftover : leftovers) EXPECT_EQ(read_file(leftover), "someone else's");
  EXPECT_EQ(pending_files(dir.path()).size(), 3u);
  ASSERT_TRUE(write_atomically(target, "c").has_value());
  EXPECT_EQ(read_file(target), "c");
}

// A process id that no longer runs: a child that has ended and been reaped.
pid_t ended_process_id() {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  EXPECT_GT(gone, 0);
  EXPECT_EQ(waitpid(gone, nullptr, 0), gone);
  return gone;
}

// A temporary written `age` before `now`.
void write_aged(const std::filesystem::path& path, std::chrono::system_clock::time_point now,
                std::chrono::seconds age) {
  write_file(path, "partial");
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
  const timespec times[2] = {{secs, 0}, {secs, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(StalePendingFiles, OnlyLeftoversOfKilledWritesAreRemoved) {
  TempDir dir;
  const auto now = std::chrono::system_clock::now();
  const pid_t gone = ended_process_id();
  const long self = ::getpid();
  const auto aged = [&](const std::string& name, std::chrono::seconds age) {
    write_aged(dir / name, now, age);
    return name;
  };
  using std::chrono::minutes;
  using std::chrono::seconds;
  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {aged(pending_file_name("font-index.json", gone, 3), minutes(2)), true},
      {aged(pending_file_name("profile.json", gone, 0), minutes(2)), true},
      {aged(pending_file_name("preferences.json", self, 1), minutes(11)), true},
      // A write of a running process, or one too recent to tell.
      {aged(pending_file_name("font-index.json", self, 9), minutes(2)), false},
      {aged(pending_file_name("font-index.json", gone, 4), seconds(20)), false},
      // Not a temporary of the data files.
      {aged(pending_file_name("other.json", gone, 0), minutes(30)), false},
      {aged(".font-index.json-x-1.pending", minutes(30)), false},
      {aged(".font-index.json-0-1.pending", minutes(30)), false},
      {aged("font-index.json-7-1.pending", minutes(30)), false},
      {aged(".font-index.json-7-1.pending.bak", minutes(30)), false},
  };
  // A directory and a link under the pattern are never touched.
  std::filesystem::create_directory(dir / pending_file_name("profile.json", gone, 7));
  std::filesystem::create_symlink(dir / cases[0].name,
                                  dir / pending_file_name("profile.json", gone, 8));
  std::size_t expected = 0;
  for (const Case& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(remove_stale_pending_files(dir.path(), now), expected);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / pending_file_name("profile.json", gone, 7)));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / pending_file_name("profile.json", gone, 8)));
  EXPECT_EQ(remove_stale_pending_files(dir / "missing", now), 0u);
}

// Whether another open file of `path` can take its lock at once.
bool lockable(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

TEST(StalePendingFiles, ASaveInProgressSurvivesTheCleanUpAtAnyAge) {
  // A save of another machine sharing the folder, or one stopped mid-way, was removed by its
  // age or by a process id not running here, and lost at its rename. So too on a home that
  // locks only for writers.
  for (const FlockWorld world : {FlockWorld::Local, FlockWorld::WritersOnly}) {
    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const auto path = dir / pending_file_name("font-index.json", ended_process_id(), 0);
    write_aged(path, now, std::chrono::hours(24));
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    g_flock_world = world;
    const int w = static_cast<int>(world);
    EXPECT_EQ(remove_stale_pending_files(dir.path(), now), 0u) << w;
    EXPECT_TRUE(std::filesystem::exists(path)) << w;
    ::close(writer);  // the writer is gone: a leftover now
    EXPECT_EQ(remove_stale_pending_files(dir.path(), now), 1u) << w;
    EXPECT_FALSE(std::filesystem::exists(path)) << w;
    g_flock_world = FlockWorld::Local;
  }
}

TEST(StalePendingFiles, WhereNoLockCanBeTakenTheAgeAndTheProcessDecide) {
  // A day-old leftover stayed for ever where the clean-up could not lock it: on a network home
  // that locks only for writers, or has no locks at all. A lock held elsewhere still spares it.
  for (const FlockWorld world :
       {FlockWorld::NoLocks, FlockWorld::WritersOnly, FlockWorld::HeldElsewhere}) {
    const bool held = world == FlockWorld::HeldElsewhere;
    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const auto leftover = dir / pending_file_name("font-index.json", 999999, 0);
    const auto recent = dir / pending_file_name("profile.json", ::getpid(), 0);
    write_aged(leftover, now, std::chrono::hours(24));
    write_aged(recent, now, std::chrono::minutes(2));
    g_flock_world = world;
    const std::size_t removed = remove_stale_pending_files(dir.path(), now);
    // A save there still writes its file, lock or none.
    const bool saved = write_atomically(dir / "preferences.json", "{}").has_value();
    g_flock_world = FlockWorld::Local;
    const int w = static_cast<int>(world);
    EXPECT_EQ(removed, held ? 0u : 1u) << w;
    EXPECT_EQ(std::filesystem::exists(leftover), held) << w;
    EXPECT_TRUE(std::filesystem::exists(recent)) << w;  // a running process's, and recent
    EXPECT_TRUE(saved) << w;
    EXPECT_EQ(read_file(dir / "preferences.json"), "{}") << w;
  }
}

TEST(StalePendingFiles, ASaveWhoseTemporaryTheCleanUpCanOnlyReadIsSpared) {
  // On a home that locks only for writers, a temporary the clean-up can open only for reading
  // (made under a umask of 0222, or another user's in a shared folder) cannot be tested for its
  // lock there: the clean-up took that for a home without locks, removed a save in progress by
  // its age, and the save failed at its rename.
  TempDir dir;
  const auto seen = testing::run_unprivileged(dir.path(), [&] {
    g_flock_world = FlockWorld::WritersOnly;
    ::umask(0222);
    std::size_t removed = 0;
    const auto clean_up_a_day_later = [&](AtomicWriteStep step) {
      if (step == AtomicWriteStep::Rename)
        removed = remove_stale_pending_files(
            dir.path(), std::chrono::system_clock::now() + std::chrono::hours(24));
      return 0;
    };
    const bool saved =
        write_atomically(dir / "font-index.json", "{}", clean_up_a_day_later).has_value();
    return "removed " + std::to_string(removed) + (saved ? ", saved" : ", not saved");
  });
  ASSERT_TRUE(seen.has_value()) << "could not run as an unprivileged user";
  EXPECT_EQ(*seen, "removed 0, saved");
  EXPECT_EQ(read_file(dir / "font-index.json"), "{}");
}

TEST(WriteAtomically, HoldsItsTemporaryLockedUntilTheRename) {
  TempDir dir;
  const auto target = dir / "profile.json";
  std::vector<bool> locked_at_step;
  const auto seen = [&](AtomicWriteStep) {
    const auto pending = pending_files(dir.path());
    locked_at_step.push_back(pending.size() == 1 && !lockable(dir / pending[0]));
    return 0;
  };
  ASSERT_TRUE(write_atomically(target, "{}", seen).has_value());
  // Before the creation there is none; write, sync and rename each find it locked.
  EXPECT_EQ(locked_at_step, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(read_file(target), "{}");
  EXPECT_TRUE(lockable(target));  // released with the save
}

TEST(WriteAtomically, TwoThreadsNeverShareATemporaryName) {
  TempDir dir;
  std::mutex m;
  std::set<std::string> names;
  std::atomic<int> collisions{0};
  auto worker = [&](const std::string& file) {
    for (int i = 0; i < 1000; ++i) {
      auto r = write_atomically(dir / file, "x", [&](AtomicWriteStep s) {
        if (s == AtomicWriteStep::Write) {
          // The temporary exists now; remember the number this call holds.
          std::lock_guard lock(m);
          for (const auto& p : pending_files(dir.path()))
            if (p.find(file) != std::string::npos) names.insert(p);
        }
        return 0;
      });
      if (!r) ++collisions;
    }
  };
  std::thread a(worker, "a.json"), b(worker, "a.json");
  a.join();
  b.join();
  EXPECT_EQ(collisions.load(), 0);
  EXPECT_TRUE(pending_files(dir.path()).empty());
  EXPECT_GE(names.size(), 1000u);
}

TEST(WriteAtomically, KilledBetweenWriteAndRenameKeepsTheOldFile) {
  TempDir dir;
  const auto target = dir / "profile.json";
  write_file(target, "old and whole");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)write_atomically(target, "half-written replacement", [](AtomicWriteStep s) {
      if (s == AtomicWriteStep::Rename) raise(SIGKILL);
      return 0;
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file(target), "old and whole");
}

TEST(PreserveUnreadableProfile, TakesTheFirstFreeNumber) {
  TempDir dir;
  const auto profile = dir / "profile.json";
  write_file(profile, "{broken");
  write_file(dir / "profile.corrupt-0.json", "zero");
  write_file(dir / "profile.corrupt-1.json", "one");
  ASSERT_TRUE(preserve_unreadable_profile(profile).has_value());
  EXPECT_FALSE(std::filesystem::exists(profile));
  EXPECT_EQ(read_file(dir / "profile.corrupt-2.json"), "{broken");
  EXPECT_EQ(read_file(dir / "profile.corrupt-0.json"), "zero");

  for (int n = 0; n < 100; ++n)
    write_file(dir / ("profile.corrupt-" + std::to_string(n) + ".json"), "");
  write_file(profile, "{broken");
  EXPECT_EQ(preserve_unreadable_profile(profile).error(),
            "The language-profile recovery copies need to be reviewed before saving");
  EXPECT_EQ(read_file(profile), "{broken");
}

}  // namespace
}  // namespace tolvane
