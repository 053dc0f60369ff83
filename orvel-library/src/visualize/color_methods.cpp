/*
 * Implements the native methods of colours, from opacify and mix to components. Each struct pairs
 * a description (info, params, returns) with a call that reads the arguments itself: positional
 * ones in order, then named ones, then reject_unused, which must come last because it judges what
 * the takes have left over. The arithmetic sits in small helpers, some shared by opposite methods.
 * Components are floats in c[0] to c[3]; alpha is at index 1 for Luma and 3 elsewhere, except that
 * CMYK keeps its key at 3. Rotate and Negate convert to a working space and back to the space of
 * the input.
 */
#include "orvel-library/visualize/color_methods.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "loading/named_listed.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/length.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/spot.h"

namespace orvel::library {

namespace {

// Divide radians by this to get degrees, as Rotate does, and multiply degrees by it to get
// radians, as hue_of does.
constexpr double kRadPerDeg = 0.017453292519943295;

// The params() lists hold these functions themselves, not their results. The argument readers call
// the same functions for their mismatch errors, so the declared type and the error text stay in
// step.
CastInfo color_info() { return CastInfo::of(ValueKind::Color); }
CastInfo ratio_info() { return CastInfo::of(ValueKind::Ratio); }
CastInfo angle_info() { return CastInfo::of(ValueKind::Angle); }
CastInfo bool_info() { return CastInfo::of(ValueKind::Bool); }
CastInfo space_info() {
  return CastInfo::type(Type{&spot_colorant_type_record()}) + CastInfo::any() +
         CastInfo::of(ValueKind::Auto);
}
CastInfo mix_entry_info() { return CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Array); }
Value auto_value() { return Value::auto_(); }
Value true_value() { return Value::boolean(true); }
// The declared default of Rotate's space. take_rotation_space starts from Oklch on its own, so a
// change of default has to be made in both places.
Value oklch_value() { return Value::func_native(&process_space_constructor(ProcessSpace::Oklch)); }

// Takes the next positional argument, so it has to run before any other positional take, or it
// would pick up the wrong value as self.
SourceResult<Color> take_self_color(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("self"));
  if (!taken->value.is(ValueKind::Color))
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(color_info(), taken->value)));
  return taken->value.as_color();
}

// Accepts a ratio and nothing else: an integer or float is a type error. The value is not
// range-checked, so 150% arrives as 1.5 and -20% as -0.2, and the callers clamp their results or
// treat the sign as a direction. The name serves only the message for a missing argument.
SourceResult<double> take_ratio_arg(Args& args, std::string_view name) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  if (!taken->value.is(ValueKind::Ratio))
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(ratio_info(), taken->value)));
  return taken->value.as_ratio().v;
}

Value color_value(Color c) { return Value::color(std::move(c)); }
// Sets only the process part, so it relies on a default Color being of the process kind. Rotate
// builds its colour the same way.
Value process_value(const ProcessColor& p) {
  Color c;
  c.process = p;
  return Value::color(std::move(c));
}
// Copies the spot colour with its colorant and replaces the tint. NaN is turned into 0 first,
// because std::clamp cannot be relied on to remove it.
Color spot_of(const Color& like, double tint) {
  Color c = like;
  c.tint = std::isnan(tint) ? 0.0 : std::clamp(tint, 0.0, 1.0);
  return c;
}

float unit_clamp(float x) { return std::clamp(x, 0.0f, 1.0f); }

// ---- opacify, transparentize ----

SourceResult<Value> scale_alpha(Call& call, const Color& c, double scale) {
  if (c.kind == ColorKind::Spot)
    return support::err(error_at(call.span, "spot colors do not have an alpha component"));
  // This check has to come before the index is chosen: c[3] of a CMYK colour is its key, which
  // would otherwise be scaled as if it were alpha.
  if (c.process.space == ColorSpace::Cmyk)
    return support::err(error_at(call.span, "CMYK does not have an alpha component"));
  ProcessColor p = c.process;
  // A reference into the local copy p, so writing to it changes the returned colour and not the
  // caller's.
  float& a = p.c[p.space == ColorSpace::Luma ? 1 : 3];
  auto s = static_cast<float>(scale);
  a = unit_clamp(s > 0 ? a + (1 - a) * s : a + a * s);
  return process_value(p);
}

