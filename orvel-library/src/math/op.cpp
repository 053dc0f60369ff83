/*
 * Fills the math scope with the named text operators and the two differentials.
 * define_math_operators walks a table in binding order, turns each entry into an operator element
 * and binds it under its name. The differentials follow, built by differential_content as spaced
 * upright letters.
 */
#include "orvel-library/math/op.h"

#include <array>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/mod.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

template const ElementRecord& element_record<math::OpElem>();

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

struct Operator {
  std::string_view name;
  // Copied to the element's limits field: true for entries such as lim and max, false for sin and
  // log.
  bool limits;
};

// The binding order of the math module: alphabetical ignoring case, except
// that lcm follows gcd.
constexpr std::array<Operator, 42> kOperators = {{
    {"arccos", false}, {"arcsin", false}, {"arctan", false}, {"arg", false},
    {"cos", false},    {"cosh", false},   {"cot", false},    {"coth", false},
    {"csc", false},    {"csch", false},   {"ctg", false},    {"deg", false},
    {"det", true},     {"dim", false},    {"exp", false},    {"gcd", true},
    {"lcm", true},     {"hom", false},    {"id", false},     {"im", false},
    {"inf", true},     {"ker", false},    {"lg", false},     {"lim", true},
    {"liminf", true},  {"limsup", true},  {"ln", false},     {"log", false},
    {"max", true},     {"min", true},     {"mod", false},    {"Pr", true},
    {"sec", false},    {"sech", false},   {"sin", false},    {"sinc", false},
    {"sinh", false},   {"sup", true},     {"tan", false},    {"tanh", false},
    {"tg", false},     {"tr", false},
}};

// The set text: "liminf" and "limsup" keep "lim" apart by a thin space.
Str operator_text(std::string_view name) {
  // substr(3) drops the leading "lim", so "liminf" is set as "lim", a thin space and "inf". Only
  // the text changes: the operator is still bound as "liminf".
  if (name == "liminf" || name == "limsup")
    return Str(std::string("lim\u2009").append(name.substr(3)));
  return Str(name);
}

}  // namespace

void define_math_operators(Scope& math) {
  for (const Operator& op : kOperators) {
    OpElem e;
    e.text = {text_element_content(operator_text(op.name))};
    e.limits = op.limits;
    scope_define_value(math, Str(op.name), make_content(std::move(e)));
  }
  // These two aren't in the table because they are a space joined with a styled letter, not an
  // operator element. Their names differ only in case, as do their letters.
  scope_define_value(math, Str("dif"), differential_content(U'd'));
  scope_define_value(math, Str("Dif"), differential_content(U'D'));
}

// Joins a weak space and the letter, in that order, so the gap comes before the differential and
// belongs to the value itself.
Value differential_content(char32_t letter) {
  HElem space;
  space.amount = Spacing::of_rel(Rel{Length{0, 1.0 / 6.0}, {}});
  space.weak = true;

  std::string text;
  utils::append_utf8(text, letter);
  SymbolElem symbol;
  symbol.text = Str(text);
  // Set upright like `upright` does, whatever the letters around it do.
  Style upright = make_property<std::optional<bool>>(element_record<EquationElem>(), kEquationItalic,
                                                     false, kDetachedSpan);
  // The class goes around the symbol after it has been styled, so the letter is treated as a unary
  // operator whatever class the symbol alone would have.
  ClassElem unary;
  unary.cls = MathClass::Unary;
  unary.body = {content_styled(make_content(std::move(symbol)), *upright.property())};
  return join_content(make_content(std::move(space)), make_content(std::move(unary)));
}

}  // namespace orvel::library::math
