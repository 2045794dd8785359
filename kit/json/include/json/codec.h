#pragma once

// Typed reading and writing of JSON values: the fixed error texts, and Codec<T> for every field
// type. See json/json.h for the overview and json/record.h for records.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "base/result.h"
#include "json/value.h"
#include "json/writer.h"

namespace tolvane::json {

template <class T>
using JsonResult = Result<T, std::string>;

struct ReadOptions {
  // Refuse a record object that gives one of the record's keys twice ("duplicate field `{}`").
  // Otherwise the last value given counts. Applies to every record read below this one; map
  // values (Codec<std::map<...>>) always keep the last value.
  bool strict = false;
};

// ---- Error texts ----

// "invalid type: {found}, expected {expected}"
std::string invalid_type(Value found, std::string_view expected);
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `{key}`"
std::string missing_field(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field(std::string_view key);
// "unknown variant `{name}`, expected {list}": "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants);

// The expectation of an array that has more elements than its type takes.
inline constexpr std::string_view kFewerElements = "fewer elements in array";

// ---- Codec<T>: how a type is read and written ----
//
//   static JsonResult<T> read(Value, const ReadOptions&);
//   static void write(Writer&, const T&);
//
// Provided for bool, the integer types, float, std::string, std::string_view (reading only;
// the view lives as long as the Document), std::filesystem::path, std::optional, std::vector,
// std::array, std::pair, std::tuple, std::map<std::string, T>, enums with TOLVANE_ENUM_NAMES
// and records declared with json::Record (json/record.h). A field may name its own codec.

template <class T>
struct Codec;

template <class T>
JsonResult<T> read(Value value, const ReadOptions& options = {}) {
  return Codec<T>::read(value, options);
}

template <class T>
void write(Writer& out, const T& value) {
  Codec<T>::write(out, value);
}

// Parses a whole text (nesting depth 128) and reads it as T; the error is the parser's or the
// reader's text.
template <class T>
JsonResult<T> read_text(std::string text, const ReadOptions& options = {}) {
  auto doc = parse(std::move(text));
  if (!doc) return fail(std::move(doc).error());
  return Codec<T>::read(doc->root(), options);
}

// Writes a value as a new text, or gives the writer's error.
template <class T>
JsonResult<std::string> write_text(const T& value,
                                   Writer::Layout layout = Writer::Layout::Compact) {
  std::string out;
  Writer writer(out, layout);
  Codec<T>::write(writer, value);
  if (!writer.ok()) return fail(writer.error());
  return out;
}

namespace detail {

// Equality of short texts without a library call.
inline bool same_text(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                      !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                      !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <JsonInteger T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

// The 32-bit float nearest to a 64-bit one; beyond the 32-bit range, the infinity of its sign.
float to_f32(double value) noexcept;

std::string fixed_length_text(std::string_view form, std::size_t n);  // "a tuple of size 4"

template <class T>
JsonResult<void> read_into(Value value, T& out, const ReadOptions& options) {
  auto r = Codec<T>::read(value, options);
  if (!r) return fail(std::move(r).error());
  out = std::move(*r);
  return {};
}

// Reads an array of exactly N elements with read_element(i, value); errors name `expected`.
template <std::size_t N, class ReadElement>
JsonResult<void> read_fixed(Value value, std::string_view form, ReadElement&& read_element) {
  if (!value.is_array()) return fail(invalid_type(value, fixed_length_text(form, N)));
  auto it = value.elements().begin();
  const auto end = value.elements().end();
  for (std::size_t i = 0; i < N; ++i, ++it) {
    if (it == end) return fail(invalid_length(i, fixed_length_text(form, N)));
    auto r = read_element(i, *it);
    if (!r) return r;
  }
  if (it != end) return fail(invalid_length(value.size(), kFewerElements));
  return {};
}

}  // namespace detail

template <>
struct Codec<bool> {
  static JsonResult<bool> read(Value value, const ReadOptions&) {
    if (!value.is_bool()) return fail(invalid_type(value, "a boolean"));
    return value.as_bool();
  }
  static void write(Writer& out, bool value) { out.boolean(value); }
};

template <detail::JsonInteger T>
struct Codec<T> {
  static constexpr std::string_view kExpected = detail::integer_name<T>();

  static JsonResult<T> read(Value value, const ReadOptions&) {
    switch (value.kind()) {
      case Kind::UInt: {
        const std::uint64_t v = value.as_uint();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return static_cast<T>(v);
        break;
      }
      case Kind::Int: {
        const std::int64_t v = value.as_int();
        if constexpr (std::is_signed_v<T>) {
          if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()))
            return static_cast<T>(v);
        }
        break;
      }
      default: return fail(invalid_type(value, kExpected));
    }
    return fail(invalid_value(found_text(value), kExpected));
  }
  static void write(Writer& out, T value) { out.integer(value); }
};

template <>
struct Codec<float> {
  static JsonResult<float> read(Value value, const ReadOptions&) {
    switch (value.kind()) {
      case Kind::UInt: return static_cast<float>(value.as_uint());
      case Kind::Int: return static_cast<float>(value.as_int());
      case Kind::Float: return detail::to_f32(value.as_double());
      default: return fail(invalid_type(value, "f32"));
    }
  }
  static void write(Writer& out, float value) { out.f32(value); }
};

template <>
struct Codec<std::string> {
  static JsonResult<std::string> read(Value value, const ReadOptions&) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return std::string(value.as_string());
  }
  static void write(Writer& out, const std::string& value) { out.string(value); }
};

