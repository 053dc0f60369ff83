#include "orvel-library/foundations/symbol_modifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-symbols/tables.h"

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

// The same variants as an owned list, which the text match answers.
Rc<SymbolRecord> owned_copy(const SymbolVariantEntry* list, size_t count, std::string_view applied) {
  auto rec = make_rc<SymbolRecord>();
  for (size_t i = 0; i < count; ++i)
    rec->owned.push_back({Str(list[i].modifiers), Str(list[i].value), std::nullopt});
  rec->applied = Str(applied);
  return rec;
}

void expect_static_matches_owned(const SymbolVariantEntry* list, size_t count,
                                 std::string_view applied, std::string_view where) {
  EXPECT_EQ(symbol_best_variant(list, count, applied),
            symbol_best_variant(*owned_copy(list, count, applied)))
      << where << " with " << applied;
}

void check_module(std::span<const symbols::SymbolModuleEntry> entries) {
  for (const auto& e : entries) {
    if (e.kind == symbols::SymbolEntryKind::Module) check_module(e.module_entries());
    if (e.kind != symbols::SymbolEntryKind::Variants) continue;
    for (const SymbolVariantEntry& v : e.variant_list()) {
      expect_static_matches_owned(e.variants, e.count, v.modifiers, e.name);
      std::string_view mods = v.modifiers;
      // Each name alone, and the first two swapped.
      size_t dot = mods.find('.');
      expect_static_matches_owned(e.variants, e.count, mods.substr(0, dot), e.name);
      if (dot != std::string_view::npos) {
        std::string swapped(mods.substr(dot + 1));
        swapped += ".";
        swapped += mods.substr(0, dot);
        expect_static_matches_owned(e.variants, e.count, swapped, e.name);
      }
    }
    expect_static_matches_owned(e.variants, e.count, "", e.name);
    expect_static_matches_owned(e.variants, e.count, "nosuchname", e.name);
  }
}

// Static lists choose through an index of their names built once; every
// list of the tables must choose as the text match does, also when asked
// again and the answer is remembered.
TEST(SymbolModifiers, TableListsChooseAsTheTextMatchDoes) {
  for (int round = 0; round < 2; ++round) {
    check_module(symbols::sym_entries());
    check_module(symbols::emoji_entries());
  }
}

// Lists the index cannot stand for keep the text match: a name twice in one
// variant counts twice, and more names than the index holds.
TEST(SymbolModifiers, ListsBeyondTheIndexStillChoose) {
  // "x.x.y" matches three of the applied names, "x.y" only two.
  static constexpr SymbolVariantEntry kTwice[] = {
      {"", "a", nullptr}, {"x.x.y", "b", nullptr}, {"x.y", "c", nullptr}};
  EXPECT_EQ(symbol_best_variant(kTwice, 3, "x.y"), 1u);
  EXPECT_EQ(symbol_best_variant(kTwice, 3, "y"), 2u);

  static std::vector<std::string> names;
  static std::vector<SymbolVariantEntry> wide;
  if (wide.empty()) {
    for (int i = 0; i < 130; ++i) names.push_back("m" + std::to_string(i));
    names.push_back("m3.m129");
    for (const std::string& n : names) wide.push_back({n.c_str(), "v", nullptr});
  }
  EXPECT_EQ(symbol_best_variant(wide.data(), wide.size(), "m129"), 129u);
  EXPECT_EQ(symbol_best_variant(wide.data(), wide.size(), "m129.m3"), 130u);
  EXPECT_EQ(symbol_best_variant(wide.data(), wide.size(), "m130"), std::nullopt);
  expect_static_matches_owned(wide.data(), wide.size(), "m5", "wide");
}

}  // namespace
}  // namespace orvel::library
