/*
 * Checks the module that build_global_scope returns: which names it binds, in what order and
 * category, and what the bound values are. The tests build a global module, mostly through
 * global_scope_build, and read bindings back with scope_get, going through member_scope for nested
 * modules such as calc, sys and pdf. The full name list is held against a text fixture, while
 * identity tests compare pointers to show that a module, dictionary or function record is shared.
 * Several builds with different Features show which entries depend on a feature.
 */
#include "orvel-library/foundations/global_scope.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native_call.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/dir.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

// Indexed by the numeric value of Category, so the order here must follow the enum. Category::None
// has no entry, which is why category_name tests for it before indexing.
const char* const kCategoryNames[] = {"foundations", "introspection", "layout",  "data-loading",
                                      "math",        "model",         "symbols", "text",
                                      "visualize",   "pdf"};

std::string category_name(const Binding& b) {
  Category c = binding_category(b);
  return c == Category::None ? "none" : kCategoryNames[static_cast<int>(c)];
}

// One row of the fixture. The feature is empty for a name that is expected in every build,
// otherwise a tag with its brackets, such as "[html]".
struct Expected {
  std::string name, category, feature;
};

// Returns the rows in file order, because the caller compares order as well as content. A fixture
// that can't be opened records a failure and yields an empty list, since the first getline then
// fails.
std::vector<Expected> golden_names() {
  std::string path = support::test_dir();
  path.append("/fixtures/scope/global_names.txt");
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing fixture: " << path;
  std::vector<Expected> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Expected e;
    // Columns are split at whitespace. With only two columns the third read fails and leaves the
    // feature empty, which marks the name as unconditional.
    fields >> e.name >> e.category >> e.feature;
    out.push_back(e);
  }
  return out;
}

Value global_scope_html_module() { return new_module("html", Scope()); }

// Makes a fresh module on every call, so a test that compares identity has to keep the value it
// passes in, as MathAndInputsAreSharedNotCopied does.
Value math_module() {
  Scope math;
  scope_set_category(math, Category::Math);
  scope_define_value(math, "pi", Value::symbol_single("π"));
  return new_module("math", std::move(math));
}

// Default arguments are evaluated per call, so two globals built this way don't share their math
// module or inputs dictionary. The html builder is passed as a function pointer, leaving it to
// build_global_scope whether to call it.
Value global_scope_build(Features features, Value math = math_module(), Value inputs = make_dict()) {
  return build_global_scope(std::move(math), std::move(inputs), features, &global_scope_html_module);
}

// The reference points into the module that the value holds, so that value has to stay alive as
// long as the scope is read. The tests keep the global in a local variable for this.
const Scope& scope_of(const Value& module) { return module.as_module()->scope; }

// Finds a nested module by name and returns its scope, checking first that the binding exists and
// really is a module. The same lifetime rule as for scope_of applies to the global passed in.
const Scope& member_scope(const Value& global, std::string_view name) {
  const Binding* b = scope_get(scope_of(global), name);
  support::expect(b && b->value.is(ValueKind::Module), "a module member");
  return scope_of(b->value);
}

// Joins name and category into one string per binding and compares whole vectors, so a missing
// name, a wrong category and a swapped order all show up in a single comparison.
TEST(GlobalScope, NamesCategoriesAndOrderFollowTheGoldenList) {
  // A11yExtras has no tag in the filter below, so switching it on must leave the top-level names
  // unchanged. Its effect inside the pdf module is checked by the next test.
  const Features all = Features().with(Feature::Html).with(Feature::Bundle).with(
      Feature::A11yExtras);
  for (Features features : {Features(), all}) {
    Value global = global_scope_build(features);
    EXPECT_EQ(global.module_name(), "global");
    std::vector<std::string> want, got;
    for (const Expected& e : golden_names()) {
      // A row whose tag is neither "[html]" nor "[bundle]" counts as absent in both passes, so a
      // new feature tag in the fixture needs a branch here too.
      bool present = e.feature.empty() || (e.feature == "[html]" && features.has(Feature::Html)) ||
                     (e.feature == "[bundle]" && features.has(Feature::Bundle));
      if (present) want.push_back(e.name + " " + e.category);
    }
    for (const auto& entry : scope_of(global).bindings) {
      got.push_back(entry.key.str() + " " + category_name(entry.value));
      EXPECT_EQ(entry.value.span, kDetachedSpan) << entry.key.view();
      EXPECT_EQ(entry.value.deprecation, nullptr) << entry.key.view();
    }
    EXPECT_EQ(got, want);
    // The fixed totals catch a name that was dropped from both the scope and the fixture, which
    // the comparison above would let through. The full feature set adds two names to the 158.
    EXPECT_EQ(got.size(), features.bits() == 0 ? 158u : 160u);
  }
}

