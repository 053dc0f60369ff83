/*
 * Exposes numbering as a native function: NumberingFunction supplies the metadata, parameter list,
 * return cast and body that native_record turns into a record, and the body only forwards to
 * numbering_apply.
 */
#include "orvel-library/foundations/numbering_function.h"

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/model/numbering_pattern.h"

namespace orvel::library {

namespace {

struct NumberingFunction {
  static constexpr NativeInfo info{
      .name = "numbering",
      .title = "Numbering",
      .docs = "Applies a numbering to a sequence of numbers.\n\nA numbering defines how a "
              "sequence of numbers should be displayed as content. It is defined either "
              "through a pattern string or an arbitrary function.",
      .qualified_name = "numbering",
      .source_file = "model/numbering"};
  // The tuple lists a Numbering and then variadic uint64_t values, the same types in the same
  // order as call takes after its Call argument, so a change to one side belongs on the other too.
  static auto params() {
    return std::tuple{
        Positional<Numbering>{
            "numbering",
            "Defines how the numbering works.\n\n**Counting symbols** are `1`, `a`, `A`, `i`, "
            "`I`, and the other symbols of the numbering kinds. They are replaced by the number "
            "in the sequence, preserving the original case.\n\n**Prefixes** are all characters "
            "that are neither counting symbols nor separators; **suffixes** all characters "
            "after the last counting symbol.\n\nInstead of a pattern, you can also provide an "
            "arbitrary function that gets each number as an argument."},
        Variadic<uint64_t>{
            "numbers",
            "The numbers to apply the numbering to. Must be non-negative.\n\nIn general, "
            "numbers are counted from one. A number of zero indicates that the first element "
            "has not yet appeared.\n\nIf `numbering` is a pattern and more numbers than "
            "counting symbols are given, the last counting symbol with its prefix is "
            "repeated."}};
  }
  // Any kind is declared because the numbering may be an arbitrary function, whose result isn't
  // tied to one kind.
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, Numbering numbering,
                                  std::vector<uint64_t> numbers) {
    // The numbers arrive unsigned, so there is no negative case to handle here. An error from
    // numbering_apply is returned as it is.
    return numbering_apply(numbering, call.engine, call.context, call.span, numbers);
  }
};

}  // namespace

// NumberingFunction has internal linkage, so other translation units reach its record through this
// accessor.
const FunctionRecord& numbering_function() { return native_record<NumberingFunction>(); }

}  // namespace orvel::library
