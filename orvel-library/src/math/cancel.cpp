/*
 * Casts, compares, hashes and prints a cancel rotation, which is auto, a fixed angle or a
 * function. The three cases are told apart the same way throughout: first whether a custom value
 * exists, then whether it is an angle, with the function as what remains. A new kind of rotation
 * would therefore have to be handled in each of these methods.
 */
#include "orvel-library/math/cancel.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<math::CancelElem>();

using math::CancelRotation;

HintedResult<Smart<CancelRotation>> Cast<Smart<CancelRotation>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<CancelRotation>::auto_();
  if (v.is(ValueKind::Angle)) return Smart<CancelRotation>::of(CancelRotation::of_angle(v.as_angle()));
  // Types and symbols are accepted beside functions, but must first pass func_from_value; if that
  // fails, its own error is returned instead of the general mismatch below.
  if (v.is(ValueKind::Func) || v.is(ValueKind::Type) || v.is(ValueKind::Symbol)) {
    LW_TRY(Value f, func_from_value(std::move(v)));
    return Smart<CancelRotation>::of(CancelRotation::of_func(std::move(f)));
  }
  return support::err(cast_mismatch_error(describe(), v));
}

Value FieldType<Smart<CancelRotation>>::to_value(const Smart<CancelRotation>& v) {
  if (!v.custom) return Value::auto_();
  if (v.custom->is_angle()) return Value::angle(v.custom->angle());
  return v.custom->func();
}

void FieldType<Smart<CancelRotation>>::hash(DynHasher& h, const Smart<CancelRotation>& v) {
  // The tag keeps the cases apart: 0 for auto, 1 for an angle, 2 for a function. Auto has no
  // payload, so hashing ends there.
  h.write_u8(!v.custom ? 0 : v.custom->is_angle() ? 1 : 2);
  if (!v.custom) return;
  if (v.custom->is_angle())
    FieldType<Angle>::hash(h, v.custom->angle());
  else
    hash_value_dyn(h, v.custom->func());
}

bool FieldType<Smart<CancelRotation>>::eq(const Smart<CancelRotation>& a,
                                          const Smart<CancelRotation>& b) {
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  if (a.custom->is_angle() != b.custom->is_angle()) return false;
  // Angles are compared exactly in radians, without a tolerance.
  if (a.custom->is_angle()) return a.custom->angle().rad == b.custom->angle().rad;
  return value_equal(a.custom->func(), b.custom->func());
}

std::string FieldType<Smart<CancelRotation>>::debug(const Smart<CancelRotation>& v) {
  if (!v.custom) return "Auto";
  if (v.custom->is_angle()) return "Custom(Angle(" + FieldType<Angle>::debug(v.custom->angle()) + "))";
  return "Custom(Func(" + FieldType<Value>::debug(v.custom->func()) + "))";
}

}  // namespace orvel::library

namespace orvel::library::math {

SourceResult<std::optional<Smart<CancelRotation>>> take_named_cancel_rotation(Args& args) {
  return args.take_named<Smart<CancelRotation>>("angle");
}

}  // namespace orvel::library::math
