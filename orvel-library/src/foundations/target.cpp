/*
 * Converts export targets to and from their user-facing names and defines the function that
 * returns the current one. target_name supplies both the strings the cast accepts and the string
 * the function returns, so the two agree. The function reads the target from the styles of its
 * call context.
 */
#include "orvel-library/foundations/target.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/call_context.h"

namespace orvel::library {

std::string_view target_name(Target t) {
  switch (t) {
    case Target::Paged: return "paged";
    case Target::Html: return "html";
    case Target::Bundle: return "bundle";
  }
  return "paged";
}

HintedResult<Target> Cast<Target>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    // Names must match exactly, so "HTML" is refused. A new target has to be added to this list as
    // well as to target_name and describe.
    for (Target t : {Target::Paged, Target::Html, Target::Bundle})
      if (v.as_str().view() == target_name(t)) return t;
  }
  // Both unknown strings and values of other kinds end here.
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<Target>::describe() {
  return CastInfo::value(Value::str(Str("paged")),
                         "The target that is used for paged, fully laid-out content.") +
         CastInfo::value(Value::str(Str("html")), "The target that is used for HTML export.") +
         CastInfo::value(Value::str(Str("bundle")),
                         "The target for _bundle_ export. This export target can produce "
                         "multiple\n[documents]($document) and [assets]($asset) from a single "
                         "Orvel project.");
}

std::string FieldType<Target>::debug(Target t) {
  switch (t) {
    case Target::Paged: return "Paged";
    case Target::Html: return "Html";
    case Target::Bundle: return "Bundle";
  }
  return "Paged";
}

// Explicitly instantiates the element's record in this source file.
template const ElementRecord& element_record<TargetElem>();

namespace {

struct TargetFunction {
  static constexpr NativeInfo info{
      .name = "target",
      .title = "Target",
      .docs = "Returns the current export target.\n\nThis function returns either\n- "
              "`\"paged\"` (for PDF, PNG, and SVG export), or\n- `\"html\"` (for HTML "
              "export), or\n- `\"bundle\"` (for bundle export).",
      .qualified_name = "target",
      .source_file = "foundations/target",
      .contextual = true};
  // The call takes the raw arguments instead of declared parameters, so it has to refuse leftovers
  // itself.
  static constexpr bool kReadsArgs = true;
  static auto params() { return std::tuple{}; }
  static CastInfo returns() { return Cast<Target>::describe(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    // Any argument is refused before the context is asked.
    LW_TRY_VOID(args.reject_unused());
    auto styles = context_styles_tracked(TrackedCallContext(call.context));
    // Without styles in the context the call fails, and the error is placed at the call.
    if (!styles) return support::err(hinted_error_at(call.span, std::move(styles).error()));
    auto t = element_detail::lookup<TargetElem, 0>(**styles);
    // If the lookup finds no target, the answer is "paged".
    return Value::str(Str(target_name(t ? *t : Target::Paged)));
  }
};

}  // namespace

const FunctionRecord& target_function() { return native_record<TargetFunction>(); }

}  // namespace orvel::library
