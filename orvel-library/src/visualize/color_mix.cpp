/*
 * Blends colours inside a chosen target space and reads that space from script values.
 * mix_in_space takes a weighted list and can fail, while mix_pair_in_space takes two colours and
 * returns a Color directly. Both turn their input into quads of components, form a weighted mean,
 * and hand the four means to from_means, which rebuilds a Color. The remaining functions translate
 * between process spaces, the constructor functions that stand for them in scripts, and
 * TargetSpace, so that a `space` argument can be read and later handed back as a value.
 */
#include "orvel-library/visualize/color_mix.h"

#include <algorithm>
#include <cmath>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/spot.h"

namespace orvel::library {

namespace {

// The component that holds the hue, or -1.
int hue_index(const TargetSpace& space) {
  // Tested before the switch, because a spot target still carries a process member that says
  // nothing about its components.
  if (space.is_spot()) return -1;
  switch (space.process) {
    case ProcessSpace::Oklch:
      return 2;
    case ProcessSpace::Hsl:
    case ProcessSpace::Hsv:
      return 0;
    default:
      return -1;
  }
}

// Spreads the single tint of a spot colour over the four slots, so the summing loop in
// mix_in_space needs no case for it. from_means then reads slot 0 alone.
ColorQuad components_in(const Color& c) {
  if (c.kind == ColorKind::Spot) {
    auto t = static_cast<float>(c.tint);
    return {{t, t, t, t}};
  }
  return color_components_normalized(c.process);
}

// Replaces NaN only; an infinity passes through unchanged.
float finite_or_zero(float x) { return std::isnan(x) ? 0.0f : x; }

// Turns four means back into a colour of the target space. NaN components become 0, and a spot
// tint is also limited to the range 0 to 1, whereas process components are stored without a range
// check.
Color from_means(const float (&mean)[4], const TargetSpace& space) {
  Color out;
  if (space.is_spot()) {
    out.kind = ColorKind::Spot;
    // A fresh copy: colorants are the same by value, never by allocation.
    auto fresh = make_rc<SpotColorant>();
    fresh->name_kind = space.colorant->name_kind;
    fresh->name = space.colorant->name;
    fresh->fallback = space.colorant->fallback;
    out.colorant = std::move(fresh);
    // NaN is tested first because std::clamp would hand it back. A mean of 1.2 ends as a tint of
    // 1.
    out.tint = std::isnan(mean[0]) ? 0.0 : std::clamp<double>(mean[0], 0.0, 1.0);
    return out;
  }
  out.process.space = variant_of(space.process);
  // Luma stores its alpha in slot 1, but the means carry alpha in slot 3, hence the move. The two
  // unused slots are zeroed.
  if (out.process.space == ColorSpace::Luma) {
    out.process.c[0] = finite_or_zero(mean[0]);
    out.process.c[1] = finite_or_zero(mean[3]);
    out.process.c[2] = out.process.c[3] = 0;
    return out;
  }
  for (int i = 0; i < 4; ++i) out.process.c[i] = finite_or_zero(mean[i]);
  return out;
}

// Two sets of components, the smaller hue lifted by a turn when the two lie
// more than half a turn apart.
void shorter_hue_way(ColorQuad& a, ColorQuad& b, int hue) {
  // Hues are in degrees. For 350 and 10 the gap is 340, so 10 becomes 370 and an even mix gives
  // 360 instead of 180. A gap of exactly 180 changes nothing, and a negative index means there is
  // no hue to adjust.
  if (hue < 0 || std::fabs(a.c[hue] - b.c[hue]) <= 180.0f) return;
  (a.c[hue] < b.c[hue] ? a.c[hue] : b.c[hue]) += 360.0f;
}

}  // namespace

// Adds up weighted components and weights side by side, then divides once. Weights need not sum to
// 1. For a spot target the first colour that cannot be converted ends the mix with that error,
// before the weight sum is looked at.
HintedResult<Color> mix_in_space(std::span<const WeightedColor> entries, const TargetSpace& space) {
  float sum[4] = {0, 0, 0, 0};
  float weights = 0;
  if (!space.is_spot()) {
    // Every colour converts into a process space, so nothing fails on the
    // way and the components are taken straight from the conversion.
    auto components = [&](const Color& c) {
      return color_components_normalized(process_color_to_space(color_as_process(c), space.process));
    };
    const int hue = hue_index(space);
    // The shorter way round is defined between two hues, so with any other number of entries the
    // hues are averaged as plain numbers.
    if (entries.size() == 2 && hue >= 0) {
      ColorQuad qa = components(entries[0].color), qb = components(entries[1].color);
      shorter_hue_way(qa, qb, hue);
      for (int i = 0; i < 4; ++i)
        sum[i] = qa.c[i] * entries[0].weight + qb.c[i] * entries[1].weight;
      weights = entries[0].weight + entries[1].weight;
    } else {
      for (const WeightedColor& e : entries) {
        const ColorQuad q = components(e.color);
        for (int i = 0; i < 4; ++i) sum[i] += q.c[i] * e.weight;
        weights += e.weight;
      }
    }
  } else {
    for (const WeightedColor& e : entries) {
      LW_TRY(Color converted, color_to_space(e.color, space));
      ColorQuad q = components_in(converted);
      for (int i = 0; i < 4; ++i) sum[i] += q.c[i] * e.weight;
      weights += e.weight;
    }
  }
  // Written as a negation so that a NaN sum is refused too. An empty list also ends here, since
  // its sum stays 0, and the division below is never reached with a zero divisor.
  if (!(weights > 0)) return support::err(hinted(Str("sum of weights must be positive")));
  float mean[4];
  for (int i = 0; i < 4; ++i) mean[i] = sum[i] / weights;
  return from_means(mean, space);
}

// Has no error path, so the caller must pass weights whose sum is not zero. For a spot space the
// tints are read as they are, without comparing colorants. Tints 0.2 and 0.8 with weights 1 and 3
// give (0.2 + 2.4) / 4 = 0.65.
Color mix_pair_in_space(const Color& a, float wa, const Color& b, float wb,
                        const TargetSpace& space) {
  float total = wa + wb;
  if (space.is_spot()) {
    float mean = (static_cast<float>(a.tint) * wa + static_cast<float>(b.tint) * wb) / total;
    float means[4] = {mean, mean, mean, mean};
    return from_means(means, space);
  }
  // Stops are stored in the gradient's space; the conversion is then the
  // identity, kept so that a record made by hand still mixes soundly.
  ProcessColor pa = a.kind == ColorKind::Process && a.process.space == variant_of(space.process)
                        ? a.process
                        : process_color_to_space(color_as_process(a), space.process);
  ProcessColor pb = b.kind == ColorKind::Process && b.process.space == variant_of(space.process)
                        ? b.process
                        : process_color_to_space(color_as_process(b), space.process);
  ColorQuad qa = color_components_normalized(pa), qb = color_components_normalized(pb);
  // For a space without a hue the index is -1 and this call changes nothing.
  shorter_hue_way(qa, qb, hue_index(space));
  float mean[4];
  for (int i = 0; i < 4; ++i) mean[i] = (qa.c[i] * wa + qb.c[i] * wb) / total;
  return from_means(mean, space);
}

const FunctionRecord& process_space_constructor(ProcessSpace space) {
  switch (space) {
    case ProcessSpace::Oklab:
      return color_oklab_record();
    case ProcessSpace::Oklch:
      return color_oklch_record();
    case ProcessSpace::Srgb:
      return color_rgb_record();
    case ProcessSpace::D65Gray:
      return color_luma_record();
    case ProcessSpace::LinearRgb:
      return color_linear_rgb_record();
    case ProcessSpace::Hsl:
      return color_hsl_record();
    case ProcessSpace::Hsv:
      return color_hsv_record();
    case ProcessSpace::Cmyk:
      return color_cmyk_record();
  }
  // Reached only by a value outside the enumerators.
  return color_oklab_record();
}

// Finds the space by comparing record addresses, so process_space_constructor must return the same
// object on each call. The loop also needs the enumerators to run from 0 to kProcessSpaces - 1
// without gaps.
std::optional<ProcessSpace> process_space_of_constructor(const Value& v) {
  if (!v.is(ValueKind::Func) || v.as_func().kind != FuncKind::Native) return std::nullopt;
  const FunctionRecord* record = v.as_func().native();
  for (int i = 0; i < kProcessSpaces; ++i) {
    auto space = static_cast<ProcessSpace>(i);
    if (record == &process_space_constructor(space)) return space;
  }
  return std::nullopt;
}

// The reverse of cast_color_space: a process space becomes its constructor function, a spot space
// becomes a colorant value built from a fresh record.
Value target_space_value(const TargetSpace& space) {
  if (!space.is_spot()) return Value::func_native(&process_space_constructor(space.process));
  auto copy = make_rc<SpotColorant>();
  copy->name_kind = space.colorant->name_kind;
  copy->name = space.colorant->name;
  copy->fallback = space.colorant->fallback;
  return spot_colorant_into_value(std::move(copy));
}

HintedResult<TargetSpace> cast_color_space(const Value& v) {
  constexpr std::string_view kExpected =
      "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, "
      "`color.hsv`, or spot colorant";
  if (const auto* spot = dyn_cast<SpotColorantValue>(v)) {
    TargetSpace out;
    out.colorant = spot->colorant;
    return out;
  }
  if (auto process = process_space_of_constructor(v)) {
    TargetSpace out;
    out.process = *process;
    return out;
  }
  // A function that is not a constructor gets the bare list of accepted values; other kinds also
  // learn the type that was found.
  if (v.is(ValueKind::Func)) return support::err(hinted(Str(kExpected)));
  std::string text(kExpected);
  text += ", found ";
  text += type_of_value(v).name();
  return support::err(hinted(Str(text)));
}

// The outer optional says whether `space` was given, the inner one is empty for `auto`. When the
// argument is repeated the last one wins, yet the earlier ones are still cast and can fail.
SourceResult<std::optional<std::optional<TargetSpace>>> take_named_color_space(Args& args) {
  std::optional<std::optional<TargetSpace>> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "space") {
      ++i;
      continue;
    }
    // Removal moves the next argument into position i, so i must not advance after it.
    Arg arg = args.items.remove(i);
    if (arg.value.is(ValueKind::Auto)) {
      result = std::optional<TargetSpace>();
      continue;
    }
    auto cast = cast_color_space(arg.value);
    if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
    result = std::optional<TargetSpace>(std::move(*cast));
  }
  return result;
}

}  // namespace orvel::library