struct Opacify {
  static constexpr NativeInfo info{
      .name = "opacify",
      .title = "Opacify",
      .docs = "Increases the alpha channel by the given scale: a positive scale makes the color "
              "more opaque, a negative one more transparent.",
      .qualified_name = "Color::opacify",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"scale", "The factor to change the alpha value by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double scale, take_ratio_arg(args, "scale"));
    LW_TRY_VOID(args.reject_unused());
    return scale_alpha(call, self, scale);
  }
};

struct Transparentize {
  static constexpr NativeInfo info{
      .name = "transparentize",
      .title = "Transparentize",
      .docs = "Decreases the alpha channel by the given scale: a positive scale makes the color "
              "more transparent, a negative one more opaque.",
      .qualified_name = "Color::transparentize",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"scale", "The factor to change the alpha value by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double scale, take_ratio_arg(args, "scale"));
    LW_TRY_VOID(args.reject_unused());
    return scale_alpha(call, self, -scale);
  }
};

// ---- mix ----

SourceResult<WeightedColor> mix_entry(const ValueWithSpan& arg) {
  const Value& v = arg.value;
  if (v.is(ValueKind::Color)) return WeightedColor{v.as_color(), 1.0f};
  if (!v.is(ValueKind::Array))
    return support::err(hinted_error_at(arg.span, cast_mismatch_error(mix_entry_info(), v)));
  const EcoVec<Value>& pair = v.as_array();
  // The size is checked before pair[0] and pair[1] are read; an empty or longer array stops here.
  if (pair.size() != 2) return support::err(error_at(arg.span, "expected a color or color-weight pair"));
  if (!pair[0].is(ValueKind::Color))
    return support::err(hinted_error_at(arg.span, cast_mismatch_error(color_info(), pair[0])));
  double weight = 0;
  switch (pair[1].kind()) {
    case ValueKind::Int:
      weight = static_cast<double>(pair[1].as_int());
      break;
    case ValueKind::Float:
      weight = pair[1].as_float();
      break;
    case ValueKind::Ratio:
      weight = pair[1].as_ratio().v;
      break;
    default:
      return support::err(hinted_error_at(
          arg.span,
          cast_mismatch_error(CastInfo::of(ValueKind::Float) + CastInfo::of(ValueKind::Ratio), pair[1])));
  }
  // A NaN weight would make the weight sum NaN, which is not "0 or less",
  // and an infinite one a NaN mean: either way NaN components would reach
  // the exporters. The weight is checked as the float it is mixed as.
  auto narrow = static_cast<float>(weight);
  if (!std::isfinite(narrow)) return support::err(error_at(arg.span, "weight must be finite"));
  return WeightedColor{pair[0].as_color(), narrow};
}

// Tells whether all entries are spot colours with equal colorants, judged by spot_colorant_eq and
// not by pointer. An empty list gives false, so the caller never reads the front of an empty
// vector.
bool same_spot_colorant(const std::vector<WeightedColor>& entries) {
  if (entries.empty()) return false;
  for (const WeightedColor& e : entries) {
    // In the first round e is the front entry itself, so its kind is confirmed before the next
    // line dereferences the front colorant.
    if (e.color.kind != ColorKind::Spot) return false;
    if (!spot_colorant_eq(*e.color.colorant, *entries.front().color.colorant)) return false;
  }
  return true;
}

