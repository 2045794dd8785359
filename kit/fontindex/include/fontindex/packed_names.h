#pragma once

// The packed JSON form of a face's names: every distinct text once, and the name fields and
// localized entries as indices into that list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fontindex/face_record.h"
#include "json/json.h"

namespace tolvane {

// As read, the texts are views into the parsed document; they are copied into FaceNames.
struct OwnedPacked {
  std::vector<std::string_view> strings;
  // One entry per name field in field order: the index of its text, or null when absent.
  std::vector<std::optional<std::uint64_t>> fields;
  // One entry per localized name in list order: language index, name ID, value index.
  std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint64_t>> localized;
};

template <>
struct json::Record<OwnedPacked> {
  static constexpr std::string_view name = "OwnedPacked";
  static constexpr auto fields = std::tuple{json::field("strings", &OwnedPacked::strings),
                                            json::field("fields", &OwnedPacked::fields),
                                            json::field("localized", &OwnedPacked::localized)};
};

// Bounds of a packed value being read back.
inline constexpr std::size_t kMaxPackedLocalizedNames = 65'535;
inline constexpr std::uint64_t kMaxPackedNameBytes = 67'108'864;  // 64 MiB expanded

// Writes the packed object. Texts are interned in this order: the name fields in field order,
// then each localized entry's language and value.
void write_face_names(json::Writer& out, const FaceNames& names);

// Reads a packed value (object or array form) and rebuilds the names. Besides the reader's own
// texts: "name record count" (more than 65,535 localized entries, or not exactly 19 fields),
// "name string index" (an index past the strings), "decoded name byte limit" (the texts named
// by all indices add up to more than 64 MiB). Localized entries keep their stored order.
json::JsonResult<FaceNames> face_names_from_packed(json::Value value);

// FaceNames always appear in JSON in their packed form.
template <>
struct json::Codec<FaceNames> {
  static json::JsonResult<FaceNames> read(json::Value value, const json::ReadOptions&) {
    return face_names_from_packed(value);
  }
  static void write(json::Writer& out, const FaceNames& names) { write_face_names(out, names); }
};

}  // namespace tolvane
