// The compilation target: paged output, HTML or a bundle. It travels in the
// styles as the one field of the hidden element TargetElem, so that it can
// change within one compilation (a frame inside HTML is paged again).
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

enum class Target : uint8_t { Paged = 0, Html = 1, Bundle = 2 };

// "paged", "html", "bundle".
std::string_view target_name(Target t);

template <>
struct Cast<Target> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<Target> cast(Value v);
  // The three literal strings, each with its documentation line.
  static CastInfo describe();
};
template <>
struct FieldType<Target> {
  static Value to_value(Target t) { return Value::str(Str(target_name(t))); }
  static void hash(DynHasher& h, Target t) { h.write_u8(static_cast<uint8_t>(t)); }
  static bool eq(Target a, Target b) { return a == b; }
  static std::string debug(Target t);  // "Paged", "Html", "Bundle"
};

class TargetElem : public ContentHeader {
 public:
  std::optional<Target> target;

  static constexpr ElementInfo info{
      "target", "Target",
      "This element exists solely to host the `target` style chain field. It is\nnever "
      "constructed and not visible to users.",
      "TargetElem"};
  static auto fields() {
    return FieldList{Settable<&TargetElem::target>{"target", "The compilation target.",
                                                   [] { return Target::Paged; }}};
  }
};

extern template const ElementRecord& element_record<TargetElem>();

// `target()`: the innermost target along the context's styles, "paged" when
// none is set.
const FunctionRecord& target_function();

}  // namespace orvel::library
