// calc's circular, hyperbolic and error functions, in radians.
#include <cmath>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"

namespace orvel::library {

namespace {

// Angles never hold NaN.
Value angle_of(double radians) { return Value::angle({std::isnan(radians) ? 0.0 : radians}); }

// This overload pair lets FloatFunction::call use one body for both argument types: an
// AngleOrNumber is unwrapped and a plain double passes through unchanged.
double radians_of(AngleOrNumber a) { return a.radians; }
double radians_of(double x) { return x; }

// The unchecked functions of one float: sin, cos and tan of an angle (or a
// number of radians), the hyperbolic functions and erf of a float.
template <class T, double (*F)(double), const NativeInfo& Info, const std::string_view& Param,
          const std::string_view& ParamDocs>
struct FloatFunction {
  // A reference to the constant given as template argument, so each instantiation exposes the same
  // static info member as the structs that define theirs inline.
  static constexpr const NativeInfo& info = Info;
  static auto params() { return std::tuple{Positional<T>{Param, ParamDocs}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  // Angles were already reduced to radians by the cast, so sin(90deg) evaluates F at pi/2 and
  // gives 1. The result is not examined: the sine of an infinity is NaN and is returned as a
  // float, unlike the angle results, which go through angle_of.
  static SourceResult<Value> call(Call&, T x) { return Value::float_(F(radians_of(x))); }
};
// Named constants, because FloatFunction takes the parameter name by reference to a string_view
// object.
constexpr std::string_view kAngle = "angle";
constexpr std::string_view kValue = "value";
// Fixes the argument type to AngleOrNumber, so integers, floats and angles are accepted. A
// function whose argument is not an angle belongs under OfFloat instead.
template <double (*F)(double), const NativeInfo& Info, const std::string_view& ParamDocs>
using Circular = FloatFunction<AngleOrNumber, F, Info, kAngle, ParamDocs>;
template <double (*F)(double), const NativeInfo& Info, const std::string_view& ParamDocs>
using OfFloat = FloatFunction<double, F, Info, kValue, ParamDocs>;

// Wrappers with exactly one signature. std::sin and its siblings are overloaded, and the standard
// does not promise that their addresses can be taken, so they are not passed as F themselves.
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double tan_of(double x) { return std::tan(x); }

// Has to stay at namespace scope, as FloatFunction both takes it as a template argument and keeps
// a reference to it.
constexpr NativeInfo kSin{
    .name = "sin",
    .title = "Sine",
    .docs =
        "Calculates the sine of an angle.\n\nWhen called with an integer or a float, they "
        "will be interpreted as radians.\n\n```example\n#calc.sin(1.5) \\\n#calc.sin(90deg)\n```",
    .qualified_name = "sin",
};
constexpr NativeInfo kCos{
    .name = "cos",
    .title = "Cosine",
    .docs =
        "Calculates the cosine of an angle.\n\nWhen called with an integer or a float, they "
        "will be interpreted as radians.\n\n```example\n#calc.cos(1.5) \\\n#calc.cos(90deg)\n```",
    .qualified_name = "cos",
};
constexpr NativeInfo kTan{
    .name = "tan",
    .title = "Tangent",
    .docs =
        "Calculates the tangent of an angle.\n\nWhen called with an integer or a float, they "
        "will be interpreted as radians.\n\n```example\n#calc.tan(1.5) \\\n#calc.tan(90deg)\n```",
    .qualified_name = "tan",
};
constexpr std::string_view kSinDocs = "The angle whose sine to calculate.";
constexpr std::string_view kCosDocs = "The angle whose cosine to calculate.";
constexpr std::string_view kTanDocs = "The angle whose tangent to calculate.";

// asin and acos: the value must lie in [-1, 1]; NaN passes and gives 0.
template <double (*F)(double), const NativeInfo& Info, const std::string_view& ParamDocs>
struct ArcOfUnit {
  // Both instantiations share the range check and the conversion to an angle; only F and the texts
  // differ.
  static constexpr const NativeInfo& info = Info;
  static auto params() { return std::tuple{SpannedPositional<IntOrFloat>{"value", ParamDocs}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Angle); }
  static SourceResult<Value> call(Call&, Spanned<IntOrFloat> value) {
    double x = value.value.as_float();
    // The ends are included: asin(1) gives pi/2 and acos(1) gives 0. The check cannot be dropped
    // in favour of testing the result, because asin(2) is NaN and angle_of would quietly turn it
    // into an angle of 0.
    if (std::fabs(x) > 1)
      return support::err(calc_error(value.span, "value must be between -1 and 1"));
    return angle_of(F(x));
  }
};

double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }

constexpr NativeInfo kAsin{
    .name = "asin",
    .title = "Arcsine",
    .docs =
        "Calculates the arcsine of a number.\n\n```example\n#calc.asin(0) \\\n#calc.asin(1)\n```",
    .qualified_name = "asin",
};
constexpr NativeInfo kAcos{
    .name = "acos",
    .title = "Arccosine",
    .docs =
        "Calculates the arccosine of a number.\n\n```example\n#calc.acos(0) \\\n#calc.acos(1)\n```",
    .qualified_name = "acos",
};
constexpr std::string_view kAsinDocs =
    "The number whose arcsine to calculate. Must be between $-1$ and $1$.";
constexpr std::string_view kAcosDocs =
    "The number whose arccosine to calculate. Must be between $-1$ and $1$.";

// The arctangent is defined for every real number, so there is no range check and the value is
// taken without its span. Results lie between -pi/2 and pi/2; atan(1) is pi/4, or 45deg.
struct Atan {
  static constexpr NativeInfo info{
      .name = "atan",
      .title = "Arctangent",
      .docs =
          "Calculates the arctangent of a number.\n\n```example\n#calc.atan(0) \\\n"
          "#calc.atan(1)\n```",
      .qualified_name = "atan",
  };
  static auto params() {
    return std::tuple{Positional<IntOrFloat>{"value", "The number whose arctangent to calculate."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Angle); }
  static SourceResult<Value> call(Call&, IntOrFloat value) {
    return angle_of(std::atan(value.as_float()));
  }
};

// Keeps the signs of both coordinates, which dividing y by x would lose: (1, 1) and (-1, -1) have
// the same quotient but opposite directions. Neither argument is restricted, so no spans are
// needed.
struct Atan2 {
  static constexpr NativeInfo info{
      .name = "atan2",
      .title = "Four-quadrant Arctangent",
      .docs =
          "Calculates the four-quadrant arctangent of a coordinate.\n\nThe four-quadrant "
          "arctangent of a point $(x, y)$ is the angle between the positive $x$ axis and "
          "the ray from the origin to the point, between -180deg and 180deg.\n\nNote that "
          "this function accepts $(x, y)$, not $(y, x)$.\n\n```example\n"
          "#calc.atan2(1, 1) \\\n#calc.atan2(-2, -3)\n```",
      .qualified_name = "atan2",
  };
  static auto params() {
    return std::tuple{Positional<IntOrFloat>{"x", "The $x$ coordinate."},
                      Positional<IntOrFloat>{"y", "The $y$ coordinate."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Angle); }
  static SourceResult<Value> call(Call&, IntOrFloat x, IntOrFloat y) {
    // The order is swapped on purpose, as std::atan2 takes y first. For the script call atan2(-2,
    // -3), x is -2 and y is -3, giving about -123.7deg; passing them unswapped would give about
    // -146.3deg. The origin needs no special case, since std::atan2(0, 0) is 0 rather than an
    // error.
    return angle_of(std::atan2(y.as_float(), x.as_float()));
  }
};

// These five accept any real number, which is why they can go through the unchecked OfFloat. The
// inverse functions with a limited domain, acosh and atanh, have their own structs below.
double sinh_of(double x) { return std::sinh(x); }
double cosh_of(double x) { return std::cosh(x); }
double tanh_of(double x) { return std::tanh(x); }
double asinh_of(double x) { return std::asinh(x); }
double erf_of(double x) { return std::erf(x); }

constexpr NativeInfo kSinh{
    .name = "sinh",
    .title = "Hyperbolic Sine",
    .docs =
        "Calculates the hyperbolic sine of a hyperbolic angle.\n\n```example\n"
        "#calc.sinh(0) \\\n#calc.sinh(1.5)\n```",
    .qualified_name = "sinh",
};
constexpr NativeInfo kCosh{
    .name = "cosh",
    .title = "Hyperbolic Cosine",
    .docs =
        "Calculates the hyperbolic cosine of a hyperbolic angle.\n\n```example\n"
        "#calc.cosh(0) \\\n#calc.cosh(1.5)\n```",
    .qualified_name = "cosh",
};
constexpr NativeInfo kTanh{
    .name = "tanh",
    .title = "Hyperbolic Tangent",
    .docs =
        "Calculates the hyperbolic tangent of a hyperbolic angle.\n\n```example\n"
        "#calc.tanh(0) \\\n#calc.tanh(1.5)\n```",
    .qualified_name = "tanh",
};
constexpr NativeInfo kAsinh{
    .name = "asinh",
    .title = "Inverse Hyperbolic Sine",
    .docs =
        "Calculates the inverse hyperbolic sine of a number.\n\n```example\n"
        "#calc.asinh(0) \\\n#calc.asinh(1)\n```",
    .qualified_name = "asinh",
};
constexpr NativeInfo kErf{
    .name = "erf",
    .title = "Error Function",
    .docs =
        "Calculates the error function of a number.\n\n```example\n#calc.erf(0) \\\n"
        "#calc.erf(1)\n```",
    .qualified_name = "erf",
};
// Parameter texts are separate constants for the same reason as the names: the template binds to
// them by reference.
constexpr std::string_view kSinhDocs = "The hyperbolic angle whose hyperbolic sine to calculate.";
constexpr std::string_view kCoshDocs = "The hyperbolic angle whose hyperbolic cosine to calculate.";
constexpr std::string_view kTanhDocs =
    "The hyperbolic angle whose hyperbolic tangent to calculate.";
constexpr std::string_view kAsinhDocs = "The number whose inverse hyperbolic sine to calculate.";
constexpr std::string_view kErfDocs = "The number at which to calculate the error function.";

// Written out instead of using OfFloat because the domain has a lower bound, and the error for it
// must point at the argument, so the value is taken with its span.
struct Acosh {
  static constexpr NativeInfo info{
      .name = "acosh",
      .title = "Inverse Hyperbolic Cosine",
      .docs =
          "Calculates the inverse hyperbolic cosine of a number.\n\n```example\n"
          "#calc.acosh(1) \\\n#calc.acosh(2)\n```",
      .qualified_name = "acosh",
  };
  static auto params() {
    return std::tuple{SpannedPositional<double>{
        "value", "The number whose inverse hyperbolic cosine to calculate. Must be at least 1."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, Spanned<double> value) {
    // 1 itself is allowed and gives 0. Below it std::acosh would return NaN. A NaN argument does
    // not compare below 1, so it passes and comes back as NaN.
    if (value.value < 1)
      return support::err(calc_error(value.span, "value must be greater than or equal to 1"));
    return Value::float_(std::acosh(value.value));
  }
};

// Its result is a float rather than an angle, so nothing replaces a NaN here as angle_of does for
// the circular inverses.
struct Atanh {
  static constexpr NativeInfo info{
      .name = "atanh",
      .title = "Inverse Hyperbolic Tangent",
      .docs =
          "Calculates the inverse hyperbolic tangent of a number.\n\n```example\n"
          "#calc.atanh(0) \\\n#calc.atanh(0.5)\n```",
      .qualified_name = "atanh",
  };
  static auto params() {
    return std::tuple{SpannedPositional<double>{
        "value",
        "The number whose inverse hyperbolic tangent to calculate. Must be between -1 and 1 "
        "(exclusive)."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, Spanned<double> value) {
    // Both ends are excluded, unlike in ArcOfUnit, because the function tends to infinity there.
    // Taking the magnitude checks both sides at once: 0.5 passes and gives about 0.549, while 1
    // and -1 are refused. NaN fails the comparison and passes through.
    if (std::fabs(value.value) >= 1)
      return support::err(calc_error(value.span, "value must be between -1 and 1 (exclusive)"));
    return Value::float_(std::atanh(value.value));
  }
};

}  // namespace

// The wrapper, info and text passed to each template must belong to the same function; the
// compiler cannot notice a mix-up, since the arguments at each position share one type.
const FunctionRecord& calc_sin() { return native_record<Circular<sin_of, kSin, kSinDocs>>(); }
const FunctionRecord& calc_cos() { return native_record<Circular<cos_of, kCos, kCosDocs>>(); }
const FunctionRecord& calc_tan() { return native_record<Circular<tan_of, kTan, kTanDocs>>(); }
// The arc functions use ArcOfUnit, which brings the range check and the angle result with it.
const FunctionRecord& calc_asin() { return native_record<ArcOfUnit<asin_of, kAsin, kAsinDocs>>(); }
const FunctionRecord& calc_acos() { return native_record<ArcOfUnit<acos_of, kAcos, kAcosDocs>>(); }
const FunctionRecord& calc_atan() { return native_record<Atan>(); }
const FunctionRecord& calc_atan2() { return native_record<Atan2>(); }
const FunctionRecord& calc_sinh() { return native_record<OfFloat<sinh_of, kSinh, kSinhDocs>>(); }
const FunctionRecord& calc_cosh() { return native_record<OfFloat<cosh_of, kCosh, kCoshDocs>>(); }
const FunctionRecord& calc_tanh() { return native_record<OfFloat<tanh_of, kTanh, kTanhDocs>>(); }
const FunctionRecord& calc_asinh() {
  return native_record<OfFloat<asinh_of, kAsinh, kAsinhDocs>>();
}
// Acosh and Atanh carry their own info and parameters, so they are registered without template
// arguments.
const FunctionRecord& calc_acosh() { return native_record<Acosh>(); }
const FunctionRecord& calc_atanh() { return native_record<Atanh>(); }
const FunctionRecord& calc_erf() { return native_record<OfFloat<erf_of, kErf, kErfDocs>>(); }

}  // namespace orvel::library
