/*
 * Checks the structure of a CFF table and reports whether any charstring carries a hint operator.
 * CffChecker::run locates the four INDEXes after the header and takes the single top DICT. It
 * reads that DICT, and every Font DICT reached through FDArray, from an explicit stack, so nested
 * FDArrays never deepen the call stack. Those DICTs lead to the CharStrings INDEX and to Private
 * DICTs, whose Subrs INDEXes are scanned like the charstrings; the global Subrs are scanned last.
 * Every DICT entry, charstring and charstring token charges one work item of the shared budget.
 */
#include "fontindex/cff.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

// DICT operators, with two-byte operators as 0x0C00 | second byte.
constexpr std::uint16_t kOpCharStrings = 17;
constexpr std::uint16_t kOpPrivate = 18;
constexpr std::uint16_t kOpSubrs = 19;
constexpr std::uint16_t kOpFdArray = 0x0C00 | 36;

// The size of DictReader's fixed operand buffer: an operator may follow at most this many
// operands.
constexpr std::size_t kMaxDictOperands = 513;

// A real's value is never decoded: it stays 0 with is_integer false, which unsigned_operands
// rejects.
struct Operand {
  bool is_integer = true;
  std::int64_t value = 0;  // integers only
};

struct DictEntry {
  std::uint16_t op = 0;
  // Points into the reader's buffer, so it is valid only until the next call to next.
  std::span<const Operand> operands;
};

// Reads a DICT one entry (operands and their operator) at a time. Rejects reserved bytes, a
// number or operator cut off by the end, more than 513 operands before an operator and
// operands after the last operator.
class DictReader {
 public:
  explicit DictReader(ByteView bytes) : bytes_(bytes) {}

  // An empty DICT is at its end at once, so the readers' loops see no entries.
  bool at_end() const { return pos_ >= bytes_.size(); }

  // False when the DICT cannot be parsed further.
  bool next(DictEntry& entry) {
    std::size_t n = 0;
    while (pos_ < bytes_.size()) {
      const std::uint8_t b0 = bytes_[pos_];
      // Bytes 0 to 21 are operators; 12 escapes to a two-byte operator, and a 12 as the last byte
      // fails.
      if (b0 <= 21) {
        std::uint16_t op = b0;
        if (b0 == 12) {
          if (pos_ + 1 >= bytes_.size()) return false;
          op = static_cast<std::uint16_t>(0x0C00 | bytes_[pos_ + 1]);
          ++pos_;
        }
        ++pos_;
        entry = {op, std::span<const Operand>(operands_.data(), n)};
        return true;
      }
      // A 514th operand before an operator fails rather than overrunning operands_.
      if (n == kMaxDictOperands) return false;
      if (!read_operand(b0, operands_[n])) return false;
      ++n;
    }
    return false;  // operands without an operator
  }

 private:
  bool read_operand(std::uint8_t b0, Operand& out) {
    const std::size_t left = bytes_.size() - pos_;
    const std::uint8_t* p = bytes_.data() + pos_;
    out = {};
    if (b0 >= 32 && b0 <= 246) {
      // One byte holds -107 to 107; for example, 139 gives 0.
      out.value = b0 - 139;
      pos_ += 1;
    } else if (b0 >= 247 && b0 <= 254) {
      if (left < 2) return false;
      // Two bytes hold 108 to 1131 or their negatives: 247 0x00 gives 108, and 254 0xFF gives
      // -(3*256+255+108) = -1131.
      const std::int64_t magnitude = (b0 <= 250 ? b0 - 247 : b0 - 251) * 256 + p[1] + 108;
      out.value = b0 <= 250 ? magnitude : -magnitude;
      pos_ += 2;
    } else if (b0 == 28) {
      if (left < 3) return false;
      // Signed 16-bit here and signed 32-bit below, big-endian, so no integer operand reaches
      // 2^31.
      out.value = static_cast<std::int16_t>((p[1] << 8) | p[2]);
      pos_ += 3;
    } else if (b0 == 29) {
      if (left < 5) return false;
      out.value =
          static_cast<std::int32_t>((std::uint32_t{p[1]} << 24) | (std::uint32_t{p[2]} << 16) |
                                    (std::uint32_t{p[3]} << 8) | p[4]);
      pos_ += 5;
    } else if (b0 == 30) {
      return read_real(out);
    } else {
      return false;  // 22 to 27, 31 and 255 are reserved
    }
    return true;
  }

