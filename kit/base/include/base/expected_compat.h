/*
 * Holds either a value or an error in a std::variant whose index 0 is the value and index 1 the
 * error, with unexpected<E> as the wrapper that marks an error when an expected is built. Building
 * from an unexpected always selects the error alternative, so a T that could itself be built from
 * E still lands on the right side. The void specialisation keeps std::monostate where the value
 * would be. Every comparison first checks that both sides hold the same alternative, then compares
 * what they hold.
 */
#pragma once

// A stand-in for std::expected where the standard library does not offer it to the compiler:
// libstdc++ 12 hides <expected> from clang 14 (its concepts support is one revision short), and
// clang 14 builds the fuzz targets. Only what the project uses, with the standard meaning.

#include <type_traits>
#include <utility>
#include <variant>

namespace tolvane::compat {

template <class E>
class unexpected {
 public:
  // The constraint keeps this template from taking over the copy and move of an unexpected, which
  // would otherwise wrap it in a second layer.
  template <class G = E>
  requires(!std::is_same_v<std::remove_cvref_t<G>, unexpected> &&
           std::is_constructible_v<E, G>) constexpr explicit unexpected(G&& error)
      : error_(std::forward<G>(error)) {}

  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

  // Compares across error types, so an unexpected<int> and an unexpected<long> are equal when
  // their errors are.
  template <class G>
  friend constexpr bool operator==(const unexpected& a, const unexpected<G>& b) {
    return a.error() == b.error();
  }

 private:
  E error_;
};

// Deduces E from the argument, so unexpected(some_error) needs no template argument.
template <class E>
unexpected(E) -> unexpected<E>;

// Used by expected's converting constructor and its value comparison so that an unexpected is
// never taken for a value.
template <class T>
inline constexpr bool is_unexpected = false;
template <class E>
inline constexpr bool is_unexpected<unexpected<E>> = true;

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  // A default-constructed expected holds a value-initialised T, not an error.
  constexpr expected() requires std::is_default_constructible_v<T> : v_(std::in_place_index<0>) {}

  // Leaves expected itself, in_place_t and any unexpected to their own constructors; it is
  // explicit exactly when U does not convert implicitly to T.
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, expected> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> &&
           !is_unexpected<std::remove_cvref_t<U>> &&
           std::is_constructible_v<T, U>) constexpr explicit(!std::is_convertible_v<U, T>)
      expected(U&& value)
      : v_(std::in_place_index<0>, std::forward<U>(value)) {}

  template <class... Args>
  constexpr explicit expected(std::in_place_t, Args&&... args)
      : v_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  template <class G>
  constexpr expected(const unexpected<G>& u) : v_(std::in_place_index<1>, u.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u).error()) {}

  constexpr bool has_value() const noexcept { return v_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // Like std::expected, value() on an error throws (here std::bad_variant_access).
  constexpr T& value() & { return std::get<0>(v_); }
  constexpr const T& value() const& { return std::get<0>(v_); }
  constexpr T&& value() && { return std::get<0>(std::move(v_)); }
  constexpr const T&& value() const&& { return std::get<0>(std::move(v_)); }

  // Precondition: an error is held; get_if is dereferenced without a check, unlike value().
  constexpr E& error() & { return *std::get_if<1>(&v_); }
  constexpr const E& error() const& { return *std::get_if<1>(&v_); }
  constexpr E&& error() && { return std::move(*std::get_if<1>(&v_)); }

  // The same precondition as error(), on the value side.
  constexpr T& operator*() & { return *std::get_if<0>(&v_); }
  constexpr const T& operator*() const& { return *std::get_if<0>(&v_); }
  constexpr T&& operator*() && { return std::move(*std::get_if<0>(&v_)); }
  constexpr T* operator->() { return std::get_if<0>(&v_); }
  constexpr const T* operator->() const { return std::get_if<0>(&v_); }

  // Returns a copy of the value, or `other` converted to T; the && overload moves the value out
  // instead.
  template <class U>
  constexpr T value_or(U&& other) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(other));
  }
  template <class U>
  constexpr T value_or(U&& other) && {
    return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(other));
  }

  // False when one side holds a value and the other an error; otherwise compares the two values or
  // the two errors.
  template <class U, class G>
  friend constexpr bool operator==(const expected& a, const expected<U, G>& b) {
    if (a.has_value() != b.has_value()) return false;
    return a.has_value() ? *a == *b : a.error() == b.error();
  }
  // A bare value equals only an expected that holds an equal value; an expected holding an error
  // never matches.
  template <class U>
  requires(!is_unexpected<U>) friend constexpr bool operator==(const expected& a, const U& value) {
    return a.has_value() && *a == value;
  }
  template <class G>
  friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
    return !a.has_value() && a.error() == u.error();
  }

 private:
  std::variant<T, E> v_;
};

template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr expected() noexcept : v_(std::in_place_index<0>) {}
  template <class G>
  constexpr expected(const unexpected<G>& u) : v_(std::in_place_index<1>, u.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u).error()) {}

  constexpr bool has_value() const noexcept { return v_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  // Throws std::bad_variant_access when an error is held; otherwise it does nothing.
  constexpr void value() const { std::get<0>(v_); }

  constexpr E& error() & { return *std::get_if<1>(&v_); }
  constexpr const E& error() const& { return *std::get_if<1>(&v_); }
  constexpr E&& error() && { return std::move(*std::get_if<1>(&v_)); }

  template <class G>
  friend constexpr bool operator==(const expected& a, const expected<void, G>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Two successes are always equal; two errors are compared.
    return a.has_value() || a.error() == b.error();
  }
  template <class G>
  friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
    return !a.has_value() && a.error() == u.error();
  }

 private:
  std::variant<std::monostate, E> v_;
};

}  // namespace tolvane::compat
