/*
 * Tests small base pieces one by one: thread naming, repaint handles, freeing on another thread,
 * the manual clock, TV_TRY, whole-stream writes, error texts, environments and heap preparation.
 * Results that cross threads come back through promises. The stream test forces ENOSPC through
 * /dev/full and is skipped when that cannot be opened.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/files.h"
#include "base/io_error.h"
#include "base/repaint.h"
#include "base/result.h"
#include "base/thread.h"

namespace tolvane {
namespace {

TEST(Thread, NamedDetachedThreadRuns) {
  std::promise<std::string> name;
  auto got = name.get_future();
  ASSERT_TRUE(spawn_detached("ambrel-character-map", [&name] {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name.set_value(buf);
  }));
  EXPECT_EQ(got.get(), "ambrel-characte");  // Linux keeps 15 bytes
  EXPECT_EQ(os_thread_name("ambrel-index"), "ambrel-index");
  EXPECT_EQ(os_thread_name("abcdefghijklmn\xD8\xB9"), "abcdefghijklmn");  // not mid-character
}

TEST(Repaint, DefaultHandleDoesNothingAndCopiesShareTheRequest) {
  RepaintHandle none;
  none.request_repaint();
  std::atomic<int> count{0};
  RepaintHandle h([&] { ++count; });
  RepaintHandle copy = h;
  h.request_repaint();
  copy.request_repaint();
  // The handle and its copy call the same function, so two requests count 2.
  EXPECT_EQ(count.load(), 2);
}

TEST(FreeInBackground, DestroysTheValueOnAnotherThread) {
  // Noted reports through its promise the thread that destroys it. Its move constructor clears the
  // source, so only the last object moved into reports, once.
  struct Noted {
    std::promise<std::thread::id>* destroyed_on = nullptr;
    Noted() = default;
    explicit Noted(std::promise<std::thread::id>* p) : destroyed_on(p) {}
    Noted(Noted&& o) noexcept : destroyed_on(std::exchange(o.destroyed_on, nullptr)) {}
    ~Noted() {
      if (destroyed_on) destroyed_on->set_value(std::this_thread::get_id());
    }
  };
  std::promise<std::thread::id> destroyed;
  auto on = destroyed.get_future();
  free_in_background(Noted(&destroyed));
  ASSERT_EQ(on.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The 10-second wait keeps a lost value from hanging the test. The destroying thread must differ
  // from this one.
  EXPECT_NE(on.get(), std::this_thread::get_id());
}

TEST(ManualClock, MovesOnlyWhenToldAndCountsReads) {
  ManualClock clock;
  const MonoTime t0 = clock.now();
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(clock.now() - t0, std::chrono::seconds(5));
  // Both now() calls count as reads; advance does not.
  EXPECT_EQ(clock.reads(), 2u);
}

Result<int, std::string> half(int v) {
  if (v % 2) return fail(std::string("odd"));
  return v / 2;
}

Result<int, std::string> quarter(int v) {
  // TV_TRY gives the value or returns the error at once. 8 gives 4 then 2; 6 fails on its second
  // half (3); 3 fails on the first.
  const int h = TV_TRY(half(v));
  return TV_TRY(half(h));
}

TEST(Result, TryPropagatesTheFirstError) {
  EXPECT_EQ(quarter(8), 2);
  EXPECT_EQ(quarter(6).error(), "odd");
  EXPECT_EQ(quarter(3).error(), "odd");
}

TEST(WriteWholeStream, WritesAllOrTellsWhy) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(write_whole_stream(file, "line\n").has_value());
  std::rewind(file);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, file), 5u);
  EXPECT_STREQ(buf, "line\n");
  std::fclose(file);

  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  // /dev/full opens, but writes fail with ENOSPC. The returned text must match the errno text.
  const auto refused = write_whole_stream(full, "line\n");
  std::fclose(full);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().errnum, ENOSPC);
  EXPECT_EQ(refused.error().text, io_error_from_errno(ENOSPC).text);
}

TEST(IoError, CarriesTheSystemText) {
  const IoError e = io_error_from_errno(ENOENT);
  EXPECT_EQ(e.errnum, ENOENT);
  EXPECT_EQ(e.text, "No such file or directory");
}

}  // namespace
}  // namespace tolvane

#include "base/environment.h"

namespace tolvane {
namespace {

TEST(Environment, FixedVariablesTellEmptyFromUnset) {
  // Variables fixed by with() keep an empty value distinct from an absent one. process() reads the
  // real environment, where PATH is expected.
  const Environment env = Environment::with({{"HOME", "/home/a"}, {"EMPTY", ""}});
  EXPECT_EQ(env.get("HOME"), "/home/a");
  EXPECT_EQ(env.get("EMPTY"), "");
  EXPECT_EQ(env.get("UNSET"), std::nullopt);
  EXPECT_TRUE(Environment::process().get("PATH").has_value());
}

}  // namespace
}  // namespace tolvane

#include <cstdlib>
#include <cstring>

#include "base/memory.h"

namespace tolvane {
namespace {

TEST(Memory, PrefaultingAndPreparingTheHeapChangeNoContent) {
  // Three 64 KiB units plus 123 bytes, so the prefaulted range has unaligned ends inside the
  // block.
  constexpr std::size_t kSize = 3 * 65536 + 123;
  char* block = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(block, nullptr);
  for (std::size_t i = 0; i < kSize; ++i) block[i] = static_cast<char>(i * 7);
  prefault_pages(block + 1, kSize - 1);  // unaligned ends
  prefault_pages(block, 10);             // less than a page
  prefault_pages(nullptr, 0);
  prepare_heap(0);
  prepare_heap(1 << 20);
  prepare_heap(static_cast<std::size_t>(-1));  // only the most it prepares
  for (std::size_t i = 0; i < kSize; ++i) ASSERT_EQ(block[i], static_cast<char>(i * 7)) << i;
  std::free(block);
}

}  // namespace
}  // namespace tolvane