  // Nibbles up to the end nibble 0xF; 0xD is reserved.
  bool read_real(Operand& out) {
    out.is_integer = false;
    // Only the extent is found: the scan starts after the 30 byte and ends after the byte holding
    // a 0xF nibble; a real with no end nibble fails.
    for (std::size_t i = pos_ + 1; i < bytes_.size(); ++i) {
      for (const int nibble : {bytes_[i] >> 4, bytes_[i] & 0x0F}) {
        if (nibble == 0xD) return false;
        if (nibble == 0xF) {
          pos_ = i + 1;
          return true;
        }
      }
    }
    return false;
  }

  ByteView bytes_;
  std::size_t pos_ = 0;
  std::array<Operand, kMaxDictOperands> operands_;
};

// The operands of an offset or a size: exactly `count` integers, none negative.
bool unsigned_operands(const DictEntry& entry, std::size_t count) {
  // Reals fail here, so every offset or size taken from a DICT is an integer from 0 to 2^31 - 1.
  if (entry.operands.size() != count) return false;
  return std::all_of(entry.operands.begin(), entry.operands.end(),
                     [](const Operand& o) { return o.is_integer && o.value >= 0; });
}

// A big-endian value of `size` bytes (1 to 4, so it fits 32 bits); callers keep at + size within
// `bytes`.
std::uint32_t read_offset(ByteView bytes, std::size_t at, std::uint8_t size) {
  std::uint32_t v = 0;
  for (std::uint8_t i = 0; i < size; ++i) v = (v << 8) | bytes[at + i];
  return v;
}

// The charstring bytes of the stem-hint and mask operators. The scan stops at the first of them,
// so the mask bytes after hintmask never need skipping.
bool is_hint_operator(std::uint8_t b) {
  return b == 1 || b == 3 || b == 18 || b == 19 || b == 20 || b == 23;
}

// The bytes a charstring token spans: escape 12 two, 28 three, 247 to 254 two, 255 five, and any
// other operator or number one.
std::size_t token_length(std::uint8_t b) {
  if (b == 12) return 2;
  if (b == 28) return 3;
  if (b >= 247 && b <= 254) return 2;
  if (b == 255) return 5;
  return 1;
}

// One of the four INDEXes after the header, which must lie wholly within the table. Returns
// the INDEX and the offset just past it.
std::optional<std::pair<CffIndex, std::uint64_t>> header_index(ByteView table,
                                                               std::uint64_t offset) {
  const std::optional<CffIndex> index = make_cff_index(table, offset);
  if (!index) return std::nullopt;
  // An empty INDEX is only its 2-byte count.
  if (index->count == 0) return std::pair(*index, offset + 2);
  const std::uint64_t offsets_size = (std::uint64_t{index->count} + 1) * index->off_size;
  // make_cff_index shortens an offset array that the table cuts off; here the array must be whole.
  if (index->offsets.size() != offsets_size) return std::nullopt;
  const std::uint32_t last =
      read_offset(index->offsets, index->count * std::size_t{index->off_size}, index->off_size);
  // Offsets start at 1, so the INDEX ends last - 1 bytes into its data: count 2, offSize 1 and
  // offsets 1, 4, 9 span 3 + 3 + 8 = 14 bytes.
  if (last == 0 || last - 1 > index->data.size()) return std::nullopt;
  return std::pair(*index, offset + 3 + offsets_size + (last - 1));
}

class CffChecker {
 public:
  CffChecker(ByteView table, std::uint32_t num_glyphs, Budget& budget)
      : table_(table), num_glyphs_(num_glyphs), budget_(budget) {}

