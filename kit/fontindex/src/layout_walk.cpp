/*
 * Validates a GSUB table, or for any other kind a table numbered as GPOS, and collects its feature
 * tags. Walker::run reads the header and then walks the LookupList, recording each lookup's
 * extension depth and the lookups its context rules call. It then checks that call graph for
 * cycles and for nesting past the limit, walks the FeatureList against the lookup count, and walks
 * the ScriptList to mark features that an 'arab' script reaches. This order is required: feature
 * checks need the lookup count, and script walks index the features. Every loop step charges the
 * caller's Budget, so a hostile table fails on a limit instead of running long.
 */
#include "fontindex/layout_walk.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tolvane {
namespace {

FontIndexError malformed(const char* why) {
  return FontIndexError::malformed(why);
}

// Every structure is viewed from its start to the end of the table, so a bounded read past
// that end fails with "table bounds" and an offset past it with "table offset".
FontResult<void> need(ByteView s, std::uint64_t bytes) {
  if (bytes > s.size()) return fail(malformed("table bounds"));
  return {};
}

FontResult<ByteView> follow_required(ByteView from, std::uint64_t offset) {
  // Required offsets must be nonzero. Zero is the only offset that points back at the structure
  // itself, and it is rejected here before slice_from applies the "table offset" check.
  if (offset == 0) return fail(malformed("null required layout offset"));
  return slice_from(from, offset);
}

// How walk_lookup_subtable handles a lookup type: Leaf checks a header and coverage, Context and
// Chained read sequence records, and Extension follows one more offset.
enum class SubtableClass : std::uint8_t { Invalid, Leaf, Context, Chained, Extension };

// For GSUB, types 1–4 and 8 are leaves, 5 is context, 6 is chained and 7 is extension. For the
// other kind, 1–6 are leaves and 7, 8 and 9 follow the same order. For example, type 8 is a leaf
// in GSUB but chained otherwise.
SubtableClass subtable_class(LayoutTable kind, std::uint16_t type) {
  if (kind == LayoutTable::Gsub) {
    switch (type) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 8: return SubtableClass::Leaf;
      case 5: return SubtableClass::Context;
      case 6: return SubtableClass::Chained;
      case 7: return SubtableClass::Extension;
      default: return SubtableClass::Invalid;
    }
  }
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return SubtableClass::Leaf;
    case 7: return SubtableClass::Context;
    case 8: return SubtableClass::Chained;
    case 9: return SubtableClass::Extension;
    default: return SubtableClass::Invalid;
  }
}

// The extension lookup type of this kind. An extension that names it as its target is rejected,
// which keeps extension chains to one hop.
std::uint16_t extension_type(LayoutTable kind) {
  return kind == LayoutTable::Gsub ? 7 : 9;
}

// The fixed header size of a non-context subtable, or 0 when its format is wrong.
std::uint64_t leaf_header_size(LayoutTable kind, std::uint16_t type, std::uint16_t format) {
  // Only the fixed fields are sized. For example, type 2 format 2 of the non-GSUB kind needs 16
  // bytes. Arrays behind the header are not checked here; only the coverage is followed, by
  // check_subtable_coverage.
  if (kind == LayoutTable::Gsub) {
    switch (type) {
      case 1: return format == 1 || format == 2 ? 6 : 0;
      case 2:
      case 3:
      case 4: return format == 1 ? 6 : 0;
      case 8: return format == 1 ? 10 : 0;
      default: return 0;
    }
  }
  switch (type) {
    case 1: return format == 1 ? 6 : format == 2 ? 8 : 0;
    case 2: return format == 1 ? 10 : format == 2 ? 16 : 0;
    case 3: return format == 1 ? 6 : 0;
    case 4:
    case 5:
    case 6: return format == 1 ? 12 : 0;
    default: return 0;
  }
}

