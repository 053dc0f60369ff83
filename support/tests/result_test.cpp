#include "support/result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A value type that lends results its first word: a first word of ~0 is
// never a value. Both it and the error count their live objects, so a
// doubled or missed destruction shows.
int live_values = 0;
int live_errors = 0;

struct Counted {
  std::uint64_t id;
  std::string text;  // out of line when long, so a lost copy leaks under ASan
  explicit Counted(std::uint64_t i, std::string t) : id(i), text(std::move(t)) { ++live_values; }
  Counted(const Counted& o) : id(o.id), text(o.text) { ++live_values; }
  Counted(Counted&& o) noexcept : id(o.id), text(std::move(o.text)) { ++live_values; }
  ~Counted() { --live_values; }
};

struct Failure {
  std::string message;
  explicit Failure(std::string m) : message(std::move(m)) { ++live_errors; }
  Failure(const Failure& o) : message(o.message) { ++live_errors; }
  Failure(Failure&& o) noexcept : message(std::move(o.message)) { ++live_errors; }
  ~Failure() { --live_errors; }
};

}  // namespace

template <>
struct support::ResultNiche<Counted> {
  static constexpr bool kAvailable = true;
  static bool holds_value(const void* first_word) noexcept {
    std::uint64_t id;
    std::memcpy(&id, first_word, sizeof id);
    return id != ~std::uint64_t{0};
  }
  static void mark_error(void* first_word) noexcept {
    const std::uint64_t marker = ~std::uint64_t{0};
    std::memcpy(first_word, &marker, sizeof marker);
  }
};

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

// A result over a type with a niche is the type's own size, and every way
// of making, copying, moving and overwriting it keeps the right side alive
// exactly once.
TEST(Result, ANicheHoldsTheErrorWithoutAnIndex) {
  using R = Result<Counted, Failure>;
  static_assert(sizeof(R) == sizeof(Counted));
  static_assert(sizeof(Result<int, std::string>) > sizeof(std::string));  // no niche: a variant
  const std::string long_text(40, 'v');
  const std::string long_message(40, 'e');
  {
    R good = Counted(0, long_text);
    R bad = support::err(Failure(long_message));
    ASSERT_TRUE(good.ok());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(good->text, long_text);
    EXPECT_EQ(bad.error().message, long_message);
    EXPECT_THROW((void)bad.value(), support::InvariantFailure);
    EXPECT_THROW((void)good.error(), support::InvariantFailure);

    R good_copy = good;
    R bad_copy = bad;
    EXPECT_EQ(good_copy->text, long_text);
    EXPECT_EQ(bad_copy.error().message, long_message);
    R moved = std::move(bad_copy);
    EXPECT_EQ(moved.error().message, long_message);
    EXPECT_EQ(live_values, 2);
    EXPECT_EQ(live_errors, 3);  // the moved-from one still holds its error

    // Overwriting across the two sides, by copy and by move, and itself.
    good_copy = bad;
    EXPECT_EQ(good_copy.error().message, long_message);
    moved = good;
    EXPECT_EQ(moved->text, long_text);
    moved = std::move(good_copy);
    EXPECT_EQ(moved.error().message, long_message);
    R& alias = moved;
    moved = alias;
    EXPECT_EQ(moved.error().message, long_message);
    EXPECT_EQ(std::move(good).value().text, long_text);
    EXPECT_EQ(R(support::err(Failure("x"))).value_or(Counted(7, "y")).id, 7u);
  }
  EXPECT_EQ(live_values, 0);
  EXPECT_EQ(live_errors, 0);
}

}  // namespace
