#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tolvane {

enum class TrySendError { Full, Disconnected };
enum class TryRecvError { Empty, Disconnected };

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Receiver;

// The sending end. Copyable: every copy counts as a sender, and the receiver sees the channel
// disconnected only after the last sender is gone and the queue is drained. The shared state
// lets detached threads outlive their peers.
template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { add_ref(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Blocks while a bounded channel is full. Returns false (dropping the value) once the
  // receiver is gone, also when it goes while this call waits.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] {
      return !state_->receiver_alive || state_->capacity == 0 ||
             state_->queue.size() < state_->capacity;
    });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return true;
  }

  // As send, but when a bounded channel is full and its newest value is one that `superseded`
  // accepts, that value is replaced by this one instead of waiting: a receiver that only needs
  // the latest of such values gets it without holding the sender up.
  template <class Superseded>
  bool send_replacing(T value, Superseded&& superseded) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    const auto full = [&] {
      return state_->capacity != 0 && state_->queue.size() >= state_->capacity;
    };
    if (state_->receiver_alive && full() && superseded(std::as_const(state_->queue.back()))) {
      state_->queue.back() = std::move(value);
      return true;
    }
    state_->not_full.wait(lock, [&] { return !state_->receiver_alive || !full(); });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return true;
  }

  // Never blocks. On failure the value is handed back inside the error pair.
  std::optional<std::pair<TrySendError, T>> try_send(T value) {
    if (!state_) return std::pair{TrySendError::Disconnected, std::move(value)};
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return std::pair{TrySendError::Disconnected, std::move(value)};
    if (state_->capacity != 0 && state_->queue.size() >= state_->capacity)
      return std::pair{TrySendError::Full, std::move(value)};
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return std::nullopt;
  }

  // True once nobody can receive what is sent: a worker whose requester is gone stops early.
  bool receiver_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel_with(std::size_t);

  explicit Sender(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) {}

  void add_ref() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->not_empty.notify_all();
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

// The receiving end. Move-only; dropping it disconnects the channel and wakes blocked senders.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // A queued value, or Empty while senders remain, or Disconnected once they are all gone
  // and the queue is drained.
  std::optional<T> try_recv(TryRecvError* error = nullptr) {
    if (!state_) {
      if (error) *error = TryRecvError::Disconnected;
      return std::nullopt;
    }
    std::unique_lock lock(state_->mutex);
    if (!state_->queue.empty()) return pop(lock);
    if (error) *error = state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty;
    return std::nullopt;
  }

  // Blocks for the next value; nothing once the channel is closed and drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    return pop(lock);
  }

  explicit operator bool() const { return state_ != nullptr; }

  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->queue.clear();
    }
    state_->not_full.notify_all();
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel_with(std::size_t);

  explicit Receiver(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) {}

  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    std::optional<T> v(std::move(state_->queue.front()));
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return v;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel_with(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

// A channel that holds at most `capacity` values (capacity >= 1).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_bounded_channel(std::size_t capacity) {
  return make_channel_with<T>(capacity == 0 ? 1 : capacity);
}

template <class T>
std::pair<Sender<T>, Receiver<T>> make_unbounded_channel() {
  return make_channel_with<T>(0);
}

}  // namespace tolvane
