#pragma once

#include <expected>
#include <utility>

namespace tolvane {

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
[[nodiscard]] constexpr std::unexpected<std::decay_t<E>> fail(E&& error) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace tolvane

// Evaluates an expected-valued expression; on failure returns its error from the enclosing
// function, otherwise yields the value (or nothing, for expected<void, E>). Uses a statement
// expression, which both g++ and clang accept.
#define TV_TRY(...)                                                   \
  ({                                                                  \
    auto&& tv_try_result_ = (__VA_ARGS__);                            \
    if (!tv_try_result_) [[unlikely]]                                 \
      return ::std::unexpected(::std::move(tv_try_result_).error());  \
    ::std::move(tv_try_result_).value();                              \
  })