  FontResult<bool> run() {
    if (table_.size() < 4) return fail(FontIndexError::malformed("CFF"));
    // A header size below the header's own 4 bytes is read as 4.
    const std::uint64_t name_at = std::max<std::uint64_t>(4, table_[2]);
    const auto name_index = header_index(table_, name_at);
    if (!name_index) return fail(FontIndexError::malformed("CFF"));
    const auto top_index = header_index(table_, name_index->second);
    if (!top_index) return fail(FontIndexError::malformed("CFF"));
    const auto string_index = header_index(table_, top_index->second);
    if (!string_index) return fail(FontIndexError::malformed("CFF"));
    const auto global_subrs = header_index(table_, string_index->second);
    if (!global_subrs) return fail(FontIndexError::malformed("CFF"));

    // The Name and String INDEXes are only bounds-checked; the top DICT INDEX must hold exactly
    // one object.
    if (top_index->first.count != 1)
      return fail(FontIndexError::malformed("CFF top dictionary count"));
    const std::optional<ByteView> top = top_index->first.object(0);
    if (!top) return fail(FontIndexError::malformed("CFF top dictionary"));

    stack_.push_back(*top);
    while (!stack_.empty()) {
      const ByteView dict = stack_.back();
      stack_.pop_back();
      TV_TRY(read_font_dict(dict));
    }
    // Some DICT on the way must have named a CharStrings INDEX.
    if (!has_charstrings_) return fail(FontIndexError::malformed("missing CFF charstrings"));
    // The global subroutines are scanned even after a hint was found, so a broken one still fails
    // the parse.
    hinted_ |= TV_TRY(scan_cff_charstrings(global_subrs->first, budget_));
    return hinted_;
  }

 private:
  // Unlike header_index, this accepts an offset array the table cuts short; CffIndex::object then
  // rejects the objects it cannot bound.
  FontResult<CffIndex> index_at(std::uint64_t offset) const {
    if (offset > table_.size()) return fail(FontIndexError::malformed("table offset"));
    const std::optional<CffIndex> index = make_cff_index(table_, offset);
    if (!index) return fail(FontIndexError::malformed("CFF index"));
    return *index;
  }

  // The top DICT or a Font DICT.
  FontResult<void> read_font_dict(ByteView dict) {
    DictReader reader(dict);
    DictEntry entry;
    while (!reader.at_end()) {
      // Charged before each entry, so a DICT with many entries stays within the work limit.
      TV_TRY(charge_work(budget_));
      if (!reader.next(entry)) return fail(FontIndexError::malformed("CFF dictionary"));
      switch (entry.op) {
        case kOpCharStrings: {
          if (!unsigned_operands(entry, 1))
            return fail(FontIndexError::malformed("CFF dictionary"));
          const CffIndex charstrings = TV_TRY(index_at(entry.operands[0].value));
          // Every CharStrings INDEX met, in the top DICT or in a Font DICT, is checked against the
          // glyph count and scanned.
          if (charstrings.count != num_glyphs_)
            return fail(FontIndexError::malformed("CFF glyph count"));
          hinted_ |= TV_TRY(scan_cff_charstrings(charstrings, budget_));
          has_charstrings_ = true;
          break;
        }
        case kOpPrivate: {
          if (!unsigned_operands(entry, 2))
            return fail(FontIndexError::malformed("CFF dictionary"));
          // The Private operands are size, then offset; both are below 2^31, so their sum cannot
          // overflow.
          const std::uint64_t start = entry.operands[1].value;
          const std::uint64_t end = start + entry.operands[0].value;
          // A Private DICT shared by several Font DICTs is read once, and its Subrs are scanned
          // once.
          if (!private_ranges_.insert({start, end}).second) break;  // read once
          if (end > table_.size()) return fail(FontIndexError::malformed("table bounds"));
          TV_TRY(read_private_dict(start, table_.subspan(start, end - start)));
          break;
        }
        case kOpFdArray: {
          if (!unsigned_operands(entry, 1))
            return fail(FontIndexError::malformed("CFF dictionary"));
          const std::uint64_t offset = entry.operands[0].value;
          // A repeated FDArray offset would push the same Font DICTs again without end, so it
          // fails.
          if (!fd_array_offsets_.insert(offset).second)
            return fail(FontIndexError::malformed("cyclic CFF dictionary"));
          const CffIndex fd_array = TV_TRY(index_at(offset));
          for (std::uint32_t i = 0; i < fd_array.count; ++i) {
            TV_TRY(charge_work(budget_));
            const std::optional<ByteView> font_dict = fd_array.object(i);
            if (!font_dict) return fail(FontIndexError::malformed("CFF font dictionary"));
            // Each Font DICT costs a work item and its size in metadata before it is queued for
            // run's loop.
            TV_TRY(charge_metadata(budget_, font_dict->size()));
            stack_.push_back(*font_dict);
          }
          break;
        }
        default: break;
      }
    }
    return {};
  }

