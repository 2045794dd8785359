/*
 * Tests write_face_record, which appends a face record as a JSON object to a string. A record
 * parsed from a minimal font is written after an opening bracket. Its path is then given a 0xFF
 * byte, which is not valid UTF-8, and the writer must return an error text and leave the string
 * exactly as it was.
 */
#include "fontindex/fontindex.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

TEST(WriteFaceRecord, AppendsOrLeavesTheTextAsItWas) {
  const auto font = testing::build_sfnt(testing::minimal_font_tables());
  auto records = parse_font_bytes(font, "/fonts/a.ttf", Limits{});
  ASSERT_TRUE(records);
  FaceRecord record = records->front();

  std::string out = "[";
  ASSERT_TRUE(write_face_record(record, out));
  EXPECT_TRUE(out.starts_with("[{\"id\":")) << out;
  EXPECT_TRUE(out.ends_with("}")) << out;
  EXPECT_NE(out.find("\"path\":\"/fonts/a.ttf\""), std::string::npos) << out;

  record.path = std::string("/fonts/\xFF.ttf");
  std::string kept = "[";
  const auto refused = write_face_record(record, kept);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(kept, "[");
}

}  // namespace
}  // namespace tolvane
