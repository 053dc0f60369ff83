#include "orvel-library/foundations/symbol_modifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"

namespace orvel::library {
namespace {

class Recorded final : public SymbolWarningSink {
 public:
  void warn(SpanBits span, Str message) override {
    seen.push_back(message.str() + " @" + std::to_string(span));
  }
  std::vector<std::string> seen;
};

constexpr SymbolVariantEntry kArrow[] = {
    {"", "a", nullptr}, {"r", "b", nullptr}, {"r.double", "c", nullptr}};
constexpr SymbolVariantEntry kOrder[] = {{"l.r", "x", nullptr}, {"r.l", "y", nullptr}};
constexpr SymbolVariantEntry kOld[] = {{"", "n", nullptr}, {"old", "o", "use new instead"}};

Value arrow() { return Value::symbol_list(kArrow, 3); }

// The text after applying the modifiers in turn, or the first error.
std::string applied(Value symbol, std::initializer_list<const char*> names) {
  Recorded sink;
  for (const char* n : names) {
    auto r = apply_symbol_modifier(std::move(symbol), n, sink, 1);
    if (!r) return "error: " + r.error().str();
    symbol = std::move(*r);
  }
  return symbol_resolve_text(symbol);
}

TEST(SymbolModifiers, PickTheBestVariant) {
  struct Case {
    Value symbol;
    std::initializer_list<const char*> names;
    const char* text;
  };
  const Case cases[] = {
      {arrow(), {}, "a"},
      {arrow(), {"r"}, "b"},
      {arrow(), {"r", "double"}, "c"},
      {arrow(), {"double"}, "c"},
      {arrow(), {"r", "r"}, "b"},  // a repeated name changes nothing
      {Value::symbol_list(kOrder, 2), {"l", "r"}, "x"},
      {Value::symbol_list(kOrder, 2), {"r", "l"}, "x"},
      {arrow(), {"l"}, "error: unknown symbol modifier"},
      {Value::symbol_single("s"), {"r"}, "error: unknown symbol modifier"},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const char* n : c.names) names += std::string(".") + n;
    EXPECT_EQ(applied(c.symbol, c.names), c.text) << names;
  }
}

TEST(SymbolModifiers, AppliedSetGrowsWithDots) {
  Recorded sink;
  auto r = apply_symbol_modifier(arrow(), "r", sink, 1);
  ASSERT_TRUE(r);
  r = apply_symbol_modifier(std::move(*r), "r", sink, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->symbol_record()->applied.view(), "r.r");
}

TEST(SymbolModifiers, SharedRecordIsCopiedFirst) {
  Recorded sink;
  auto r = apply_symbol_modifier(arrow(), "r", sink, 1);
  ASSERT_TRUE(r);
  Value kept = *r;
  auto further = apply_symbol_modifier(kept, "double", sink, 1);
  ASSERT_TRUE(further);
  EXPECT_EQ(symbol_resolve_text(kept), "b");
  EXPECT_EQ(kept.symbol_record()->applied.view(), "r");
  EXPECT_EQ(symbol_resolve_text(*further), "c");
  // Nothing else holds the record now: it changes where it lies.
  const SymbolRecord* before = further->symbol_record().get();
  auto again = apply_symbol_modifier(std::move(*further), "r", sink, 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->symbol_record().get(), before);
}

TEST(SymbolModifiers, DeprecatedVariantWarnsOncePerRecord) {
  Recorded sink;
  auto r = apply_symbol_modifier(Value::symbol_list(kOld, 2), "old", sink, 7);
  ASSERT_TRUE(r);
  r = apply_symbol_modifier(std::move(*r), "old", sink, 8);
  ASSERT_TRUE(r);
  EXPECT_EQ(symbol_resolve_text(*r), "o");
  // A fresh access of the table symbol is a new record, which warns again.
  ASSERT_TRUE(apply_symbol_modifier(Value::symbol_list(kOld, 2), "old", sink, 9));
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"use new instead @7", "use new instead @9"}));
}

TEST(SymbolModifiers, OwnedListsUseTheSameMatch) {
  auto rec = make_rc<SymbolRecord>();
  rec->owned = {{Str(""), Str("p"), std::nullopt},
                {Str("x.y"), Str("q"), std::nullopt},
                {Str("x"), Str("r"), Str("gone")}};
  Recorded sink;
  EXPECT_EQ(applied(Value::symbol_modified(rec), {"x", "y"}), "q");
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_EQ(applied(Value::symbol_modified(rec), {"y"}), "q");
  EXPECT_EQ(applied(Value::symbol_modified(rec), {"z"}), "error: unknown symbol modifier");
}

}  // namespace
}  // namespace orvel::library
