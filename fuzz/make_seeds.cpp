// Writes the fuzzer's seed files: small fonts assembled in memory, each taking the reader through
// one part of a face (collections, names, character maps, layout tables, variations, glyph
// outlines and hinting, CFF, colour tables). Every seed is a sound font; the fuzzer damages them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fontindex/font_file.h"
#include "test_support/layout_builder.h"
#include "test_support/sfnt_builder.h"

namespace t = tolvane::testing;

namespace {

// The file is written before it is parsed, so a seed that fails to parse is still left on disk;
// the result is false if either the write or the parse failed.
bool save(const std::filesystem::path& dir, const std::string& name, const t::Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  const auto parsed = tolvane::parse_faces(tolvane::ByteView(bytes), name, tolvane::Limits{});
  if (!parsed) {
    std::fprintf(stderr, "seed %s does not parse: %s\n", name.c_str(),
                 tolvane::font_index_error_text(parsed.error()).c_str());
  }
  return out.good() && parsed.has_value();
}

// One weight axis and one named instance.
t::Bytes fvar_table() {
  t::ByteWriter w;
  // fvar header: version 1.0, axes at offset 16, two reserved, then one axis of 20 bytes and one
  // instance of 8 bytes.
  w.u16(1).u16(0).u16(16).u16(2).u16(1).u16(20).u16(1).u16(8);
  // The axis record is 20 bytes, as the header says: tag 4, minimum, default and maximum 12, flags
  // 2 and name id 2.
  w.tag("wght").fixed(100).fixed(400).fixed(900).u16(0).u16(2);
  // The instance record is 8 bytes: name id 2, flags 2 and one 4-byte coordinate for the single
  // axis.
  w.u16(2).u16(0).fixed(400);
  return w.take();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = true;

  const auto minimal = t::minimal_font_tables();
  ok &= save(dir, "minimal.ttf", t::build_sfnt(minimal));
  // Two copies of the same tables in one collection, so the reader walks more than one face.
  ok &= save(dir, "collection.ttc", t::build_ttc({minimal, minimal}, 0x00020000));

  // Arabic letters, their glyphs, joining and mark features, variations and hinting.
  t::MinimalFont arabic;
  // Seven glyphs: glyph 0 empty, 1 to 6 mapped from five Arabic code points and 'x'; the list
  // below must hold the same count.
  arabic.num_glyphs = 7;
  arabic.cmap_map = {{0x0627, 1}, {0x0628, 2}, {0x0633, 3}, {0x0645, 4}, {0x0647, 5}, {'x', 6}};
  auto arabic_tables = t::minimal_font_tables(arabic);
  // Glyphs 1 to 4 are simple outlines, glyph 5 a composite with the more-components flag, glyph 6
  // a composite with instructions.
  const t::GlyphData glyphs = t::glyph_data({{},
                                             t::simple_glyph(500),
                                             t::simple_glyph(600),
                                             t::simple_glyph(700),
                                             t::simple_glyph(800),
                                             t::composite_glyph({t::kMoreComponents, 0}),
                                             t::composite_glyph({t::kWeHaveInstructions}, 2, 480)});
  // loca and glyf are replaced together so the offsets index this glyph data.
  t::set_table(arabic_tables, "loca", glyphs.loca);
  t::set_table(arabic_tables, "glyf", glyphs.glyf);
  t::set_table(arabic_tables, "GSUB",
               t::features_table({{"arab", {"init", "medi", "fina", "rlig"}}, {"latn", {"liga"}}}));
  t::set_table(arabic_tables, "GPOS", t::features_table({{"arab", {"mark", "mkmk"}}}));
  t::set_table(arabic_tables, "fvar", fvar_table());
  ok &= save(dir, "arabic.ttf", t::build_sfnt(arabic_tables));

  // Long loca offsets and an instructed simple glyph after empty ones.
  auto long_loca = minimal;
  t::HeadOptions head;
  // The long format in head must agree with the long loca that glyph_data writes when given true;
  // both tables are replaced as a pair.
  head.index_to_loc_format = 1;
  const t::GlyphData long_glyphs =
      t::glyph_data({{}, {}, t::simple_glyph(700, 3, 2), {}, {}, {}, {}, {}}, true);
  t::set_table(long_loca, "head", t::head_table(head));
  t::set_table(long_loca, "loca", long_glyphs.loca);
  t::set_table(long_loca, "glyf", long_glyphs.glyf);
  ok &= save(dir, "long_loca.ttf", t::build_sfnt(long_loca));

  auto cff = minimal;
  // glyf and loca are removed so that CFF is the only outline table, and the glyph count of 8 is
  // set in both maxp and CFF.
  t::remove_table(cff, "glyf");
  t::remove_table(cff, "loca");
  t::set_table(cff, "maxp", t::maxp_table(8, false));
  t::set_table(cff, "CFF ", t::cff_table(8, true));
  ok &= save(dir, "cff.otf", t::build_sfnt(cff, {.version = 0x4F54544F}));

  auto symbol = minimal;
  // The only subtable is a (3, 0) map over the private-use codes, so the reader sees a symbol
  // font.
  t::set_table(symbol, "cmap",
               t::cmap_table({{3, 0, t::cmap_format4({{0xF041, 1}, {0xF042, 2}})}}));
  ok &= save(dir, "symbol.ttf", t::build_sfnt(symbol));

  t::MinimalFont many;
  many.num_glyphs = 100;
  auto groups = t::minimal_font_tables(many);
  // The format 12 groups map consecutive code points from each group's first glyph: 0x20 to 0x7E
  // are 95 codes on glyphs 1 to 95, and the emoji group starts at 96.
  t::set_table(
      groups, "cmap",
      t::cmap_table({{3, 1, t::cmap_format4({{'A', 1}})},
                     {3, 10, t::cmap_format12({{0x20, 0x7E, 1}, {0x1F600, 0x1F604, 96}})}}));
  // COLR and SVG tables of a few raw bytes, so their presence is recorded.
  t::set_table(groups, "COLR", {0, 1, 0, 0});
  t::set_table(groups, "SVG ", {0, 0});
  ok &= save(dir, "groups.ttf", t::build_sfnt(groups));

  auto names = minimal;
  // The same name records as names.ttf in the data seeds, one of them under the language tag list.
  t::set_table(names, "name",
               t::name_table({t::win_name(1, "Seed"), t::mac_name(2, "Regular"),
                              t::win_name(16, "\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9", 0x8000)},
                             {"ar"}));
  ok &= save(dir, "names.ttf", t::build_sfnt(names));
  return ok ? 0 : 1;
}
