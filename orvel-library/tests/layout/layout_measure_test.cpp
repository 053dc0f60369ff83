/*
 * Tests the native measure and layout functions without doing real layout. The `measure` helper
 * installs a simple layout routine in the engine, calls the native function and returns its result
 * or error as text. The routine leaves the region it received in `g_region`, so a test can check
 * both what went in and what came out. That global keeps only the latest call, so it has to be
 * read before the next one that reaches the routine.
 */
#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/layout_measure.h"
#include "orvel-library/text/text_elem.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// A layout routine that records the region it was given and answers with a
// frame of half its width (or 30pt when unbounded) and 12pt height.
Size g_region;
SourceResult<Frame> layout_measure_fake_layout(EngineContext&, const ContentValue&, const Locator&, StyleChain,
                                const LayoutRegion& region) {
  g_region = region.size;
  // The answer depends on the region alone, never on the content: a 20pt width gives 10pt.
  double w = std::isfinite(region.size.x) ? region.size.x / 2 : 30 * kUnitsPerPt;
  return Frame(Size{w, 12 * kUnitsPerPt});
}

std::string measure(std::initializer_list<std::pair<const char*, Value>> items,
                    bool in_context = true) {
  Routines routines;
  routines.layout_frame = &layout_measure_fake_layout;
  EngineContext engine;
  engine.routines = &routines;
  CallContext context;
  Styles text_size;
  // Fixes the text size at 10pt, so lengths relative to the font have a known result.
  text_size.push_back(Style(text_property(text_field::kSize, TextSize{Length::pt(10)})));
  // Without this step the styles and location stay unset, which is how the tests get a call with
  // no known context.
  if (in_context) {
    context.styles = StyleChain(text_size);
    context.location = Location{};
  }
  return outcome(call_func(Value::func_native(&measure_function()), engine, context,
                           make_args(items)));
}

Value layout_measure_body() { return text_element_content(Str("m")); }

}  // namespace

TEST(Measure, SizesFromTheLayoutRoutine) {
  EXPECT_EQ(measure({{nullptr, layout_measure_body()}}), "(width: 30pt, height: 12pt)");
  // With no width or height given, the content is measured in unbounded space.
  EXPECT_TRUE(std::isinf(g_region.x) && std::isinf(g_region.y));
  // Two em at a text size of 10pt make a region 20pt wide, of which the routine returns half.
  EXPECT_EQ(measure({{"width", Value::length(Length{0, 2})}, {nullptr, layout_measure_body()}}),
            "(width: 10pt, height: 12pt)");
  EXPECT_DOUBLE_EQ(g_region.x, 20 * kUnitsPerPt);
  EXPECT_EQ(measure({{nullptr, layout_measure_body()}}, false),
            "error: can only be used when context is known @100 | try wrapping this in a "
            "`context` expression | the `context` expression should wrap everything that "
            "depends on this function");
  // Argument errors come before the missing context.
  EXPECT_EQ(measure({{"width", Value::ratio(Ratio{0.5})}, {nullptr, layout_measure_body()}}, false),
            "error: expected length or auto, found ratio @10");
  // The missing content is reported first, although the context is missing as well.
  EXPECT_EQ(measure({}, false), "error: missing argument: content @100");
}

TEST(Layout, ElementHoldsTheFunction) {
  Value f = Value::func_native(&measure_function());
  auto a = call_native(layout_function(), make_args({{nullptr, f}}));
  auto b = call_native(layout_function(), make_args({{nullptr, f}}));
  ASSERT_TRUE(a && b);
  // The elements come from separate calls, so they must be equal by what they hold and not by
  // identity.
  EXPECT_TRUE(value_equal(*a, *b));
  EXPECT_TRUE(a->as_content().elem->has(Capability::Locatable));
  EXPECT_EQ(run(layout_function(), {{nullptr, Value::integer(1)}}),
            "error: expected function, found integer @10");
  EXPECT_EQ(run(layout_function(), {}), "error: missing argument: func @100");
}