// Whether every lookup index of a Feature table is below the lookup count. Feature tables
// may overlap, and their index arrays are not charged per entry, so a hostile FeatureList
// could make a direct scan quadratic. Once the scans add up to more than a small table would
// need, a table of "next out-of-range index at or after this byte" over the reachable part of
// the FeatureList answers each Feature at once.
class FeatureIndexCheck {
 public:
  // `list` is the whole FeatureList view, and index positions are relative to its start.
  // `lookup_count` is the number of lookups already walked, so it is 0 when the LookupList offset
  // is 0, and then any Feature with indices fails.
  FeatureIndexCheck(ByteView list, std::uint16_t lookup_count)
      : list_(list), lookup_count_(lookup_count) {}

  // `start` is the list-relative position of the first index; the caller has checked that
  // all `count` indices lie inside the list.
  bool all_below_count(std::uint64_t start, std::uint64_t count) {
    // The switch happens once, when the cumulative direct scans would pass 65,536 indices. After
    // build(), next_bad_ is non-empty, even for an empty list, so every later call takes the table
    // path.
    if (next_bad_.empty() && scanned_ + count > kDirectScanBudget) build();
    if (next_bad_.empty()) {
      scanned_ += count;
      for (std::uint64_t i = 0; i < count; ++i)
        if (u16(start + 2 * i) >= lookup_count_) return false;
      return true;
    }
    // next_bad_[start] is the first out-of-range index position at or after start. The Feature's
    // indices occupy [start, start + 2*count). For example, start 10 and count 3 cover bytes
    // 10..15, so a value of 14 fails and a value of 16 or more passes.
    return count == 0 || next_bad_[start] >= start + 2 * count;
  }

 private:
  // Total indices checked by direct scanning before the table is built instead.
  static constexpr std::uint64_t kDirectScanBudget = 1 << 16;
  // A Feature starts at most 0xFFFF bytes into the list and holds at most 0xFFFF indices.
  static constexpr std::uint64_t kReach = 0xFFFF + 4 + 2 * 0xFFFF;

  // Reads a big-endian 16-bit value with no bounds check. Callers pass only positions inside the
  // list.
  std::uint16_t u16(std::uint64_t at) const {
    return static_cast<std::uint16_t>((list_[at] << 8) | list_[at + 1]);
  }

  // Scans backwards so that each entry can inherit from j + 2. Index arrays may start at odd or
  // even bytes, so each parity forms its own chain. The last byte cannot start a 2-byte index, so
  // it inherits the sentinel. For example, with n 6 and only u16(2) bad, next_bad_[0] and
  // next_bad_[2] are 2 and next_bad_[4] is the sentinel 8.
  void build() {
    const std::uint64_t n = std::min<std::uint64_t>(list_.size(), kReach);
    // n + 2 slots let j = n - 1 read slot n + 1. The fill value n + 2 exceeds any index end, so it
    // means no bad index follows.
    next_bad_.assign(n + 2, static_cast<std::uint32_t>(n + 2));
    for (std::uint64_t j = n; j-- > 0;) {
      const bool bad = j + 2 <= n && u16(j) >= lookup_count_;
      next_bad_[j] = bad ? static_cast<std::uint32_t>(j) : next_bad_[j + 2];
    }
  }

  ByteView list_;
  std::uint16_t lookup_count_;
  std::uint64_t scanned_ = 0;
  // 32-bit entries suffice because n + 2 is at most kReach + 2.
  std::vector<std::uint32_t> next_bad_;
};

// Single-use walker that carries state from one phase to the next: the lookup graph, the nesting
// memo, and the feature records that the script walk marks.
class Walker {
 public:
  Walker(LayoutTable kind, Budget& budget)
      : kind_(kind), budget_(budget), max_nesting_(budget.limits->max_lookup_nesting) {}

