#pragma once

// The JSON writer: appends to a caller's byte buffer as it goes, so measuring the encoded size
// of a record needs no tree. See json/json.h for writing whole records.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tolvane::json {

class Writer {
 public:
  enum class Layout : std::uint8_t {
    Compact,   // no white space between tokens
    Indented,  // each member and element on its own line, two spaces per level, "key": value;
               // an empty array or object stays "[]" or "{}"; no line break at the end
  };

  explicit Writer(std::string& out, Layout layout = Layout::Compact) noexcept
      : out_(out), layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // An object member's key; the member's value is written next.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  template <std::integral T>
  void integer(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      boolean(value);
    } else if constexpr (std::is_signed_v<T>) {
      signed_integer(value);
    } else {
      unsigned_integer(value);
    }
  }
  // The shortest digits that read back as the same 32-bit float (see format_f32); null when
  // the value is not finite.
  void f32(float value);
  // UTF-8 is written unchanged; only the quote, the backslash and control characters are
  // escaped. Text that is not valid UTF-8 fails the writer.
  void string(std::string_view utf8);

  // Marks the output as failed; the first failure's text is kept. Writing goes on, but the
  // caller must discard the buffer.
  void fail(std::string_view error);
  bool ok() const noexcept { return error_.empty(); }
  const std::string& error() const noexcept { return error_; }
  // Success, or the first failure's text.
  Result<void, std::string> status() const;

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();
  void signed_integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);

  std::string& out_;
  Layout layout_;
  bool need_comma_ = false;
  bool after_key_ = false;
  std::size_t depth_ = 0;
  std::string error_;
};

// The text as it stands between the quotes of a JSON string: the quote, the backslash and the
// control characters U+0000 to U+001F escaped, every other byte unchanged.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// A 32-bit float as JSON: the shortest digits that read back as the same value (of equally short
// ones, the closest). With the value as d.ddd times 10^e, plain notation when -6 <= e <= 12
// (400.0, 0.0, 0.000015258789), otherwise exponent notation (1e+13, 1.5e-7). "null" when the
// value is not finite.
std::string format_f32(float value);

}  // namespace tolvane::json
