#pragma once

// The parsed JSON value. See json/json.h for how records are read and written.
//
// parse() takes the whole text and builds a compact, read-only tree: eight bytes per value,
// strings unescaped in place inside the text, numbers converted when they are read. A Value is a
// small handle into its Document and is valid as long as the Document lives (moving the
// Document keeps its values valid).
//
// What readers can rely on:
// - A number is exactly one of three kinds: Kind::UInt (0 to 2^64-1), Kind::Int (-2^63 to -1)
//   or Kind::Float (64-bit). A number without fraction and exponent is an integer when it fits;
//   every other number, and minus zero, is a float.
// - An object holds each key once: where the text repeats a key, the last value counts
//   (find(), members()). members() yields keys in ascending order of their UTF-8 bytes.
// - Strings are valid UTF-8 (the whole text is checked).
// - Nesting deeper than ParseOptions::max_depth (128) is a parse error, never a crash.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tolvane::json {

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

namespace detail {

enum class Tag : std::uint8_t {
  Null,
  False,
  True,
  SmallUInt,  // value below 2^32 kept in the node
  UInt,       // number token in the text
  Int,
  Float,
  String,
  Array,
  Object,
};

// One value. `b` holds the tag in its top 4 bits and 28 bits of payload: the length of a string
// or number token, or the element count of a container (members for an object, repeats
// included). `a` holds the text offset of a string or number token, the value of a SmallUInt,
// or for a container the index one past its last descendant. Object members are stored as a
// key node (a String) followed by the value's nodes.
struct Node {
  std::uint32_t a;
  std::uint32_t b;

  Tag tag() const noexcept { return static_cast<Tag>(b >> 28); }
  std::uint32_t payload() const noexcept { return b & 0x0FFFFFFFu; }
};

struct DocumentData {
  std::string text;  // strings unescaped in place
  Node* nodes = nullptr;
  std::size_t node_count = 0;

  DocumentData() = default;
  DocumentData(const DocumentData&) = delete;
  DocumentData& operator=(const DocumentData&) = delete;
  ~DocumentData();
};

struct DocumentAccess;

// Index of the node after the subtree that starts at `index`.
inline std::uint32_t next_sibling(const DocumentData& doc, std::uint32_t index) noexcept {
  const Node& n = doc.nodes[index];
  const Tag t = n.tag();
  return (t == Tag::Array || t == Tag::Object) ? n.a : index + 1;
}

}  // namespace detail

class Value;

// Iterates the elements of an array in order.
class ArrayIterator {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;

  ArrayIterator() = default;
  ArrayIterator(const detail::DocumentData* doc, std::uint32_t index) : doc_(doc), index_(index) {}

  Value operator*() const noexcept;
  ArrayIterator& operator++() noexcept {
    index_ = detail::next_sibling(*doc_, index_);
    return *this;
  }
  ArrayIterator operator++(int) noexcept {
    ArrayIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const ArrayIterator& o) const noexcept { return index_ == o.index_; }

 private:
  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

struct ArrayRange {
  ArrayIterator first;
  ArrayIterator last;
  ArrayIterator begin() const noexcept { return first; }
  ArrayIterator end() const noexcept { return last; }
};

struct Member;

class Value {
 public:
  Value() = default;
  Value(const detail::DocumentData* doc, std::uint32_t index) : doc_(doc), index_(index) {}

  Kind kind() const noexcept {
    constexpr Kind kinds[] = {Kind::Null, Kind::Bool,  Kind::Bool,   Kind::UInt,  Kind::UInt,
                              Kind::Int,  Kind::Float, Kind::String, Kind::Array, Kind::Object};
    return kinds[static_cast<std::uint8_t>(tag())];
  }
  bool is_null() const noexcept { return tag() == detail::Tag::Null; }
  bool is_bool() const noexcept { return kind() == Kind::Bool; }
  bool is_string() const noexcept { return tag() == detail::Tag::String; }
  bool is_array() const noexcept { return tag() == detail::Tag::Array; }
  bool is_object() const noexcept { return tag() == detail::Tag::Object; }
  bool is_number() const noexcept {
    const Kind k = kind();
    return k == Kind::UInt || k == Kind::Int || k == Kind::Float;
  }

  // Each accessor requires the matching kind.
  bool as_bool() const noexcept { return tag() == detail::Tag::True; }
  std::uint64_t as_uint() const noexcept;  // Kind::UInt
  std::int64_t as_int() const noexcept;    // Kind::Int (always negative)
  double as_double() const noexcept;       // any number kind
  std::string_view as_string() const noexcept {
    const detail::Node& n = node();
    return {doc_->text.data() + n.a, n.payload()};
  }

  // Arrays: the number of elements and the elements in order.
  std::size_t size() const noexcept { return node().payload(); }
  ArrayRange elements() const noexcept {
    return {ArrayIterator(doc_, index_ + 1), ArrayIterator(doc_, node().a)};
  }

  // Objects: the distinct keys in ascending byte order, each with its last value (none for
  // any other kind).
  std::vector<Member> members() const;
  // Objects: the last value given for `key`, if any (none for any other kind).
  std::optional<Value> find(std::string_view key) const noexcept;

  // Objects, in text order with repeated keys as written. Only for readers that apply the
  // last-value rule themselves (the record reader does).
  template <class Fn>
  void for_each_member_as_written(Fn&& fn) const {
    const std::uint32_t end = node().a;
    std::uint32_t i = index_ + 1;
    while (i < end) {
      const Value key(doc_, i);
      const Value value(doc_, i + 1);
      fn(key.as_string(), value);
      i = detail::next_sibling(*doc_, i + 1);
    }
  }

  const detail::DocumentData* document() const noexcept { return doc_; }
  std::uint32_t index() const noexcept { return index_; }

 private:
  const detail::Node& node() const noexcept { return doc_->nodes[index_]; }
  detail::Tag tag() const noexcept { return node().tag(); }
  std::string_view token() const noexcept {
    const detail::Node& n = node();
    return {doc_->text.data() + n.a, n.payload()};
  }

  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

struct Member {
  std::string_view key;
  Value value;
};

inline Value ArrayIterator::operator*() const noexcept {
  return Value(doc_, index_);
}

class Document {
 public:
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  Value root() const noexcept { return Value(data_.get(), 0); }

 private:
  friend struct detail::DocumentAccess;
  explicit Document(std::unique_ptr<detail::DocumentData> data) : data_(std::move(data)) {}
  std::unique_ptr<detail::DocumentData> data_;
};

struct ParseOptions {
  std::size_t max_depth = 128;  // arrays and objects nested deeper fail to parse
  // About how many values and keys the text holds, when the caller has counted them: room for
  // that many is made at once instead of growing step by step.
  std::size_t expected_nodes = 0;
};

// Texts longer than this fail to parse (the node layout holds 28-bit lengths).
inline constexpr std::size_t kMaxTextBytes = (std::size_t{1} << 28) - 1;

// Parses one whole JSON text (white space may surround the value; anything else after it is an
// error). The error text names the problem and its line and column, for example
// "expected `,` or `]` at line 1 column 7".
Result<Document, std::string> parse(std::string text, const ParseOptions& options = {});

// What a count of the value's text that does not parse finds in it: one node for every string
// (object keys included), array and object, and one for every comma between two elements or
// members. The same for the value as for the text it was parsed from.
std::uint64_t text_node_count(Value value) noexcept;

// How a value is named in reading errors: "null", "boolean `true`", "integer `-3`",
// "floating point `1000.0`", "string \"abc\"", "sequence", "map".
std::string found_text(Value value);

}  // namespace tolvane::json
