/*
 * Builds root elements in two ways: the constructor takes an optional index and a radicand, while
 * the sqrt function takes the radicand alone. The set rule covers only the index.
 */
#include "orvel-library/math/root.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/readers.h"

namespace orvel::library {

template const ElementRecord& element_record<math::RootElem>();

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

struct Sqrt {
  static constexpr NativeInfo info{.name = "sqrt",
                                   .title = "Square Root",
                                   .docs = "A square root.",
                                   .qualified_name = "sqrt",
                                   .source_file = "math/root"};
  static auto params() {
    return std::tuple{
        Positional<ContentValue>{"radicand", "The expression to take the square root of."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  // Fills in the radicand and leaves the index at its default, so the result is the same kind of
  // element the constructor makes.
  static SourceResult<Value> call(Call&, ContentValue radicand) {
    RootElem e;
    e.radicand = std::move(radicand);
    return make_content(std::move(e));
  }
};

}  // namespace

SourceResult<Value> RootElem::construct(EngineContext&, Args& args) {
  RootElem e;
  // The optional index is looked for before the radicand is taken. Swapping the two calls would
  // let the radicand claim the argument meant as the index.
  LW_TRY(e.index, find_positional_body(args));
  LW_TRY(e.radicand, args.expect<ContentValue>("radicand"));
  return make_content(std::move(e));
}

SourceResult<Styles> RootElem::set(EngineContext&, Args& args) {
  LW_TRY(auto index, find_positional_body(args));
  Styles out;
  // Property 0 is the index. Without one the list stays empty and the set rule changes nothing.
  if (index) out.push_back(make_property(element_record<RootElem>(), 0, std::move(*index), args.span));
  return out;
}

const FunctionRecord& math_sqrt() { return native_record<Sqrt>(); }

}  // namespace orvel::library::math