// Shows that A11yExtras enlarges pdf from two members to five, and that header-cell is absent
// without it. Members of calc and sys carry no category of their own, unlike those of pdf.
TEST(GlobalScope, ModuleMembersCountsAndCategories) {
  Value plain = global_scope_build(Features());
  Value extras = global_scope_build(Features().with(Feature::A11yExtras));
  EXPECT_EQ(member_scope(plain, "calc").bindings.size(), 45u);
  EXPECT_EQ(member_scope(plain, "sys").bindings.size(), 2u);
  EXPECT_EQ(member_scope(plain, "pdf").bindings.size(), 2u);
  EXPECT_EQ(member_scope(extras, "pdf").bindings.size(), 5u);
  EXPECT_EQ(scope_get(member_scope(plain, "pdf"), "header-cell"), nullptr);
  for (const char* module : {"calc", "sys"})
    for (const auto& entry : member_scope(plain, module).bindings)
      EXPECT_EQ(binding_category(entry.value), Category::None) << module << "." << entry.key.view();
  // Uses the build with extras so that the additional pdf members have their category checked as
  // well.
  for (const auto& entry : member_scope(extras, "pdf").bindings)
    EXPECT_EQ(binding_category(entry.value), Category::Pdf) << entry.key.view();
  // Entries are read by position, so these lines pin the order. Of 45 entries, indexes 41 to 44
  // are the last four, beginning with inf, and norm at index 40 comes right before them.
  const auto& calc = member_scope(plain, "calc").bindings.entries();
  EXPECT_EQ(calc.front().key, "abs");
  EXPECT_EQ(calc[40].key, "norm");
  EXPECT_EQ(calc[41].key, "inf");
}

TEST(GlobalScope, ConstantsAreExact) {
  Value global = global_scope_build(Features());
  const Scope& calc = member_scope(global, "calc");
  // Compares the bit pattern, so a constant that is off by one unit in the last place fails.
  // Doubling a double raises its exponent field by one: pi starts with 0x400 and tau with 0x401,
  // and the remaining digits are the same.
  auto bits = [&](std::string_view name) {
    return std::bit_cast<uint64_t>(scope_get(calc, name)->value.as_float());
  };
  EXPECT_EQ(bits("inf"), 0x7FF0000000000000u);
  EXPECT_EQ(bits("pi"), 0x400921FB54442D18u);
  EXPECT_EQ(bits("tau"), 0x401921FB54442D18u);
  EXPECT_EQ(bits("e"), 0x4005BF0A8B145769u);

  const Scope& scope = scope_of(global);
  Color gray = scope_get(scope, "gray")->value.as_color();
  EXPECT_EQ(gray.process.space, ColorSpace::Luma);
  // Float equality is exact here. The 1.0f sits after the colour channels, at index 1 for the
  // single channel of Luma and at index 3 for Rgb.
  EXPECT_EQ(gray.process.c[0], 0.6666666f);
  EXPECT_EQ(gray.process.c[1], 1.0f);
  Color aqua = scope_get(scope, "aqua")->value.as_color();
  EXPECT_EQ(aqua.process.space, ColorSpace::Rgb);
  EXPECT_EQ(aqua.process.c[0], 0.4980392f);
  EXPECT_EQ(aqua.process.c[1], 0.858823f);
  EXPECT_EQ(aqua.process.c[3], 1.0f);
}

TEST(GlobalScope, MathAndInputsAreSharedNotCopied) {
  Value math = math_module();
  Value inputs = make_dict();
  Value global = global_scope_build(Features(), math, inputs);
  const Scope& scope = scope_of(global);
  // Comparing the raw pointers proves sharing; a copy with equal content would fail.
  EXPECT_EQ(scope_get(scope, "math")->value.as_module().get(), math.as_module().get());
  const Scope& sys = member_scope(global, "sys");
  EXPECT_EQ(scope_get(sys, "inputs")->value.as_dict().get(), inputs.as_dict().get());
  const Value& version = scope_get(sys, "version")->value;
  // Asserted, not just expected, so that the test stops before reading a value of another kind as
  // a version.
  ASSERT_TRUE(version.is(ValueKind::Version));
  EXPECT_EQ(std::vector<uint32_t>(version.as_version().begin(), version.as_version().end()),
            (std::vector<uint32_t>{0, 15, 1}));
}

