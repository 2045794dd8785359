/*
 * Tests bounded and unbounded channels: capacity and blocking, the replacing send, disconnection
 * from either side, and ordering. Blocking is checked by starting a send on another thread,
 * sleeping 50 ms, seeing it has not finished, then receiving to release it. Each spawned thread
 * holds its own copy of the Sender.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tolvane {
namespace {

using namespace std::chrono_literals;

TEST(Channel, NinthSendOnChannelOfEightBlocksUntilAReceive) {
  auto [tx, rx] = make_bounded_channel<int>(8);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tx.send(i));
  // On a full channel, try_send hands back the error kind together with the value.
  auto full = tx.try_send(99);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->first, TrySendError::Full);

  std::atomic<bool> sent{false};
  std::thread t([&, tx = tx]() mutable {
    EXPECT_TRUE(tx.send(8));
    sent = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv(), 0);
  t.join();
  EXPECT_TRUE(sent.load());
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(rx.recv(), i);
}

TEST(Channel, AReplacingSendReplacesTheNewestValueOnlyWhenTheChannelIsFull) {
  const auto odd = [](int v) { return v % 2 == 1; };
  auto [tx, rx] = make_bounded_channel<int>(3);
  ASSERT_TRUE(tx.send_replacing(1, odd));  // room: queued
  ASSERT_TRUE(tx.send_replacing(3, odd));
  ASSERT_TRUE(tx.send(5));
  // With 1, 3, 5 queued and capacity 3, 7 replaces 5 and 9 then replaces 7, so the receiver gets
  // 1, 3, 9.
  ASSERT_TRUE(tx.send_replacing(7, odd));  // full, the newest is odd: replaced
  ASSERT_TRUE(tx.send_replacing(9, odd));
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_EQ(rx.try_recv(), 3);
  EXPECT_EQ(rx.try_recv(), 9);

  // Full with an even value newest: the replacing send waits like any send.
  for (int v : {2, 4, 6}) ASSERT_TRUE(tx.send(v));
  std::atomic<bool> sent{false};
  std::thread t([&, tx = tx]() mutable {
    EXPECT_TRUE(tx.send_replacing(11, odd));
    sent = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv(), 2);
  t.join();
  // Once 2 is received, the waiting 11 is queued at the back, after 4 and 6.
  for (int v : {4, 6, 11}) EXPECT_EQ(rx.recv(), v);

  rx.close();
  // After the receiver closes, a replacing send fails instead of replacing or waiting.
  EXPECT_FALSE(tx.send_replacing(13, odd));
}

TEST(Channel, BlockedSendFailsWhenTheReceiverIsDropped) {
  auto [tx, rx] = make_bounded_channel<int>(1);
  EXPECT_FALSE(tx.receiver_gone());
  ASSERT_TRUE(tx.send(1));
  std::atomic<int> result{-1};
  std::thread t([&, tx = tx]() mutable { result = tx.send(2) ? 1 : 0; });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(result.load(), -1);
  rx.close();
  t.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(tx.receiver_gone());
  // A default-constructed Sender reports its receiver as gone.
  EXPECT_TRUE(Sender<int>().receiver_gone());
  EXPECT_FALSE(tx.send(3));
  auto r = tx.try_send(4);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->first, TrySendError::Disconnected);
  EXPECT_EQ(r->second, 4);
}

TEST(Channel, DisconnectedOnlyAfterLastSenderAndDrainedQueue) {
  auto [tx, rx] = make_unbounded_channel<int>();
  auto tx2 = tx;
  ASSERT_TRUE(tx.send(1));
  { auto gone = std::move(tx); }
  TryRecvError err{};
  EXPECT_EQ(rx.try_recv(&err), 1);
  EXPECT_FALSE(rx.try_recv(&err).has_value());
  EXPECT_EQ(err, TryRecvError::Empty);  // tx2 still alive
  ASSERT_TRUE(tx2.send(2));
  { auto gone = std::move(tx2); }
  EXPECT_EQ(rx.try_recv(&err), 2);  // queued value still delivered
  EXPECT_FALSE(rx.try_recv(&err).has_value());
  EXPECT_EQ(err, TryRecvError::Disconnected);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, UnboundedNeverBlocksAndRecvWakesOnLastSender) {
  auto [tx, rx] = make_unbounded_channel<int>();
  for (int i = 0; i < 10000; ++i) ASSERT_FALSE(tx.try_send(i).has_value());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rx.try_recv(), i);
  // The blocking recv returns empty once this thread drops the last sender, about 20 ms later.
  std::thread t([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(20ms);
    auto drop = std::move(tx);
  });
  EXPECT_FALSE(rx.recv().has_value());
  t.join();
}

}  // namespace
}  // namespace tolvane
