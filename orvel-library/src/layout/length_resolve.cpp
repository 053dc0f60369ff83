#include "orvel-library/layout/length_resolve.h"

#include <cmath>

#include "../text/text_size_steps.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

namespace {

double zero_if_nan(double x) { return x != x ? 0.0 : x; }

double factor_of(std::optional<MathSize> size, const StyleChain& chain) {
  if (!size || *size == MathSize::Text || *size == MathSize::Display) return 1.0;
  ScriptScale s = math_script_scale_in(chain);
  int16_t percent = *size == MathSize::Script ? s.script : s.script_script;
  return static_cast<double>(percent) / 100.0;
}

MathSize math_size_of(const PropertyValue& size) {
  if (size.type_id() != TypedProperty<MathSize>::id())
    style_value_type_mismatch(element_record<EquationElem>(), kEquationMathSize, size);
  return *static_cast<const MathSize*>(size.as_opaque());
}

struct Sizes {
  std::optional<MathSize> math;
  double text = 0;  // only when asked for
};

// The math size and, when `want_text`, the text size in one walk of the
// chain instead of one walk each: the innermost math size, and the text
// size folded until an absolute step ends it.
[[gnu::always_inline]] inline Sizes sizes_in(const StyleChain& chain, bool want_text) {
  // Taken once: each is a call into the element's own file.
  static const ElementRecord* const text = &element_record<TextElem>();
  static const ElementRecord* const equation = &element_record<EquationElem>();
  static_assert(text_field::kSize != kEquationMathSize);
  Sizes out;
  bool math_done = false, text_done = !want_text;
  double a = 0, e = 1;
  // Most entries are neither property, so the field, a byte beside the
  // element pointer, is what tells them apart first.
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    for (const Style* it = link->begin() + link->size(); it != link->begin();) {
      const Property* p = (--it)->property();
      if (!p) continue;
      if (p->field == text_field::kSize) {
        if (p->element != text || text_done) continue;
        text_done = !text_size_step(*p->value, a, e);
      } else if (p->field == kEquationMathSize) {
        if (p->element != equation || math_done) continue;
        out.math = math_size_of(*p->value);
        math_done = true;
      } else {
        continue;
      }
      if (math_done && text_done) goto walked;
    }
  }
walked:
  if (want_text) out.text = text_size_total(a, e, chain);
  return out;
}

}  // namespace

double math_size_factor(const StyleChain& chain) { return factor_of(math_size_in(chain), chain); }

double resolve_font_size(const StyleChain& chain) {
  const Sizes sizes = sizes_in(chain, true);
  return zero_if_nan(factor_of(sizes.math, chain) * sizes.text);
}

double resolve_em(double em, const StyleChain& chain) {
  if (em == 0) return 0;
  double product = em * resolve_font_size(chain);
  return std::isfinite(product) ? product : 0.0;
}

double resolve_length(Length l, const StyleChain& chain) {
  // The factor scales the font size and then the sum again; it is read once.
  const Sizes sizes = sizes_in(chain, l.em != 0);
  const double factor = factor_of(sizes.math, chain);
  double em = 0;
  if (l.em != 0) {
    double product = l.em * zero_if_nan(factor * sizes.text);
    em = std::isfinite(product) ? product : 0.0;
  }
  return zero_if_nan(factor * zero_if_nan(l.abs + em));
}

double resolve_abs_em(Length l, const StyleChain& chain) {
  return zero_if_nan(l.abs + resolve_em(l.em, chain));
}

}  // namespace orvel::library
