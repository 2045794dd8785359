/*
 * Tests the expected type: values and errors, value_or, and value() throwing
 * std::bad_variant_access on an error. It also covers copy assignment from an error, equality with
 * values and unexpected, the void form, equal value and error types, and taking a move-only value
 * out through an rvalue.
 */
#include "base/expected_compat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolvane::compat {
namespace {

expected<std::vector<int>, std::string> numbers(bool ok) {
  if (ok) return std::vector<int>{1, 2};
  return unexpected(std::string("no"));
}

expected<void, int> check(bool ok) {
  if (ok) return {};
  return unexpected(3);
}

TEST(ExpectedCompat, ValuesAndErrors) {
  auto good = numbers(true);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->size(), 2u);
  EXPECT_EQ((*good)[1], 2);
  auto bad = numbers(false);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "no");
  EXPECT_EQ(bad.value_or(std::vector<int>{7}), std::vector<int>{7});
  EXPECT_THROW(bad.value(), std::bad_variant_access);

  auto copy = good;
  // Assigning bad over a copy of good turns the copy into the error case.
  copy = bad;
  EXPECT_EQ(copy, unexpected(std::string("no")));
  const auto moved = std::move(good).value();
  EXPECT_EQ(moved, (std::vector<int>{1, 2}));

  EXPECT_TRUE(check(true));
  EXPECT_EQ(check(false).error(), 3);
  EXPECT_TRUE(check(true) == (expected<void, int>{}));
  EXPECT_FALSE(check(false) == check(true));
}

TEST(ExpectedCompat, SameValueAndErrorTypeAndMoveOnlyValues) {
  expected<std::string, std::string> value = std::string("v");
  expected<std::string, std::string> error = unexpected(std::string("e"));
  EXPECT_EQ(*value, "v");
  EXPECT_EQ(error.error(), "e");
  EXPECT_EQ(value, std::string("v"));

  expected<std::unique_ptr<int>, int> owned = std::make_unique<int>(5);
  // Dereferencing the moved expected moves the unique_ptr out, since it cannot be copied.
  const std::unique_ptr<int> taken = *std::move(owned);
  EXPECT_EQ(*taken, 5);
}

}  // namespace
}  // namespace tolvane::compat
