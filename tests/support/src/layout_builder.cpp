/*
 * Builds OpenType layout tables as a graph of OtNode objects, each holding its own bytes plus a
 * list of offset fields that point at other nodes. The builders create nodes and link them with
 * off16 and off32, which write a zero placeholder and record where it sits. serialize then orders
 * the nodes, concatenates their bytes and patches each placeholder with the target's distance from
 * the linking node. A node that is linked from several places is written only once. The hostile_*
 * functions and overlapping_features_table instead write raw bytes whose offsets point back into
 * the same table, to exercise reader limits.
 */
#include "test_support/layout_builder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tolvane::testing {

// The link records the field's position in this node's data. A null target is skipped by
// serialize, so the placeholder stays 0.
OtNode& OtNode::off16(OtRef target) {
  links.push_back({data.size(), std::move(target), 2});
  data.u16(0);
  return *this;
}

OtNode& OtNode::off32(OtRef target) {
  links.push_back({data.size(), std::move(target), 4});
  data.u32(0);
  return *this;
}

OtRef ot_node() {
  return std::make_shared<OtNode>();
}

Bytes serialize(const OtRef& root) {
  // Reverse post-order of a depth-first walk puts every node after all nodes linking to it.
  std::vector<OtNode*> post;
  std::unordered_set<OtNode*> seen;
  std::function<void(OtNode*)> visit = [&](OtNode* n) {
    // The seen set makes a node shared by several links, such as the coverage from add_coverages,
    // appear once in the output.
    if (!seen.insert(n).second) return;
    for (const auto& l : n->links)
      if (l.target) visit(l.target.get());
    post.push_back(n);
  };
  visit(root.get());
  std::reverse(post.begin(), post.end());

  std::unordered_map<OtNode*, std::size_t> position;
  ByteWriter out;
  for (OtNode* n : post) {
    position[n] = out.size();
    out.raw(n->data.bytes());
  }
  for (OtNode* n : post) {
    const std::size_t base = position[n];
    for (const auto& l : n->links) {
      if (!l.target) continue;
      // Because targets come after every node linking to them, the offset from the linking node's
      // start cannot be negative. Only 16-bit fields are range checked.
      const std::size_t offset = position[l.target.get()] - base;
      if (l.width == 2) {
        if (offset > 0xFFFF) throw std::length_error("16-bit offset overflow in layout fixture");
        out.patch_u16(base + l.at, static_cast<std::uint16_t>(offset));
      } else {
        out.patch_u32(base + l.at, static_cast<std::uint32_t>(offset));
      }
    }
  }
  return out.take();
}

// Coverage format 1, with the glyph ids written in the given order and not sorted.
OtRef coverage1(const std::vector<std::uint16_t>& glyphs) {
  auto n = ot_node();
  n->u16(1).u16(static_cast<std::uint16_t>(glyphs.size()));
  for (auto g : glyphs) n->u16(g);
  return n;
}

OtRef single_subtable(OtRef coverage) {
  auto n = ot_node();
  // SingleSubst format 1 with a delta of 0, so the substitution maps each covered glyph to itself.
  n->u16(1).off16(std::move(coverage)).u16(0);
  return n;
}

namespace {

void add_records(OtNode& n, const std::vector<SeqLookup>& records) {
  for (const auto& r : records) n.u16(r.sequence_index).u16(r.lookup_index);
}

void add_coverages(OtNode& n, std::uint16_t count) {
  const OtRef cov = coverage1();
  // Every offset points at the same coverage node, which serialize writes once.
  for (std::uint16_t i = 0; i < count; ++i) n.off16(cov);
}

OtRef rule_set_subtable(std::uint16_t format, const std::vector<OtRef>& rule_sets) {
  auto n = ot_node();
  n->u16(format).off16(coverage1()).u16(static_cast<std::uint16_t>(rule_sets.size()));
  for (const auto& s : rule_sets) n->off16(s);
  return n;
}

}  // namespace

// SequenceContext format 3 layout: glyphCount and seqLookupCount, then one coverage offset per
// glyph, then the records.
OtRef context3(std::uint16_t glyph_count, const std::vector<SeqLookup>& records) {
  auto n = ot_node();
  n->u16(3).u16(glyph_count).u16(static_cast<std::uint16_t>(records.size()));
  add_coverages(*n, glyph_count);
  add_records(*n, records);
  return n;
}

OtRef chain_context3(std::uint16_t backtrack, std::uint16_t input, std::uint16_t lookahead,
                     const std::vector<SeqLookup>& records) {
  auto n = ot_node();
  n->u16(3).u16(backtrack);
  add_coverages(*n, backtrack);
  n->u16(input);
  add_coverages(*n, input);
  n->u16(lookahead);
  add_coverages(*n, lookahead);
  n->u16(static_cast<std::uint16_t>(records.size()));
  add_records(*n, records);
  return n;
}

OtRef context1(const std::vector<OtRef>& rule_sets) {
  return rule_set_subtable(1, rule_sets);
}
OtRef chain_context1(const std::vector<OtRef>& rule_sets) {
  return rule_set_subtable(1, rule_sets);
}

