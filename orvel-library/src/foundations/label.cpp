/*
 * Provides the native constructor that makes a label value from a string, with its metadata,
 * parameters and body gathered in one struct for native_record.
 */
#include "orvel-library/foundations/label.h"

#include "orvel-library/foundations/str.h"
#include "orvel-utils/pico.h"

namespace orvel::library {

namespace {

struct LabelConstruct {
  static constexpr NativeInfo info{
      .name = "label",
      .title = "Construct",
      .docs = "Creates a label from a string.",
      .qualified_name = "Label::construct",
  };
  static auto params() {
    return std::tuple{Positional<TextArg>{
        "name", "The name of the label.\n\nUnlike the dedicated syntax, this constructor "
                "accepts any non-empty string, including names with special characters."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Label); }
  static SourceResult<Value> call(Call& call, TextArg name) {
    // Tested before interning, so an empty name never becomes a label; the error covers the whole
    // call.
    if (name.v.empty()) return support::err(error_at(call.span, "label name must not be empty"));
    // The label is built from the interned name's id, not its text.
    return Value::label(utils::intern_pico_string(name.v.view()).id());
  }
};

}  // namespace

const FunctionRecord* label_type_constructor() { return &native_record<LabelConstruct>(); }

}  // namespace orvel::library
