// Writes the fuzzer's seed files: small fonts assembled in memory, each exercising one part of
// the reader (collections, names, character maps, CFF-less and glyph-bearing faces).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace t = tolvane::testing;

namespace {

void save(const std::filesystem::path& dir, const std::string& name, const t::Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const auto minimal = t::minimal_font_tables();
  save(dir, "minimal.ttf", t::build_sfnt(minimal));
  save(dir, "collection.ttc", t::build_ttc({minimal, minimal}, 0x00020000));

  t::MinimalFont arabic;
  arabic.cmap_map = {{0x0627, 1}, {0x0628, 2}, {0x0633, 3}, {0x0645, 4}, {0x0647, 5}, {'x', 6}};
  save(dir, "arabic.ttf", t::build_sfnt(t::minimal_font_tables(arabic)));

  auto symbol = minimal;
  t::set_table(symbol, "cmap",
               t::cmap_table({{3, 0, t::cmap_format4({{0xF041, 1}, {0xF042, 2}})}}));
  save(dir, "symbol.ttf", t::build_sfnt(symbol));

  auto groups = minimal;
  t::set_table(
      groups, "cmap",
      t::cmap_table({{3, 1, t::cmap_format4({{'A', 1}})},
                     {3, 10, t::cmap_format12({{0x20, 0x7E, 1}, {0x1F600, 0x1F64F, 3}})}}));
  save(dir, "groups.ttf", t::build_sfnt(groups));

  auto names = minimal;
  t::set_table(names, "name",
               t::name_table({t::win_name(1, "Seed"), t::mac_name(2, "Regular"),
                              t::win_name(16, "\xD8\xB9\xD9\x8A\xD9\x86\xD8\xA9", 0x8000)},
                             {"ar"}));
  save(dir, "names.ttf", t::build_sfnt(names));
  return 0;
}
