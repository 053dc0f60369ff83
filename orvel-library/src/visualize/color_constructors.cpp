/*
 * Builds colours from call arguments for the eight colour constructors. Each constructor struct
 * describes its parameters and hands its Family row to construct, which converts a colour argument
 * if there is one and otherwise takes the components from the front of the positional arguments,
 * then the alpha. The rgb constructor looks for a hexadecimal text before that. Arguments are
 * removed from Args as they are read, so the order of the reads decides which value lands in which
 * component, and a value that cannot be read is reported at its own span.
 */
#include "orvel-library/visualize/color_constructors.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <optional>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/length.h"
#include "orvel-library/visualize/color.h"

namespace orvel::library {

namespace {

// How one positional component is read.
enum class Part : uint8_t { UnitRatio, ByteOrRatio, Chroma, Hue };

// The part decides both the accepted types and the scaling. Hue is handled in require_component,
// the others in read_component.
struct Component {
  Part part;
  std::string_view name;  // in the missing-argument message
};

// These are functions, not constants, because the parameter lists take a function pointer. The
// first four also supply the expected types in the mismatch errors of read_component.
CastInfo ratio_input() { return CastInfo::of(ValueKind::Ratio); }
CastInfo int_or_ratio_input() { return CastInfo::of(ValueKind::Int) + ratio_input(); }
CastInfo float_or_ratio_input() { return CastInfo::of(ValueKind::Float) + ratio_input(); }
CastInfo angle_input() { return CastInfo::of(ValueKind::Angle); }
CastInfo color_input() { return CastInfo::of(ValueKind::Color); }
CastInfo str_input() { return CastInfo::of(ValueKind::Str); }

// Components are stored as 32-bit floats: a value outside their range
// would be an infinity (and narrowing it undefined), NaN a NaN.
HintedResult<double> finite_component(double x) {
  // The second test catches doubles that are finite but too large for a float, such as 1e39.
  if (!std::isfinite(x) || std::fabs(x) > FLT_MAX)
    return support::err(hinted("component must be finite"));
  return x;
}

// Both ends are allowed: 0% and 100% pass, 101% fails.
HintedResult<double> unit_ratio(double r) {
  if (r < 0 || r > 1) return support::err(hinted("ratio must be between 0% and 100%"));
  return r;
}

// Gives the component in the scale it is stored in: 0 to 1 for ratios and bytes, unbounded for
// chroma.
HintedResult<double> read_component(Part part, const Value& v) {
  switch (part) {
    case Part::UnitRatio:
      if (!v.is(ValueKind::Ratio)) return support::err(cast_mismatch_error(ratio_input(), v));
      return unit_ratio(v.as_ratio().v);
    case Part::ByteOrRatio:
      if (v.is(ValueKind::Int)) {
        int64_t n = v.as_int();
        if (n < 0 || n > 255) return support::err(hinted("number must be between 0 and 255"));
        // Puts bytes on the same scale as ratios: 51 gives 0.2, as 20% does, and 255 gives 1.
        return static_cast<double>(n) / 255.0;
      }
      if (v.is(ValueKind::Ratio)) return unit_ratio(v.as_ratio().v);
      return support::err(cast_mismatch_error(int_or_ratio_input(), v));
    // Chroma has no limits beyond the range of a float, so negative values pass. A ratio is
    // scaled: 50% gives 0.2.
    case Part::Chroma:
      // No range check is needed: the largest 64-bit integer, about 9.2e18, is far below the float
      // limit of about 3.4e38.
      if (v.is(ValueKind::Int)) return static_cast<double>(v.as_int());
      if (v.is(ValueKind::Float)) return finite_component(v.as_float());
      // 100% is the largest chroma of the sRGB gamut, about 0.4.
      if (v.is(ValueKind::Ratio)) return finite_component(v.as_ratio().v * 0.4);
      return support::err(cast_mismatch_error(float_or_ratio_input(), v));
    // require_component handles hues before it would come here, and no alpha is a hue; the case
    // leaves the switch for the angle error below.
    case Part::Hue:
      break;
  }
  return support::err(cast_mismatch_error(angle_input(), v));
}

// Falls back to the span of the whole argument list when no positional argument is left, so an
// error still has a place to point at.
SpanBits first_positional_span(const Args& args) {
  for (const Arg& a : args.items)
    if (!a.name) return a.value_span;
  return args.span;
}

// The next positional component; nothing when none is left.
SourceResult<std::optional<double>> take_component(Args& args, Part part) {
  // The argument is removed before it is checked. An empty result means only that none was left; a
  // value of the wrong type or range is an error, even for an optional alpha.
  auto taken = args.take_positional_value();
  if (!taken) return std::optional<double>();
  auto r = read_component(part, taken->value);
  if (!r) return support::err(hinted_error_at(taken->span, std::move(r).error()));
  return std::optional<double>(*r);
}

// Turns an absent argument into an error that names the component, which take_component alone
// leaves open.
SourceResult<double> require_component(Args& args, const Component& c) {
  if (c.part == Part::Hue) {
    // Must come before the angle is taken; afterwards the first positional argument would be the
    // one behind it.
    SpanBits span = first_positional_span(args);
    LW_TRY(double rad, expect_angle_arg(args, c.name));
    // Hues are stored in degrees: π/2 radians gives 90. The angle is not wrapped, so 450deg stays
    // 450.
    auto deg = finite_component(rad / (M_PI / 180.0));
    if (!deg) return support::err(hinted_error_at(span, std::move(deg).error()));
    return *deg;
  }
  LW_TRY(auto v, take_component(args, c.part));
  if (!v) return support::err(args.missing_argument_error(c.name));
  return *v;
}

// The first positional colour, wherever it stands, removed.
std::optional<Color> find_positional_color(Args& args) {
  // Named arguments are skipped and stay in the list. The function returns right after the
  // removal, so the shifted indices do no harm.
  for (size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name || !args.items[i].value.is(ValueKind::Color)) continue;
    return args.items.remove(i).value.as_color();
  }
  return std::nullopt;
}

// The first positional string or symbol parsed as a hex colour; nothing
// when there is none.
SourceResult<std::optional<ProcessColor>> find_hex_color(Args& args) {
  // Only the first text counts: if it does not parse, the error is returned and later texts are
  // not tried.
  for (size_t i = 0; i < args.items.size(); ++i) {
    const Arg& a = args.items[i];
    if (a.name || !(a.value.is(ValueKind::Str) || a.value.is(ValueKind::Symbol))) continue;
    // The removal ends the use of the reference a; from here on the value and its span come from
    // arg.
    Arg arg = args.items.remove(i);
    auto text = cast_value_to_str(std::move(arg.value));
    if (!text) return support::err(hinted_error_at(arg.value_span, std::move(text).error()));
    auto parsed = parse_hex_color(text->view());
    if (!parsed) return support::err(hinted_error_at(arg.value_span, std::move(parsed).error()));
    return std::optional<ProcessColor>(*parsed);
  }
  return std::optional<ProcessColor>();
}

// Sets only the process colour; the other members of Color keep their defaults.
Value color_value(const ProcessColor& p) {
  Color c;
  c.process = p;
  return Value::color(c);
}

// One constructor: its space, the converter for a colour argument, its
// components in order and the reader of the optional alpha after them.
struct Family {
  ColorSpace space;
  ProcessColor (*convert)(const ProcessColor&);
  // Unused slots stay empty and are not read, since construct stops at count.
  std::array<Component, 4> parts;
  // The alpha goes into slot count, so count plus the alpha must not exceed the four slots of a
  // ProcessColor.
  size_t count;
  // Empty when the space has no alpha.
  std::optional<Part> alpha;
};

// Arguments that are not needed stay in args. The first component that fails ends the call, so
// later ones are neither read nor reported.
SourceResult<Value> construct(const Family& f, Args& args) {
  // A colour wins wherever it stands, even behind numbers, and those numbers are then not read. It
  // is brought to a process colour first because the converters accept nothing else.
  if (auto found = find_positional_color(args)) return color_value(f.convert(color_as_process(*found)));
  ProcessColor out{f.space, {0, 0, 0, 0}};
  for (size_t i = 0; i < f.count; ++i) {
    LW_TRY(double x, require_component(args, f.parts[i]));
    // The narrowing is defined because the readers have already kept x within the range of a
    // float.
    out.c[i] = static_cast<float>(x);
  }
  if (f.alpha) {
    LW_TRY(auto alpha, take_component(args, *f.alpha));
    // A missing alpha means opaque. With one component, as in kLuma, the alpha sits in slot 1 and
    // slots 2 and 3 stay 0.
    out.c[f.count] = alpha ? static_cast<float>(*alpha) : 1.0f;
  }
  return color_value(out);
}

// The grey may be a byte or a ratio but the alpha only a ratio: 51 alone gives 0.2 with alpha 1.
constexpr Family kLuma{ColorSpace::Luma, color_to_luma, {{{Part::ByteOrRatio, "gray component"}}},
                       1, Part::UnitRatio};
// A and B are read as chroma because they can be negative, which a unit ratio would refuse.
constexpr Family kOklab{ColorSpace::Oklab,
                        color_to_oklab,
                        {{{Part::UnitRatio, "lightness component"},
                          {Part::Chroma, "A component"},
                          {Part::Chroma, "B component"}}},
                        3,
                        Part::UnitRatio};
// The slots have different scales: 50%, 0.2, 90deg is stored as 0.5, 0.2, 90.
constexpr Family kOklch{ColorSpace::Oklch,
                        color_to_oklch,
                        {{{Part::UnitRatio, "lightness component"},
                          {Part::Chroma, "chroma component"},
                          {Part::Hue, "hue component"}}},
                        3,
                        Part::UnitRatio};
// Bytes and ratios may be mixed: 255, 50%, 0 is stored as 1, 0.5, 0 with alpha 1.
constexpr Family kRgb{ColorSpace::Rgb,
                      color_to_srgb,
                      {{{Part::ByteOrRatio, "red component"},
                        {Part::ByteOrRatio, "green component"},
                        {Part::ByteOrRatio, "blue component"}}},
                      3,
                      Part::ByteOrRatio};
// Shares the component list of kRgb, so a change there applies here too. The numbers are stored as
// linear light without conversion: 51 is 0.2 in this space, not the sRGB value 0.2 converted.
constexpr Family kLinearRgb{ColorSpace::LinearRgb, color_to_linear_rgb, kRgb.parts, 3,
                            Part::ByteOrRatio};
// The four inks fill all the slots, which leaves no room for an alpha; a fifth argument is not
// taken.
constexpr Family kCmyk{ColorSpace::Cmyk,
                       color_to_cmyk,
                       {{{Part::UnitRatio, "cyan component"},
                         {Part::UnitRatio, "magenta component"},
                         {Part::UnitRatio, "yellow component"},
                         {Part::UnitRatio, "key/black component"}}},
                       4,
                       std::nullopt};
// Hue comes first and is in degrees, while saturation and lightness run from 0 to 1.
constexpr Family kHsl{ColorSpace::Hsl,
                      color_to_hsl,
                      {{{Part::Hue, "hue component"},
                        {Part::ByteOrRatio, "saturation component"},
                        {Part::ByteOrRatio, "lightness component"}}},
                      3,
                      Part::ByteOrRatio};
// Read exactly like kHsl; only the space, the converter and the name of the last component differ.
constexpr Family kHsv{ColorSpace::Hsv,
                      color_to_hsv,
                      {{{Part::Hue, "hue component"},
                        {Part::ByteOrRatio, "saturation component"},
                        {Part::ByteOrRatio, "value component"}}},
                      3,
                      Part::ByteOrRatio};

constexpr std::string_view kAlphaDocs = "The alpha component.";
constexpr std::string_view kColorDocs = "Alternatively, the color to convert.";

// Listed with true, yet construct asks for none of these components when a colour argument is
// given.
Listed component(std::string_view name, std::string_view docs, CastInfo (*input)()) {
  return Listed{name, docs, input, true};
}
Listed optional(std::string_view name, std::string_view docs, CastInfo (*input)()) {
  return Listed{name, docs, input, false};
}

// The listed inputs repeat by hand what the Family row reads, here and in the structs below. A
// changed Part therefore needs the matching input function in params as well.
struct Luma {
  static constexpr NativeInfo info{
      .name = "luma",
      .title = "Luma",
      .docs = "Makes a grey of the given lightness, or converts a colour to grey.",
      .qualified_name = "Color::luma"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("lightness", "The lightness component.", int_or_ratio_input),
                      optional("alpha", kAlphaDocs, ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kLuma, args); }
};

// For a and b an integer is read as well as the listed float and ratio, so a plain 0 works.
struct Oklab {
  static constexpr NativeInfo info{
      .name = "oklab",
      .title = "Oklab",
      .docs = "Makes a colour in the perceptual Oklab space, or converts a colour to it.",
      .qualified_name = "Color::oklab"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("lightness", "The lightness component.", ratio_input),
                      component("a", "The a (\"green/red\") component.", float_or_ratio_input),
                      component("b", "The b (\"blue/yellow\") component.", float_or_ratio_input),
                      optional("alpha", kAlphaDocs, ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kOklab, args); }
};

// The hue must be an angle; a bare number is not read as degrees.
struct Oklch {
  static constexpr NativeInfo info{
      .name = "oklch",
      .title = "Oklch",
      .docs = "Makes a colour in Oklch, the polar form of Oklab, or converts a colour to it.",
      .qualified_name = "Color::oklch"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("lightness", "The lightness component.", ratio_input),
                      component("chroma", "The chroma component.", float_or_ratio_input),
                      component("hue", "The hue component.", angle_input),
                      optional("alpha", kAlphaDocs, ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kOklch, args); }
};

// The one constructor here that also accepts a text. Its alpha may be a byte, unlike that of luma,
// oklab and oklch.
struct Rgb {
  static constexpr NativeInfo info{
      .name = "rgb",
      .title = "RGB",
      .docs = "Makes an sRGB colour from components or a hexadecimal text, or converts a colour to sRGB.",
      .qualified_name = "Color::rgb"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("red", "The red component.", int_or_ratio_input),
                      component("green", "The green component.", int_or_ratio_input),
                      component("blue", "The blue component.", int_or_ratio_input),
                      optional("alpha", kAlphaDocs, int_or_ratio_input),
                      optional("hex", "The color in hexadecimal notation.", str_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) {
    // Searched first, so a text anywhere among the positional arguments decides the colour, and a
    // colour or numbers beside it are left in args. Were construct to run first, it would meet the
    // text as a component and fail.
    LW_TRY(auto hex, find_hex_color(args));
    if (hex) return color_value(*hex);
    return construct(kRgb, args);
  }
};

// There is no search for hexadecimal text here: a string is taken as the red component and fails
// with a type mismatch.
struct LinearRgb {
  static constexpr NativeInfo info{
      .name = "linear-rgb",
      .title = "Linear RGB",
      .docs = "Makes a colour of linear-light sRGB components, or converts a colour to them.",
      .qualified_name = "Color::linear_rgb"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("red", "The red component.", int_or_ratio_input),
                      component("green", "The green component.", int_or_ratio_input),
                      component("blue", "The blue component.", int_or_ratio_input),
                      optional("alpha", kAlphaDocs, int_or_ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kLinearRgb, args); }
};

// Takes ratios only, so an integer such as 100 is a type mismatch, while 100%, 0%, 0%, 50% is
// stored as 1, 0, 0, 0.5.
struct Cmyk {
  static constexpr NativeInfo info{
      .name = "cmyk",
      .title = "CMYK",
      .docs = "Makes a colour of four printing inks, or converts a colour to them.",
      .qualified_name = "Color::cmyk"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("cyan", "The cyan component.", ratio_input),
                      component("magenta", "The magenta component.", ratio_input),
                      component("yellow", "The yellow component.", ratio_input),
                      component("key", "The key component.", ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kCmyk, args); }
};

// An integer saturation or lightness counts in steps of 1/255, not in percent: 100 gives about
// 0.39.
struct Hsl {
  static constexpr NativeInfo info{
      .name = "hsl",
      .title = "HSL",
      .docs = "Makes a colour from hue, saturation and lightness, or converts a colour to them.",
      .qualified_name = "Color::hsl"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("hue", "The hue component.", angle_input),
                      component("saturation", "The saturation component.", int_or_ratio_input),
                      component("lightness", "The lightness component.", int_or_ratio_input),
                      optional("alpha", kAlphaDocs, int_or_ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kHsl, args); }
};

// As in hsl, integers are bytes: a value of 255 is full brightness, the same as 100%.
struct Hsv {
  static constexpr NativeInfo info{
      .name = "hsv",
      .title = "HSV",
      .docs = "Makes a colour from hue, saturation and value, or converts a colour to them.",
      .qualified_name = "Color::hsv"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{component("hue", "The hue component.", angle_input),
                      component("saturation", "The saturation component.", int_or_ratio_input),
                      component("value", "The value component.", int_or_ratio_input),
                      optional("alpha", kAlphaDocs, int_or_ratio_input),
                      optional("color", kColorDocs, color_input)};
  }
  static CastInfo returns() { return color_input(); }
  static SourceResult<Value> call(Call&, Args& args) { return construct(kHsv, args); }
};

}  // namespace

// The constructor structs are local to this translation unit, so other code reaches them through
// these records.
const FunctionRecord& color_luma_record() { return native_record<Luma>(); }
const FunctionRecord& color_oklab_record() { return native_record<Oklab>(); }
const FunctionRecord& color_oklch_record() { return native_record<Oklch>(); }
const FunctionRecord& color_rgb_record() { return native_record<Rgb>(); }
const FunctionRecord& color_linear_rgb_record() { return native_record<LinearRgb>(); }
const FunctionRecord& color_cmyk_record() { return native_record<Cmyk>(); }
const FunctionRecord& color_hsl_record() { return native_record<Hsl>(); }
const FunctionRecord& color_hsv_record() { return native_record<Hsv>(); }

}  // namespace orvel::library
