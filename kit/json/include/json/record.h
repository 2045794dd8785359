#pragma once

// Records: a struct declares its fields once, in declaration order, and is then read from an
// object or an array and written as an object. See json/json.h for an example.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/codec.h"

namespace tolvane::json {

// What happens when a field is not given.
enum class Missing : std::uint8_t {
  Required,       // object without the key: "missing field `key`"; array too short: invalid length
  Default,        // object without the key: the field keeps its value in R{}; array too short:
                  // invalid length (the element must be there, null for an absent optional)
  DefaultAlways,  // as Default, and an array that ends before the field also leaves the default
                  // (reading goes on with the next field)
};

template <class R, class T, class C = Codec<T>>
struct Field {
  using Type = T;
  using FieldCodec = C;

  std::string_view key;
  T R::*member;
  // An optional field may be missing from the object form.
  Missing missing = detail::kIsOptional<T> ? Missing::Default : Missing::Required;
  // Write nothing, not even the key, for an absent optional.
  bool omit_when_absent = false;

  // The same field read and written by another codec (a struct with the two static functions
  // of Codec<T>).
  template <class C2>
  constexpr Field<R, T, C2> with() const {
    return {key, member, missing, omit_when_absent};
  }
  constexpr Field defaulted() const { return copy_with(Missing::Default, omit_when_absent); }
  constexpr Field defaulted_always() const {
    return copy_with(Missing::DefaultAlways, omit_when_absent);
  }
  constexpr Field omitted_when_absent() const requires detail::kIsOptional<T> {
    return copy_with(missing, true);
  }

 private:
  constexpr Field copy_with(Missing m, bool omit) const {
    Field f = *this;
    f.missing = m;
    f.omit_when_absent = omit;
    return f;
  }
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
  return Field<R, T>{key, member};
}

// Specialise for a record type:
//   static constexpr std::string_view name = "Stamp";   // errors say "struct Stamp"
//   static constexpr auto fields = std::tuple{json::field("size", &Stamp::size), ...};
template <class R>
struct Record;

namespace detail {

std::string struct_text(std::string_view name);                        // "struct Axis"
std::string struct_length_text(std::string_view name, std::size_t n);  // "... with 5 elements"

template <class R>
struct RecordInfo {
  using Fields = std::remove_cvref_t<decltype(Record<R>::fields)>;
  static constexpr std::size_t kSize = std::tuple_size_v<Fields>;
  using Reader = JsonResult<void> (*)(R&, Value, const ReadOptions&);

  template <std::size_t I>
  static JsonResult<void> read_field(R& out, Value value, const ReadOptions& options) {
    constexpr auto& f = std::get<I>(Record<R>::fields);
    using F = std::remove_cvref_t<decltype(f)>;
    auto r = F::FieldCodec::read(value, options);
    if (!r) [[unlikely]]
      return fail(std::move(r).error());
    out.*(f.member) = std::move(*r);
    return {};
  }

  template <std::size_t I>
  static void write_field(Writer& out, const R& record) {
    constexpr auto& f = std::get<I>(Record<R>::fields);
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = record.*(f.member);
    if constexpr (kIsOptional<typename F::Type>) {
      if (f.omit_when_absent && !value) return;
    }
    out.key(f.key);
    F::FieldCodec::write(out, value);
  }

  template <std::size_t... I>
  static constexpr auto make_tables(std::index_sequence<I...>) {
    struct Tables {
      std::array<std::string_view, kSize> keys;
      std::array<Missing, kSize> missing;
      std::array<Reader, kSize> readers;
      std::array<std::uint16_t, kSize> by_key;  // field indices in ascending byte order of keys
    };
    Tables t{{std::get<I>(Record<R>::fields).key...},
             {std::get<I>(Record<R>::fields).missing...},
             {&read_field<I>...},
             {static_cast<std::uint16_t>(I)...}};
    std::sort(t.by_key.begin(), t.by_key.end(),
              [&](std::uint16_t x, std::uint16_t y) { return t.keys[x] < t.keys[y]; });
    return t;
  }

  static constexpr auto kTables = make_tables(std::make_index_sequence<kSize>{});

  static constexpr bool keys_unique() {
    for (std::size_t i = 1; i < kSize; ++i)
      if (kTables.keys[kTables.by_key[i - 1]] == kTables.keys[kTables.by_key[i]]) return false;
    return true;
  }
  static_assert(keys_unique(), "a record declares a key twice");

  // The field with this key, or -1.
  static int lookup(std::string_view key) noexcept {
    std::size_t lo = 0, hi = kSize;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::uint16_t field = kTables.by_key[mid];
      const int c = key.compare(kTables.keys[field]);
      if (c == 0) return field;
      if (c < 0) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return -1;
  }

  static JsonResult<R> read(Value value, const ReadOptions& options) {
    // Filled in place, so that the record is not moved on its way out.
    JsonResult<R> result(std::in_place);
    R& out = *result;
    if (value.is_object()) {
      // Node index of each field's value (0, the root, is never a member's value).
      std::array<std::uint32_t, kSize> at{};
      std::string_view repeated;
      // Texts we write list the keys in declaration order, so the field after the last one
      // found is tried first.
      std::size_t next = 0;
      value.for_each_member_as_written([&](std::string_view key, Value member) {
        const int i = next < kSize && same_text(kTables.keys[next], key) ? static_cast<int>(next)
                                                                         : lookup(key);
        if (i < 0) return;
        next = static_cast<std::size_t>(i) + 1;
        if (at[i] != 0 && options.strict && repeated.empty()) repeated = kTables.keys[i];
        at[i] = member.index();
      });
      if (!repeated.empty()) return fail(duplicate_field(repeated));
      // Values in the byte order of their keys, so the first bad one in that order is reported.
      for (const std::uint16_t i : kTables.by_key) {
        if (at[i] == 0) continue;
        auto r = kTables.readers[i](out, Value(value.document(), at[i]), options);
        if (!r) [[unlikely]]
          return fail(std::move(r).error());
      }
      for (std::size_t i = 0; i < kSize; ++i) {
        if (at[i] == 0 && kTables.missing[i] == Missing::Required)
          return fail(missing_field(kTables.keys[i]));
      }
      return result;
    }
    if (value.is_array()) {
      auto it = value.elements().begin();
      const auto end = value.elements().end();
      for (std::size_t i = 0; i < kSize; ++i) {
        if (it == end) {
          if (kTables.missing[i] == Missing::DefaultAlways) continue;
          return fail(invalid_length(i, struct_length_text(Record<R>::name, kSize)));
        }
        auto r = kTables.readers[i](out, *it, options);
        if (!r) [[unlikely]]
          return fail(std::move(r).error());
        ++it;
      }
      if (it != end) return fail(invalid_length(value.size(), kFewerElements));
      return result;
    }
    return fail(invalid_type(value, struct_text(Record<R>::name)));
  }

  static void write(Writer& out, const R& record) {
    out.begin_object();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_field<I>(out, record), ...);
    }
    (std::make_index_sequence<kSize>{});
    out.end_object();
  }
};

}  // namespace detail

template <class R>
requires requires {
  Record<R>::fields;
}
struct Codec<R> {
  static JsonResult<R> read(Value value, const ReadOptions& options) {
    return detail::RecordInfo<R>::read(value, options);
  }
  static void write(Writer& out, const R& record) { detail::RecordInfo<R>::write(out, record); }
};

}  // namespace tolvane::json