OtRef rule_set(const std::vector<OtRef>& rules) {
  auto n = ot_node();
  n->u16(static_cast<std::uint16_t>(rules.size()));
  for (const auto& r : rules) n->off16(r);
  return n;
}

OtRef sequence_rule(std::uint16_t glyph_count, const std::vector<SeqLookup>& records) {
  auto n = ot_node();
  n->u16(glyph_count).u16(static_cast<std::uint16_t>(records.size()));
  // The input sequence excludes the first glyph, so glyph_count 3 writes ids 1 and 2, and 0 or 1
  // writes none.
  for (std::uint16_t i = 1; i < glyph_count; ++i) n->u16(i);
  add_records(*n, records);
  return n;
}

OtRef chained_sequence_rule(std::uint16_t backtrack, std::uint16_t input, std::uint16_t lookahead,
                            const std::vector<SeqLookup>& records) {
  auto n = ot_node();
  n->u16(backtrack);
  // Backtrack and lookahead ids start at 0, while input ids start at 1 and number input - 1, as in
  // sequence_rule.
  for (std::uint16_t i = 0; i < backtrack; ++i) n->u16(i);
  n->u16(input);
  for (std::uint16_t i = 1; i < input; ++i) n->u16(i);
  n->u16(lookahead);
  for (std::uint16_t i = 0; i < lookahead; ++i) n->u16(i);
  n->u16(static_cast<std::uint16_t>(records.size()));
  add_records(*n, records);
  return n;
}

OtRef extension(std::uint16_t target_type, OtRef target) {
  auto n = ot_node();
  // Extension format 1 uses a 32-bit offset, so its target is never checked for 16-bit overflow in
  // serialize.
  n->u16(1).u16(target_type).off32(std::move(target));
  return n;
}

OtRef lookup(std::uint16_t type, const std::vector<OtRef>& subtables, std::uint16_t flag) {
  auto n = ot_node();
  n->u16(type).u16(flag).u16(static_cast<std::uint16_t>(subtables.size()));
  for (const auto& s : subtables) n->off16(s);
  // Flag bit 0x0010 (UseMarkFilteringSet) requires a markFilteringSet field after the subtable
  // offsets; it is written as 0.
  if (flag & 0x0010) n->u16(0);
  return n;
}

OtRef lookup_list(const std::vector<OtRef>& lookups) {
  auto n = ot_node();
  n->u16(static_cast<std::uint16_t>(lookups.size()));
  for (const auto& l : lookups) n->off16(l);
  return n;
}

OtRef feature_list(const std::vector<FeatureDef>& features) {
  auto n = ot_node();
  n->u16(static_cast<std::uint16_t>(features.size()));
  for (const auto& f : features) {
    auto table = ot_node();
    // Each Feature table has a featureParams offset of 0, then its lookup indices.
    table->u16(0).u16(static_cast<std::uint16_t>(f.lookups.size()));
    for (auto i : f.lookups) table->u16(i);
    n->tag(f.tag).off16(table);
  }
  return n;
}

namespace {

OtRef lang_sys(const LangSysDef& def) {
  auto n = ot_node();
  // The first field, lookupOrder, is written as 0; then come the required feature index and the
  // feature indices.
  n->u16(0).u16(def.required).u16(static_cast<std::uint16_t>(def.features.size()));
  for (auto i : def.features) n->u16(i);
  return n;
}

}  // namespace

OtRef script_list(const std::vector<ScriptDef>& scripts) {
  auto n = ot_node();
  n->u16(static_cast<std::uint16_t>(scripts.size()));
  for (const auto& s : scripts) {
    auto script = ot_node();
    // A missing default LangSys becomes a null link, which leaves the offset at 0.
    script->off16(s.default_lang_sys ? lang_sys(*s.default_lang_sys) : nullptr);
    script->u16(static_cast<std::uint16_t>(s.lang_systems.size()));
    for (const auto& [tag, def] : s.lang_systems) script->tag(tag).off16(lang_sys(def));
    n->tag(s.tag).off16(script);
  }
  return n;
}

Bytes layout_table(OtRef scripts, OtRef features, OtRef lookups, std::uint16_t major,
                   std::uint16_t minor) {
  auto n = ot_node();
  n->u16(major)
      .u16(minor)
      .off16(std::move(scripts))
      .off16(std::move(features))
      .off16(std::move(lookups));
  return serialize(n);
}

Bytes features_table(const std::vector<std::pair<std::string, std::vector<std::string>>>& scripts) {
  std::map<std::string, std::uint16_t> index;  // feature tag to feature (and lookup) index
  std::vector<FeatureDef> features;
  std::vector<OtRef> lookups;
  std::vector<ScriptDef> script_defs;
  for (const auto& [script, tags] : scripts) {
    LangSysDef def;
    for (const auto& tag : tags) {
      // Each distinct tag gets one feature and one lookup at the same index, and later scripts
      // reuse it. For latn [kern, liga] and cyrl [liga], kern is 0 and liga is 1, and cyrl's
      // LangSys lists 1.
      auto [it, added] = index.try_emplace(tag, static_cast<std::uint16_t>(features.size()));
      if (added) {
        features.push_back({tag, {it->second}});
        lookups.push_back(lookup(1, {single_subtable()}));
      }
      def.features.push_back(it->second);
    }
    script_defs.push_back({script, def, {}});
  }
  return layout_table(script_list(script_defs), feature_list(features), lookup_list(lookups));
}

