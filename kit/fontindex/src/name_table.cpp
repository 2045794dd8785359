/*
 * Decodes a name table into FaceNames. Each record's string is decoded to UTF-8 and paired with a
 * language tag. For slot name IDs, the record with the best language priority fills the matching
 * FaceNames field, and all records are then sorted into the localized list. When a NameIndex is
 * requested, it keeps one undecoded entry per name ID, chosen by lookup_rank, which
 * name_string_by_id decodes on demand. Each record charges one work item plus metadata bytes.
 */
#include "fontindex/name_table.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/utf8.h"

namespace tolvane {
namespace {

// Entries of the included language table. table_language_tag binary-searches them, so they must be
// in ascending id order.
struct LanguageIdTag {
  std::uint16_t id;
  const char* tag;
};

#include "name_decoding_tables.inc"

// Slots cover name IDs 0 through 22.
constexpr std::uint16_t kLastSlotNameId = 22;

// Platform 0 is always UTF-16BE. Platform 3 is UTF-16BE only with encodings 0, 1 and 10, and
// platform 1 with encoding 0 is MacRoman. Anything else gets None and decodes to empty text.
NameEncoding encoding_of(std::uint16_t platform_id, std::uint16_t encoding_id) {
  if (platform_id == 0) return NameEncoding::Utf16be;
  if (platform_id == 3 && (encoding_id == 0 || encoding_id == 1 || encoding_id == 10))
    return NameEncoding::Utf16be;
  if (platform_id == 1 && encoding_id == 0) return NameEncoding::MacRoman;
  return NameEncoding::None;
}

std::uint16_t unit_at(ByteView bytes, std::size_t unit) {
  // Big-endian unit with no bounds check. Callers keep unit below size / 2.
  return static_cast<std::uint16_t>((bytes[2 * unit] << 8) | bytes[2 * unit + 1]);
}

// Appends the decoded text to `out` and returns the number of characters decoded.
std::size_t decode_utf16be_into(ByteView bytes, std::string& out) {
  // An odd trailing byte is ignored.
  const std::size_t units = bytes.size() / 2;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < units; ++chars) {
    const std::uint16_t u = unit_at(bytes, i++);
    if (u < 0xD800 || u > 0xDFFF) {
      append_utf8(out, u);
    } else if (u <= 0xDBFF && i < units && unit_at(bytes, i) >= 0xDC00 &&
               unit_at(bytes, i) <= 0xDFFF) {
      const std::uint16_t low = unit_at(bytes, i++);
      append_utf8(out, ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00) + 0x10000);
    } else {
      append_utf8(out, kReplacementChar);
    }
  }
  return chars;
}

std::size_t decode_mac_roman_into(ByteView bytes, std::string& out) {
  for (const std::uint8_t b : bytes)
    append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kMacRomanHigh[b - 0x80]});
  return bytes.size();
}

std::size_t decode_into(NameEncoding encoding, ByteView bytes, std::string& out) {
  switch (encoding) {
    case NameEncoding::Utf16be: return decode_utf16be_into(bytes, out);
    case NameEncoding::MacRoman: return decode_mac_roman_into(bytes, out);
    case NameEncoding::None: return 0;
  }
  return 0;
}

std::optional<std::string> table_language_tag(std::uint16_t language_id) {
  const auto* end = std::end(kLanguageIdTags);
  const auto* it =
      std::lower_bound(std::begin(kLanguageIdTags), end, language_id,
                       [](const LanguageIdTag& e, std::uint16_t id) { return e.id < id; });
  // lower_bound finds the first entry with id at least language_id, so a miss is detected by
  // comparing the id.
  if (it == end || it->id != language_id) return std::nullopt;
  return std::string(it->tag);
}