  FontResult<LayoutWalk> run(ByteView table) {
    // The major version must be 1. The minor version, when present, must be 0 or 1. The header
    // then needs 10 bytes for the three 16-bit list offsets at 4, 6 and 8.
    const std::uint16_t major = TV_TRY(read_u16_at(table, 0));
    if (major != 1) return fail(malformed("layout version"));
    if (table.size() >= 4) {
      const std::uint16_t minor = TV_TRY(read_u16_at(table, 2));
      if (minor > 1) return fail(malformed("layout version"));
    }
    TV_TRY(need(table, 10));
    const std::uint16_t script_list = TV_TRY(read_u16_at(table, 4));
    const std::uint16_t feature_list = TV_TRY(read_u16_at(table, 6));
    const std::uint16_t lookup_list = TV_TRY(read_u16_at(table, 8));

    // A list offset of 0 reads as an empty list, as shapers treat it: valid fonts carry such
    // tables.
    if (lookup_list != 0) TV_TRY(walk_lookup_list(TV_TRY(slice_from(table, lookup_list))));
    // Runs after the whole LookupList is walked, because nesting follows call edges to lookups of
    // any index, including later ones.
    TV_TRY(check_nesting());
    // The FeatureList must be walked before the ScriptList, because visit_feature indexes
    // features_ by position.
    if (feature_list != 0) TV_TRY(walk_feature_list(TV_TRY(slice_from(table, feature_list))));
    if (script_list != 0) TV_TRY(walk_script_list(TV_TRY(slice_from(table, script_list))));

    LayoutWalk walk;
    // Several FeatureRecords may share a tag, so tags are sorted and deduplicated. arab_features
    // gets only features with lookups that an 'arab' script reaches.
    walk.feature_tags.reserve(features_.size());
    for (const Feature& f : features_) {
      walk.feature_tags.push_back(f.tag);
      if (f.arab) walk.arab_features.insert(f.tag);
    }
    std::sort(walk.feature_tags.begin(), walk.feature_tags.end());
    walk.feature_tags.erase(std::unique(walk.feature_tags.begin(), walk.feature_tags.end()),
                            walk.feature_tags.end());
    return walk;
  }

 private:
  struct LookupNode {
    std::vector<std::uint16_t> nested;  // lookups its context rules call; ascending, unique
    std::uint16_t depth = 1;            // 2 when a subtable sits behind an extension
  };

  struct Feature {
    std::string tag;
    bool has_lookups = false;
    bool arab = false;
  };

