// libFuzzer target: any bytes through the whole font reader.
#include <cstddef>
#include <cstdint>

#include "fontindex/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tolvane::Limits limits{};
  auto result = tolvane::parse_faces(tolvane::ByteView(data, size), "fuzz.ttf", limits);
  (void)result;
  return 0;
}
