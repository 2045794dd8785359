/*
 * Tests compare_paths case by case, and PathLess as a sort order for std::filesystem::path.
 */
#include "base/path_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane {
namespace {

TEST(PathOrder, ComparesComponentsAsBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Root, ".", ".." and names rank in that order before any bytes are compared, which puts "/x",
  // "./x" and "../x" ahead of "x".
  const std::vector<Case> cases = {
      {"r/a/z.ttf", "r/a-b.ttf", -1},  // "a" < "a-b.ttf": components, not whole strings
      {"r/a-b.ttf", "r/a/z.ttf", 1},
      {"/usr/share/fonts", "/usr/share/fonts/a.ttf", -1},
      {"/a//b", "/a/b", 0},
      {"/a/./b", "/a/b", 0},
      {"/a/b/", "/a/b", 0},
      {"/Z", "/a", -1},        // bytes: upper case first
      {"/\xC3\xA9", "/z", 1},  // bytes are unsigned
      {"/x", "x", -1},         // the root sorts first
      {"./x", "x", -1},
      {"../x", "x", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_paths(std::string_view(c.a), std::string_view(c.b)), c.expected)
        << c.a << " vs " << c.b;
  }
}

TEST(PathOrder, SortsWithPathLess) {
  std::vector<std::filesystem::path> paths = {"r/a-b.ttf", "r/a/z.ttf", "r/a/b.ttf", "r/A.ttf"};
  std::sort(paths.begin(), paths.end(), PathLess{});
  // 'A' (0x41) sorts below 'a'. The directory "a" comes before the file "a-b.ttf" because the
  // component "a" is a prefix of it.
  const std::vector<std::filesystem::path> expected = {"r/A.ttf", "r/a/b.ttf", "r/a/z.ttf",
                                                       "r/a-b.ttf"};
  EXPECT_EQ(paths, expected);
}

}  // namespace
}  // namespace tolvane
