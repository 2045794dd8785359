// Writes the characters of the program's own texts that no interface font but the last
// fallback maps, as UTF-8, into the file named by its argument. The build subsets the last
// fallback font to them.

#include <cstdio>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "dialogs/dialog_icons.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "ui_text/own_texts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "uncovered_text_chars");
    return 2;
  }
  tolvane::gui::Context ctx;
  tolvane::add_script_fallback_fonts(ctx);
  const std::u32string missing = tolvane::gui::unmapped_characters(
      ctx.next_font_definitions(), tolvane::gui::FontFamily::proportional(),
      tolvane::own_text_characters_utf8());
  std::string text;
  for (const char32_t c : missing) tolvane::append_utf8(text, c);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
