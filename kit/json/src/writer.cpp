/*
 * Writes JSON text into the string held in out_, as compact or indented text. Free helpers escape
 * and quote strings and print floats, and Writer::open, close, key and the scalar methods share
 * three pieces of state: depth_ for indentation, need_comma_ for whether a separator is due, and
 * after_key_ so the value right after a key gets no comma or line break. Calls must follow JSON
 * shape (key, then one value, inside an object). A failed check does not stop the output; it only
 * records the first error, which status() reports.
 */
#include "json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/utf8.h"

namespace tolvane::json {
namespace {

// Escape of each byte below 0x20 and of the quote and backslash; empty for bytes written as
// they are.
constexpr std::array<std::string_view, 256> kEscapes = [] {
  // Value-initialised, so every byte not set below keeps an empty view and is copied as it is,
  // including bytes of 0x80 and above, which keeps UTF-8 sequences intact.
  std::array<std::string_view, 256> t{};
  constexpr std::string_view kControl[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  for (int i = 0; i < 32; ++i) t[i] = kControl[i];
  t['"'] = "\\\"";
  t['\\'] = "\\\\";
  return t;
}();

}  // namespace

// Copies unescaped bytes in whole runs rather than one at a time; run is where the pending run
// starts. For a"b: at i=1 it appends "a", then \", and sets run=2; the last append copies "b".
void append_escaped(std::string& out, std::string_view s) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::string_view escape = kEscapes[static_cast<unsigned char>(s[i])];
    if (escape.empty()) continue;
    out.append(s.data() + run, i - run);
    out += escape;
    run = i + 1;
  }
  // Flushes the run after the last escape, or the whole input if nothing needed escaping; an empty
  // input appends nothing.
  out.append(s.data() + run, s.size() - run);
}

std::string escaped(std::string_view s) {
  std::string out;
  // The escaped text is never shorter than the input, so this is a lower bound that avoids the
  // first reallocations.
  out.reserve(s.size());
  append_escaped(out, s);
  return out;
}

namespace {

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  append_escaped(out, s);
  out += '"';
}

void append_f32(std::string& out, float value) {
  // JSON has no literal for NaN or infinity, so these are written as null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "-1.5e-07"; then laid out by the rule.
  char buf[32];
  // A 32-byte buffer holds any float in scientific form, so the result is not checked for an
  // error.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  std::size_t pos = 0;
  if (sci[0] == '-') {
    out += '-';
    pos = 1;
  }
  const std::size_t e_pos = sci.find('e');
  char digit_buf[16];
  std::size_t digit_count = 0;
  // Drops the decimal point, leaving only the significant digits, e.g. "1.5e-07" gives "15".
  for (std::size_t i = pos; i < e_pos; ++i)
    if (sci[i] != '.') digit_buf[digit_count++] = sci[i];
  const std::string_view digits(digit_buf, digit_count);
  int exponent = 0;
  const char* exp_begin = sci.data() + e_pos + 1;
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (*exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, sci.data() + sci.size(), exponent);

  // Decimal form for exponents -6 to 12, scientific form outside. For 0.5: "5e-01", exponent -1,
  // gives "0." then no zeros then "5".
  if (exponent >= -6 && exponent <= 12) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // 400.0f gives digits "4" and exponent 2, so int_len is 3 and the output is "4", two zeros
      // and ".0", i.e. "400.0". The ".0" keeps it readable as a float.
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        // 123.45f gives digits "12345" and exponent 2, so the point goes after three digits:
        // "123.45".
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    }
    return;
  }
  // Scientific form keeps the exponent's sign but not its leading zeros: 1.5e-7 gives "1.5e-7",
  // and 1e13 gives "1e+13".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  char exp_buf[8];
  const auto exp_end = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, std::abs(exponent)).ptr;
  out.append(exp_buf, exp_end);
}

}  // namespace

std::string format_f32(float value) {
  std::string out;
  append_f32(out, value);
  return out;
}

void Writer::newline_and_indent() {
  out_ += '\n';
  // Called after depth_ changes, so it indents for the level the next token belongs to, two spaces
  // per level.
  out_.append(depth_ * 2, ' ');
}

void Writer::before_value() {
  // A value right after key() already has its separator and indentation.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (need_comma_) out_ += ',';
  // Top-level values get no line break, only the comma that separates one from the next.
  if (layout_ == Layout::Indented && depth_ > 0) newline_and_indent();
}

void Writer::open(char bracket) {
  before_value();
  out_ += bracket;
  ++depth_;
  need_comma_ = false;
}

void Writer::close(char bracket) {
  // Decremented first so the closing bracket lines up with the line that opened it. A container
  // that stayed empty closes right after its opening bracket, e.g. "[]".
  --depth_;
  // need_comma_ is set exactly when the container got a member or element.
  if (layout_ == Layout::Indented && need_comma_) newline_and_indent();
  out_ += bracket;
  need_comma_ = true;
}

void Writer::key(std::string_view name) {
  // Keys don't go through before_value: inside an object a key always starts a new line in
  // indented layout.
  if (need_comma_) out_ += ',';
  if (layout_ == Layout::Indented) newline_and_indent();
  // The key is still written after a failure; only the error is recorded.
  if (!is_valid_utf8(name)) fail("key contains invalid UTF-8 characters");
  append_quoted(out_, name);
  out_ += layout_ == Layout::Indented ? ": " : ":";
  // need_comma_ is cleared because the value that follows sets it again once it is written.
  need_comma_ = false;
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
  need_comma_ = true;
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  need_comma_ = true;
}

void Writer::signed_integer(std::int64_t value) {
  before_value();
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, result.ptr);
  need_comma_ = true;
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, result.ptr);
  need_comma_ = true;
}

void Writer::f32(float value) {
  before_value();
  append_f32(out_, value);
  need_comma_ = true;
}

void Writer::string(std::string_view utf8) {
  before_value();
  if (!is_valid_utf8(utf8)) fail("string contains invalid UTF-8 characters");
  append_quoted(out_, utf8);
  need_comma_ = true;
}

void Writer::fail(std::string_view error) {
  // Only the first error is kept; an empty message is replaced with a generic one so that a
  // failure still shows in status().
  if (error_.empty()) error_ = error.empty() ? "JSON write failed" : std::string(error);
}

Result<void, std::string> Writer::status() const {
  if (!error_.empty()) return tolvane::fail(error_);
  return {};
}

}  // namespace tolvane::json