// A language-tag record of a format-1 table. Anything unreadable, out of the string storage,
// longer than 30 characters or not ASCII gives no tag.
std::optional<std::string> format1_language_tag(ByteView table, ByteView storage,
                                                std::uint64_t record_count,
                                                std::uint16_t tag_index) {
  // In format 1, the language tag count follows the records at 6 + 12 * count, and each tag record
  // is a 4-byte length and offset pair. Read failures give no tag rather than an error.
  const std::uint64_t count_at = 6 + 12 * record_count;
  const auto tag_count = read_u16_at(table, count_at);
  if (!tag_count || tag_index >= *tag_count) return std::nullopt;
  const std::uint64_t record_at = count_at + 2 + 4 * std::uint64_t{tag_index};
  const auto length = read_u16_at(table, record_at);
  const auto offset = read_u16_at(table, record_at + 2);
  if (!length || !offset) return std::nullopt;
  const auto bytes = slice_range(storage, *offset, *length);
  // At most 30 ASCII characters are at most 30 units. Testing the length first also keeps a
  // long string, which every record may name, from being decoded again and again.
  if (!bytes || *length / 2 > 30) return std::nullopt;
  std::string tag;
  decode_utf16be_into(*bytes, tag);
  // Every character below U+0080 means every UTF-8 byte is.
  for (const char c : tag)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return tag;
}

// Higher wins for the named fields: en-US 3, en 2, und 1, anything else 0. Because an empty slot
// is -1, any record beats no record.
int field_priority(std::string_view language) {
  if (language == "en-US") return 3;
  if (language == "en") return 2;
  if (language == "und") return 1;
  return 0;
}

// The order in which name_string_by_id prefers records of one ID (lower first).
std::uint8_t lookup_rank(const std::optional<std::string>& tag) {
  if (!tag) return 2;
  if (*tag == "en-US") return 0;
  if (*tag == "en") return 1;
  return 3;
}

}  // namespace

class NameIndexBuilder {
 public:
  // Reserves space only. parse_name_table passes 0 when no index is wanted.
  explicit NameIndexBuilder(std::size_t records) { candidates_.reserve(records); }

  void add(std::uint16_t name_id, std::uint8_t rank, NameEncoding encoding, ByteView string) {
    candidates_.push_back({rank, {name_id, encoding, string}});
  }

  void build(NameIndex& index) {
    // Stable: among records of one ID and rank, table order decides.
    std::stable_sort(candidates_.begin(), candidates_.end(), [](const auto& a, const auto& b) {
      return std::pair(a.entry.name_id, a.rank) < std::pair(b.entry.name_id, b.rank);
    });
    // Entries end up in ascending name ID order with one per ID, which the binary search in
    // NameIndex::find needs.
    index.entries_.clear();
    for (const auto& c : candidates_)
      if (index.entries_.empty() || index.entries_.back().name_id != c.entry.name_id)
        index.entries_.push_back(c.entry);
  }

 private:
  struct Candidate {
    std::uint8_t rank;
    NameIndex::Entry entry;
  };
  std::vector<Candidate> candidates_;
};

// Binary search over entries that are unique and ascending by name ID.
const NameIndex::Entry* NameIndex::find(std::uint16_t name_id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name_id,
                             [](const Entry& e, std::uint16_t id) { return e.name_id < id; });
  return it != entries_.end() && it->name_id == name_id ? &*it : nullptr;
}

std::string decode_utf16be_name(ByteView bytes) {
  std::string out;
  decode_utf16be_into(bytes, out);
  return out;
}

std::string decode_mac_roman_name(ByteView bytes) {
  std::string out;
  decode_mac_roman_into(bytes, out);
  return out;
}