template <>
struct Codec<std::string_view> {
  static JsonResult<std::string_view> read(Value value, const ReadOptions&) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.as_string();
  }
  static void write(Writer& out, std::string_view value) { out.string(value); }
};

// A path is written as its bytes, which must be UTF-8.
template <>
struct Codec<std::filesystem::path> {
  static JsonResult<std::filesystem::path> read(Value value, const ReadOptions&) {
    if (!value.is_string()) return fail(invalid_type(value, "path string"));
    return std::filesystem::path(value.as_string());
  }
  static void write(Writer& out, const std::filesystem::path& value);
};

template <class T>
struct Codec<std::optional<T>> {
  static JsonResult<std::optional<T>> read(Value value, const ReadOptions& options) {
    if (value.is_null()) return std::optional<T>();
    auto r = Codec<T>::read(value, options);
    if (!r) return fail(std::move(r).error());
    return std::optional<T>(std::move(*r));
  }
  static void write(Writer& out, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(out, *value);
    } else {
      out.null();
    }
  }
};

// Makes room for the elements of an array about to be read, but for no more than 64 KiB of them
// up front: the length is only what the text claims, and a few bytes of text ("[0,0,0,...]")
// claim millions of large elements that will never be read.
template <class T>
void reserve_elements(std::vector<T>& out, Value array) {
  constexpr std::size_t kMaxElements = std::max<std::size_t>(1, 65536 / sizeof(T));
  out.reserve(std::min(array.size(), kMaxElements));
}

template <class T>
struct Codec<std::vector<T>> {
  static JsonResult<std::vector<T>> read(Value value, const ReadOptions& options) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<T> out;
    reserve_elements(out, value);
    for (Value element : value.elements()) {
      auto r = Codec<T>::read(element, options);
      if (!r) return fail(std::move(r).error());
      out.push_back(std::move(*r));
    }
    return out;
  }
  static void write(Writer& out, const std::vector<T>& value) {
    out.begin_array();
    for (const T& element : value) Codec<T>::write(out, element);
    out.end_array();
  }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static JsonResult<std::array<T, N>> read(Value value, const ReadOptions& options) {
    std::array<T, N> out{};
    auto r = detail::read_fixed<N>(value, "an array of length", [&](std::size_t i, Value element) {
      return detail::read_into(element, out[i], options);
    });
    if (!r) return fail(std::move(r).error());
    return out;
  }
  static void write(Writer& out, const std::array<T, N>& value) {
    out.begin_array();
    for (const T& element : value) Codec<T>::write(out, element);
    out.end_array();
  }
};

