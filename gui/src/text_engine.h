#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "font_registry.h"
#include "gui/text.h"

struct hb_buffer_t;

namespace tolvane::gui {

// Lays texts out: per-character font choice in family order, script runs, direction runs,
// HarfBuzz shaping of each run with the whole paragraph as context, rows (line feeds and the
// wrap width) and per-character geometry. Keeps an LRU cache of laid-out texts.
class TextEngine {
 public:
  explicit TextEngine(const FontRegistry& fonts);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  TextRef layout(std::string_view text, const TextFormat& format);
  TextRef layout_uncached(std::string_view text, const TextFormat& format);
  // Drops every cached text (fonts changed).
  void clear_cache();
  std::size_t cache_size() const { return lru_.size(); }

 private:
  struct Key {
    std::string text;
    std::string family;
    float size;
    float wrap;
    std::uint32_t color;
    std::uint8_t flags;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key;
    TextRef text;
    std::size_t cost;
  };

  const FontRegistry& fonts_;
  hb_buffer_t* buffer_;
  std::list<Entry> lru_;  // most recent at the front
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> map_;
  std::size_t cost_ = 0;
};

}  // namespace tolvane::gui