FontResult<FaceNames> parse_name_table(ByteView table, Budget& budget, NameIndex* index) {
  if (table.size() < 4) return fail(FontIndexError::malformed("table bounds"));
  // The record count is checked against its limit before the format and size checks. An oversized
  // count therefore reports a limit error even in a short or unknown-format table.
  const std::uint16_t count = TV_TRY(read_u16_at(table, 2));
  if (count > budget.limits->max_name_records)
    return fail(FontIndexError::limit_exceeded(LimitKind::NameRecords,
                                               budget.limits->max_name_records, count));
  if (table.size() < 6) return fail(FontIndexError::malformed("name"));
  const std::uint16_t format = TV_TRY(read_u16_at(table, 0));
  if (format > 1) return fail(FontIndexError::malformed("name records"));
  if (6 + 12 * std::uint64_t{count} > table.size())
    return fail(FontIndexError::malformed("name records"));
  const std::uint16_t storage_offset = TV_TRY(read_u16_at(table, 4));
  // A storage offset past the end gives empty storage, so only zero-length strings at offset 0
  // pass the string bounds check below.
  const ByteView storage =
      storage_offset <= table.size() ? table.subspan(storage_offset) : ByteView{};

  struct Slot {
    int priority = -1;  // -1: no record of this ID yet
    std::size_t entry = 0;
  };
  std::array<Slot, kLastSlotNameId + 1> slots;
  std::vector<LocalizedName> entries;
  entries.reserve(count);
  // With no index requested, the builder receives no candidates and its build is skipped.
  NameIndexBuilder index_builder(index ? count : 0);

  for (std::uint32_t i = 0; i < count; ++i) {
    TV_TRY(charge_work(budget));
    const std::uint64_t r = 6 + 12 * std::uint64_t{i};
    const std::uint16_t platform_id = TV_TRY(read_u16_at(table, r));
    const std::uint16_t encoding_id = TV_TRY(read_u16_at(table, r + 2));
    const std::uint16_t language_id = TV_TRY(read_u16_at(table, r + 4));
    const std::uint16_t name_id = TV_TRY(read_u16_at(table, r + 6));
    const std::uint16_t length = TV_TRY(read_u16_at(table, r + 8));
    const std::uint16_t offset = TV_TRY(read_u16_at(table, r + 10));
    // The sum is done in 64 bits so that offset 0xFFFF plus a length cannot wrap around 16 bits.
    if (std::uint64_t{offset} + length > storage.size())
      return fail(FontIndexError::malformed("name string"));
    // Charged before decoding, at six bytes per stored byte. Neither decoder appends more than
    // three UTF-8 bytes per input byte.
    TV_TRY(charge_metadata(budget, 6 * std::uint64_t{length}));
    const ByteView string = storage.subspan(offset, length);

    std::optional<std::string> tag;
    // Language IDs from 0x8000 refer to format-1 tag records. Otherwise only platforms 1 and 3
    // consult the ID table, and other platforms get no tag.
    if (language_id >= 0x8000 && format == 1)
      tag = format1_language_tag(table, storage, count, language_id - 0x8000);
    else if (platform_id == 1 || platform_id == 3)
      tag = table_language_tag(language_id);

    const NameEncoding encoding = encoding_of(platform_id, encoding_id);
    // A missing tag becomes "und" here, but the index rank still sees it as missing (rank 2, not
    // 3).
    LocalizedName entry{tag ? *tag : std::string("und"), name_id, {}};
    decode_into(encoding, string, entry.value);

    if (name_id <= kLastSlotNameId) {
      const int priority = field_priority(entry.language);
      // The strict comparison keeps the first record at a given priority. For example, records en,
      // en-US, en-US fill the slot from the second record.
      if (slots[name_id].priority < priority) slots[name_id] = {priority, entries.size()};
    }
    if (index) index_builder.add(name_id, lookup_rank(tag), encoding, string);
    entries.push_back(std::move(entry));
  }

  FaceNames names;
  // kNameFields holds FaceNames member pointers and kNameFieldIds holds the matching IDs. A field
  // with no record keeps its default.
  for (std::size_t f = 0; f < kNameFields.size(); ++f) {
    const Slot& slot = slots[kNameFieldIds[f]];
    // This must run before the sort, because slot.entry holds positions in table order.
    if (slot.priority >= 0) names.*kNameFields[f] = entries[slot.entry].value;
  }
  // Sorts by language, then name ID, then value. Stability keeps identical entries in table order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LocalizedName& a, const LocalizedName& b) {
                     if (a.language != b.language) return a.language < b.language;
                     if (a.name_id != b.name_id) return a.name_id < b.name_id;
                     return a.value < b.value;
                   });
  names.localized = std::move(entries);
  if (index) index_builder.build(*index);
  return names;
}

FontResult<std::optional<std::string>> name_string_by_id(const NameIndex& index,
                                                         std::uint16_t name_id, Budget& budget) {
  // A missing ID returns an empty optional without charging anything.
  const NameIndex::Entry* entry = index.find(name_id);
  if (!entry) return std::optional<std::string>();
  std::string text;
  // Charges one work item per decoded character, then the UTF-8 byte count as metadata.
  TV_TRY(charge_work_items(budget, decode_into(entry->encoding, entry->string, text)));
  TV_TRY(charge_metadata(budget, text.size()));
  return std::optional<std::string>(std::move(text));
}

}  // namespace tolvane
