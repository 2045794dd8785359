/*
 * Packs a face's names into JSON that stores each distinct text once and refers to it by index,
 * and unpacks that JSON again. write_face_names interns the fixed name fields and each localized
 * language and value. It then writes the string list, one index or null per field, and [language,
 * name id, value] triples. face_names_from_packed checks every index and the total decoded size
 * before it builds any string.
 */
#include "fontindex/packed_names.h"

#include <functional>
#include <string_view>

namespace tolvane {
namespace {

// Assigns indices to texts in first-seen order. Open addressing over the list itself, since a
// face has few distinct texts but may have thousands of entries.
class Interner {
 public:
  // The table size is the smallest power of two that is at least 16 and at least twice the
  // expected count. For example, 10 expected gives 32 slots. A power of two lets the probe wrap
  // with a mask.
  explicit Interner(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, kEmpty);
    texts_.reserve(expected);
  }

  // Linear probing. A duplicate text returns the index it got the first time it was seen.
  std::uint32_t intern(std::string_view text) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(text)&mask;; i = (i + 1) & mask) {
      if (slots_[i] == kEmpty) {
        // The load is kept at half or less. In 16 slots the 9th new text triggers a grow first,
        // and then the insert is retried in the larger table.
        if (texts_.size() * 2 >= slots_.size()) {
          grow();
          return intern(text);
        }
        slots_[i] = static_cast<std::uint32_t>(texts_.size());
        // Only the view is stored, so the interned texts must outlive the Interner.
        texts_.push_back(text);
        return slots_[i];
      }
      if (texts_[slots_[i]] == text) return slots_[i];
    }
  }

  const std::vector<std::string_view>& texts() const { return texts_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  // Re-interning the old texts in their original order hands out the same indices 0, 1, 2 and so
  // on again. Indices already returned to callers stay valid.
  void grow() {
    std::vector<std::string_view> texts = std::move(texts_);
    slots_.assign(slots_.size() * 2, kEmpty);
    texts_.clear();
    texts_.reserve(texts.size() * 2);
    for (std::string_view t : texts) intern(t);
  }

  std::vector<std::uint32_t> slots_;
  std::vector<std::string_view> texts_;
};

}  // namespace

void write_face_names(json::Writer& out, const FaceNames& names) {
  // Each localized entry can add two texts, its language and its value.
  Interner interner(kNameFields.size() + 2 * names.localized.size());
  std::array<std::optional<std::uint32_t>, kNameFields.size()> fields;
  for (std::size_t i = 0; i < kNameFields.size(); ++i) {
    const auto& text = names.*kNameFields[i];
    if (text) fields[i] = interner.intern(*text);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> localized;
  localized.reserve(names.localized.size());
  for (const LocalizedName& entry : names.localized) {
    const std::uint32_t language = interner.intern(entry.language);
    localized.emplace_back(language, interner.intern(entry.value));
  }

  out.begin_object();
  out.key("strings");
  out.begin_array();
  for (std::string_view text : interner.texts()) out.string(text);
  out.end_array();
  out.key("fields");
  out.begin_array();
  for (const auto& index : fields) {
    if (index) {
      out.integer(*index);
    } else {
      out.null();
    }
  }
  out.end_array();
  out.key("localized");
  out.begin_array();
  for (std::size_t i = 0; i < localized.size(); ++i) {
    out.begin_array();
    out.integer(localized[i].first);
    // The name id is written as a number, not interned, between the language index and the value
    // index. face_names_from_packed reads the triple in this same order.
    out.integer(names.localized[i].name_id);
    out.integer(localized[i].second);
    out.end_array();
  }
  out.end_array();
  out.end_object();
}

json::JsonResult<FaceNames> face_names_from_packed(json::Value value) {
  auto packed = json::read<OwnedPacked>(value);
  if (!packed) return fail(std::move(packed).error());
  // The field array must have exactly one slot per name field, because the loop below indexes it
  // by field position.
  if (packed->localized.size() > kMaxPackedLocalizedNames ||
      packed->fields.size() != kNameFields.size())
    return fail(std::string("name record count"));

  const std::vector<std::string_view>& strings = packed->strings;
  std::uint64_t total = 0;
  // The byte total counts every reference, so a text used five times counts five times. This
  // matches the separate string each reference becomes below.
  const auto check = [&](std::uint64_t index) -> json::JsonResult<void> {
    if (index >= strings.size()) return fail(std::string("name string index"));
    total += strings[index].size();
    if (total > kMaxPackedNameBytes) return fail(std::string("decoded name byte limit"));
    return {};
  };
  for (const auto& index : packed->fields) {
    if (!index) continue;
    if (auto r = check(*index); !r) return fail(std::move(r).error());
  }
  for (const auto& [language, name_id, text] : packed->localized) {
    if (auto r = check(language); !r) return fail(std::move(r).error());
    if (auto r = check(text); !r) return fail(std::move(r).error());
  }

  // Every index was checked above, so the strings can be indexed here without further checks.
  FaceNames names;
  for (std::size_t i = 0; i < kNameFields.size(); ++i) {
    if (const auto& index = packed->fields[i]) names.*kNameFields[i] = std::string(strings[*index]);
  }
  names.localized.reserve(packed->localized.size());
  for (const auto& [language, name_id, text] : packed->localized)
    names.localized.push_back(
        {std::string(strings[language]), name_id, std::string(strings[text])});
  return names;
}

}  // namespace tolvane
