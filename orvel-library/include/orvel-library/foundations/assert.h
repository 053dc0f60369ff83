// Assertions: `assert`, whose scope holds `assert.eq` and `assert.ne`, and
// the taking of an optional named string that they and the table summary
// share.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// Every named argument `name` removed, in order; each must be a string (a
// symbol gives its text) and the last one counts; none when not given. The
// first that is neither fails with the cast error at its value and leaves
// the arguments after it in place.
SourceResult<std::optional<Str>> args_named_str(Args& args, std::string_view name);

// A named string parameter of the native declaration form, taken with
// args_named_str.
struct NamedStr {
  using Out = std::optional<Str>;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return args_named_str(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Str);
    p.named = true;
  }
};

const FunctionRecord& assert_function();
const FunctionRecord& assert_eq_function();
const FunctionRecord& assert_ne_function();

}  // namespace orvel::library
