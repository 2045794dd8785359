#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tolvane {

// Variant names of an enum, in variant order. Specialised per enum with TOLVANE_ENUM_NAMES;
// record enums use them as their JSON values.
template <class E>
struct EnumNames;

template <class E>
constexpr std::string_view enum_name(E value) {
  const auto i = static_cast<std::size_t>(value);
  return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view{};
}

template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
    if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace tolvane

// Must be used in namespace tolvane.
#define TOLVANE_ENUM_NAMES(E, ...)                                                      \
  template <>                                                                           \
  struct EnumNames<E> {                                                                 \
    static constexpr std::array names = std::to_array<std::string_view>({__VA_ARGS__}); \
  }
