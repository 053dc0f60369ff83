#include "orvel-library/layout/length_resolve.h"

#include <cmath>

#include "orvel-library/math/equation.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

namespace {

double zero_if_nan(double x) { return x != x ? 0.0 : x; }

template <class T>
const T* equation_property(const StyleChain& chain, uint8_t field) {
  const ElementRecord& eq = element_record<EquationElem>();
  const PropertyValue* pv = chain.find(&eq, field);
  if (!pv) return nullptr;
  if (pv->type_id() != TypedProperty<T>::id()) style_value_type_mismatch(eq, field, *pv);
  return static_cast<const T*>(pv->as_opaque());
}

}  // namespace

std::string FieldType<MathSize>::debug(MathSize s) {
  constexpr std::string_view kNames[] = {"ScriptScript", "Script", "Text", "Display"};
  return std::string(kNames[static_cast<int>(s)]);
}

Value FieldType<ScriptScale>::to_value(ScriptScale s) {
  EcoVec<Value> items;
  items.push_back(Value::integer(s.script));
  items.push_back(Value::integer(s.script_script));
  return Value::array(std::move(items));
}

std::string FieldType<ScriptScale>::debug(ScriptScale s) {
  return "(" + std::to_string(s.script) + ", " + std::to_string(s.script_script) + ")";
}

double math_size_factor(const StyleChain& chain) {
  const MathSize* size = equation_property<MathSize>(chain, kEquationMathSize);
  if (!size || *size == MathSize::Text || *size == MathSize::Display) return 1.0;
  const ScriptScale* scale = equation_property<ScriptScale>(chain, kEquationScriptScale);
  ScriptScale s = scale ? *scale : ScriptScale{};
  int16_t percent = *size == MathSize::Script ? s.script : s.script_script;
  return static_cast<double>(percent) / 100.0;
}

double resolve_font_size(const StyleChain& chain) {
  return zero_if_nan(math_size_factor(chain) * text_size_in(chain));
}

double resolve_em(double em, const StyleChain& chain) {
  if (em == 0) return 0;
  double product = em * resolve_font_size(chain);
  return std::isfinite(product) ? product : 0.0;
}

double resolve_length(Length l, const StyleChain& chain) {
  double sum = zero_if_nan(l.abs + resolve_em(l.em, chain));
  return zero_if_nan(math_size_factor(chain) * sum);
}

double resolve_abs_em(Length l, const StyleChain& chain) {
  return zero_if_nan(l.abs + resolve_em(l.em, chain));
}

}  // namespace orvel::library
