/*
 * Turns a whole JSON text into a flat node array and answers queries on it. parse() checks length
 * and UTF-8, then Parser walks the text once with a small state machine, with no recursion. It
 * appends nodes in document order and fills in each container's end index and count when the
 * container closes. Strings are unescaped where they sit in the text. Numbers are checked and
 * classified, but only small unsigned integers are stored as values; the others keep their token
 * and are converted again on each access. members() and find() walk an object's members in text
 * order and apply the last-value rule.
 */
#include "json/value.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/memory.h"

namespace tolvane::json {
namespace detail {

// The node array comes from malloc and realloc, so it is released with free and not with delete.
DocumentData::~DocumentData() {
  std::free(nodes);
}

// Only this type can reach Document's private constructor, so parse() is the only way to build a
// Document.
struct DocumentAccess {
  static Document make(std::unique_ptr<DocumentData> data) { return Document(std::move(data)); }
};

}  // namespace detail

namespace {

using detail::Node;
using detail::Tag;

// The payload must be below 2^28; wider values would spill into the tag bits.
constexpr Node make_node(Tag tag, std::uint32_t a, std::uint32_t payload) {
  return {a, (static_cast<std::uint32_t>(tag) << 28) | payload};
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes that a string may hold as they are: everything but the quote, the backslash and the
// control characters (the text's terminating NUL included, which ends every scan).
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i >= 0x20 && i != '"' && i != '\\';
  return t;
}();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads four hex digits at p; -1 when one is missing. Stops at the first bad digit, so it never
// reads past the text's terminating NUL.
int read_hex4(const char* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_value(p[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

char* put_utf8(char* w, std::uint32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

// A float token that from_chars finds out of range is either too large (an error) or so small
// that it reads as zero; the decimal magnitude of its first non-zero digit tells which.
bool underflows(std::string_view token) {
  // The magnitude is the decimal exponent of the first non-zero digit. "123.4" gives 2, "0.001"
  // gives -3, and an exponent part is then added to it: "1e-400" gives -400, so it underflows,
  // while "1e400" gives 400, so it is too large.
  std::size_t i = token[0] == '-' ? 1 : 0;
  long long magnitude = 0;
  bool seen_nonzero = false;
  long long int_digits = 0;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    if (!seen_nonzero && token[i] != '0') {
      seen_nonzero = true;
      int_digits = 0;
    }
    if (seen_nonzero) ++int_digits;
  }
  if (seen_nonzero) {
    magnitude = int_digits - 1;
  } else if (i < token.size() && token[i] == '.') {
    long long zeros = 0;
    for (++i; i < token.size() && token[i] == '0'; ++zeros, ++i) {
    }
    magnitude = -(zeros + 1);
  }
  while (i < token.size() && token[i] != 'e' && token[i] != 'E') ++i;
  if (i < token.size()) {
    ++i;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
    long long exponent = 0;
    // Capping the exponent at 2^40 keeps the accumulation from overflowing, whatever the number of
    // exponent digits.
    for (; i < token.size(); ++i) exponent = std::min(exponent * 10 + (token[i] - '0'), 1LL << 40);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude < 0;
}

class Parser {
 public:
  // Every scan relies on std::string keeping a NUL after its last byte. Reading *end_ yields '\0',
  // which no scan accepts, so the loops need no bounds checks; p == end_ then tells end of text
  // apart from a stray NUL.
  Parser(detail::DocumentData& doc, std::size_t max_depth, std::size_t expected_nodes)
      : doc_(doc),
        begin_(doc.text.data()),
        end_(doc.text.data() + doc.text.size()),
        line_start_(begin_),
        max_depth_(max_depth),
        expected_nodes_(expected_nodes),
        stack_(max_depth),
        counts_(max_depth) {}

  // Returns the error text, or an empty text on success.
  std::string run();

 private:
  enum class State { Value, Key, AfterValue };

  // Counts lines at each '\n' and remembers where the line starts, so errors can give a line and
  // column.
  char* skip_ws(char* p) {
    for (;;) {
      const char c = *p;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p;
      } else if (c == '\n') {
        ++line_;
        line_start_ = ++p;
      } else {
        return p;
      }
    }
  }

  // The capacity grows by half plus 64. When realloc fails the old block is left in doc_.nodes,
  // and DocumentData's destructor frees it.
  bool push(Node node) {
    if (count_ == capacity_) [[unlikely]] {
      std::size_t wanted = capacity_ + capacity_ / 2 + 64;
      void* grown = std::realloc(doc_.nodes, wanted * sizeof(Node));
      if (grown == nullptr) return false;
      doc_.nodes = static_cast<Node*>(grown);
      capacity_ = wanted;
    }
    doc_.nodes[count_++] = node;
    return true;
  }

  // The column counts bytes from the line start, starting at 1, so a multibyte character adds more
  // than one column.
  std::string error_at(const char* p, std::string_view message) const {
    return fmt::format("{} at line {} column {}", message, line_,
                       static_cast<std::size_t>(p - line_start_) + 1);
  }
  std::string eof_or(const char* p, std::string_view eof_message, std::string_view message) {
    return error_at(p, p == end_ ? eof_message : message);
  }

  std::uint32_t offset(const char* p) const { return static_cast<std::uint32_t>(p - begin_); }

  // p is at the opening quote. Unescapes in place; on success p is past the closing quote.
  bool parse_string(char*& p, std::string& error);
  bool parse_number(char*& p, std::string& error);
  // Finishes the open container: `a` becomes one past its last descendant, and the count goes into
  // a payload that was pushed as zero. The count fits in 28 bits because each element takes at
  // least one byte of a text capped at kMaxTextBytes.
  void close_container(char*& p) {
    --depth_;
    Node& open = doc_.nodes[stack_[depth_]];
    open.a = static_cast<std::uint32_t>(count_);
    open.b |= counts_[depth_];
    ++p;
  }

  detail::DocumentData& doc_;
  char* const begin_;
  char* const end_;
  std::size_t line_ = 1;
  const char* line_start_;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  std::size_t depth_ = 0;
  const std::size_t max_depth_;
  const std::size_t expected_nodes_;
  std::vector<std::uint32_t> stack_;   // node index of each open container
  std::vector<std::uint32_t> counts_;  // elements seen in each open container
};

bool Parser::parse_string(char*& p, std::string& error) {
  char* const start = ++p;
  while (kPlainStringByte[static_cast<unsigned char>(*p)]) ++p;
  char* w = p;
  // The loop ends only at the closing quote. The terminating NUL is a control character, so an
  // unclosed string fails in the branch below and gets the EOF message.
  while (*p != '"') {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      const char e = p[1];
      char out;
      switch (e) {
        case '"': out = '"'; break;
        case '\\': out = '\\'; break;
        case '/': out = '/'; break;
        case 'b': out = '\b'; break;
        case 'f': out = '\f'; break;
        case 'n': out = '\n'; break;
        case 'r': out = '\r'; break;
        case 't': out = '\t'; break;
        case 'u': {
          int cp = read_hex4(p + 2);
          if (cp < 0) {
            error = eof_or(p, "EOF while parsing a string", "invalid \\u escape");
            return false;
          }
          p += 6;
          // Surrogate code points cannot stand alone, and a trailing surrogate is never valid
          // first.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            error = error_at(p, "lone trailing surrogate in hex escape");
            return false;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            const int low = (p[0] == '\\' && p[1] == 'u') ? read_hex4(p + 2) : -1;
            if (low < 0xDC00 || low > 0xDFFF) {
              error = error_at(p, "lone leading surrogate in hex escape");
              return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
          }
          w = put_utf8(w, static_cast<std::uint32_t>(cp));
          continue;
        }
        default:
          error = eof_or(p + 1, "EOF while parsing a string", "invalid escape");
          return false;
      }
      *w++ = out;
      p += 2;
    } else if (c < 0x20) {
      error = eof_or(p, "EOF while parsing a string",
                     "control character (\\u0000-\\u001F) found while parsing a string");
      return false;
    } else {
      // Copy a run of plain bytes down over the room freed by escapes.
      char* run = p;
      while (kPlainStringByte[static_cast<unsigned char>(*p)]) ++p;
      std::memmove(w, run, static_cast<std::size_t>(p - run));
      w += p - run;
    }
  }
  // The length is the unescaped length. Bytes between w and the closing quote are left in the text
  // but lie outside the string's view.
  if (!push(make_node(Tag::String, offset(start), static_cast<std::uint32_t>(w - start)))) {
    error = "out of memory while parsing JSON";
    return false;
  }
  ++p;
  return true;
}

// Follows JSON number syntax, which has no leading '+', no leading zeros and requires a digit
// after '.' and after 'e'. It then picks SmallUInt, UInt, Int or Float.
bool Parser::parse_number(char*& p, std::string& error) {
  char* const start = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  // A leading 0 is a whole integer part, so in "01" the trailing '1' is reported later as an
  // error.
  if (*p == '0') {
    ++p;
  } else if (is_digit(*p)) {
    while (is_digit(*p)) ++p;
  } else {
    error = eof_or(p, "EOF while parsing a value", "invalid number");
    return false;
  }
  const std::size_t digit_count = static_cast<std::size_t>(p - digits);
  bool is_float = false;
  if (*p == '.') {
    ++p;
    if (!is_digit(*p)) {
      error = eof_or(p, "EOF while parsing a value", "invalid number");
      return false;
    }
    while (is_digit(*p)) ++p;
    is_float = true;
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!is_digit(*p)) {
      error = eof_or(p, "EOF while parsing a value", "invalid number");
      return false;
    }
    while (is_digit(*p)) ++p;
    is_float = true;
  }
  const auto token_length = static_cast<std::uint32_t>(p - start);
  Node node;
  // Nineteen digits stay below 10^19, which is less than 2^64, so v cannot overflow.
  if (!is_float && digit_count <= 19) {
    std::uint64_t v = 0;
    for (const char* d = digits; d < digits + digit_count; ++d) v = v * 10 + (*d - '0');
    if (!negative) {
      // 4294967295 is kept in the node as SmallUInt; 4294967296 keeps its token as UInt.
      node = v <= 0xFFFFFFFFu ? make_node(Tag::SmallUInt, static_cast<std::uint32_t>(v), 0)
                              : make_node(Tag::UInt, offset(start), token_length);
    } else if (v != 0 && v <= (std::uint64_t{1} << 63)) {
      // v ranges from 1 to 2^63, so -9223372036854775808 is an Int and -9223372036854775809
      // becomes a Float.
      node = make_node(Tag::Int, offset(start), token_length);
    } else {
      // "-0" must read back as minus zero, so it is stored as a Float.
      is_float = true;  // minus zero, or below the signed range
    }
  } else if (!is_float && !negative && digit_count == 20 &&
             std::memcmp(digits, "18446744073709551615", 20) <= 0) {
    // Both digit strings are 20 bytes long, so byte order is numeric order: 18446744073709551615
    // is a UInt and 18446744073709551616 becomes a Float.
    node = make_node(Tag::UInt, offset(start), token_length);
  } else {
    is_float = true;
  }
  if (is_float) {
    double value;
    // The converted value is discarded; this call only finds numbers that are too large. Accessors
    // parse the token again.
    const auto result = std::from_chars(start, p, value);
    if (result.ec == std::errc::result_out_of_range &&
        !underflows(std::string_view(start, token_length))) {
      error = error_at(start, "number out of range");
      return false;
    }
    node = make_node(Tag::Float, offset(start), token_length);
  }
  if (!push(node)) {
    error = "out of memory while parsing JSON";
    return false;
  }
  return true;
}

std::string Parser::run() {
  // Without a hint, room is made for one node per eight bytes: an 800-byte text starts with 116.
  capacity_ = (expected_nodes_ != 0 ? expected_nodes_ : doc_.text.size() / 8) + 16;
  doc_.nodes = static_cast<Node*>(std::malloc(capacity_ * sizeof(Node)));
  if (doc_.nodes == nullptr) return "out of memory while parsing JSON";
  prefault_pages(doc_.nodes, capacity_ * sizeof(Node));

  std::string error;
  char* p = skip_ws(begin_);
  State state = State::Value;
  for (;;) {
    switch (state) {
      case State::Value: {
        const char c = *p;
        switch (c) {
          case '{':
          case '[': {
            // stack_ and counts_ have max_depth_ slots, so this check also keeps the writes below
            // in bounds.
            if (depth_ == max_depth_) return error_at(p, "recursion limit exceeded");
            stack_[depth_] = static_cast<std::uint32_t>(count_);
            counts_[depth_] = 0;
            ++depth_;
            if (!push(make_node(c == '{' ? Tag::Object : Tag::Array, 0, 0)))
              return "out of memory while parsing JSON";
            p = skip_ws(p + 1);
            const char close = c == '{' ? '}' : ']';
            // An empty container is closed here, so an element count of zero needs no further
            // state.
            if (*p == close) {
              close_container(p);
              state = State::AfterValue;
            } else {
              state = c == '{' ? State::Key : State::Value;
            }
            break;
          }
          case '"':
            if (!parse_string(p, error)) return error;
            state = State::AfterValue;
            break;
          case 't':
          case 'f':
          case 'n': {
            const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            // p[0] already matched. A mismatch, including the NUL at the end of the text, stops
            // the loop before it can read further.
            for (std::size_t i = 1; i < word.size(); ++i) {
              if (p[i] != word[i])
                return eof_or(p + i, "EOF while parsing a value", "expected value");
            }
            const Tag tag = c == 't' ? Tag::True : c == 'f' ? Tag::False : Tag::Null;
            if (!push(make_node(tag, 0, 0))) return "out of memory while parsing JSON";
            p += word.size();
            state = State::AfterValue;
            break;
          }
          default:
            if (c == '-' || is_digit(c)) {
              if (!parse_number(p, error)) return error;
              state = State::AfterValue;
              break;
            }
            return eof_or(p, "EOF while parsing a value", "expected value");
        }
        break;
      }
      case State::Key: {
        // The key node is pushed before the value's nodes, which is the key-then-value layout that
        // for_each_member_as_written walks.
        if (*p != '"') return eof_or(p, "EOF while parsing an object", "key must be a string");
        if (!parse_string(p, error)) return error;
        p = skip_ws(p);
        if (*p != ':') return eof_or(p, "EOF while parsing an object", "expected `:`");
        p = skip_ws(p + 1);
        state = State::Value;
        break;
      }
      case State::AfterValue: {
        p = skip_ws(p);
        // Only at depth 0 has the top-level value ended; anything other than the end of text after
        // it is an error.
        if (depth_ == 0) {
          if (p != end_) return error_at(p, "trailing characters");
          doc_.node_count = count_;
          return {};
        }
        // Counts one element, or in an object one key with its value. A container that has just
        // closed counts here as its parent's element.
        ++counts_[depth_ - 1];
        const bool in_object = doc_.nodes[stack_[depth_ - 1]].tag() == Tag::Object;
        const char close = in_object ? '}' : ']';
        if (*p == ',') {
          p = skip_ws(p + 1);
          // JSON forbids a comma before a closing bracket, as in "[1,]".
          if (*p == close) return error_at(p, "trailing comma");
          state = in_object ? State::Key : State::Value;
        } else if (*p == close) {
          close_container(p);
        } else if (in_object) {
          return eof_or(p, "EOF while parsing an object", "expected `,` or `}`");
        } else {
          return eof_or(p, "EOF while parsing a list", "expected `,` or `]`");
        }
        break;
      }
    }
  }
}

// There is no overflow check, because it is only called on tokens that the parser has already
// bounded to 64 bits.
std::uint64_t parse_digits(std::string_view digits) {
  std::uint64_t v = 0;
  for (char d : digits) v = v * 10 + static_cast<std::uint64_t>(d - '0');
  return v;
}

void append_escaped_for_display(std::string& out, std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
}

}  // namespace

Result<Document, std::string> parse(std::string text, const ParseOptions& options) {
  // Node lengths and offsets have only 28 bits, so longer texts are refused before parsing.
  if (text.size() > kMaxTextBytes)
    return fail(fmt::format("JSON text is longer than {} bytes", kMaxTextBytes));
  // Checking the whole text once here means each string the parser slices out is valid UTF-8, even
  // where escapes were rewritten.
  if (!simdjson::validate_utf8(text.data(), text.size()))
    return fail(std::string("JSON text is not valid UTF-8"));
  auto data = std::make_unique<detail::DocumentData>();
  data->text = std::move(text);
  // DocumentData lives on the heap, so when the Document is moved, the pointers held by Values
  // still point to the same data.
  Parser parser(*data, options.max_depth, options.expected_nodes);
  std::string error = parser.run();
  if (!error.empty()) return fail(std::move(error));
  return detail::DocumentAccess::make(std::move(data));
}

std::uint64_t Value::as_uint() const noexcept {
  const detail::Node& n = node();
  // A UInt token may be up to 20 digits, but the parser has checked that it is no larger than
  // 2^64-1.
  return n.tag() == Tag::SmallUInt ? n.a : parse_digits(token());
}

std::int64_t Value::as_int() const noexcept {
  // substr(1) drops the '-'. A magnitude of 2^63 is handled apart, because negating it as int64
  // would overflow.
  const std::uint64_t magnitude = parse_digits(token().substr(1));
  return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
}

double Value::as_double() const noexcept {
  switch (tag()) {
    case Tag::SmallUInt:
    case Tag::UInt: return static_cast<double>(as_uint());
    case Tag::Int: return static_cast<double>(as_int());
    case Tag::Float: {
      const std::string_view t = token();
      double value = 0;
      const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
      // Parsing already refused numbers that were too large, so an out-of-range result here is an
      // underflow: "-1e-400" gives -0.0.
      if (result.ec == std::errc::result_out_of_range) return t[0] == '-' ? -0.0 : 0.0;
      return value;
    }
    default: return 0;
  }
}

std::vector<Member> Value::members() const {
  std::vector<Member> out;
  if (!is_object()) return out;
  out.reserve(size());
  for_each_member_as_written([&](std::string_view key, Value value) {
    out.push_back({key, value});
  });
  // The stable sort keeps text order among equal keys, so the last of each run is the last one
  // written.
  std::stable_sort(out.begin(), out.end(),
                   [](const Member& x, const Member& y) { return x.key < y.key; });
  // Of a run of equal keys, the last one written stays.
  std::size_t kept = 0;
  // {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3 and keeps a:2, b:3.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i + 1 < out.size() && out[i + 1].key == out[i].key) continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
  return out;
}

std::optional<Value> Value::find(std::string_view key) const noexcept {
  std::optional<Value> found;
  if (!is_object()) return found;
  // Every match overwrites the one before, so the last value for the key wins. Each call scans the
  // whole object.
  for_each_member_as_written([&](std::string_view k, Value value) {
    if (k == key) found = value;
  });
  return found;
}

std::uint64_t text_node_count(Value value) noexcept {
  const detail::DocumentData& doc = *value.document();
  // Only nodes inside this value's subtree are visited.
  const std::uint32_t end = detail::next_sibling(doc, value.index());
  std::uint64_t count = 0;
  for (std::uint32_t i = value.index(); i < end; ++i) {
    const Node& n = doc.nodes[i];
    switch (n.tag()) {
      case Tag::String: ++count; break;
      case Tag::Array:
      // n elements have n-1 commas, and the container adds one, which gives n; an empty container
      // counts 1. For [1,"a",[]] that is 3, plus 1 for the string and 1 for the empty array, which
      // makes 5.
      case Tag::Object: count += n.payload() > 0 ? n.payload() : 1; break;
      default: break;
    }
  }
  return count;
}

std::string found_text(Value value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return fmt::format("integer `{}`", value.as_uint());
    case Kind::Int: return fmt::format("integer `{}`", value.as_int());
    case Kind::Float: {
      char buf[64];
      const auto result = std::to_chars(buf, buf + sizeof buf, value.as_double());
      std::string digits(buf, result.ptr);
      // Integral values get ".0" so that 1000 shows as "1000.0". Forms with an exponent, "inf" or
      // "nan" are left as they are.
      if (digits.find_first_of(".eni") == std::string::npos) digits += ".0";
      return fmt::format("floating point `{}`", digits);
    }
    case Kind::String: {
      std::string out = "string \"";
      append_escaped_for_display(out, value.as_string());
      out += '"';
      return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return {};
}

}  // namespace tolvane::json
