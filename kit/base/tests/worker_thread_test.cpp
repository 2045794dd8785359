/*
 * Checks start_worker_thread through doubling_loop. Requests and replies pass in order through a
 * bounded channel, on a thread spawned under the given name. A spawn that fails or throws leaves
 * both channel ends disconnected. An exception from the loop ends the worker and closes its
 * channels without reaching the test.
 */
#include "base/worker_thread.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tolvane {
namespace {

// Doubles every request until the requests end; a negative request throws.
void doubling_loop(Receiver<int> requests, Sender<int> replies) {
  // The loop stops when recv yields no value, once every request sender is gone; a failed send
  // means the reply receiver is gone, so it returns then too.
  while (const std::optional<int> request = requests.recv()) {
    if (*request < 0) throw std::runtime_error("negative");
    if (!replies.send(*request * 2)) return;
  }
}

TEST(WorkerThread, AnswersInOrderOnANamedThread) {
  std::string name;
  std::function<void()> body;
  auto ends = start_worker_thread<int, int>(
      "ambrel-test-worker", 4,
      [&](const std::string& n, std::function<void()> b) {
        name = n;
        body = std::move(b);
        return Result<void, IoError>{};
      },
      doubling_loop);
  ASSERT_TRUE(ends.started);
  EXPECT_EQ(name, "ambrel-test-worker");
  // Four requests wait in the bounded channel; a fifth does not fit.
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(ends.requests.try_send(i)) << i;
  const auto refused = ends.requests.try_send(5);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->first, TrySendError::Full);

  // Only now does the body run, so the four queued requests are answered in the order they were
  // sent.
  std::thread thread(std::move(body));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ends.replies.recv(), 2 * i);
  ends.requests = Sender<int>();  // the last request sender: the loop ends
  thread.join();
  // Once the loop has returned, its reply sender is gone and recv reports the end of the replies.
  EXPECT_EQ(ends.replies.recv(), std::nullopt);
}

TEST(WorkerThread, AThreadThatDoesNotStartClosesBothChannels) {
  const SpawnThread refuse = [](const std::string&, std::function<void()>) {
    return Result<void, IoError>(fail(IoError{11, "no threads"}));
  };
  const SpawnThread throws = [](const std::string&,
                                std::function<void()>) -> Result<void, IoError> {
    throw std::bad_alloc();
  };
  for (const SpawnThread* spawn : {&refuse, &throws}) {
    auto ends = start_worker_thread<int, int>("ambrel-test-worker", 4, *spawn, doubling_loop);
    EXPECT_FALSE(ends.started);
    EXPECT_TRUE(ends.requests.receiver_gone());
    TryRecvError error = TryRecvError::Empty;
    EXPECT_FALSE(ends.replies.try_recv(&error));
    EXPECT_EQ(error, TryRecvError::Disconnected);
  }
}

TEST(WorkerThread, WhatTheLoopThrowsEndsTheThreadAlone) {
  // With an empty spawn function the test still receives replies, so the worker runs without a
  // thread the test holds.
  auto ends = start_worker_thread<int, int>("ambrel-test-worker", 4, {}, doubling_loop);
  ASSERT_TRUE(ends.started);
  ASSERT_TRUE(ends.requests.send(3));
  EXPECT_EQ(ends.replies.recv(), 6);
  ASSERT_TRUE(ends.requests.send(-1));
  // The throw on -1 ends the loop: no reply follows and the request receiver is dropped.
  EXPECT_EQ(ends.replies.recv(), std::nullopt);
  EXPECT_TRUE(ends.requests.receiver_gone());
}

}  // namespace
}  // namespace tolvane
