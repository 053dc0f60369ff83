/*
 * Provides the native functions `layout` and `measure`. The first wraps its callback in an element
 * without calling it; the second lays out its content at once, through the routine table of the
 * engine context, and returns the width and height of the resulting frame as a dictionary.
 * Measuring needs a call context that yields both styles and a location, and fails at the call's
 * span if either cannot be had.
 */
#include "orvel-library/layout/layout_measure.h"

#include <cmath>
#include <limits>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/model/par_line.h"

namespace orvel::library {

template const ElementRecord& element_record<LayoutElem>();

bool FieldType<FuncValue>::eq(const FuncValue& a, const FuncValue& b) {
  return func_equal(a.v.as_func(), b.v.as_func());
}

std::string FieldType<FuncValue>::debug(const FuncValue& v) {
  std::string out;
  DebugFormatter f(out);
  debug_func(f, v.v.as_func());
  return out;
}

namespace {

// The available extent along one axis: auto is unbounded; the em part is
// taken at the chain's font size, which is only looked up when needed.
double available(const SmartLength& l, const StyleChain& chain) {
  if (!l.custom) return std::numeric_limits<double>::infinity();
  double em = 0;
  if (l.custom->em != 0) {
    em = l.custom->em * resolve_font_size(chain);
    if (!std::isfinite(em)) em = 0;
  }
  // The em part is finite by now, so an infinite `abs` is kept as an unbounded extent and only a
  // NaN `abs` turns into 0. With `abs` 10, 2em and a font size of 10 the result is 30.
  const double sum = l.custom->abs + em;
  return std::isnan(sum) ? 0 : sum;
}

Value auto_value() { return Value::auto_(); }

struct Layout {
  static constexpr NativeInfo info{
      .name = "layout",
      .title = "Layout",
      .docs = "Provides access to the current outer container's (or page's, if none) dimensions "
              "(width and height).",
      .qualified_name = "layout",
      .source_file = "layout/layout"};
  static auto params() {
    return std::tuple{Positional<FuncValue>{
        "func", "A function to call with the outer container's size."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, FuncValue func) {
    LayoutElem e;
    e.func = std::move(func);
    Value content = make_content(std::move(e));
    // Ties the element to the call that made it, since make_content is given no span.
    content.set_span(call.span);
    return content;
  }
};

struct Measure {
  static constexpr NativeInfo info{
      .name = "measure",
      .title = "Measure",
      .docs = "Measures the layouted size of content.",
      .qualified_name = "measure",
      .source_file = "layout/measure",
      .contextual = true};
  // The order matches the parameters of `call`. A missing `width` or `height` falls back to auto,
  // which leaves that axis unbounded.
  static auto params() {
    return std::tuple{
        NamedOr<SmartLength>{"width", "The width available to layout the content.", &auto_value},
        NamedOr<SmartLength>{"height", "The height available to layout the content.",
                             &auto_value},
        Positional<ContentValue>{"content", "The content whose size to measure."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call& call, SmartLength width, SmartLength height,
                                  ContentValue content) {
    TrackedCallContext context(call.context);
    // The styles come first because the em parts of `width` and `height` need a font size.
    auto styles = context_styles_tracked(context);
    if (!styles) return support::err(hinted_error_at(call.span, std::move(styles).error()));
    const StyleChain& chain = **styles;
    const Size size{available(width, chain), available(height, chain)};
    auto location = context_location_tracked(context);
    if (!location) return support::err(hinted_error_at(call.span, std::move(location).error()));

    // The link carries the hash of this call's location, so that locators made below it resolve to
    // a measurement and not to a place in the document. The locator points at this local link,
    // which therefore has to stay alive until layout_frame has returned.
    const LocatorLink link = LocatorLink::measure(call.span, location->hash);
    const Locator locator{Hash128{}, &link};
    const Routines* routines = call.engine.routines;
    // Both the table and its entry may be null; testing them here gives the user an error instead
    // of a call through a null pointer.
    if (!routines || !routines->layout_frame)
      return support::err(hinted_error_at(
          call.span, hinted(Str("cannot measure content: no layout engine is running"))));
    LW_TRY(Frame frame, routines->layout_frame(call.engine, content, locator, chain,
                                              LayoutRegion{size, {false, false}}));
    OrderedMap<Value> dims;
    // The frame's size is already absolute, so the em part is 0.
    dims.insert(Str("width"), Value::length(Length{frame.size.x, 0}));
    dims.insert(Str("height"), Value::length(Length{frame.size.y, 0}));
    return make_dict(std::move(dims));
  }
};

}  // namespace

const FunctionRecord& layout_function() { return native_record<Layout>(); }
const FunctionRecord& measure_function() { return native_record<Measure>(); }

}  // namespace orvel::library
