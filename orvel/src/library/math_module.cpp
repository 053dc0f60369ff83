#include "math_module.h"

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/symbol_tree.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/math/style.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-symbols/tables.h"

namespace orvel {

namespace {

using library::placeholder_element;
using library::placeholder_function;

void def_elem(library::Scope& scope, const library::ElementRecord& record) {
  library::scope_define_value(scope, library::Str(record.name),
                              library::Value::func_element(&record));
}

void def_func(library::Scope& scope, const library::FunctionRecord& record) {
  library::define_native(scope, record.name, record);
}

// Horizontal spacing of `em` em; its weakness is left unset.
void def_spacing(library::Scope& scope, std::string_view name, double em) {
  library::HElem h;
  h.amount = library::Spacing::of_rel(library::Rel{library::Length{0, em}, {}});
  library::scope_define_value(scope, library::Str(name), library::make_content(std::move(h)));
}

}  // namespace

library::Value build_math_module() {
  library::Scope math;
  // Elements not built yet are bound as placeholders, so the names and
  // their order hold from the start. "text" is the general text element;
  // "underline" and "overline" are the math ones, not the decorations.
  def_elem(math, library::element_record<library::EquationElem>());
  def_elem(math, library::element_record<library::TextElem>());
  def_elem(math, library::element_record<library::LrElem>());
  def_elem(math, placeholder_element<"mid">());
  def_elem(math, placeholder_element<"attach">());
  def_elem(math, placeholder_element<"stretch">());
  def_elem(math, placeholder_element<"scripts">());
  def_elem(math, placeholder_element<"limits">());
  def_elem(math, library::element_record<library::AccentElem>());
  def_elem(math, placeholder_element<"underline">());
  def_elem(math, placeholder_element<"overline">());
  def_elem(math, placeholder_element<"underbrace">());
  def_elem(math, placeholder_element<"overbrace">());
  def_elem(math, placeholder_element<"underbracket">());
  def_elem(math, placeholder_element<"overbracket">());
  def_elem(math, placeholder_element<"underparen">());
  def_elem(math, placeholder_element<"overparen">());
  def_elem(math, placeholder_element<"undershell">());
  def_elem(math, placeholder_element<"overshell">());
  def_elem(math, placeholder_element<"cancel">());
  def_elem(math, placeholder_element<"frac">());
  def_elem(math, placeholder_element<"binom">());
  def_elem(math, placeholder_element<"vec">());
  def_elem(math, placeholder_element<"mat">());
  def_elem(math, placeholder_element<"cases">());
  def_elem(math, placeholder_element<"root">());
  def_elem(math, library::element_record<library::math::ClassElem>());
  def_elem(math, placeholder_element<"op">());
  def_elem(math, placeholder_element<"primes">());

  def_func(math, library::math_abs());
  def_func(math, library::math_norm());
  def_func(math, library::math_round());
  def_func(math, placeholder_function<"sqrt">());
  def_func(math, placeholder_function<"upright">());
  def_func(math, library::math_bold());
  def_func(math, placeholder_function<"italic">());
  def_func(math, placeholder_function<"serif">());
  def_func(math, placeholder_function<"sans">());
  def_func(math, placeholder_function<"scr">());
  def_func(math, placeholder_function<"cal">());
  def_func(math, placeholder_function<"frak">());
  def_func(math, placeholder_function<"mono">());
  def_func(math, placeholder_function<"bb">());
  def_func(math, placeholder_function<"display">());
  def_func(math, placeholder_function<"inline">());
  def_func(math, placeholder_function<"script">());
  def_func(math, placeholder_function<"sscript">());

  // The text operators ("sin", "lim", ...) are operator elements, which do
  // not exist yet; they join here, after the functions.

  def_spacing(math, "thin", 1.0 / 6.0);
  def_spacing(math, "med", 2.0 / 9.0);
  def_spacing(math, "thick", 5.0 / 18.0);
  def_spacing(math, "quad", 1.0);
  def_spacing(math, "wide", 2.0);

  auto sym = symbols::sym_entries();
  library::define_symbol_tree(math, sym.data(), sym.size());
  return library::new_module("math", std::move(math));
}

}  // namespace orvel