// Mixes any number of weighted colours in one target space. The result stays in that space and is
// not converted back to the space of an input.
struct Mix {
  static constexpr NativeInfo info{
      .name = "mix",
      .title = "Mix",
      .docs = "Create a color by mixing two or more colors.\n\nIn color spaces with a hue "
              "component (hsl, hsv, oklch), only two colors can be mixed at once.",
      .qualified_name = "Color::mix",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"colors", "The colors, optionally with weights, specified as a pair (array of length two) of color and weight (float or ratio).", mix_entry_info, false},
        NamedListed{"space", "The color space to mix in. By default, this happens in a perceptual color space (oklab).", space_info, auto_value}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    std::vector<WeightedColor> entries;
    // Drains all positional arguments, so the number of colours is not limited here; the hue check
    // below sets its own limit.
    while (auto taken = args.take_positional_value()) {
      LW_TRY(WeightedColor entry, mix_entry(*taken));
      entries.push_back(std::move(entry));
    }
    LW_TRY(auto given, take_named_color_space(args));
    LW_TRY_VOID(args.reject_unused());
    TargetSpace space;
    // Both layers of given must be filled for a space to count as chosen. Otherwise spot colours
    // that share a colorant are mixed as tints of it, and other inputs use a default TargetSpace.
    if (given && *given) {
      space = **given;
    } else if (same_spot_colorant(entries)) {
      space.colorant = entries.front().color.colorant;
    }
    // is_spot is asked first because the process field has no say for a spot target. The limit
    // depends on the target space, not on the inputs: three rgb colours fail in oklch but pass
    // this check in rgb.
    bool hue_space = !space.is_spot() && (space.process == ProcessSpace::Oklch ||
                                          space.process == ProcessSpace::Hsl ||
                                          space.process == ProcessSpace::Hsv);
    if (hue_space && entries.size() > 2)
      return support::err(error_at(call.span, "cannot mix more than two colors in a hue-based space"));
    auto mixed = mix_in_space(entries, space);
    if (!mixed) return support::err(hinted_error_at(call.span, std::move(mixed).error()));
    return color_value(std::move(*mixed));
  }
};

// ---- rotate ----

SourceResult<double> take_finite_angle(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("angle"));
  if (!taken->value.is(ValueKind::Angle))
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(angle_info(), taken->value)));
  double rad = taken->value.as_angle().rad;
  // An infinite angle would make an infinite hue and NaN components later.
  if (!std::isfinite(rad)) return support::err(error_at(taken->span, "angle must be finite"));
  return rad;
}

// Removes each argument named space, so reject_unused will not meet it, and returns the last one
// given, or Oklch if there is none. Each is checked as it is taken, so a bad earlier value fails
// even when a good one follows. Spaces without a hue pass here and are refused by Rotate.
SourceResult<ProcessSpace> take_rotation_space(Args& args) {
  constexpr std::string_view kExpected =
      "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or "
      "`color.hsv`";
  ProcessSpace space = ProcessSpace::Oklch;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "space") {
      ++i;
      continue;
    }
    // i stays where it is after a removal, because the next item has moved into this position;
    // stepping on would skip it.
    Arg arg = args.items.remove(i);
    auto process = process_space_of_constructor(arg.value);
    if (!process) {
      std::string text(kExpected);
      // A function that is not a colour constructor gets only the list of expected values, since
      // naming its type would not tell the user what is wrong.
      if (!arg.value.is(ValueKind::Func)) {
        text += ", found ";
        text += type_of_value(arg.value).name();
      }
      return support::err(error_at(arg.value_span, Str(text)));
    }
    space = *process;
  }
  return space;
}

// Turns the hue in a space that has one. The input is first made a process colour, rotated there,
// and then converted back to its own space, which can fail and is reported at the call.
struct Rotate {
  static constexpr NativeInfo info{
      .name = "rotate",
      .title = "Rotate",
      .docs = "Rotates the hue of the color by a given angle.",
      .qualified_name = "Color::rotate",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"angle", "The angle to rotate the hue by.", angle_info, true},
                      NamedListed{"space", "The color space used to rotate. By default, this happens in a perceptual color space (oklch).", CastInfo::any, oklch_value}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double rad, take_finite_angle(args));
    LW_TRY(ProcessSpace space, take_rotation_space(args));
    LW_TRY_VOID(args.reject_unused());
    // Index 0 is the hue only for Hsl and Hsv. For other spaces it is a placeholder that is never
    // used, since the next check returns first.
    int hue = space == ProcessSpace::Oklch ? 2 : 0;
    if (space != ProcessSpace::Oklch && space != ProcessSpace::Hsl && space != ProcessSpace::Hsv)
      return support::err(error_at(call.span, "this color space does not support hue rotation"));
    Color rotated;
    rotated.process = process_color_to_space(color_as_process(self), space);
    // The components store hues in degrees, so the radians are converted. The sum is not wrapped
    // here: 350 plus 20 leaves 370.
    rotated.process.c[hue] += static_cast<float>(rad / kRadPerDeg);
    auto back = color_to_space(rotated, space_of_color(self));
    if (!back) return support::err(hinted_error_at(call.span, std::move(back).error()));
    return color_value(std::move(*back));
  }
};

// ---- negate ----

// The hue brought into (-180, 180], then turned half a turn: (0, 360].
float opposite_hue(float h) { return h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f) + 180.0f; }

