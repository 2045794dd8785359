/*
 * Builds the error texts that readers report and reads enumeration values, which come either as a
 * bare string naming a variant or as an object with exactly one key whose value is the variant's
 * data. It also writes filesystem paths as JSON strings and converts parsed doubles to 32-bit
 * floats. Each message builder only formats text; the caller decides when to return it.
 */
#include "json/codec.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "json/record.h"

namespace tolvane::json {

std::string invalid_type(Value found, std::string_view expected) {
  return invalid_type(found_text(found), expected);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

// Two names read "`a` or `b`"; three or more read "one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  std::string list;
  switch (variants.size()) {
    case 0: return fmt::format("unknown variant `{}`, there are no variants", name);
    case 1: list = fmt::format("`{}`", variants[0]); break;
    case 2: list = fmt::format("`{}` or `{}`", variants[0], variants[1]); break;
    default:
      list = "one of ";
      for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) list += ", ";
        list += fmt::format("`{}`", variants[i]);
      }
  }
  return fmt::format("unknown variant `{}`, expected {}", name, list);
}

JsonResult<VariantValue> read_variant(Value value, std::span<const std::string_view> names) {
  // Gives the position of the first name that matches, and that position becomes the variant
  // index.
  const auto index_of = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (detail::same_text(names[i], name)) return i;
    return std::nullopt;
  };
  if (value.is_string()) {
    const std::string_view name = value.as_string();
    const auto index = index_of(name);
    if (!index) return fail(unknown_variant(name, names));
    return VariantValue{*index, std::nullopt};
  }
  if (value.is_object()) {
    // members() has already collapsed repeated keys, so {"A":1,"A":2} counts as one member and
    // reads as variant A with data 2.
    const std::vector<Member> members = value.members();
    // An empty object also fails here, because its member count is zero.
    if (members.size() != 1) return fail(invalid_value("map", "map with a single key"));
    const auto index = index_of(members[0].key);
    if (!index) return fail(unknown_variant(members[0].key, names));
    return VariantValue{*index, members[0].value};
  }
  return fail(invalid_type(value, "string or map"));
}

std::string unit_variant_with_data(Value data) {
  return invalid_type(data, "unit");
}

std::string newtype_variant_without_data() {
  return invalid_type("unit variant", "newtype variant");
}

void Codec<std::filesystem::path>::write(Writer& out, const std::filesystem::path& value) {
  const std::string& bytes = value.native();
  // native() is checked byte for byte, because a path's bytes need not be UTF-8 and the writer
  // takes UTF-8 only.
  if (!is_valid_utf8(bytes)) {
    out.fail("path contains invalid UTF-8 characters");
    // A null still takes the value's place, so any key already written is followed by a value
    // while the failure is carried in the writer.
    out.null();
    return;
  }
  out.string(bytes);
}

namespace detail {

float to_f32(double value) noexcept {
  // Values from halfway between the largest float and 2^128 up round to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Converting a double outside float's range is undefined behaviour, so those values become
  // infinity before the cast; 1e300 gives infinity. NaN fails the comparison and is cast
  // unchanged.
  if (std::fabs(value) >= kOverflow) return value > 0 ? kInfinity : -kInfinity;
  return static_cast<float>(value);
}

std::string fixed_length_text(std::string_view form, std::size_t n) {
  return fmt::format("{} {}", form, n);
}

std::string struct_text(std::string_view name) {
  return fmt::format("struct {}", name);
}

std::string struct_length_text(std::string_view name, std::size_t n) {
  return fmt::format("struct {} with {} elements", name, n);
}

}  // namespace detail
}  // namespace tolvane::json