TEST(GlobalScope, HtmlModuleIsBuiltOnlyForItsFeature) {
  // Static, so the lambda can count without a capture. Only a lambda without captures converts to
  // the plain function pointer that build_global_scope takes.
  static int calls = 0;
  auto counting = +[] {
    ++calls;
    return new_module("html", Scope());
  };
  build_global_scope(math_module(), make_dict(), Features(), counting);
  EXPECT_EQ(calls, 0);
  Value global =
      build_global_scope(math_module(), make_dict(), Features().with(Feature::Html), counting);
  // The counter isn't reset after the first build, so a total of 1 means that the build with Html
  // called the builder exactly once.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(scope_get(scope_of(global), "html")->value.module_name(), "html");
}

TEST(GlobalScope, FunctionsAreTheRecordsOfTheirTypes) {
  Value global = global_scope_build(Features());
  const Scope& scope = scope_of(global);
  // `range` and the colour constructors are the type scopes' own records
  // once the types have them.
  for (auto [name, kind] : {std::pair{"range", ValueKind::Array}, {"rgb", ValueKind::Color},
                            {"luma", ValueKind::Color}}) {
    FuncRef f = scope_get(scope, name)->value.as_func();
    ASSERT_EQ(f.kind, FuncKind::Native);
    EXPECT_EQ(f.native()->name, name);
    const TypeRecord& type = type_record_of(kind);
    // A type without a scope, or whose scope lacks the name, is passed over. Where the name
    // exists, both bindings must point to the very same native record.
    if (!type.scope) continue;
    const Binding* own = scope_get(*type.scope(), name);
    if (own) {
      EXPECT_EQ(own->value.as_func().native(), f.native()) << name;
    }
  }
}

// Stricter than the test above: nothing is skipped, and both lookups must lead to the one record
// returned by array_range().
TEST(GlobalScope, RangeIsTheArrayTypesOwn) {
  Value global = global_scope_build(Features());
  EXPECT_EQ(scope_get(scope_of(global), "range")->value.as_func().native(), &array_range());
  EXPECT_EQ(scope_get(*array_type_scope(), "range")->value.as_func().native(), &array_range());
}

TEST(GlobalScope, DirectionsAndAlignmentsAreValuesOfTheirTypes) {
  Value global = global_scope_build(Features());
  const Scope& scope = scope_of(global);
  EXPECT_EQ(scope_get(scope, "rtl")->value, dir_into_value(Dir::Rtl));
  EXPECT_EQ(scope_get(scope, "center")->value,
            alignment_into_value(Alignment::horizontal(HorizontalAlignment::Center)));
  EXPECT_EQ(scope_get(scope, "horizon")->value,
            alignment_into_value(Alignment::vertical(VerticalAlignment::Horizon)));
  // A type value is compared through the address of its record, whereas the directions and
  // alignments above are compared as values.
  EXPECT_EQ(scope_get(scope, "direction")->value.as_type().record, &dir_type_record());
}

// Calls each function with an empty argument list and expects the complaint about its first
// missing argument. That shows the call reaches real argument handling. An absent argument has no
// span of its own, hence the @100.
TEST(GlobalScope, BuiltElementsAskForTheirArguments) {
  Value global = global_scope_build(Features());
  Value bundled = global_scope_build(Features().with(Feature::Bundle));
  // The bundle's asset element is built and asks for its path.
  const Value& asset = scope_get(scope_of(bundled), "asset")->value;
  EngineContext engine;
  CallContext context;
  auto r = call_func(asset, engine, context, testing::make_args({}));
  EXPECT_EQ(testing::outcome(r), "error: missing argument: path @100");
  // The citation element is built and asks for its key.
  const Value& cite = scope_get(scope_of(global), "cite")->value;
  EXPECT_EQ(testing::outcome(call_func(cite, engine, context, testing::make_args({}))),
            "error: missing argument: key @100");
  // The bibliography element is built and asks for its sources.
  const Value& bibliography = scope_get(scope_of(global), "bibliography")->value;
  EXPECT_EQ(testing::outcome(call_func(bibliography, engine, context, testing::make_args({}))),
            "error: missing argument: sources @100");
  // A built function in a module is no placeholder.
  const Value& pow = scope_get(member_scope(global, "calc"), "pow")->value;
  EXPECT_EQ(testing::outcome(call_func(pow, engine, context, testing::make_args({}))),
            "error: missing argument: base @100");
}

}  // namespace
}  // namespace orvel::library
