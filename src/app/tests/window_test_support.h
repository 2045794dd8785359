#pragma once

// Driving the windows of the interface through the accessibility log: finding a widget by its
// role and text (or the n-th one after a given label), clicking it, typing into it.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_test_support.h"
#include "gui/access.h"

namespace tolvane::app_test {

// A copy of a node of the last frame (the log is replaced by every frame).
inline std::optional<gui::AccessNode> find_node(Window& w, gui::Role role, std::string_view label) {
  const gui::AccessNode* n = w.ctx().find_access(role, label);
  return n != nullptr ? std::optional<gui::AccessNode>(*n) : std::nullopt;
}

// The first node with `role` and `label` drawn after the first node labelled `after`.
inline std::optional<gui::AccessNode> find_node_after(Window& w, std::string_view after,
                                                      gui::Role role, std::string_view label) {
  bool seen = false;
  for (const gui::AccessNode& n : w.ctx().access_log()) {
    if (!seen) {
      seen = n.label == after;
      continue;
    }
    if (n.role == role && n.label == label) return n;
  }
  return std::nullopt;
}

// The labels of every node with `role`, in drawing order.
inline std::vector<std::string> labels_of(Window& w, gui::Role role) {
  std::vector<std::string> labels;
  for (const gui::AccessNode& n : w.ctx().access_log()) {
    if (n.role == role) labels.push_back(n.label);
  }
  return labels;
}

// Clicks the middle of the node, then draws a frame for the click and one to show its effect.
inline void click(Window& w, const gui::AccessNode& node) {
  w.runner.click(node.rect.center());
  w.frame();
  w.frame();
}

inline void frames(Window& w, int n) {
  for (int i = 0; i < n; ++i) w.frame();
}

// Files written by this process fail with EFBIG while it lives: the atomic writer's temporary
// cannot be filled, so a save fails and leaves the old file as it was.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace tolvane::app_test