// Works on its own copy, and c points into that copy. Alpha is left alone in each space that has
// one. The result depends strongly on the space: the Rgb and Oklab cases invert lightness along
// with colour, while Hsl and Hsv only turn the hue, so white stays white there.
ProcessColor negate_process(ProcessColor p) {
  float* c = p.c;
  switch (p.space) {
    case ColorSpace::Luma:
      c[0] = 1 - c[0];
      break;
    case ColorSpace::Oklab:
      c[0] = 1 - c[0];
      c[1] = -c[1];
      c[2] = -c[2];
      break;
    // Lightness is inverted and the hue is turned, but the chroma in c[1] stays as it is.
    case ColorSpace::Oklch:
      c[0] = 1 - c[0];
      c[2] = opposite_hue(c[2]);
      break;
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:  // the key stays: c[3] is untouched
      c[0] = 1 - c[0];
      c[1] = 1 - c[1];
      c[2] = 1 - c[2];
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      c[0] = opposite_hue(c[0]);
      break;
  }
  return p;
}

// Converts to the working space, negates there and converts back, so the caller gets a colour in
// the space it came from. Either conversion can fail, and both errors are reported at the call.
struct Negate {
  static constexpr NativeInfo info{
      .name = "negate",
      .title = "Negate",
      .docs = "Produces the complementary color using a provided color space.",
      .qualified_name = "Color::negate",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      NamedListed{"space", "The color space used for the transformation. By default, a perceptual color space (oklab) is used.", space_info, auto_value}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(auto given, take_named_color_space(args));
    LW_TRY_VOID(args.reject_unused());
    // With no space given, a spot colour is negated within its own colorant, so no conversion to
    // another space is needed; a process colour uses a default TargetSpace.
    TargetSpace space;
    if (given && *given)
      space = **given;
    else if (self.kind == ColorKind::Spot)
      space.colorant = self.colorant;
    auto converted = color_to_space(self, space);
    if (!converted) return support::err(hinted_error_at(call.span, std::move(converted).error()));
    Color negated = std::move(*converted);
    // The kind of the converted colour decides, not that of self, since the given space may have
    // changed it. For a spot colour the tint is mirrored: 0.3 becomes 0.7.
    if (negated.kind == ColorKind::Spot)
      negated = spot_of(negated, 1.0 - negated.tint);
    else
      negated.process = negate_process(negated.process);
    auto back = color_to_space(negated, space_of_color(self));
    if (!back) return support::err(hinted_error_at(call.span, std::move(back).error()));
    return color_value(std::move(*back));
  }
};

// ---- desaturate, saturate ----

float saturated(float s, float f, bool saturate) {
  // std::max keeps the distance from turning negative when s is already out of range. With s = 1.2
  // and f = 5, a distance of -0.2 would pull the result down to 0.2 instead of leaving it at the
  // upper bound.
  if (saturate) return unit_clamp(f >= 0 ? s + std::max(0.0f, 1 - s) * f : s + std::max(0.0f, s) * f);
  return unit_clamp(f > 0 ? s - std::max(0.0f, s) * f : s - std::max(0.0f, 1 - s) * f);
}

// Shared by Saturate and Desaturate, with the flag choosing both the direction and the wording of
// the errors. Spot and grayscale colours are refused with a hint on what to convert to.
SourceResult<Value> change_saturation(Call& call, const Color& c, double factor, bool saturate) {
  if (c.kind == ColorKind::Spot)
    return support::err(hinted_error_at(
        call.span, hinted(Str(saturate ? "cannot saturate spot color" : "cannot desaturate spot color"),
                          Str("try using the fallback color instead"))));
  if (c.process.space == ColorSpace::Luma)
    return support::err(hinted_error_at(
        call.span,
        hinted(Str(saturate ? "cannot saturate grayscale color" : "cannot desaturate grayscale color"),
               Str("try converting your color to RGB first"))));
  auto f = static_cast<float>(factor);
  ProcessColor p = c.process;
  // Hsl and Hsv have a saturation of their own at index 1 and are changed in place, with no round
  // trip. An Hsl colour therefore uses Hsl saturation, while the other spaces below use that of
  // Hsv.
  if (p.space == ColorSpace::Hsl || p.space == ColorSpace::Hsv) {
    p.c[1] = saturated(p.c[1], f, saturate);
    return process_value(p);
  }
  ProcessColor hsv = color_to_hsv(p);
  hsv.c[1] = saturated(hsv.c[1], f, saturate);
  // p still holds the input, so its space leads the way back and the result has the same space as
  // the argument.
  return process_value(process_color_to_space(hsv, process_space_of(p.space)));
}

