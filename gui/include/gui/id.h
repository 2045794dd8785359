#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tolvane::gui {

// A 64-bit widget identity: a hash of a path of salts. Ids made from the same salts in the same
// region are equal from frame to frame, which is what ties state and interaction to a widget.
class Id {
 public:
  constexpr Id() = default;
  static constexpr Id from_raw(std::uint64_t v) { return Id(v); }
  template <class... Salts>
  static Id make(const Salts&... salts) {
    return Id(kSeed).with(salts...);
  }

  template <class... Salts>
  Id with(const Salts&... salts) const {
    Id id = *this;
    ((id = id.mix(salts)), ...);
    return id;
  }

  constexpr std::uint64_t value() const { return value_; }
  constexpr bool is_null() const { return value_ == 0; }
  friend constexpr bool operator==(Id a, Id b) = default;
  friend constexpr auto operator<=>(Id a, Id b) = default;

 private:
  static constexpr std::uint64_t kSeed = 0x9e3779b97f4a7c15ULL;
  constexpr explicit Id(std::uint64_t v) : value_(v) {}

  Id mix_bytes(const void* data, std::size_t n, std::uint64_t tag) const;
  Id mix(std::string_view s) const { return mix_bytes(s.data(), s.size(), 1); }
  Id mix(const char* s) const { return mix(std::string_view(s)); }
  template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>) Id mix(T v)
  const {
    auto wide = static_cast<std::uint64_t>(v);
    return mix_bytes(&wide, sizeof wide, 2);
  }
  Id mix(float v) const {
    auto bits = std::bit_cast<std::uint32_t>(v);
    return mix_bytes(&bits, sizeof bits, 3);
  }
  Id mix(Id other) const { return mix_bytes(&other.value_, sizeof other.value_, 4); }

  std::uint64_t value_ = 0;
};

struct IdHash {
  std::size_t operator()(Id id) const { return static_cast<std::size_t>(id.value()); }
};

}  // namespace tolvane::gui
