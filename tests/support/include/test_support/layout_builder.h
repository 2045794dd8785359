#pragma once

// Builds OpenType layout tables (GSUB, GPOS) in memory for tests. A table is a graph of nodes,
// each holding its own bytes and offset slots that point at other nodes; `serialize` lays the
// nodes out so that every offset is positive and patches the offsets. A shared node is stored
// once. Nothing validates: tests build broken structures on purpose, with raw fields where they
// need them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace tolvane::testing {

struct OtNode;
using OtRef = std::shared_ptr<OtNode>;

struct OtNode {
  struct Link {
    std::size_t at;
    OtRef target;
    int width;  // 2 or 4 bytes
  };
  ByteWriter data;
  std::vector<Link> links;

  OtNode& u16(std::uint16_t v) {
    data.u16(v);
    return *this;
  }
  OtNode& u32(std::uint32_t v) {
    data.u32(v);
    return *this;
  }
  OtNode& tag(std::string_view t) {
    data.tag(t);
    return *this;
  }
  // An offset slot; a null target writes 0.
  OtNode& off16(OtRef target);
  OtNode& off32(OtRef target);
};

OtRef ot_node();

// Lays the graph out (every node after all nodes that point at it) and patches the offsets.
// Throws std::length_error when an offset does not fit its slot.
Bytes serialize(const OtRef& root);

// Coverage format 1 over the given glyphs.
OtRef coverage1(const std::vector<std::uint16_t>& glyphs = {1});

// GSUB 1 format 1 (or GPOS 1 format 1, which has the same size): format, coverage, a 16-bit field.
OtRef single_subtable(OtRef coverage = coverage1());

struct SeqLookup {
  std::uint16_t sequence_index = 0;
  std::uint16_t lookup_index = 0;
};

// Context subtable format 3 (GSUB 5, GPOS 7): one coverage per input glyph.
OtRef context3(std::uint16_t glyph_count, const std::vector<SeqLookup>& records);
// Chained context subtable format 3 (GSUB 6, GPOS 8).
OtRef chain_context3(std::uint16_t backtrack, std::uint16_t input, std::uint16_t lookahead,
                     const std::vector<SeqLookup>& records);

// Context format 1 with its rule sets; a null set stores offset 0.
OtRef context1(const std::vector<OtRef>& rule_sets);
OtRef chain_context1(const std::vector<OtRef>& rule_sets);
OtRef rule_set(const std::vector<OtRef>& rules);
OtRef sequence_rule(std::uint16_t glyph_count, const std::vector<SeqLookup>& records);
OtRef chained_sequence_rule(std::uint16_t backtrack, std::uint16_t input, std::uint16_t lookahead,
                            const std::vector<SeqLookup>& records);

// Extension subtable format 1 (GSUB 7, GPOS 9) pointing at `target` with a 32-bit offset.
OtRef extension(std::uint16_t target_type, OtRef target);

OtRef lookup(std::uint16_t type, const std::vector<OtRef>& subtables, std::uint16_t flag = 0);
OtRef lookup_list(const std::vector<OtRef>& lookups);

struct FeatureDef {
  std::string tag;
  std::vector<std::uint16_t> lookups;
};
OtRef feature_list(const std::vector<FeatureDef>& features);

struct LangSysDef {
  std::vector<std::uint16_t> features;
  std::uint16_t required = 0xFFFF;
};
struct ScriptDef {
  std::string tag;
  std::optional<LangSysDef> default_lang_sys;
  std::vector<std::pair<std::string, LangSysDef>> lang_systems;
};
OtRef script_list(const std::vector<ScriptDef>& scripts);

// The GSUB/GPOS header; a null list stores offset 0.
Bytes layout_table(OtRef scripts, OtRef features, OtRef lookups, std::uint16_t major = 1,
                   std::uint16_t minor = 0);

// A valid table whose scripts use the named features, each feature with one lookup of one
// single substitution (GSUB) or single adjustment (GPOS) subtable, e.g.
// features_table({{"arab", {"init", "medi", "fina", "rlig"}}}). Both tables use type 1.
Bytes features_table(const std::vector<std::pair<std::string, std::vector<std::string>>>& scripts);

// 65,535 lookups that all lead to one context subtable with 16,000 sequence records: with the
// default limits the walk ends in Work.
Bytes hostile_lookup_table();

// 10,000 ScriptRecords that share one Script table of 65,535 LangSysRecords, all naming one
// LangSys without features (laid over the records themselves): 655 million LangSys visits that
// touch no feature index.
Bytes hostile_lang_sys_table();

// A GPOS table whose 65,535 Feature tables overlap inside the FeatureList, each with 8,224
// lookup indices; valid unless `bad_record` names a record whose offset becomes an
// out-of-range lookup index for the Features that cover it.
Bytes overlapping_features_table(std::optional<std::size_t> bad_record = std::nullopt);

}  // namespace tolvane::testing