struct Desaturate {
  static constexpr NativeInfo info{
      .name = "desaturate",
      .title = "Desaturate",
      .docs = "Decreases the saturation of a color by a given factor.",
      .qualified_name = "Color::desaturate",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"factor", "The factor to desaturate the color by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double factor, take_ratio_arg(args, "factor"));
    LW_TRY_VOID(args.reject_unused());
    return change_saturation(call, self, factor, false);
  }
};

struct Saturate {
  static constexpr NativeInfo info{
      .name = "saturate",
      .title = "Saturate",
      .docs = "Increases the saturation of a color by a given factor.",
      .qualified_name = "Color::saturate",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"factor", "The factor to saturate the color by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double factor, take_ratio_arg(args, "factor"));
    LW_TRY_VOID(args.reject_unused());
    return change_saturation(call, self, factor, true);
  }
};

// ---- darken, lighten ----

Value darkened(const Color& c, double factor) {
  if (c.kind == ColorKind::Spot) return color_value(spot_of(c, c.tint + (1 - c.tint) * factor));
  if (c.process.space != ColorSpace::Cmyk) return process_value(color_lighten_by(c.process, -factor));
  ProcessColor p = c.process;
  auto f = static_cast<float>(factor);
  // The key at index 3 moves towards 1 along with the three inks: with factor 0.5, a component of
  // 0.2 becomes 0.6. A negative factor lowers it by the same share of the gap, and the clamp stops
  // it at 0.
  for (float& x : p.c) x = unit_clamp(x + (1 - x) * f);
  return process_value(p);
}

// A spot colour loses a share of its tint, so 0.4 with factor 0.5 gives 0.2. Unlike in darkened,
// CMYK has no branch of its own and goes to color_lighten_by like the rest.
Value lightened(const Color& c, double factor) {
  if (c.kind == ColorKind::Spot) return color_value(spot_of(c, c.tint - c.tint * factor));
  return process_value(color_lighten_by(c.process, factor));
}

// The call span is not needed here or in Lighten: once the arguments are read, each kind of colour
// has a result and nothing can fail.
struct Darken {
  static constexpr NativeInfo info{
      .name = "darken",
      .title = "Darken",
      .docs = "Darkens a color by a given factor.",
      .qualified_name = "Color::darken",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"factor", "The factor to darken the color by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double factor, take_ratio_arg(args, "factor"));
    LW_TRY_VOID(args.reject_unused());
    return darkened(self, factor);
  }
};

struct Lighten {
  static constexpr NativeInfo info{
      .name = "lighten",
      .title = "Lighten",
      .docs = "Lightens a color by a given factor.",
      .qualified_name = "Color::lighten",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      Listed{"factor", "The factor to lighten the color by.", ratio_info, true}};
  }
  static CastInfo returns() { return color_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(double factor, take_ratio_arg(args, "factor"));
    LW_TRY_VOID(args.reject_unused());
    return lightened(self, factor);
  }
};

// ---- to-hex, space, components ----

