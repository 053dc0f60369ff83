// Parameter forms shared by the methods of the collection types, beside
// those of foundations/native.h.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

// The parameter list's entry of a parameter that another one's take has
// already taken: it describes, and takes nothing.
template <class Describe>
struct DescribedParam {
  using Out = bool;
  std::string_view name;
  std::string_view docs;
  SourceResult<bool> take(Args&) const { return true; }
  void describe(ParamInfo& p) const { Describe::describe(p); }
};

// A key (of a dictionary, a state): a string, or a symbol's text. Taken
// from the list itself or from a cursor over it.
struct KeyParam {
  using Out = Str;
  std::string_view name;
  std::string_view docs;
  template <class List>
  SourceResult<Str> take(List& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    auto key = cast_value_to_str(std::move(taken->value));
    if (!key) return support::err(hinted_error_at(taken->span, std::move(key).error()));
    return std::move(*key);
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Str);
    p.positional = p.required = true;
  }
};

// A positional parameter of any value, required.
struct AnyPositional {
  using Out = Value;
  std::string_view name;
  std::string_view docs;
  SourceResult<Value> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    return std::move(taken->value);
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any();
    p.positional = p.required = true;
  }
};

// A positional function parameter, required.
struct FuncPositional {
  using Out = Value;
  std::string_view name;
  std::string_view docs;
  SourceResult<Value> take(Args& args) const { return take_positional_func(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Func);
    p.positional = p.required = true;
  }
};

// A named function parameter without default.
struct FuncNamed {
  using Out = std::optional<Value>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const { return take_named_func(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Func);
    p.named = true;
  }
};

}  // namespace orvel::library
