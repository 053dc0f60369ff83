/*
 * Checks the function records behind symbols that can be called in math: delimiters that wrap a
 * body and accents placed on a base. Two tables list the characters, and the first two tests look
 * up a record for each entry and compare its texts and parameters. The last test starts from
 * symbol values instead, going through func_from_value to the native record, and finally calls one
 * of them to compare its result with wrapping directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/tables.h"
#include "orvel-utils/utf8.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

std::string callable_symbols_utf8(char32_t c) {
  std::string out;
  orvel::utils::append_utf8(out, c);
  return out;
}

// The opening characters and their partners, in table order.
const std::vector<std::pair<char32_t, char32_t>> kPairs = {
    {U'(', U')'},      {U'\u27EE', U'\u27EF'}, {U'\u2987', U'\u2988'}, {U'\u2985', U'\u2986'},
    {U'\u2993', U'\u2994'}, {U'\u2995', U'\u2996'}, {U'{', U'}'},      {U'\u2983', U'\u2984'},
    {U'[', U']'},      {U'\u298D', U'\u2990'}, {U'\u298F', U'\u298E'}, {U'\u27E6', U'\u27E7'},
    {U'\u298B', U'\u298C'}, {U'\u2772', U'\u2773'}, {U'\u27EC', U'\u27ED'}, {U'\u2997', U'\u2998'},
    {U'\u27C5', U'\u27C6'}, {U'\u23B0', U'\u23B1'}, {U'\u23B1', U'\u23B0'}, {U'\u29D8', U'\u29D9'},
    {U'\u29DA', U'\u29DB'}, {U'\u27E8', U'\u27E9'}, {U'\u29FC', U'\u29FD'}, {U'\u2991', U'\u2992'},
    {U'\u2989', U'\u298A'}, {U'\u27EA', U'\u27EB'}, {U'\u231C', U'\u231D'}, {U'\u231E', U'\u231F'},
    {U'|', U'|'},      {U'\u2016', U'\u2016'}, {U'\u2980', U'\u2980'}, {U'\u2999', U'\u2999'},
    {U'\u299A', U'\u299A'},
};
// Combining marks only; spacing forms such as the arrow U+2192 are resolved to one of these in the
// symbol test.
const std::vector<char32_t> kAccents = {
    U'\u0300', U'\u0301', U'\u0302', U'\u0303', U'\u0304', U'\u0305', U'\u0306',
    U'\u0307', U'\u0308', U'\u20DB', U'\u20DC', U'\u030A', U'\u030B', U'\u030C',
    U'\u20D6', U'\u20D7', U'\u20E1', U'\u20D0', U'\u20D1',
};

// Holds for delimiter and accent records alike: they share the placeholder name of an unnamed
// function, so only title and docs tell them apart.
void expect_plain_record(const FunctionRecord& r) {
  EXPECT_EQ(r.name, "(..) => ..");
  EXPECT_TRUE(r.keywords.empty());
  EXPECT_FALSE(r.contextual);
  EXPECT_TRUE(r.scope().bindings.empty());
}

}  // namespace

TEST(CallableSymbols, DelimiterRecords) {
  // Guards the table itself: the loop would pass just as well if an entry were lost.
  ASSERT_EQ(kPairs.size(), 33u);
  for (const auto& [open, close] : kPairs) {
    const FunctionRecord* r = delimiter_function(open);
    ASSERT_NE(r, nullptr) << callable_symbols_utf8(open);
    // Compares addresses, so a second lookup has to return the same record and not an equal copy.
    EXPECT_EQ(r, delimiter_function(open));  // built once
    expect_plain_record(*r);
    // For the first entry this is "() Left/Right"; a fence such as | is its own partner and gives
    // "|| Left/Right".
    EXPECT_EQ(r->title, callable_symbols_utf8(open) + callable_symbols_utf8(close) + " Left/Right");
    EXPECT_EQ(r->docs, "Wraps an expression in " + callable_symbols_utf8(open) + callable_symbols_utf8(close) + ".");
    const auto& params = r->params();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "body");
    EXPECT_TRUE(params[0].positional && params[0].required);
    EXPECT_EQ(params[1].name, "size");
    EXPECT_TRUE(params[1].named);
  }
  // A closing character is no key of its own, though it appears as a partner. Characters listed on
  // the left, fences included, are the ones that resolve.
  EXPECT_EQ(delimiter_function(U')'), nullptr);
  EXPECT_EQ(delimiter_function(U'+'), nullptr);
}

TEST(CallableSymbols, AccentRecords) {
  ASSERT_EQ(kAccents.size(), 19u);
  for (char32_t mark : kAccents) {
    const FunctionRecord* r = accent_function(mark);
    ASSERT_NE(r, nullptr) << callable_symbols_utf8(mark);
    expect_plain_record(*r);
    EXPECT_EQ(r->title, "Accent (" + callable_symbols_utf8(mark) + ")");
    EXPECT_EQ(r->docs, "Adds the accent " + callable_symbols_utf8(mark) + " on an expression.");
    // Stops before indexing if the count differs; only the first parameter's name is checked.
    ASSERT_EQ(r->params().size(), 3u);
    EXPECT_EQ(r->params()[0].name, "base");
  }
}

TEST(CallableSymbols, FromSymbols) {
  // Gives the record's title, or the first error message when the symbol names no function, so
  // both outcomes fit one comparison.
  auto title = [](std::string_view text) -> std::string {
    auto f = func_from_value(Value::symbol_single(text));
    return f ? std::string(f->as_func().native()->title) : f.error()[0].str();
  };
  EXPECT_EQ(title("("), "() Left/Right");
  EXPECT_EQ(title("\u23B0"), "\u23B0\u23B1 Left/Right");
  // The two moustache characters open for each other, so the order in the title follows the symbol
  // that was called.
  EXPECT_EQ(title("\u23B1"), "\u23B1\u23B0 Left/Right");
  EXPECT_EQ(title("|"), "|| Left/Right");
  EXPECT_EQ(title("\u2016"), "\u2016\u2016 Left/Right");
  EXPECT_EQ(title("\u20D7"), "Accent (\u20D7)");
  EXPECT_EQ(title("\u2192"), "Accent (\u20D7)");  // a spacing form of the accent
  EXPECT_EQ(title("+"), "symbol + is not callable");

  // Calling "(" wraps the body in both characters of the pair.
  auto paren = func_from_value(Value::symbol_single("\u27E8"));
  ASSERT_TRUE(paren.ok());
  auto wrapped = call_native(*paren->as_func().native(),
                             make_args({{nullptr, text_element_content(Str("x"))}}));
  ASSERT_TRUE(wrapped.ok());
  EXPECT_EQ(wrapped->as_content().elem, &element_record<LrElem>());
  // The same wrapping without the function record; no size is passed, as in the call above.
  SourceResult<Value> direct = math::wrap_in_delimiters(text_element_content(Str("x")), U'\u27E8', U'\u27E9',
                                   std::nullopt);
  // Comparing whole outcomes covers the delimiters and the body, which the element check alone
  // would miss.
  EXPECT_EQ(outcome(wrapped), outcome(direct));
}
