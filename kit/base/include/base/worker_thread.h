#pragma once

// A worker thread between two channels: it takes requests in order from a bounded channel and
// answers through a channel of one place, so that each reply waits until the interface takes it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/channel.h"
#include "base/io_error.h"
#include "base/result.h"
#include "base/thread.h"

namespace tolvane {

// How a worker thread is started: spawn_detached, or a test's stand-in.
using SpawnThread =
    std::function<Result<void, IoError>(const std::string& name, std::function<void()> body)>;

// The interface's ends of a worker thread.
template <class Request, class Reply>
struct WorkerEnds {
  Sender<Request> requests;
  Receiver<Reply> replies;
  bool started = false;
};

// Runs `loop(Receiver<Request>, Sender<Reply>)` on the thread `name`, started through `spawn`
// (spawn_detached when it is empty). The thread's body owns its ends: when the thread never
// starts they are dropped with it, and the interface's ends see both channels closed. Nothing
// that the loop or the start throws escapes; a start that throws has not started.
template <class Request, class Reply, class Loop>
WorkerEnds<Request, Reply> start_worker_thread(const std::string& name,
                                               std::size_t request_capacity,
                                               const SpawnThread& spawn, Loop loop) {
  WorkerEnds<Request, Reply> ends;
  auto [request_tx, request_rx] = make_bounded_channel<Request>(request_capacity);
  auto [reply_tx, reply_rx] = make_bounded_channel<Reply>(1);
  ends.requests = std::move(request_tx);
  ends.replies = std::move(reply_rx);
  // std::function needs a copyable body; the receiving end is not copyable.
  auto body = [rx = std::make_shared<Receiver<Request>>(std::move(request_rx)),
               tx = std::move(reply_tx), loop = std::move(loop)]() mutable {
    try {
      loop(std::move(*rx), std::move(tx));
    } catch (...) {
      // The channels go with the thread; the interface sees them closed.
    }
  };
  try {
    ends.started =
        (spawn ? spawn(name, std::move(body)) : spawn_detached(name, std::move(body))).has_value();
  } catch (...) {
    ends.started = false;
  }
  return ends;
}

}  // namespace tolvane
