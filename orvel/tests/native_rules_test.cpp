/*
 * Checks the registry that maps an element type and a target to the function showing it. One half
 * inspects the registry as data: row counts, row order, lookups, and the stop on a duplicate key.
 * The other half calls rules through find() with a bare engine and an empty style chain, to see
 * refusals and the context rule at work. Tests that register rows build their own registry; the
 * others read the shared builtin_show_rules().
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/model/asset.h"
#include "orvel-library/model/document.h"
#include "orvel/native_rules.h"
#include "support/expect.h"

namespace lib = orvel::library;
using lib::Target;

namespace {

// Scans by C++ type name because a language name can belong to several element types. Gives null
// when no row matches, and otherwise a pointer into the registry's own entries, usable only while
// that registry lives.
const lib::NativeShowRule* find_row(const lib::NativeShowRules& rules, std::string_view type,
                                    Target target) {
  for (const lib::NativeShowRule& r : rules.entries())
    if (r.element->type_name == type && r.target == target) return &r;
  return nullptr;
}

}  // namespace

TEST(NativeShowRuleRegistry, HoldsEveryRowOnce) {
  lib::NativeShowRules rules;
  orvel::register_builtin_show_rules(rules);
  // The target counts below add up to this: 68 paged, 46 HTML and 6 bundle rows. A new builtin
  // rule changes this number, its target's count and possibly the fixed indexes at the end.
  ASSERT_EQ(rules.size(), 120u);

  std::map<std::string, int> per_name;
  std::map<Target, int> per_target;
  for (const lib::NativeShowRule& r : rules.entries()) {
    // Counting by language name merges element types that share one, while a name that was never
    // registered reads as 0 and fails the comparisons below.
    ++per_name[std::string(r.element->name)];
    ++per_target[r.target];
  }
  for (const char* shared :
       {"context", "counter-display", "counter-update", "state-update", "metadata", "prefix-info"})
    EXPECT_EQ(per_name[shared], 3) << shared;
  EXPECT_EQ(per_name["asset"], 2);
  EXPECT_EQ(per_name["document"], 2);
  // The terms are the shared rows, then asset and document, then the target's own table; the paged
  // sum ends with the single frame row.
  EXPECT_EQ(per_target[Target::Paged], 6 + 2 + 59 + 1);
  EXPECT_EQ(per_target[Target::Html], 6 + 2 + 38);
  EXPECT_EQ(per_target[Target::Bundle], 6);

  // One language name, several element types: one row per type.
  for (auto [type_a, type_b] : {std::pair{"FootnoteEntry", "OutlineEntry"},
                                std::pair{"TableCell", "GridCell"}, std::pair{"RawLine", "LineElem"}}) {
    const lib::NativeShowRule* a = find_row(rules, type_a, Target::Paged);
    const lib::NativeShowRule* b = find_row(rules, type_b, Target::Paged);
    ASSERT_TRUE(a && b) << type_a << " " << type_b;
    // Equal names with different records show that the record's address, not the name, has to be
    // the lookup key.
    EXPECT_EQ(a->element->name, b->element->name);
    EXPECT_NE(a->element, b->element);
  }

  // The order: shared rows per target, then asset and document, then the
  // paged table from "strong", the HTML table from "par", the frame last.
  EXPECT_EQ(rules.entries()[0].element->name, "context");
  // Six shared names on three targets fill indexes 0 to 17. Asset and document, on two targets
  // each, take 18 to 21, so the paged table starts at 22 and the HTML table at 22 + 59 = 81. Its
  // 38 rows end at 118, which leaves 119 for the frame.
  EXPECT_EQ(rules.entries()[18].element->name, "asset");
  EXPECT_EQ(rules.entries()[22].element->name, "strong");
  EXPECT_EQ(rules.entries()[22 + 59].element->name, "par");
  EXPECT_EQ(rules.entries()[22 + 59].target, Target::Html);
  EXPECT_EQ(rules.entries().back().element->name, "frame");
}

TEST(NativeShowRuleRegistry, LookupsByTypeAndTarget) {
  const lib::NativeShowRules& rules = orvel::builtin_show_rules();
  const lib::ElementRecord& asset = lib::element_record<lib::AssetElem>();
  EXPECT_NE(rules.find(&asset, Target::Paged), nullptr);
  // A missing pair is answered with null rather than with the row of another target.
  EXPECT_EQ(rules.find(&asset, Target::Bundle), nullptr);

  const lib::NativeShowRule* frame = find_row(rules, "FrameElem", Target::Paged);
  ASSERT_NE(frame, nullptr);
  // Comparing function addresses proves which rule is bound without having to run it.
  EXPECT_EQ(frame->rule, &lib::native_body_rule);
  EXPECT_EQ(rules.find(frame->element, Target::Html), nullptr);

  const lib::NativeShowRule* marker = find_row(rules, "LinkMarker", Target::Paged);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(rules.find(marker->element, Target::Html), nullptr);
  EXPECT_EQ(find_row(rules, "FootnoteMarker", Target::Html)->rule,
            &orvel::html::html_show_rule_footnote_marker);
}

TEST(NativeShowRuleRegistry, RefusalsOutsideTheBundleTarget) {
  const lib::NativeShowRules& rules = orvel::builtin_show_rules();
  lib::EngineContext engine;
  lib::Styles none;
  struct Case {
    const lib::ElementRecord* element;
    std::vector<std::string> texts;
  };
  for (const Case& c : {Case{&lib::element_record<lib::AssetElem>(),
                             {"assets are only supported in the bundle target",
                              "try enabling the bundle target"}},
                        Case{&lib::element_record<lib::DocumentElem>(),
                             {"constructing a document is only supported in the bundle target",
                              "try enabling the bundle target",
                              "or use a `set document(..)` rule to configure metadata"}}}) {
    // These are the two targets on which both elements have a row; the row exists to produce the
    // error, so the refusal comes from calling the rule, not from a failed lookup.
    for (Target t : {Target::Paged, Target::Html}) {
      auto shown = rules.find(c.element, t)(lib::empty_content(), engine, lib::StyleChain(none));
      ASSERT_FALSE(shown.ok());
      ASSERT_EQ(shown.error().size(), 1u);
      // The message goes first and the hints follow in their order, so one comparison covers
      // wording, number and sequence.
      std::vector<std::string> texts{shown.error()[0].message.str()};
      for (const auto& h : shown.error()[0].hints) texts.push_back(h.text.str());
      EXPECT_EQ(texts, c.texts);
    }
  }
}

TEST(NativeShowRuleRegistry, ASecondRuleForOneKeyStops) {
  lib::NativeShowRules rules;
  orvel::register_builtin_show_rules(rules);
  try {
    // The second pass already stops at its first row, context on Paged, which is why the expected
    // message names that pair.
    orvel::register_builtin_show_rules(rules);
    FAIL() << "registered twice";
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "duplicate native show rule for `context` on Paged target");
  }
}

// The function of a context element runs at the element's location, with
// empty arguments spanned where the function was written, not at the
// element; what it returns is shown.
TEST(NativeShowRules, ContextCallsItsFunctionWhereTheElementStands) {
  // Static storage lets the lambda below use the location without capturing it.
  static const lib::Location here{{7, 9}};
  static const lib::FunctionRecord probe{
      [](lib::EngineContext&, lib::CallContext& context,
         lib::Args& args) -> lib::SourceResult<lib::Value> {
        // Either broken condition returns none, so the shown text can't match the expected number.
        // Otherwise the span itself is returned, which makes it readable in the output.
        if (!args.items.empty() || context.location != here) return lib::Value::none();
        return lib::Value::integer(static_cast<int64_t>(args.span));
      },
      "probe", "Probe", "", {}, "", "probe"};
  const lib::SpanBits func_span = 1234;
  lib::Value elem = lib::context_elem(lib::Value::func_native(&probe, func_span));
  // The element's span differs from the function's on purpose: a rule that passed the element's
  // span would show 5678 instead of 1234.
  elem.set_span(5678);
  lib::content_set_location(elem, here);
  lib::EngineContext engine;
  lib::Styles none;
  for (Target t : {Target::Paged, Target::Html, Target::Bundle}) {
    auto shown = orvel::builtin_show_rules().find(elem.as_content().elem, t)(elem, engine,
                                                                             lib::StyleChain(none));
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(lib::debug_string(*shown), "Text(1234)");
  }
}