// Reads an array of exactly as many elements as places, each into its place by its codec;
// errors name "a tuple of size N". For positional rows of a struct's fields:
//   TableEntry e; auto r = read_tuple(value, options, e.tag, e.checksum, e.offset, e.length);
template <class... T>
JsonResult<void> read_tuple(Value value, const ReadOptions& options, T&... places) {
  return detail::read_fixed<sizeof...(T)>(
      value, "a tuple of size", [&](std::size_t i, Value element) {
        JsonResult<void> result;
        std::size_t index = 0;
        ((index++ == i ? (void)(result = detail::read_into(element, places, options)) : void()),
         ...);
        return result;
      });
}

template <class... T>
struct Codec<std::tuple<T...>> {
  static JsonResult<std::tuple<T...>> read(Value value, const ReadOptions& options) {
    JsonResult<std::tuple<T...>> out(std::in_place);
    auto r = std::apply([&](T&... places) { return read_tuple(value, options, places...); }, *out);
    if (!r) return fail(std::move(r).error());
    return out;
  }
  static void write(Writer& out, const std::tuple<T...>& value) {
    out.begin_array();
    std::apply([&](const T&... element) { (Codec<T>::write(out, element), ...); }, value);
    out.end_array();
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static JsonResult<std::pair<A, B>> read(Value value, const ReadOptions& options) {
    JsonResult<std::pair<A, B>> out(std::in_place);
    auto r = read_tuple(value, options, out->first, out->second);
    if (!r) return fail(std::move(r).error());
    return out;
  }
  static void write(Writer& out, const std::pair<A, B>& value) {
    out.begin_array();
    Codec<A>::write(out, value.first);
    Codec<B>::write(out, value.second);
    out.end_array();
  }
};

// An object read as a map: keys in byte order, a repeated key keeping its last value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static JsonResult<std::map<std::string, T>> read(Value value, const ReadOptions& options) {
    if (!value.is_object()) return fail(invalid_type(value, "a map"));
    std::map<std::string, T> out;
    for (const Member& member : value.members()) {
      auto r = Codec<T>::read(member.value, options);
      if (!r) return fail(std::move(r).error());
      out.emplace_hint(out.end(), std::string(member.key), std::move(*r));
    }
    return out;
  }
  static void write(Writer& out, const std::map<std::string, T>& value) {
    out.begin_object();
    for (const auto& [key, element] : value) {
      out.key(key);
      Codec<T>::write(out, element);
    }
    out.end_object();
  }
};

// ---- Enums ----
//
// A variant is written as its name. It is read from its name as a string, or from an object
// with exactly one key naming it, whose value is the variant's data (null for a variant without
// data). Texts: "string or map" for another JSON type, "map with a single key" for an object of
// another size, "unknown variant ..." for a name that is no variant.

struct VariantValue {
  std::size_t index = 0;      // position of the variant in the names
  std::optional<Value> data;  // the object form's value; absent for the string form
};

JsonResult<VariantValue> read_variant(Value value, std::span<const std::string_view> names);
// The object form gave data to a variant without data: "invalid type: {found}, expected unit".
std::string unit_variant_with_data(Value data);
// A variant with data was given as a bare string:
// "invalid type: unit variant, expected newtype variant".
std::string newtype_variant_without_data();

// Enums without data: every enum that has TOLVANE_ENUM_NAMES.
template <class E>
requires std::is_enum_v<E> && requires {
  EnumNames<E>::names;
}
struct Codec<E> {
  static JsonResult<E> read(Value value, const ReadOptions&) {
    auto variant = read_variant(value, EnumNames<E>::names);
    if (!variant) return fail(std::move(variant).error());
    if (variant->data && !variant->data->is_null())
      return fail(unit_variant_with_data(*variant->data));
    return static_cast<E>(variant->index);
  }
  static void write(Writer& out, E value) { out.string(enum_name(value)); }
};

}  // namespace tolvane::json
