#pragma once

#include <type_traits>
#include <utility>

#if __has_include(<expected>)
#include <expected>
#endif

#if defined(__cpp_lib_expected)
namespace tolvane {
template <class T, class E>
using Result = std::expected<T, E>;
template <class E>
using Unexpected = std::unexpected<E>;
}  // namespace tolvane
#else
#include "base/expected_compat.h"
namespace tolvane {
template <class T, class E>
using Result = compat::expected<T, E>;
template <class E>
using Unexpected = compat::unexpected<E>;
}  // namespace tolvane
#endif

namespace tolvane {

template <class E>
[[nodiscard]] constexpr Unexpected<std::decay_t<E>> fail(E&& error) {
  return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace tolvane

// Evaluates an expected-valued expression; on failure returns its error from the enclosing
// function, otherwise yields the value (or nothing, for expected<void, E>). Uses a statement
// expression, which both g++ and clang accept.
#define TV_TRY(...)                                                \
  ({                                                               \
    auto&& tv_try_result_ = (__VA_ARGS__);                         \
    if (!tv_try_result_) [[unlikely]]                              \
      return ::tolvane::fail(::std::move(tv_try_result_).error()); \
    ::std::move(tv_try_result_).value();                           \
  })