// 65,535 lookups, all at one Lookup table inside the lookup list's own offset array: a context
// subtable with 16,000 sequence records each. The Work limit ends it long before the
// overlapping entries are reached.
Bytes hostile_lookup_table() {
  constexpr std::size_t kList = 10;
  constexpr std::size_t kLookup = 65000;  // list-relative
  constexpr std::uint16_t kRecords = 16000;
  ByteWriter w;
  // The header gives version 1.0, null script and feature lists, and the lookup list at offset 10.
  w.u16(1).u16(0).u16(0).u16(0).u16(kList);
  w.u16(0xFFFF);
  for (int i = 0; i < 0xFFFF; ++i) w.u16(kLookup);
  // The offset array spans bytes 10 to 131,082, so a lookup at 65,010 lies inside it. Every patch,
  // the last at 129,024, stays within the bytes already written, so patch_u16 does not throw.
  const std::size_t lookup_at = kList + kLookup;
  w.patch_u16(lookup_at, 5);      // context
  w.patch_u16(lookup_at + 2, 0);  // flag
  w.patch_u16(lookup_at + 4, 1);  // one subtable
  w.patch_u16(lookup_at + 6, 8);  // right after the lookup
  // The subtable is at 65,018: format 3, glyphCount, seqLookupCount, one coverage offset at +6,
  // then 4-byte records from +8.
  const std::size_t sub = lookup_at + 8;
  w.patch_u16(sub, 3);
  w.patch_u16(sub + 2, 1);  // one glyph
  w.patch_u16(sub + 4, kRecords);
  w.patch_u16(sub + 6, 0);  // coverage (not read)
  for (std::size_t r = 0; r < kRecords; ++r) {
    w.patch_u16(sub + 8 + 4 * r, 0);
    w.patch_u16(sub + 10 + 4 * r, 0);
  }
  return w.take();
}

Bytes hostile_lang_sys_table() {
  constexpr std::size_t kScriptList = 10;
  constexpr std::size_t kScripts = 10'000;
  // The Script table lies right after the 10,000 records, 60,002 bytes into the list, and every
  // record points at this one Script table.
  constexpr std::size_t kScript = 2 + 6 * kScripts;  // list-relative, after the records
  ByteWriter w;
  w.u16(1).u16(0).u16(kScriptList).u16(0).u16(0);
  w.u16(kScripts);
  for (std::size_t k = 0; k < kScripts; ++k) w.tag("latn").u16(kScript);
  w.u16(0).u16(0xFFFF);  // no default LangSys, 65,535 records
  // Every record's tag bytes FF FF 00 00 and offset 8: the LangSys at Script + 8 reads the
  // first offset as lookupOrder, then required index 0xFFFF and no feature indices.
  for (int r = 0; r < 0xFFFF; ++r) w.u16(0xFFFF).u16(0).u16(8);
  return w.take();
}

// 8,225 lookups that all share one GPOS pair adjustment laid over the lookup list's offsets
// (every u16 there is 2), then 65,535 FeatureRecords whose Feature tables lie inside the record
// array, each with 8,224 lookup indices read from the overlapping records (tags of blanks and
// offsets below 8,225). `bad_record` gets an offset that is no valid lookup index.
Bytes overlapping_features_table(std::optional<std::size_t> bad_record) {
  constexpr std::size_t kLookupList = 10;
  constexpr std::uint16_t kLookups = 0x2021;
  // The lookup list takes 2 + 2 × 8,225 bytes, so the feature list begins at 16,462.
  const std::size_t feature_list = kLookupList + 2 + 2 * std::size_t{kLookups};
  ByteWriter w;
  w.u16(1).u16(0).u16(0).u16(static_cast<std::uint16_t>(feature_list)).u16(kLookupList);
  w.u16(kLookups);
  // Each offset of 2 makes a Lookup start at the first offset entry, so it reads lookupType 2,
  // lookupFlag 2 and subTableCount 2 from the array itself.
  for (int i = 0; i < kLookups; ++i) w.u16(2);
  w.u16(0xFFFF);
  for (std::size_t k = 0; k < 0xFFFF; ++k) {
    // Values range from 6 to 8,220. A Feature at 6(j + 1) begins at record j's offset field, so
    // its lookupIndexCount comes from record j + 1's blank tag.
    const std::size_t feature = 6 * (k % 1370 + 1);  // where a tag begins, below 8,225
    w.tag("    ").u16(static_cast<std::uint16_t>(k == bad_record ? 0x7FFF : feature));
  }
  return w.take();
}

}  // namespace tolvane::testing
