/*
 * Builds the value of the module "math" by filling one local scope and handing it over at the end.
 * Elements, functions, text operators, spacings and symbols go in as groups, in that order.
 * Elements and functions take their names from their own records, while the spacings are named
 * here. No state is kept between calls, so each call defines everything again in a new scope.
 */
#include "math_module.h"

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/symbol_tree.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/cancel.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/matrix.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/math/op.h"
#include "orvel-library/math/root.h"
#include "orvel-library/math/style.h"
#include "orvel-library/math/underover.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-symbols/tables.h"

namespace orvel {

namespace {

// The value is made from the record's address, so `record` has to outlive the scope; pass what
// element_record returns, not a local copy.
void def_elem(library::Scope& scope, const library::ElementRecord& record) {
  library::scope_define_value(scope, library::Str(record.name),
                              library::Value::func_element(&record));
}

// The name is read from the record, so a function is renamed in its record and not in the list
// below.
void def_func(library::Scope& scope, const library::FunctionRecord& record) {
  library::define_native(scope, record.name, record);
}

// Horizontal spacing of `em` em; its weakness is left unset.
void def_spacing(library::Scope& scope, std::string_view name, double em) {
  library::HElem h;
  // The absolute part is zero and the relative part is left at its default, so the width scales
  // with the font size: 1 em is 10pt in 10pt text.
  h.amount = library::Spacing::of_rel(library::Rel{library::Length{0, em}, {}});
  // The name is bound to finished content, not to a function, so a document uses it without
  // calling it.
  library::scope_define_value(scope, library::Str(name), library::make_content(std::move(h)));
}

}  // namespace

library::Value build_math_module() {
  // Each definition below writes into this scope, which belongs to this call until the last line
  // moves it away.
  library::Scope math;
  // "text" is the general text element; "underline" and "overline" are the
  // math ones, not the decorations.
  def_elem(math, library::element_record<library::EquationElem>());
  def_elem(math, library::element_record<library::TextElem>());
  def_elem(math, library::element_record<library::math::LrElem>());
  def_elem(math, library::element_record<library::math::MidElem>());
  def_elem(math, library::element_record<library::math::AttachElem>());
  def_elem(math, library::element_record<library::math::StretchElem>());
  def_elem(math, library::element_record<library::math::ScriptsElem>());
  def_elem(math, library::element_record<library::math::LimitsElem>());
  def_elem(math, library::element_record<library::math::AccentElem>());
  def_elem(math, library::element_record<library::math::UnderlineElem>());
  def_elem(math, library::element_record<library::math::OverlineElem>());
  def_elem(math, library::element_record<library::math::UnderbraceElem>());
  def_elem(math, library::element_record<library::math::OverbraceElem>());
  def_elem(math, library::element_record<library::math::UnderbracketElem>());
  def_elem(math, library::element_record<library::math::OverbracketElem>());
  def_elem(math, library::element_record<library::math::UnderparenElem>());
  def_elem(math, library::element_record<library::math::OverparenElem>());
  def_elem(math, library::element_record<library::math::UndershellElem>());
  def_elem(math, library::element_record<library::math::OvershellElem>());
  def_elem(math, library::element_record<library::math::CancelElem>());
  def_elem(math, library::element_record<library::math::FracElem>());
  def_elem(math, library::element_record<library::math::BinomElem>());
  def_elem(math, library::element_record<library::math::VecElem>());
  def_elem(math, library::element_record<library::math::MatElem>());
  def_elem(math, library::element_record<library::math::CasesElem>());
  def_elem(math, library::element_record<library::math::RootElem>());
  def_elem(math, library::element_record<library::math::ClassElem>());
  def_elem(math, library::element_record<library::math::OpElem>());
  def_elem(math, library::element_record<library::math::PrimesElem>());

  // From here on the entries are plain functions, described by function records instead of element
  // records.
  def_func(math, library::math_abs());
  def_func(math, library::math_norm());
  def_func(math, library::math_round());
  def_func(math, library::math::math_sqrt());
  def_func(math, library::math_upright());
  def_func(math, library::math_bold());
  def_func(math, library::math_italic());
  def_func(math, library::math_serif());
  def_func(math, library::math_sans());
  def_func(math, library::math_scr());
  def_func(math, library::math_cal());
  def_func(math, library::math_frak());
  def_func(math, library::math_mono());
  def_func(math, library::math_bb());
  def_func(math, library::math_display());
  def_func(math, library::math_inline());
  def_func(math, library::math_script());
  def_func(math, library::math_sscript());

  // The text operators ("sin", "lim", ...) come after the functions.
  library::math::define_math_operators(math);

  // The first three widths are 3, 4 and 5 eighteenths of an em. In 12pt text they come to 2pt,
  // about 2.67pt and about 3.33pt, against 12pt for "quad" and 24pt for "wide".
  def_spacing(math, "thin", 1.0 / 6.0);
  def_spacing(math, "med", 2.0 / 9.0);
  def_spacing(math, "thick", 5.0 / 18.0);
  def_spacing(math, "quad", 1.0);
  def_spacing(math, "wide", 2.0);

  // The table is held in a variable because the next call takes a bare pointer and a count, which
  // must describe the same live entries.
  auto sym = symbols::sym_entries();
  library::define_symbol_tree(math, sym.data(), sym.size());
  // The scope is moved out here, so a new definition has to stand above this line.
  return library::new_module("math", std::move(math));
}

}  // namespace orvel
