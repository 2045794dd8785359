#pragma once

#include <functional>
#include <memory>

namespace tolvane {

// Lets a worker thread ask the interface for a repaint without touching it. Copyable; a
// default-constructed handle does nothing.
class RepaintHandle {
 public:
  RepaintHandle() = default;
  explicit RepaintHandle(std::function<void()> request)
      : request_(std::make_shared<const std::function<void()>>(std::move(request))) {}

  void request_repaint() const {
    if (request_ && *request_) (*request_)();
  }

 private:
  std::shared_ptr<const std::function<void()>> request_;
};

}  // namespace tolvane