  FontResult<void> read_private_dict(std::uint64_t start, ByteView dict) {
    DictReader reader(dict);
    DictEntry entry;
    while (!reader.at_end()) {
      TV_TRY(charge_work(budget_));
      // Only Subrs is interpreted; other entries must parse but are skipped.
      if (!reader.next(entry) || (entry.op == kOpSubrs && !unsigned_operands(entry, 1)))
        return fail(FontIndexError::malformed("CFF private dictionary"));
      // The one Subrs operand is an offset from the Private DICT's start.
      if (entry.op != kOpSubrs) continue;
      // Both terms are below 2^32: the sum cannot overflow.
      const CffIndex subrs = TV_TRY(index_at(start + entry.operands[0].value));
      hinted_ |= TV_TRY(scan_cff_charstrings(subrs, budget_));
    }
    return {};
  }

  ByteView table_;
  std::uint32_t num_glyphs_;
  Budget& budget_;
  // DICTs waiting to be read; run pops the most recently pushed first.
  std::vector<ByteView> stack_;
  // The (start, end) ranges of the Private DICTs already read.
  std::set<std::pair<std::uint64_t, std::uint64_t>> private_ranges_;
  // The FDArray offsets already followed.
  std::set<std::uint64_t> fd_array_offsets_;
  bool hinted_ = false;
  bool has_charstrings_ = false;
};

}  // namespace

std::optional<ByteView> CffIndex::object(std::uint32_t i) const {
  if (i >= count) return std::nullopt;
  const std::size_t at = std::size_t{i} * off_size;
  if (at + 2 * std::size_t{off_size} > offsets.size()) return std::nullopt;
  const std::uint32_t start = read_offset(offsets, at, off_size);
  const std::uint32_t end = read_offset(offsets, at + off_size, off_size);
  // Offsets are 1-based: offsets 1 and 4 give data bytes 0 to 2, and start == end gives an empty
  // object.
  if (start == 0 || end < start || end - 1 > data.size()) return std::nullopt;
  return data.subspan(start - 1, end - start);
}

std::optional<CffIndex> make_cff_index(ByteView table, std::uint64_t offset) {
  // Only the 2-byte count must fit; a count of 0 leaves offsets and data empty.
  if (offset > table.size() || table.size() - offset < 2) return std::nullopt;
  const ByteView rest = table.subspan(offset);
  CffIndex index;
  index.count = static_cast<std::uint32_t>((rest[0] << 8) | rest[1]);
  if (index.count == 0) return index;
  if (rest.size() == 2) return std::nullopt;
  index.off_size = rest[2];
  if (index.off_size < 1 || index.off_size > 4) return std::nullopt;
  const std::uint64_t offsets_size = (std::uint64_t{index.count} + 1) * index.off_size;
  const ByteView after_header = rest.subspan(3);
  // A cut-off offset array stays short, and data runs to the table's end rather than to the last
  // offset; object() bounds each object.
  index.offsets = after_header.first(std::min<std::uint64_t>(offsets_size, after_header.size()));
  index.data = after_header.subspan(index.offsets.size());
  return index;
}

FontResult<bool> scan_cff_charstrings(const CffIndex& index, Budget& budget) {
  bool hinted = false;
  for (std::uint32_t i = 0; i < index.count; ++i) {
    // One work item per program and per token, so the cost grows with the charstring bytes.
    TV_TRY(charge_work(budget));
    const std::optional<ByteView> program = index.object(i);
    if (!program) return fail(FontIndexError::malformed("CFF program index"));
    const std::size_t size = program->size();
    for (std::size_t p = 0; p < size;) {
      TV_TRY(charge_work(budget));
      const std::uint8_t b = (*program)[p];
      // A hint ends this program's scan, but the remaining programs are still checked.
      if (is_hint_operator(b)) {
        hinted = true;
        break;
      }
      p += token_length(b);
      // A number cut off by the program's end fails; for example, a final 28 followed by one byte.
      if (p > size) return fail(FontIndexError::malformed("table bounds"));
    }
  }
  return hinted;
}

// A fresh checker per call, so the seen ranges and offsets never carry over from one table to the
// next.
FontResult<bool> parse_cff(ByteView cff, std::uint32_t num_glyphs, Budget& budget) {
  return CffChecker(cff, num_glyphs, budget).run();
}

}  // namespace tolvane
