/*
 * Tests parse_cff on CFF tables assembled in memory. Each case gives a top DICT and a list of
 * blobs as functions of the blobs' final offsets. build_cff assembles the table twice, once to
 * learn those offsets and once to fill them in. Check runs the parser with its own limits, manual
 * clock and budget and turns the result into "hinted", "not hinted" or the error text. The cases
 * cover hint detection, charstring and DICT tokens, INDEX and offset bounds, Font DICTs and the
 * work and metadata limits.
 */
#include "fontindex/cff.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using testing::Bytes;

// DICT pieces. Offsets are written as 5-byte integers so that a DICT's length does not depend
// on where things land.
Bytes num(std::int32_t v) {
  // Prefix byte 29 followed by the value in big-endian order. A negative value goes in as its
  // two's complement bits.
  const auto u = static_cast<std::uint32_t>(v);
  return {29, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}
Bytes op(std::uint8_t b) {
  return {b};
}
Bytes op2(std::uint8_t b) {
  // Byte 12 escapes to the two-byte operator set.
  return {12, b};
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes repeat(const Bytes& b, std::size_t n) {
  Bytes out;
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Builds a CFF INDEX: a two-byte count, the offset size, count + 1 offsets starting at 1, then the
// data. For example, index_of({{'a','b'}}, 1) gives 0 1 1 1 3 'a' 'b'. An empty INDEX is just the
// two count bytes.
Bytes index_of(const std::vector<Bytes>& objects, std::uint8_t off_size = 4) {
  Bytes out = {static_cast<std::uint8_t>(objects.size() >> 8),
               static_cast<std::uint8_t>(objects.size())};
  if (objects.empty()) return out;
  out.push_back(off_size);
  std::uint32_t offset = 1;
  auto put = [&](std::uint32_t v) {
    for (int i = off_size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(offset);
  for (const Bytes& o : objects) put(offset += static_cast<std::uint32_t>(o.size()));
  for (const Bytes& o : objects) out.insert(out.end(), o.begin(), o.end());
  return out;
}

// Blob offsets from the start of the table; the last element is the table's length.
using Offsets = std::vector<std::uint32_t>;
using Part = std::function<Bytes(const Offsets&)>;

struct CffSpec {
  Part top;
  // Index i of the offsets passed to each Part is where blob i starts. The extra last element is
  // the table's length.
  std::vector<Part> blobs;  // after the four header INDEXes, in order
  std::vector<Bytes> global_subrs;
  std::size_t top_dict_count = 1;
  // Major 1, minor 0, header size 4, offset size 4.
  Bytes header = {1, 0, 4, 4};
};

Bytes build_cff(const CffSpec& desc) {
  // The four header INDEXes are the Name INDEX holding "Test", top_dict_count copies of the top
  // DICT, an empty String INDEX and the Global Subr INDEX.
  auto assemble = [&](const Offsets& at) {
    Bytes out = desc.header;
    const Bytes top = desc.top(at);
    for (const Bytes& b : {index_of({Bytes{'T', 'e', 's', 't'}}),
                           index_of(std::vector<Bytes>(desc.top_dict_count, top)), index_of({}),
                           index_of(desc.global_subrs)})
      out.insert(out.end(), b.begin(), b.end());
    Offsets actual;
    for (const Part& blob : desc.blobs) {
      actual.push_back(static_cast<std::uint32_t>(out.size()));
      const Bytes b = blob(at);
      out.insert(out.end(), b.begin(), b.end());
    }
    actual.push_back(static_cast<std::uint32_t>(out.size()));
    return std::pair(out, actual);
  };
  const Offsets placeholder(desc.blobs.size() + 1, 0);
  // The first pass uses zero offsets only to learn where each blob lands. The second pass writes
  // the real offsets, and the check confirms the layout did not move between the passes.
  const Offsets at = assemble(placeholder).second;
  auto [bytes, check] = assemble(at);
  EXPECT_EQ(check, at) << "a part's length depends on the offsets";
  return bytes;
}

const Bytes kPlain = {139, 139, 21, 14};  // two numbers, rmoveto, endchar
const Bytes kHinted = {139, 139, 1, 14};  // two numbers, hstem, endchar

Part constant(Bytes b) {
  return [b](const Offsets&) { return b; };
}

// Blob 0 the CharStrings INDEX, blob 1 the Private DICT, blob 2 its Subrs INDEX.
CffSpec simple_font(std::vector<Bytes> charstrings, std::vector<Bytes> subrs = {},
                    Bytes private_extra = {}) {
  CffSpec desc;
  desc.top = [](const Offsets& at) {
    // CharStrings (17) points at blob 0. Private (18) gives blob 1's length and then its offset.
    return cat({num(at[0]), op(17), num(at[2] - at[1]), num(at[1]), op(18)});
  };
  desc.blobs = {constant(index_of(charstrings)),
                [private_extra](const Offsets& at) {
                  // The Subrs offset (19) counts from the Private DICT's start, so the Private
                  // DICT's own length puts Subrs right after it, at blob 2.
                  return cat({private_extra, num(at[2] - at[1]), op(19)});
                },
                constant(index_of(subrs))};
  return desc;
}

struct Check {
  Limits limits;
  ManualClock clock;
  // Limits comes before budget in the struct, so it is built first. Some tests change limits after
  // construction and expect the new values to apply during the parse.
  Budget budget = start_budget(limits, clock).value();
  Bytes table;

  std::string operator()(const CffSpec& desc, std::uint32_t glyphs) {
    return (*this)(build_cff(desc), glyphs);
  }
  std::string operator()(Bytes bytes, std::uint32_t glyphs) {
    // The bytes are stored in the member, so a Check also keeps the last table it parsed.
    table = std::move(bytes);
    const FontResult<bool> r = parse_cff(table, glyphs, budget);
    if (!r) return font_index_error_text(r.error());
    return *r ? "hinted" : "not hinted";
  }
};

TEST(Cff, HintedFlagComesFromCharstringsAndSubroutines) {
  struct Case {
    const char* what;
    CffSpec desc;
    std::string expected;
  };
  CffSpec global = simple_font({kPlain, kPlain});
  // The second global subroutine begins with hstem. Nothing needs to call it for the font to count
  // as hinted.
  global.global_subrs = {kPlain, Bytes{1, 11}};
  // Hint values in the Private DICT (blue zones and stem widths) are operands of DICT entries, not
  // charstring hints.
  const Bytes blue_values = cat({num(-10), num(0), num(500), num(510), op(6), num(80), op(10),
                                 num(90), op(11), num(80), num(82), op2(12)});
  const std::vector<Case> cases = {
      {"no hint anywhere", simple_font({kPlain, kPlain}, {kPlain}), "not hinted"},
      {"hint values of the Private DICT do not count",
       simple_font({kPlain, kPlain}, {kPlain}, blue_values), "not hinted"},
      {"hstem in a charstring", simple_font({kPlain, kHinted}), "hinted"},
      {"hint in a local subroutine", simple_font({kPlain, kPlain}, {kPlain, kHinted}), "hinted"},
      {"one global subroutine with hstem", global, "hinted"},
  };
  for (const auto& c : cases) EXPECT_EQ(Check()(c.desc, 2), c.expected) << c.what;
}

TEST(Cff, CharstringTokenBoundaries) {
  struct Case {
    Bytes program;
    std::string expected;
  };
  // Each program becomes the second glyph's charstring. Operators 1, 3, 18 and 23 are stem hints
  // and 19 and 20 are masks, and each counts at once. 28 takes two following bytes and 255 takes
  // four, so {28, 1, 3} swallows the 3 as data. 247 and 254 take one following byte. 12 needs a
  // byte after it. A number whose bytes run past the end fails.
  const std::vector<Case> cases = {
      {{139, 1}, "hinted"},  // a one-byte number, then hstem
      {{1}, "hinted"},
      {{3}, "hinted"},
      {{18}, "hinted"},
      {{19}, "hinted"},
      {{20}, "hinted"},
      {{23}, "hinted"},
      {{1, 28}, "hinted"},  // the rest after a hint is not read
      {{28, 1}, "malformed font: table bounds"},
      {{28, 1, 3}, "not hinted"},
      {{28, 1, 1, 1}, "hinted"},
      {{255, 1, 1, 1}, "malformed font: table bounds"},
      {{255, 1, 1, 1, 1}, "not hinted"},
      {{12}, "malformed font: table bounds"},
      {{12, 3}, "not hinted"},  // the escaped operator "and"
      {{247}, "malformed font: table bounds"},
      {{247, 1}, "not hinted"},
      {{254, 18}, "not hinted"},
      {{29, 1}, "hinted"},  // callgsubr is a one-byte operator
      {{}, "not hinted"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (auto b : c.program) text += std::to_string(b) + " ";
    // The byte list printed with a failure is the program that caused it.
    EXPECT_EQ(Check()(simple_font({kPlain, c.program}), 2), c.expected) << text;
  }
}

TEST(Cff, StructureFailures) {
  struct Case {
    const char* what;
    std::function<void(CffSpec&)> change;
    std::uint32_t glyphs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"valid", [](CffSpec&) {}, 2, "not hinted"},
      {"two top DICTs", [](CffSpec& s) { s.top_dict_count = 2; }, 2,
       "malformed font: CFF top dictionary count"},
      {"no top DICT", [](CffSpec& s) { s.top_dict_count = 0; }, 2,
       "malformed font: CFF top dictionary count"},
      {"no CharStrings entry",
       [](CffSpec& s) {
         // Leaves only the Private entry in the top DICT.
         s.top = [](const Offsets& at) { return cat({num(at[2] - at[1]), num(at[1]), op(18)}); };
       },
       2, "malformed font: missing CFF charstrings"},
      {"glyph count", [](CffSpec&) {}, 1, "malformed font: CFF glyph count"},
      {"CharStrings at the table's end",
       [](CffSpec& s) { s.top = [](const Offsets& at) {
                          // An offset equal to the table's length is accepted as an offset, but no
                          // INDEX can be read there. One byte further fails earlier as a bad
                          // offset.
                          return cat({num(at[3]), op(17)});
                        }; }, 2,
       "malformed font: CFF index"},
      {"CharStrings one past the table's end",
       [](CffSpec& s) { s.top = [](const Offsets& at) {
                          return cat({num(at[3] + 1), op(17)});
                        }; },
       2, "malformed font: table offset"},
      {"Private range one past the table's end",
       [](CffSpec& s) {
         s.top = [](const Offsets& at) {
           // The Private size reaches one byte past the table, while the next case ends exactly at
           // the end and passes.
           return cat({num(at[0]), op(17), num(at[3] - at[1] + 1), num(at[1]), op(18)});
         };
       },
       2, "malformed font: table bounds"},
      {"Private range ending at the table's end",
       [](CffSpec& s) {
         s.top = [](const Offsets& at) {
           return cat({num(at[0]), op(17), num(at[3] - at[1]), num(at[1]), op(18)});
         };
       },
       2, "not hinted"},
      {"Subrs past the table's end",
       [](CffSpec& s) {
         // Subrs offsets count from the Private DICT, so at[3] - at[1] is the table's end.
         s.blobs[1] = [](const Offsets& at) { return cat({num(at[3] - at[1] + 1), op(19)}); };
       },
       2, "malformed font: table offset"},
      {"Subrs at the table's end",
       [](CffSpec& s) {
         s.blobs[1] = [](const Offsets& at) { return cat({num(at[3] - at[1]), op(19)}); };
       },
       2, "malformed font: CFF index"},
      {"a charstring ending before it starts",
       [](CffSpec& s) {
         // Count 2, offset size 1, offsets 1, 3, 2: the second charstring ends before it starts.
         s.blobs[0] = constant(Bytes{0, 2, 1, 1, 3, 2, 14, 14});
       },
       2, "malformed font: CFF program index"},
      {"a charstring reaching past the table",
       [](CffSpec& s) {
         // Count 2, offset size 1, offsets 1, 2, 90: the last offset reaches far beyond the table.
         s.blobs[0] = constant(Bytes{0, 2, 1, 1, 2, 90});
       },
       2, "malformed font: CFF program index"},
      {"a truncated CharStrings offset array",
       [](CffSpec& s) {
         // The only blob is an INDEX that declares two 4-byte offsets but holds only one. The
         // INDEX itself is accepted and the failure comes when its charstrings are read.
         s.blobs = {constant(Bytes{0, 2, 4, 0, 0, 0, 1})};
         s.top = [](const Offsets& at) { return cat({num(at[0]), op(17)}); };
       },
       2, "malformed font: CFF program index"},
      {"CharStrings with a count and nothing more",
       [](CffSpec& s) {
         // Without the offset-size byte the INDEX cannot be made at all.
         s.blobs = {constant(Bytes{0, 2})};
         s.top = [](const Offsets& at) { return cat({num(at[0]), op(17)}); };
       },
       2, "malformed font: CFF index"},
      {"CharStrings with offSize 5",
       [](CffSpec& s) {
         s.blobs[0] = constant(Bytes{0, 2, 5, 0, 0, 0, 0, 1});
       },
       2, "malformed font: CFF index"},
      {"empty Subrs INDEX",
       [](CffSpec& s) {
         s.blobs[2] = constant(Bytes{0, 0});
       },
       2, "not hinted"},
      {"header size 0 is read as 4",
       [](CffSpec& s) {
         // This case and the next show that the third header byte sets where the Name INDEX
         // starts. Byte 0xAA is skipped padding.
         s.header = {1, 0, 0, 4};
       },
       2, "not hinted"},
      {"header size 5",
       [](CffSpec& s) {
         s.header = {1, 0, 5, 4, 0xAA};
       },
       2, "not hinted"},
  };
  for (const auto& c : cases) {
    CffSpec desc = simple_font({kPlain, kPlain}, {kPlain});
    c.change(desc);
    EXPECT_EQ(Check()(desc, c.glyphs), c.expected) << c.what;
  }
}

TEST(Cff, HeaderIndexesMustLieWithinTheTable) {
  CffSpec empty_top;
  // With an empty top DICT and no blobs, the header INDEXes are whole but no CharStrings entry
  // exists.
  empty_top.top = constant({});
  const Bytes without_blobs = build_cff(empty_top);
  EXPECT_EQ(Check()(without_blobs, 1), "malformed font: missing CFF charstrings");
  struct Case {
    const char* what;
    Bytes table;
  };
  std::vector<Case> cases = {
      {"3 bytes", Bytes{1, 0, 4}},
      {"header only", Bytes{1, 0, 4, 4}},
      {"header size past the end", Bytes{1, 0, 9, 4, 0, 0}},
      {"Name INDEX data past the end", Bytes{1, 0, 4, 4, 0, 1, 1, 1, 9, 'a'}},
      {"Name INDEX offsets past the end", Bytes{1, 0, 4, 4, 0, 2, 1, 1}},
      {"Name INDEX last offset 0", Bytes{1, 0, 4, 4, 0, 1, 1, 1, 0}},
      {"no Global Subr INDEX", Bytes(without_blobs.begin(), without_blobs.end() - 2)},
  };
  // Every broken header INDEX gives the same short error text.
  for (const auto& c : cases) EXPECT_EQ(Check()(c.table, 1), "malformed font: CFF") << c.what;
}

TEST(Cff, DictionaryParsing) {
  struct Case {
    const char* what;
    Bytes before;  // DICT bytes put before the CharStrings and Private entries of the top DICT
    Bytes after;   // and after them
    std::string expected;
  };
  const Bytes real = {30, 0x1A, 0x2F};  // 1.2
  const std::vector<Case> cases = {
      {"ignored entries with any operands",
       cat({real, num(-5), op2(7), num(3), op(13), op2(99), op(21), op(0)}),
       {},
       "not hinted"},
      {"every operand encoding",
       cat({Bytes{28, 0x80, 0}, Bytes{32, 246, 247, 0, 254, 255}, real, op(5)}),
       {},
       "not hinted"},
      {"513 operands", cat({repeat({139}, 513), op2(7)}), {}, "not hinted"},
      {"514 operands", cat({repeat({139}, 514), op2(7)}), {}, "malformed font: CFF dictionary"},
      {"reserved byte 22", Bytes{22, 0}, {}, "malformed font: CFF dictionary"},
      {"reserved byte 31", Bytes{31, 0}, {}, "malformed font: CFF dictionary"},
      {"reserved byte 255", Bytes{255, 0}, {}, "malformed font: CFF dictionary"},
      {"reserved nibble in a real", Bytes{30, 0x1D, 0xFF, 0}, {}, "malformed font: CFF dictionary"},
      {"operand without an operator at the end", {}, Bytes{139}, "malformed font: CFF dictionary"},
      {"escape at the end", {}, Bytes{12}, "malformed font: CFF dictionary"},
      {"cut 4-byte integer", {}, Bytes{29, 0, 0}, "malformed font: CFF dictionary"},
      {"cut 2-byte integer", {}, Bytes{28, 0}, "malformed font: CFF dictionary"},
      {"cut two-byte number", {}, Bytes{250}, "malformed font: CFF dictionary"},
      {"unterminated real", {}, Bytes{30, 0x12, 0x34}, "malformed font: CFF dictionary"},
      {"a second, negative CharStrings",
       {},
       cat({num(-1), op(17)}),
       "malformed font: CFF dictionary"},
      {"a real CharStrings offset", {}, cat({real, op(17)}), "malformed font: CFF dictionary"},
      {"CharStrings with two operands",
       {},
       cat({num(0), num(0), op(17)}),
       "malformed font: CFF dictionary"},
      {"Private with one operand", {}, cat({num(0), op(18)}), "malformed font: CFF dictionary"},
      {"Private with a negative size",
       {},
       cat({num(-1), num(0), op(18)}),
       "malformed font: CFF dictionary"},
      {"FDArray with a real offset", {}, cat({real, op2(36)}), "malformed font: CFF dictionary"},
      {"Subrs in a top DICT is ignored", {}, cat({real, op(19)}), "not hinted"},
  };
  for (const auto& c : cases) {
    CffSpec desc = simple_font({kPlain});
    desc.top = [&c](const Offsets& at) {
      return cat({c.before, num(at[0]), op(17), num(at[2] - at[1]), num(at[1]), op(18), c.after});
    };
    EXPECT_EQ(Check()(desc, 1), c.expected) << c.what;
  }
}

TEST(Cff, NumberEncodingsOfAnOffset) {
  // The CharStrings offset written in each integer form; a pad blob puts it above 1131.
  using Encode = std::function<Bytes(std::uint32_t)>;
  const std::vector<std::pair<const char*, Encode>> encodings = {
      {"28",
       [](std::uint32_t v) {
         return Bytes{28, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
       }},
      {"29", [](std::uint32_t v) { return num(static_cast<std::int32_t>(v)); }},
  };
  for (const auto& [name, encode] : encodings) {
    CffSpec desc;
    // The two-byte forms reach at most (250 − 247) · 256 + 255 + 108 = 1131. A 1200-byte pad puts
    // blob 1 past that, so only the 28 and 29 forms can write the offset.
    desc.blobs = {constant(Bytes(1200, 0)), constant(index_of({kHinted}))};
    desc.top = [&encode](const Offsets& at) { return cat({encode(at[1]), op(17)}); };
    EXPECT_EQ(Check()(desc, 1), "hinted") << name;
  }
  // The one- and two-byte forms, with the INDEX at a small offset.
  for (std::uint32_t pad : {0u, 100u}) {
    CffSpec desc;
    desc.blobs = {constant(Bytes(pad, 0)), constant(index_of({kHinted}))};
    desc.top = [](const Offsets& at) {
      const std::uint32_t v = at[1];
      // With no pad, blob 1 starts at 37: the header is 4, the Name INDEX 15, the top DICT INDEX
      // 14, and the two empty INDEXes 2 each. 37 takes the one-byte form 176. A pad of 100 gives
      // 137, written as 247 then 29.
      if (v <= 107) return cat({Bytes{static_cast<std::uint8_t>(v + 139)}, op(17), op(0)});
      return cat({Bytes{static_cast<std::uint8_t>(247 + (v - 108) / 256),
                        static_cast<std::uint8_t>((v - 108) % 256)},
                  op(17)});
    };
    EXPECT_EQ(Check()(desc, 1), "hinted") << pad;
  }
}

TEST(Cff, PrivateDictionaryFailures) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {cat({num(-1), op(19)}), "malformed font: CFF private dictionary"},
      {cat({Bytes{30, 0x1F}, op(19)}), "malformed font: CFF private dictionary"},
      {Bytes{22}, "malformed font: CFF private dictionary"},
      {Bytes{139}, "malformed font: CFF private dictionary"},
      {cat({Bytes{30, 0x1F}, op(18), op2(36)}), "not hinted"},  // not Private DICT operators
  };
  for (const auto& [extra, expected] : cases) {
    CffSpec desc = simple_font({kPlain}, {kPlain});
    // Each case's extra bytes follow the valid Subrs entry in the Private DICT.
    desc.blobs[1] = [extra](const Offsets& at) { return cat({num(at[2] - at[1]), op(19), extra}); };
    EXPECT_EQ(Check()(desc, 1), expected);
  }
}

// A CID-keyed font: blob 0 CharStrings, blob 1 the FDArray, blob 2 a Private DICT, blob 3 its
// Subrs. `font_dict` makes each Font DICT.
CffSpec cid_font(std::size_t font_dicts, std::function<Bytes(const Offsets&)> font_dict,
                 std::vector<Bytes> subrs = {{139, 1}}) {
  CffSpec desc;
  // CharStrings at blob 0 and FDArray (12 36) at blob 1.
  desc.top = [](const Offsets& at) { return cat({num(at[0]), op(17), num(at[1]), op2(36)}); };
  desc.blobs = {
      constant(index_of({{14}, {14}})),
      [=](const Offsets& at) { return index_of(std::vector<Bytes>(font_dicts, font_dict(at))); },
      [](const Offsets& at) {
        // As in simple_font, the Subrs offset counts from the Private DICT, which puts Subrs right
        // after it in blob 3.
        return cat({num(at[3] - at[2]), op(19)});
      },
      constant(index_of(subrs))};
  return desc;
}

TEST(Cff, FontDictionaries) {
  auto private_entry = [](const Offsets& at) {
    return cat({num(at[3] - at[2]), num(at[2]), op(18)});
  };
  // Top DICT 2 entries; CharStrings 2 objects + 2 tokens; FDArray 2 objects; each Font DICT one
  // entry; the shared Private DICT once: 1 entry, its Subrs 1 object + 2 tokens.
  Check check;
  // Both charstrings are only endchar. The hint comes from the subroutine {139, 1}, a zero
  // followed by hstem.
  EXPECT_EQ(check(cid_font(2, private_entry), 2), "hinted");
  EXPECT_EQ(check.budget.work_items, 2u + 4 + 2 + 2 + 1 + 3);
  // Each Font DICT is 11 bytes: two 5-byte numbers and operator 18.
  EXPECT_EQ(check.budget.metadata_bytes, 2u * 11);

  EXPECT_EQ(Check()(cid_font(1,
                             [](const Offsets& at) {
                               // A Font DICT whose FDArray points back at its own INDEX.
                               return cat({num(at[1]), op2(36)});
                             }),
                    2),
            "malformed font: cyclic CFF dictionary");
  EXPECT_EQ(Check()(cid_font(1,
                             [](const Offsets& at) {
                               // Past the table's end is a bad offset, while exactly at the end is
                               // a missing INDEX, as with CharStrings.
                               return cat({num(at[4] + 1), op2(36)});
                             }),
                    2),
            "malformed font: table offset");
  EXPECT_EQ(Check()(cid_font(1,
                             [](const Offsets& at) {
                               return cat({num(at[4]), op2(36)});
                             }),
                    2),
            "malformed font: CFF index");
  // A Font DICT may carry the CharStrings entry instead of the top DICT.
  CffSpec in_font_dict = cid_font(1, [](const Offsets& at) { return cat({num(at[0]), op(17)}); });
  in_font_dict.top = [](const Offsets& at) { return cat({num(at[1]), op2(36)}); };
  EXPECT_EQ(Check()(in_font_dict, 2), "not hinted");
  // A reserved byte inside a Font DICT fails like one in the top DICT.
  EXPECT_EQ(Check()(cid_font(1, [](const Offsets&) { return Bytes{22}; }), 2),
            "malformed font: CFF dictionary");

  CffSpec unavailable = cid_font(1, private_entry);
  // Count 1, offset size 1, offsets 2 then 1: the only Font DICT ends before it starts.
  unavailable.blobs[1] = constant(Bytes{0, 1, 1, 2, 1, 14});
  EXPECT_EQ(Check()(unavailable, 2), "malformed font: CFF font dictionary");

  Check metadata;
  // One byte less than the two 11-byte Font DICTs need.
  metadata.limits.max_metadata_bytes = 2 * 11 - 1;
  EXPECT_EQ(metadata(cid_font(2, private_entry), 2), "MetadataBytes limit 21 exceeded (22)");
}

TEST(Cff, WorkLimitEndsALargeIndexAfterAHint) {
  Check check;
  check.limits.max_work_items = 500;
  // A hint in the first charstring does not stop the per-object charging. 400 objects plus the
  // other counted items pass 500, and the parse fails.
  EXPECT_EQ(check(simple_font(std::vector<Bytes>(400, kHinted)), 400),
            "Work limit 500 exceeded (501)");
}

TEST(CffIndex, MakingAndObjects) {
  // Too short for a count, an offset past the data, a count with no offset size, and offset size 0
  // all fail. A zero count at offset 1 makes an empty index.
  EXPECT_FALSE(make_cff_index(Bytes{0}, 0).has_value());
  EXPECT_FALSE(make_cff_index(Bytes{0, 0}, 3).has_value());
  EXPECT_EQ(make_cff_index(Bytes{9, 0, 0}, 1).value().count, 0u);
  EXPECT_FALSE(make_cff_index(Bytes{0, 1}, 0).has_value());
  EXPECT_FALSE(make_cff_index(Bytes{0, 1, 0, 1, 1}, 0).has_value());

  // Offsets 1, 3, 0 (unreadable as an offset), 2: objects 0 and 1 unavailable past it.
  const Bytes bytes = {0, 4, 1, 1, 3, 0, 2, 4, 'a', 'b', 'c'};
  // The data begins after 2 count bytes, 1 offset-size byte and 5 offsets, so offset 1 is 'a'.
  const CffIndex index = make_cff_index(bytes, 0).value();
  EXPECT_EQ(index.count, 4u);
  const Bytes ab = {'a', 'b'};
  EXPECT_TRUE(std::ranges::equal(index.object(0).value(), ab));
  EXPECT_FALSE(index.object(1).has_value());
  EXPECT_FALSE(index.object(2).has_value());
  // 2 to 4 is "bc"; an object past the count is unavailable.
  EXPECT_TRUE(std::ranges::equal(index.object(3).value(), Bytes{'b', 'c'}));
  EXPECT_FALSE(index.object(4).has_value());

  Limits limits;
  Budget budget = start_budget(limits).value();
  // An empty index is unhinted and charges no work.
  EXPECT_FALSE(scan_cff_charstrings(CffIndex{}, budget).value());
  EXPECT_EQ(budget.work_items, 0u);
}

}  // namespace
}  // namespace tolvane
