#include "support/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using support::Result;

Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return support::err(std::string("not a digit"));
  return c - '0';
}

Result<int, std::string> sum_digits(const char* s) {
  int total = 0;
  for (; *s; ++s) {
    LW_TRY(int d, parse_digit(*s));
    total += d;
  }
  return total;
}

TEST(Result, ValueAndErrorAreToldApartEvenWhenTheTypesMatch) {
  Result<std::string, std::string> good = std::string("value");
  Result<std::string, std::string> bad = support::err(std::string("error"));
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), "value");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "error");
}

TEST(Result, TryPropagatesTheFirstError) {
  EXPECT_EQ(sum_digits("123").value(), 6);
  EXPECT_EQ(sum_digits("1x3").error(), "not a digit");
}

TEST(Result, WrongAccessStopsWithAnInvariantFailure) {
  Result<int, std::string> bad = support::err(std::string("e"));
  EXPECT_THROW((void)bad.value(), support::InvariantFailure);
  Result<void, std::string> fine;
  EXPECT_THROW((void)fine.error(), support::InvariantFailure);
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(7);
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
}

}  // namespace
