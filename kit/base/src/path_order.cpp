/*
 * Orders paths component by component rather than as whole strings. A Components cursor splits a
 * path on slashes: a leading slash yields a root marker first, a leading "." is kept once, and
 * repeated slashes and later "." parts are skipped. compare_paths advances both cursors in step.
 * It ranks root before ".", ".." and names, and compares equal ranks as unsigned bytes. The path
 * that runs out of components first sorts first.
 */
#include "base/path_order.h"

#include <cstring>

namespace tolvane {
namespace {

struct Component {
  int rank;  // 0 root, 1 ".", 2 "..", 3 name
  std::string_view text;
};

class Components {
 public:
  explicit Components(std::string_view p) : p_(p) {}

  // Returns false when there are no more components.
  bool next(Component& c) {
    if (first_ && !p_.empty() && p_[0] == '/') {
      first_ = false;
      c = {0, {}};
      return true;
    }
    while (true) {
      while (pos_ < p_.size() && p_[pos_] == '/') ++pos_;
      if (pos_ >= p_.size()) return false;
      std::size_t end = p_.find('/', pos_);
      if (end == std::string_view::npos) end = p_.size();
      std::string_view text = p_.substr(pos_, end - pos_);
      const bool leading = first_;
      first_ = false;
      pos_ = end;
      if (text == ".") {
        if (!leading) continue;  // only a leading "." is a component of its own
        c = {1, text};
        return true;
      }
      c = {text == ".." ? 2 : 3, text};
      return true;
    }
  }

 private:
  std::string_view p_;
  std::size_t pos_ = 0;
  bool first_ = true;
};

// memcmp compares as unsigned char, so 0xC3 sorts after 'z'. When one text is a prefix of the
// other, the shorter sorts first, e.g. "a" before "a-b.ttf".
int compare_bytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n != 0) {
    const int r = std::memcmp(a.data(), b.data(), n);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int compare_paths(std::string_view a, std::string_view b) noexcept {
  Components ca(a), cb(b);
  while (true) {
    Component x, y;
    const bool hx = ca.next(x);
    const bool hy = cb.next(y);
    if (!hx || !hy) {
      if (hx == hy) return 0;
      return hx ? 1 : -1;
    }
    if (x.rank != y.rank) return x.rank < y.rank ? -1 : 1;
    if (const int r = compare_bytes(x.text, y.text); r != 0) return r;
  }
}

}  // namespace tolvane
