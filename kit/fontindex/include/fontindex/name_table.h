#pragma once

// The OpenType name table: every record decoded into FaceNames, and single names by ID.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

// How a name record's string is decoded, from its platform and encoding IDs.
enum class NameEncoding : std::uint8_t { Utf16be, MacRoman, None };

// One name per name ID, chosen as `name_string_by_id` picks it: the first record tagged
// "en-US", else the first tagged "en", else the first without a language tag, else the first.
// Filled by `parse_name_table` in the same pass that reads the records, so a face reads its
// record array once however many names are looked up later. Holds views into the name table's
// bytes, which must outlive it. A default-constructed index has no names (a face without a
// name table).
class NameIndex {
 public:
  struct Entry {
    std::uint16_t name_id = 0;
    NameEncoding encoding = NameEncoding::None;
    ByteView string;
  };

  const Entry* find(std::uint16_t name_id) const;
  bool empty() const { return entries_.empty(); }

 private:
  friend class NameIndexBuilder;
  std::vector<Entry> entries_;  // ascending by name_id, one per ID
};

// Reads a face's whole name table (`name_table`: the table's bytes from the face's table map).
// Every record costs one work item and 6 metadata bytes per byte of its string; the record
// count is bounded by `max_name_records` before any record is read. The first failure ends the
// parse ("table bounds", the NameRecords limit, "name", "name records", "name string", or a
// limit of the budget). When `index` is given it is filled for later `name_string_by_id` calls;
// it is left untouched on failure.
FontResult<FaceNames> parse_name_table(ByteView name_table, Budget& budget,
                                       NameIndex* index = nullptr);

// The text of one name ID from an index that `parse_name_table` filled, or nothing when the
// table has no record of that ID (then nothing is charged). Charges one work item per decoded
// character and then the text's UTF-8 length as metadata; fails only with the budget's limits.
FontResult<std::optional<std::string>> name_string_by_id(const NameIndex& index,
                                                         std::uint16_t name_id, Budget& budget);

// UTF-16BE to UTF-8. An odd last byte is ignored; an unpaired surrogate becomes U+FFFD (a high
// surrogate not followed by a low one does not swallow the unit after it).
std::string decode_utf16be_name(ByteView bytes);

// Mac OS Roman to UTF-8, one character per byte (Apple's current table: 0xDB is U+20AC).
std::string decode_mac_roman_name(ByteView bytes);

}  // namespace tolvane