  FontResult<void> walk_lookup_list(ByteView list) {
    const std::uint16_t count = TV_TRY(read_u16_at(list, 0));
    // Each lookup offset is 2 bytes after the count. resize happens before the loop, so the
    // nested_ pointer into an element stays valid while the vector is not resized.
    TV_TRY(need(list, 2 + 2 * std::uint64_t{count}));
    lookups_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      TV_TRY(charge_work(budget_));
      const ByteView lookup =
          TV_TRY(follow_required(list, TV_TRY(read_u16_at(list, 2 + 2 * std::uint64_t{i}))));
      TV_TRY(need(lookup, 6));
      const std::uint16_t type = TV_TRY(read_u16_at(lookup, 0));
      const std::uint16_t flag = TV_TRY(read_u16_at(lookup, 2));
      const std::uint16_t subtables = TV_TRY(read_u16_at(lookup, 4));
      if (subtables == 0) return fail(malformed("empty layout lookup"));
      TV_TRY(need(lookup, 6 + 2 * std::uint64_t{subtables}));
      // Lookup flag bit 0x0010 adds one more 16-bit field after the subtable offsets, so 2 further
      // bytes must fit.
      if (flag & 0x0010) TV_TRY(need(lookup, 8 + 2 * std::uint64_t{subtables}));

      LookupNode& node = lookups_[i];
      // walk_context_sequence appends nested lookup indices through this pointer. It is cleared
      // after the loop, so it is only set while a lookup list is being walked.
      nested_ = &node.nested;
      std::uint16_t depth = 0;
      for (std::uint32_t s = 0; s < subtables; ++s) {
        const ByteView sub =
            TV_TRY(follow_required(lookup, TV_TRY(read_u16_at(lookup, 6 + 2 * std::uint64_t{s}))));
        // The lookup's depth is the largest over its subtables: 1 for a plain subtable, 2 when any
        // subtable sits behind an extension.
        depth = std::max(depth, TV_TRY(walk_lookup_subtable(sub, type, 1)));
      }
      node.depth = depth;
      std::sort(node.nested.begin(), node.nested.end());
      node.nested.erase(std::unique(node.nested.begin(), node.nested.end()), node.nested.end());
      node.nested.shrink_to_fit();
      // After sorting, only the largest nested index needs checking. For example, with count 5,
      // nested {0, 3, 7} fails on 7.
      if (!node.nested.empty() && node.nested.back() >= count)
        return fail(malformed("context lookup index"));
    }
    nested_ = nullptr;
    return {};
  }

  // Returns the subtable's depth: the one given, one more behind an extension.
  FontResult<std::uint16_t> walk_lookup_subtable(ByteView sub, std::uint16_t type,
                                                 std::uint16_t depth) {
    TV_TRY(charge_work(budget_));
    // Plain subtables enter at depth 1 and extension targets at depth 2. A nesting limit of 0
    // therefore rejects every lookup, and a limit of 1 rejects any extension.
    if (max_nesting_ < depth)
      return fail(FontIndexError::limit_exceeded(LimitKind::LookupNesting, max_nesting_, depth));
    switch (subtable_class(kind_, type)) {
      case SubtableClass::Invalid: return fail(malformed("lookup type"));
      case SubtableClass::Leaf: {
        if (sub.size() < 2) return fail(malformed("layout leaf header"));
        const std::uint16_t format = TV_TRY(read_u16_at(sub, 0));
        const std::uint64_t header = leaf_header_size(kind_, type, format);
        if (header == 0 || sub.size() < header) return fail(malformed("layout leaf header"));
        // Every leaf format reached here has its coverage offset at byte 2.
        TV_TRY(check_subtable_coverage(sub));
        return depth;
      }
      case SubtableClass::Context:
      case SubtableClass::Chained:
        // Both classes share walk_context; the flag selects the chained field layout.
        TV_TRY(walk_context(sub, subtable_class(kind_, type) == SubtableClass::Chained));
        return depth;
      case SubtableClass::Extension: {
        // Extension format 1 holds the target type at byte 2 and a 32-bit offset at byte 4. An
        // offset below 8 would land inside this 8-byte header.
        if (TV_TRY(read_u16_at(sub, 0)) != 1) return fail(malformed("extension format"));
        const std::uint16_t target_type = TV_TRY(read_u16_at(sub, 2));
        if (target_type == extension_type(kind_)) return fail(malformed("nested extension lookup"));
        const std::uint32_t offset = TV_TRY(read_u32_at(sub, 4));
        if (offset < 8) return fail(malformed("extension offset"));
        const ByteView target = TV_TRY(slice_from(sub, offset));
        // The target is never an extension, so this recurses once at most.
        return walk_lookup_subtable(target, target_type, depth + 1);
      }
    }
    return fail(malformed("lookup type"));
  }

  FontResult<void> check_subtable_coverage(ByteView sub) {
    // Coverage format 1 lists 2-byte glyphs and format 2 lists 6-byte ranges. For example, format
    // 2 with count 10 needs 4 + 60 = 64 bytes.
    const ByteView coverage = TV_TRY(follow_required(sub, TV_TRY(read_u16_at(sub, 2))));
    const std::uint16_t format = TV_TRY(read_u16_at(coverage, 0));
    if (format != 1 && format != 2) return fail(malformed("layout coverage format"));
    const std::uint16_t count = TV_TRY(read_u16_at(coverage, 2));
    return need(coverage, 4 + (format == 1 ? 2 : 6) * std::uint64_t{count});
  }

  FontResult<void> walk_context(ByteView sub, bool chained) {
    const std::uint16_t format = TV_TRY(read_u16_at(sub, 0));
    // In non-chained format 3, the glyph count is at 2 and the record count at 4, followed by one
    // 2-byte coverage offset per glyph. The records therefore start at 6 + 2*glyphs. Chained
    // format 3 starts its backtrack count at byte 2.
    if (format == 3) {
      if (chained) return walk_chain_context(sub, 2, /*input_includes_first=*/true);
      const std::uint16_t glyphs = TV_TRY(read_u16_at(sub, 2));
      if (glyphs == 0) return fail(malformed("empty context"));
      const std::uint16_t records = TV_TRY(read_u16_at(sub, 4));
      return walk_context_sequence(sub, 6 + 2 * std::uint64_t{glyphs}, records, glyphs);
    }
    if (format != 1 && format != 2) return fail(malformed("context format"));

    // The set count follows the format and coverage offset (byte 4) in format 1. In format 2 it
    // follows one class definition offset (byte 6), or three when chained (byte 10).
    const std::uint64_t count_at = format == 1 ? 4 : chained ? 10 : 6;
    const std::uint16_t sets = TV_TRY(read_u16_at(sub, count_at));
    TV_TRY(need(sub, count_at + 2 + 2 * std::uint64_t{sets}));
    for (std::uint32_t k = 0; k < sets; ++k) {
      TV_TRY(charge_work(budget_));
      const std::uint16_t set_offset =
          TV_TRY(read_u16_at(sub, count_at + 2 + 2 * std::uint64_t{k}));
      // A null set offset is skipped rather than rejected, unlike the rule offsets inside a set.
      if (set_offset == 0) continue;
      const ByteView set = TV_TRY(slice_from(sub, set_offset));
      const std::uint16_t rules = TV_TRY(read_u16_at(set, 0));
      TV_TRY(need(set, 2 + 2 * std::uint64_t{rules}));
      for (std::uint32_t r = 0; r < rules; ++r) {
        TV_TRY(charge_work(budget_));
        const ByteView rule =
            TV_TRY(follow_required(set, TV_TRY(read_u16_at(set, 2 + 2 * std::uint64_t{r}))));
        if (chained) {
          TV_TRY(walk_chain_context(rule, 0, /*input_includes_first=*/false));
          continue;
        }
        // A rule holds the glyph count, the record count, then glyphs - 1 input glyphs, so records
        // start at 2 + 2*glyphs. For example, 3 glyphs put the records at 8.
        const std::uint16_t glyphs = TV_TRY(read_u16_at(rule, 0));
        if (glyphs == 0) return fail(malformed("empty context"));
        const std::uint16_t records = TV_TRY(read_u16_at(rule, 2));
        TV_TRY(walk_context_sequence(rule, 2 + 2 * std::uint64_t{glyphs}, records, glyphs));
      }
    }
    return {};
  }

  // A chained rule stores its input sequence without the first glyph (the coverage holds it);
  // a format 3 chained subtable stores one coverage offset per input glyph.
  FontResult<void> walk_chain_context(ByteView s, std::uint64_t pos, bool input_includes_first) {
    // Each count is read at a running position. For example, a rule with backtrack 2, input 3 and
    // lookahead 1 reads the counts at 0, 6 (0 + 2 + 4), 10 (6 + 2 + 2) and 14 (10 + 2 + 2), and
    // its records start at 16.
    const std::uint16_t backtrack = TV_TRY(read_u16_at(s, pos));
    pos += 2 + 2 * std::uint64_t{backtrack};
    const std::uint16_t input = TV_TRY(read_u16_at(s, pos));
    if (input == 0) return fail(malformed("empty chaining context"));
    // The zero check above keeps input - 1 from wrapping when the first glyph is excluded.
    pos += 2 + 2 * (std::uint64_t{input} - (input_includes_first ? 0 : 1));
    const std::uint16_t lookahead = TV_TRY(read_u16_at(s, pos));
    pos += 2 + 2 * std::uint64_t{lookahead};
    const std::uint16_t records = TV_TRY(read_u16_at(s, pos));
    // Sequence indices are bounded by the full input length, including the first glyph.
    return walk_context_sequence(s, pos + 2, records, input);
  }

  FontResult<void> walk_context_sequence(ByteView s, std::uint64_t start, std::uint16_t records,
                                         std::uint16_t glyphs) {
    // Each record is 4 bytes: a sequence index, then a lookup index. The lookup index is only
    // collected here and is range-checked in walk_lookup_list.
    TV_TRY(need(s, start + 4 * std::uint64_t{records}));
    for (std::uint32_t i = 0; i < records; ++i) {
      TV_TRY(charge_work(budget_));
      const std::uint64_t at = start + 4 * std::uint64_t{i};
      if (TV_TRY(read_u16_at(s, at)) >= glyphs) return fail(malformed("context sequence index"));
      nested_->push_back(TV_TRY(read_u16_at(s, at + 2)));
    }
    return {};
  }

  // Starts a depth-first walk from every lookup. visit_ and total_ are rebuilt so that totals
  // computed on one path are reused on others.
  FontResult<void> check_nesting() {
    visit_.assign(lookups_.size(), Visit::None);
    total_.assign(lookups_.size(), 0);
    for (std::size_t i = 0; i < lookups_.size(); ++i) TV_TRY(follow_nested_lookup(i, 0));
    return {};
  }

  FontResult<std::uint32_t> nesting_error(std::uint64_t actual) const {
    return fail(FontIndexError::limit_exceeded(LimitKind::LookupNesting, max_nesting_, actual));
  }

  // The total depth of the chains that start at lookup i. Every level adds at least 1 to
  // `base` and fails once past the nesting limit, so the recursion is at most
  // max_lookup_nesting + 1 deep whatever the table holds.
  FontResult<std::uint32_t> follow_nested_lookup(std::size_t i, std::uint32_t base) {
    TV_TRY(charge_work(budget_));
    if (i >= lookups_.size()) return fail(malformed("lookup index"));
    const std::uint32_t depth = lookups_[i].depth;
    // base is the depth already used by the callers on this path.
    if (base + depth > max_nesting_) return nesting_error(base + depth);
    // A finished lookup can be reached again at a different base, so its memoized total is checked
    // against the current base.
    if (visit_[i] == Visit::Done) {
      if (base + total_[i] > max_nesting_) return nesting_error(base + total_[i]);
      return std::uint32_t{total_[i]};
    }
    // Reaching a lookup that is still being visited means a cycle, which nests without end. It is
    // reported as one past the limit.
    if (visit_[i] == Visit::Visiting) return nesting_error(std::uint64_t{max_nesting_} + 1);
    visit_[i] = Visit::Visiting;
    std::uint32_t total = depth;
    for (const std::uint16_t n : lookups_[i].nested)
      total = std::max(total, depth + TV_TRY(follow_nested_lookup(n, base + depth)));
    visit_[i] = Visit::Done;
    // Every level returned was checked against max_nesting_, so the total fits 16 bits.
    total_[i] = static_cast<std::uint16_t>(total);
    return total;
  }

  FontResult<void> walk_feature_list(ByteView list) {
    const std::uint16_t count = TV_TRY(read_u16_at(list, 0));
    // Each FeatureRecord is a 4-byte tag plus a 2-byte offset. Inside a Feature, the index count
    // is at byte 2 and the indices start at byte 4.
    TV_TRY(need(list, 2 + 6 * std::uint64_t{count}));
    features_.reserve(count);
    FeatureIndexCheck index_check(list, static_cast<std::uint16_t>(lookups_.size()));
    for (std::uint32_t k = 0; k < count; ++k) {
      TV_TRY(charge_work(budget_));
      const std::uint64_t record = 2 + 6 * std::uint64_t{k};
      std::string tag = TV_TRY(read_tag_string(list, record));
      const std::uint16_t offset = TV_TRY(read_u16_at(list, record + 4));
      const ByteView feature = TV_TRY(follow_required(list, offset));
      TV_TRY(need(feature, 4));
      const std::uint16_t indices = TV_TRY(read_u16_at(feature, 2));
      TV_TRY(need(feature, 4 + 2 * std::uint64_t{indices}));
      // index_check works in list-relative positions, hence offset + 4 rather than 4.
      if (!index_check.all_below_count(std::uint64_t{offset} + 4, indices))
        return fail(malformed("feature lookup index"));
      // Features are stored in record order, which is the order LangSys indices refer to.
      features_.push_back({std::move(tag), indices > 0, false});
    }
    return {};
  }

  FontResult<void> walk_script_list(ByteView list) {
    const std::uint16_t count = TV_TRY(read_u16_at(list, 0));
    // ScriptRecords are 6 bytes. In a Script table, the default LangSys offset is at 0 (0 means
    // none), the LangSys count is at 2, and 6-byte records follow with their offsets at +4.
    TV_TRY(need(list, 2 + 6 * std::uint64_t{count}));
    for (std::uint32_t k = 0; k < count; ++k) {
      TV_TRY(charge_work(budget_));
      const std::uint64_t record = 2 + 6 * std::uint64_t{k};
      const auto tag = TV_TRY(read_tag_bytes(list, record));
      const bool arab = std::memcmp(tag.data(), "arab", 4) == 0;
      const ByteView script = TV_TRY(follow_required(list, TV_TRY(read_u16_at(list, record + 4))));
      TV_TRY(need(script, 4));
      const std::uint16_t lang_systems = TV_TRY(read_u16_at(script, 2));
      TV_TRY(need(script, 4 + 6 * std::uint64_t{lang_systems}));
      const std::uint16_t default_lang_sys = TV_TRY(read_u16_at(script, 0));
      if (default_lang_sys != 0)
        TV_TRY(walk_lang_sys(TV_TRY(slice_from(script, default_lang_sys)), arab));
      // Each LangSysRecord costs a work item: Script tables may be shared by every
      // ScriptRecord and LangSys tables by every record, and a walk that visits no feature
      // index would otherwise charge nothing for up to 65,535 × 65,535 records.
      for (std::uint32_t r = 0; r < lang_systems; ++r) {
        TV_TRY(charge_work(budget_));
        const std::uint16_t offset = TV_TRY(read_u16_at(script, 4 + 6 * std::uint64_t{r} + 4));
        TV_TRY(walk_lang_sys(TV_TRY(follow_required(script, offset)), arab));
      }
    }
    return {};
  }

  FontResult<void> walk_lang_sys(ByteView lang_sys, bool arab) {
    // In a LangSys table, the required feature index is at 2 and the feature index count is at 4,
    // with the indices from byte 6. A required index of 0xFFFF means none.
    TV_TRY(need(lang_sys, 6));
    const std::uint16_t indices = TV_TRY(read_u16_at(lang_sys, 4));
    TV_TRY(need(lang_sys, 6 + 2 * std::uint64_t{indices}));
    for (std::uint32_t i = 0; i < indices; ++i)
      TV_TRY(visit_feature(TV_TRY(read_u16_at(lang_sys, 6 + 2 * std::uint64_t{i})), arab));
    const std::uint16_t required = TV_TRY(read_u16_at(lang_sys, 2));
    if (required != 0xFFFF) TV_TRY(visit_feature(required, arab));
    return {};
  }

  // Each visit is charged even when it changes nothing. Only features that hold lookups are
  // marked, so an empty feature never enters arab_features.
  FontResult<void> visit_feature(std::uint16_t index, bool arab) {
    TV_TRY(charge_work(budget_));
    if (index >= features_.size()) return fail(malformed("language feature index"));
    Feature& f = features_[index];
    if (arab && f.has_lookups) f.arab = true;
    return {};
  }

  enum class Visit : std::uint8_t { None, Visiting, Done };

  LayoutTable kind_;
  Budget& budget_;
  std::uint16_t max_nesting_;
  std::vector<LookupNode> lookups_;
  std::vector<std::uint16_t>* nested_ = nullptr;  // the nested set of the lookup being walked
  std::vector<Visit> visit_;
  // Memo for check_nesting: the total chain depth of each finished lookup.
  std::vector<std::uint16_t> total_;
  std::vector<Feature> features_;
};

}  // namespace

// A fresh Walker per call means no lookup or feature state carries between tables. Only the Budget
// is shared with the caller.
FontResult<LayoutWalk> walk_layout_table(ByteView table, LayoutTable kind, Budget& budget) {
  return Walker(kind, budget).run(table);
}

}  // namespace tolvane