struct ToHex {
  static constexpr NativeInfo info{
      .name = "to-hex",
      .title = "To Hex",
      .docs = "Returns the color's RGB(A) hex representation (such as `#ffaa32` or `#020304fe`). "
              "The alpha component (last two digits in `#020304fe`) is omitted if it is equal to "
              "`ff` (255 / 100%).",
      .qualified_name = "Color::to_hex",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() { return std::tuple{Listed{"self", "", color_info, true}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  // A spot colour has no hex form of its own, so it is turned into a process colour first.
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY_VOID(args.reject_unused());
    return Value::str(Str(color_to_hex(color_as_process(self))));
  }
};

// Returns a value that describes the space of the colour, which for a spot colour is its colorant
// and not a process space.
struct SpaceOf {
  static constexpr NativeInfo info{
      .name = "space",
      .title = "Space",
      .docs = "Returns the constructor function for this color's space.",
      .qualified_name = "Color::space",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() { return std::tuple{Listed{"self", "", color_info, true}}; }
  static CastInfo returns() { return space_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY_VOID(args.reject_unused());
    return target_space_value(space_of_color(self));
  }
};

// Keeps NaN out of the values handed to callers by replacing it with 0. Widening to double is
// exact, so a component stored as 0.1f shows up as the nearest float and not as the double 0.1.
double widened(float x) { return std::isnan(x) ? 0.0 : static_cast<double>(x); }
Value ratio_of(float x) { return Value::ratio(Ratio{widened(x)}); }
Value float_of(float x) { return Value::float_(widened(x)); }
// Hues are stored in degrees while Angle holds radians; the wrap comes first because wrap_hue
// works on the stored degrees.
Value hue_of(float x) { return Value::angle(Angle{widened(wrap_hue(x)) * kRadPerDeg}); }

// Builds the array in storage order and gives each item the type that suits it: ratios for most,
// plain floats for the a and b axes and the chroma, and an angle for hues. Alpha, where there is
// one, must be pushed last, because leaving it out means dropping the last item.
Value components_of(const Color& c, bool alpha) {
  EcoVec<Value> out;
  if (c.kind == ColorKind::Spot) {
    out.push_back(Value::ratio(Ratio{std::isnan(c.tint) ? 0.0 : c.tint}));
    // Returns before the alpha step: a spot colour yields only its tint, and dropping the last
    // item would leave an empty array.
    return Value::array(std::move(out));
  }
  const float* x = c.process.c;
  switch (c.process.space) {
    case ColorSpace::Luma:
      out.push_back(ratio_of(x[0]));
      out.push_back(ratio_of(x[1]));
      break;
    case ColorSpace::Oklab:
      out.push_back(ratio_of(x[0]));
      out.push_back(float_of(x[1]));
      out.push_back(float_of(x[2]));
      out.push_back(ratio_of(x[3]));
      break;
    case ColorSpace::Oklch:
      out.push_back(ratio_of(x[0]));
      out.push_back(float_of(x[1]));
      out.push_back(hue_of(x[2]));
      out.push_back(ratio_of(x[3]));
      break;
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      for (int i = 0; i < 4; ++i) out.push_back(ratio_of(x[i]));
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      out.push_back(hue_of(x[0]));
      for (int i = 1; i < 4; ++i) out.push_back(ratio_of(x[i]));
      break;
  }
  // CMYK has no alpha to leave out: its fourth item is the key.
  if (!alpha && c.process.space != ColorSpace::Cmyk) out.pop_back();
  return Value::array(std::move(out));
}

// Exposes components_of with alpha included unless the caller says otherwise.
struct Components {
  static constexpr NativeInfo info{
      .name = "components",
      .title = "Components",
      .docs = "Extracts the components of this color.",
      .qualified_name = "Color::components",
      .source_file = "visualize/color"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", color_info, true},
                      NamedListed{"alpha", "Whether to include the alpha component.", bool_info, true_value}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(Color self, take_self_color(args));
    LW_TRY(auto alpha, args.take_named<bool>("alpha"));
    LW_TRY_VOID(args.reject_unused());
    // The fallback to true has to agree with true_value in params(), which only declares the
    // default.
    return components_of(self, alpha.value_or(true));
  }
};

}  // namespace

// The structs above have internal linkage, so code in other source files reaches them through
// these functions.
const FunctionRecord& color_opacify_record() { return native_record<Opacify>(); }
const FunctionRecord& color_transparentize_record() { return native_record<Transparentize>(); }
const FunctionRecord& color_mix_record() { return native_record<Mix>(); }
const FunctionRecord& color_rotate_record() { return native_record<Rotate>(); }
const FunctionRecord& color_negate_record() { return native_record<Negate>(); }
const FunctionRecord& color_desaturate_record() { return native_record<Desaturate>(); }
const FunctionRecord& color_saturate_record() { return native_record<Saturate>(); }
const FunctionRecord& color_darken_record() { return native_record<Darken>(); }
const FunctionRecord& color_lighten_record() { return native_record<Lighten>(); }
const FunctionRecord& color_to_hex_record() { return native_record<ToHex>(); }
const FunctionRecord& color_space_record() { return native_record<SpaceOf>(); }
const FunctionRecord& color_components_record() { return native_record<Components>(); }

}  // namespace orvel::library
