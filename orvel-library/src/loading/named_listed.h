// A named parameter of a function whose body reads its arguments itself
// (kReadsArgs): published in the parameter list with its default, taken by
// nothing. A parameter without a default leaves it unset.
#pragma once

#include <string_view>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

struct NamedListed {
  std::string_view name;
  std::string_view docs;
  CastInfo (*input)();
  Value (*default_value)() = nullptr;
  void describe(ParamInfo& p) const {
    p.input = input();
    p.named = true;
    p.default_value = default_value;
  }
};

}  // namespace orvel::library
