#pragma once

#include <functional>
#include <memory>
#include <mutex>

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

// A repaint handle handed out before the window that it asks exists: a request made before
// bind() is kept and passed on once the window's own handle is bound.
class DeferredRepaint {
 public:
  DeferredRepaint() : slot_(std::make_shared<Slot>()) {}

  RepaintHandle handle() const {
    return RepaintHandle([slot = slot_] {
      std::unique_lock hold(slot->lock);
      if (!slot->bound) {
        slot->requested = true;
        return;
      }
      const RepaintHandle target = slot->target;
      hold.unlock();
      target.request_repaint();
    });
  }

  void bind(RepaintHandle target) {
    std::unique_lock hold(slot_->lock);
    slot_->target = std::move(target);
    slot_->bound = true;
    const bool requested = slot_->requested;
    const RepaintHandle now = slot_->target;
    hold.unlock();
    if (requested) now.request_repaint();
  }

 private:
  struct Slot {
    std::mutex lock;
    RepaintHandle target;
    bool bound = false;
    bool requested = false;
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace tolvane
