#include "orvel-library/math/op.h"

#include <array>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"

namespace orvel::library {

template const ElementRecord& element_record<math::OpElem>();

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

struct Operator {
  std::string_view name;
  bool limits;
};

// Alphabetical, ignoring case.
constexpr std::array<Operator, 42> kOperators = {{
    {"arccos", false}, {"arcsin", false}, {"arctan", false}, {"arg", false},
    {"cos", false},    {"cosh", false},   {"cot", false},    {"coth", false},
    {"csc", false},    {"csch", false},   {"ctg", false},    {"deg", false},
    {"det", true},     {"dim", false},    {"exp", false},    {"gcd", true},
    {"hom", false},    {"id", false},     {"im", false},     {"inf", true},
    {"ker", false},    {"lcm", true},     {"lg", false},     {"lim", true},
    {"liminf", true},  {"limsup", true},  {"ln", false},     {"log", false},
    {"max", true},     {"min", true},     {"mod", false},    {"Pr", true},
    {"sec", false},    {"sech", false},   {"sin", false},    {"sinc", false},
    {"sinh", false},   {"sup", true},     {"tan", false},    {"tanh", false},
    {"tg", false},     {"tr", false},
}};

}  // namespace

void define_math_operators(Scope& math) {
  for (const Operator& op : kOperators) {
    OpElem e;
    e.text = {text_element_content(Str(op.name))};
    e.limits = op.limits;
    scope_define_value(math, Str(op.name), make_content(std::move(e)));
  }
}

}  // namespace orvel::library::math
