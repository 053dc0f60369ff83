/*
 * Supplies the native methods of lengths and angles and the two scopes that hold them. The unit
 * conversions share to_unit, which refuses a length that still has an em part, while `to-absolute`
 * takes the font size from the calling context to turn that part into units. A length is an
 * absolute number of units plus an em factor; an angle is held in radians.
 */
#include "orvel-library/layout/length.h"

#include <cmath>
#include <string>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::library {

namespace {

CastInfo float_info() { return CastInfo::of(ValueKind::Float); }

// A length with an em part needs a font size to become a number of units.
SourceResult<Value> to_unit(Call& call, Length self, double units_per, std::string_view unit) {
  // Has to come before the next test: NaN is unequal to 0 and would otherwise be reported as an
  // ordinary em part.
  if (std::isnan(self.em)) fatal("float is NaN");
  if (self.em != 0) {
    // First the message, then two ways out: resolve the em part, or drop it on purpose through
    // `abs`.
    HintedMessage m;
    m.push_back(Str("cannot convert a length with non-zero em units (`" +
                    length_repr(self.abs, self.em) + "`) to " + std::string(unit)));
    m.push_back(Str("use `length.to-absolute()` to resolve its em component (requires context)"));
    m.push_back(
        Str("or use `length.abs." + std::string(unit) + "()` instead to ignore its em component"));
    return support::err(hinted_error_at(call.span, std::move(m)));
  }
  // The divisor is the size of one target unit, so an `abs` of 3 * kUnitsPerCm gives 3 for `cm`.
  return Value::float_(self.abs / units_per);
}

// The `lang` string is both the method's name and the unit in to_unit's error, where a hint builds
// a method call from it. It therefore has to agree with the name registered in length_type_scope.
#define ORVEL_LENGTH_UNIT(Name, lang, Title, path, factor)                                   \
  struct Name {                                                                              \
    static constexpr NativeInfo info{                                                        \
        .name = lang,                                                                        \
        .title = Title,                                                                      \
        .docs = "Converts this length to " Title ".\n\nFails with an error if this length "  \
                "has non-zero `em` units (such as `5em + 2pt`).",                            \
        .qualified_name = path,                                                              \
        .source_file = "layout/length",                                                      \
    };                                                                                       \
    static auto params() { return std::tuple{Self<Length>()}; }                              \
    static CastInfo returns() { return float_info(); }                                       \
    static SourceResult<Value> call(Call& c, Length self) { return to_unit(c, self, factor, lang); } \
  };
ORVEL_LENGTH_UNIT(ToPt, "pt", "Points", "Length::to_pt", kUnitsPerPt)
ORVEL_LENGTH_UNIT(ToMm, "mm", "Millimeters", "Length::to_mm", kUnitsPerMm)
ORVEL_LENGTH_UNIT(ToCm, "cm", "Centimeters", "Length::to_cm", kUnitsPerCm)
ORVEL_LENGTH_UNIT(ToInches, "inches", "Inches", "Length::to_inches", kUnitsPerIn)
#undef ORVEL_LENGTH_UNIT

struct ToAbsolute {
  static constexpr NativeInfo info{
      .name = "to-absolute",
      .title = "To Absolute",
      .docs = "Resolves this length to an absolute length, with the em units taken at the font "
              "size in force.",
      .qualified_name = "Length::to_absolute",
      .source_file = "layout/length",
      .contextual = true,
  };
  static auto params() { return std::tuple{Self<Length>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Length); }
  static SourceResult<Value> call(Call& c, Length self) {
    // Without styles the call fails even for a length that has no em part, because the context is
    // read before the em part is looked at.
    auto styles = context_styles(c.context);
    if (!styles) return support::err(hinted_error_at(c.span, std::move(styles).error()));
    if (std::isnan(self.em)) fatal("float is NaN");
    double resolved = 0;
    if (self.em != 0) {
      resolved = self.em * resolve_font_size(**styles);  // scaled by the math size in equations
      // An infinite size (or em part) resolves to nothing rather than poisoning the sum.
      if (!std::isfinite(resolved)) resolved = 0;
    }
    // The math size reaches the em part only, through the font size: `abs` 10 plus 2em at a
    // resolved size of 5 gives 20.
    double abs = self.abs + resolved;
    // The em part is finite here, so only a NaN `abs` ends up as 0; an infinite one passes
    // through.
    if (std::isnan(abs)) abs = 0;
    return Value::length({abs, 0});
  }
};

struct ToDeg {
  static constexpr NativeInfo info{
      .name = "deg",
      .title = "Degrees",
      .docs = "Converts this angle to degrees.",
      .qualified_name = "Angle::to_deg",
      .source_file = "layout/angle",
  };
  static auto params() { return std::tuple{Self<Angle>()}; }
  static CastInfo returns() { return float_info(); }
  static SourceResult<Value> call(Call&, Angle self) {
    // The divisor is pi / 180, the radians in one degree: pi / 2 gives 90, up to rounding.
    return Value::float_(self.rad / 0.017453292519943295);
  }
};

struct ToRad {
  static constexpr NativeInfo info{
      .name = "rad",
      .title = "Radians",
      .docs = "Converts this angle to radians.",
      .qualified_name = "Angle::to_rad",
      .source_file = "layout/angle",
  };
  static auto params() { return std::tuple{Self<Angle>()}; }
  static CastInfo returns() { return float_info(); }
  static SourceResult<Value> call(Call&, Angle self) { return Value::float_(self.rad); }
};

}  // namespace

// Returns bare radians, so callers need no unit handling; a failed argument is passed up as the
// error.
SourceResult<double> expect_angle_arg(Args& args, std::string_view component) {
  LW_TRY(Angle angle, args.expect<Angle>(component));
  return angle.rad;
}

// The scope is built on the first call and never freed, so the pointer stays valid until the
// program ends. C++ runs the initialiser of a local static once, even when threads race for it.
const Scope* length_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "pt", native_record<ToPt>());
    define_native(*s, "mm", native_record<ToMm>());
    define_native(*s, "cm", native_record<ToCm>());
    define_native(*s, "inches", native_record<ToInches>());
    define_native(*s, "to-absolute", native_record<ToAbsolute>());
    return s;
  }();
  return scope;
}

// Works like length_type_scope: the scope is filled completely before a caller can see it.
const Scope* angle_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "rad", native_record<ToRad>());
    define_native(*s, "deg", native_record<ToDeg>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
