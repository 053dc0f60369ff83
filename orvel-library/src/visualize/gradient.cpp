/*
 * Implements the script side of gradients: the three constructors, the methods that derive new
 * gradients, the accessors and the sampling functions. Constructors read their arguments, check
 * them, and let build process the stops into a GradientRecord, after which they fill in their own
 * geometry. Derived gradients copy an existing record and replace its stops, so the original stays
 * as it was. The functions are registered in one scope that is built on first use. Argument order
 * matters throughout, because reading an argument takes it out of Args, and what remains can be
 * rejected as unexpected.
 */
#include "orvel-library/visualize/gradient.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "loading/named_listed.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/spot.h"

namespace orvel::library {

namespace {

using Relative = GradientRecord::Relative;

// sharp and repeat multiply the stops; past this a record would be too
// large to build or for an exporter to write.
constexpr uint64_t kMaxStops = 1048576;

// These small functions describe accepted types and default values. They are plain functions
// because the params() lists below store them by name and do not call them on the spot.
CastInfo gradient_color_info() { return CastInfo::of(ValueKind::Color); }
CastInfo gradient_ratio_info() { return CastInfo::of(ValueKind::Ratio); }
CastInfo gradient_info() { return CastInfo::of(ValueKind::Gradient); }
CastInfo stop_info() { return CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Array); }
// The constructors of process spaces are functions, which have no narrower description here than
// `any`.
CastInfo gradient_space_info() {
  return CastInfo::type(Type{&spot_colorant_type_record()}) + CastInfo::any() +
         CastInfo::of(ValueKind::Auto);
}
CastInfo position_info() { return CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::Angle); }
CastInfo array_info() { return CastInfo::of(ValueKind::Array); }
CastInfo focal_center_info() { return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Auto); }
CastInfo int_info() { return CastInfo::of(ValueKind::Int); }
CastInfo gradient_bool_info() { return CastInfo::of(ValueKind::Bool); }
CastInfo gradient_angle_info() { return CastInfo::of(ValueKind::Angle); }
CastInfo dir_info() { return CastInfo::type(Type{&dir_type_record()}); }
Value gradient_auto_value() { return Value::auto_(); }
Value zero_angle() { return Value::angle(Angle{0}); }
Value false_value() { return Value::boolean(false); }
Value zero_ratio() { return Value::ratio(Ratio{0}); }
Value half_ratio() { return Value::ratio(Ratio{0.5}); }
// Must agree with the 0.5 pairs that Radial and Conic fall back on in call(), since this value
// only documents the default.
Value centre_value() {
  EcoVec<Value> items;
  items.push_back(half_ratio());
  items.push_back(half_ratio());
  return Value::array(std::move(items));
}

// ---- Readers ----

HintedResult<StopInput> cast_stop(Value v, SpanBits span) {
  // Accepts a bare colour or a pair of colour and ratio. The span is kept with the stop so that
  // later stages can still point at the argument.
  StopInput stop;
  stop.span = span;
  // A bare colour returns with its offset untouched, which marks it as having no position of its
  // own.
  if (v.is(ValueKind::Color)) {
    stop.color = v.as_color();
    return stop;
  }
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(stop_info(), v));
  const EcoVec<Value>& pair = v.as_array();
  // The size is checked before the entries are indexed. The entries are then checked in order, so
  // a pair with two wrong entries reports the colour.
  if (pair.size() != 2) return support::err(hinted(Str("a color stop must contain exactly two entries")));
  if (!pair[0].is(ValueKind::Color)) return support::err(cast_mismatch_error(gradient_color_info(), pair[0]));
  if (!pair[1].is(ValueKind::Ratio)) return support::err(cast_mismatch_error(gradient_ratio_info(), pair[1]));
  stop.color = pair[0].as_color();
  stop.offset = pair[1].as_ratio();
  return stop;
}

// Every positional argument; the errors of all of them together.
SourceResult<std::vector<StopInput>> take_gradient_stops(Args& args) {
  std::vector<StopInput> stops;
  DiagList errors;
  // Takes positional arguments until none remain. Named ones stay in args for the readers that
  // follow.
  while (auto taken = args.take_positional_value()) {
    auto stop = cast_stop(std::move(taken->value), taken->span);
    if (stop) {
      stops.push_back(std::move(*stop));
      continue;
    }
    // A bad stop adds its messages and the loop goes on, so a user sees the faults of several
    // stops in one run. One error is enough to discard the stops collected so far.
    for (const Diagnostic& d : hinted_error_at(taken->span, std::move(stop).error())) errors.push_back(d);
  }
  if (!errors.empty()) return support::err(std::move(errors));
  return stops;
}

// Reads an x and y pair. The length is tested before the items, and the first item that is not a
// ratio supplies the error.
HintedResult<std::pair<Ratio, Ratio>> ratio_axes_from_array(const Value& v) {
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(array_info(), v));
  const EcoVec<Value>& items = v.as_array();
  if (items.size() != 2)
    return support::err(hinted(Str("array must contain exactly two items"),
                               Str("the first item determines the value for the X axis and the "
                                   "second item the value for the Y axis")));
  for (const Value& item : items)
    if (!item.is(ValueKind::Ratio)) return support::err(cast_mismatch_error(gradient_ratio_info(), item));
  return std::pair<Ratio, Ratio>{items[0].as_ratio(), items[1].as_ratio()};
}

SourceResult<std::optional<std::pair<Ratio, Ratio>>> take_named_center(Args& args) {
  return take_named_with<std::pair<Ratio, Ratio>>(args, "center",
                                                  [](Value v) { return ratio_axes_from_array(v); });
}

// Outer optional: given; inner: nothing for auto.
SourceResult<std::optional<std::optional<std::pair<Ratio, Ratio>>>> take_named_focal_center(Args& args) {
  using Focal = std::optional<std::pair<Ratio, Ratio>>;
  // An empty inner optional stands for `auto`, which Radial later treats like an absent argument
  // and replaces by the centre.
  return take_named_with<Focal>(args, "focal-center", [](Value v) -> HintedResult<Focal> {
    if (v.is(ValueKind::Auto)) return Focal();
    // Tested here although ratio_axes_from_array tests it again, because this error also lists
    // `auto` among the accepted values.
    if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(focal_center_info(), v));
    LW_TRY(auto axes, ratio_axes_from_array(v));
    return Focal(axes);
  });
}

// Keeps the span with the number so that a range check made after reading can still point at the
// argument. A repeated name overwrites the earlier value, but a wrong type in either place is an
// error.
SourceResult<std::optional<Spanned<double>>> take_named_ratio(Args& args, std::string_view name) {
  std::optional<Spanned<double>> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    // The following argument slides into position i, so the index stays put.
    Arg arg = args.items.remove(i);
    if (!arg.value.is(ValueKind::Ratio))
      return support::err(hinted_error_at(arg.value_span, cast_mismatch_error(gradient_ratio_info(), arg.value)));
    result = Spanned<double>{arg.value.as_ratio().v, arg.value_span};
  }
  return result;
}

// Takes the first positional argument that is left, so methods must call this before they read
// their other positional arguments.
SourceResult<Rc<GradientRecord>> take_self_gradient(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("self"));
  if (!taken->value.is(ValueKind::Gradient))
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(gradient_info(), taken->value)));
  return taken->value.as_gradient();
}

// A sampling position: radians when is_angle is set, otherwise a fraction of the gradient's
// length.
struct Position {
  bool is_angle = false;
  double value = 0;
};

HintedResult<Position> cast_ratio_or_angle(const Value& v) {
  if (v.is(ValueKind::Ratio)) return Position{false, v.as_ratio().v};
  if (v.is(ValueKind::Angle)) return Position{true, v.as_angle().rad};
  return support::err(cast_mismatch_error(position_info(), v));
}

// Wrapping the number in Angle selects the other overload of gradient_sample. Passing the bare
// double would read radians as a fraction.
Color sample_at(const GradientRecord& g, Position p) {
  return p.is_angle ? gradient_sample(g, Angle{p.value}) : gradient_sample(g, p.value);
}

// An integer can still be refused by usize_from_value; the error is then attached to the span of
// the argument.
SourceResult<Spanned<uint64_t>> take_positional_count(Args& args, std::string_view name) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  if (!taken->value.is(ValueKind::Int))
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(int_info(), taken->value)));
  auto count = usize_from_value(taken->value);
  if (!count) return support::err(hinted_error_at(taken->span, std::move(count).error()));
  return Spanned<uint64_t>{*count, taken->span};
}

// ---- Building ----

SourceResult<void> check_stop_count(Call& call, const std::vector<StopInput>& stops) {
  // Points at the whole call, since with no stops there would be no argument to blame.
  if (stops.size() >= 2) return {};
  return support::err(hinted_error_at(call.span, hinted(Str("a gradient must have at least two stops"),
                                                        Str("try filling the shape with a single color instead"))));
}

// Makes the parts that the three kinds share: stops, mixing space and relative placement. Geometry
// keeps the defaults of GradientRecord until the calling constructor sets it.
SourceResult<Rc<GradientRecord>> build(GradientRecord::Kind kind, const std::vector<StopInput>& stops,
                                       const std::optional<TargetSpace>& space, Relative relative) {
  // The space is read back from the processed result because the request may be empty, in which
  // case a concrete space still has to be recorded.
  LW_TRY(ProcessedStops processed, process_gradient_stops(stops, space));
  auto g = make_rc<GradientRecord>();
  g->kind = kind;
  g->stops = std::move(processed.stops);
  // A spot space is recorded by its colorant, a process space by its variant; just one of the two
  // fields is written.
  if (processed.space.is_spot())
    g->space_colorant = processed.space.colorant;
  else
    g->space = variant_of(processed.space.process);
  g->relative = relative;
  return g;
}

// Folds an absent argument and an explicit `auto` into the same empty request.
std::optional<TargetSpace> requested_space(const std::optional<std::optional<TargetSpace>>& given) {
  if (given && *given) return **given;
  return std::nullopt;
}

// Angles in radians: left to right is 0, top to bottom is a quarter turn, and the rest follow in
// the same sense up to three quarters for bottom to top.
double angle_of_dir(Dir d) {
  switch (d) {
    case Dir::Ltr:
      return 0;
    case Dir::Rtl:
      return std::numbers::pi;
    case Dir::Ttb:
      return std::numbers::pi / 2;
    case Dir::Btt:
      return 3 * std::numbers::pi / 2;
  }
  return 0;
}

// The linear constructor. Its direction can be given as `dir` or as `angle`, and both end up as
// one angle in the record. Neither parameter lists a default, as they are alternatives.
struct Linear {
  static constexpr NativeInfo info{
      .name = "linear",
      .title = "Linear Gradient",
      .docs = "Creates a new linear gradient, in which colors transition along a straight line.",
      .qualified_name = "Gradient::linear",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"stops", "The color stops of the gradient.", stop_info, true},
        NamedListed{"space", "The color space in which to interpolate the gradient.\n\nDefaults to a perceptually uniform color space called Oklab.", gradient_space_info, gradient_auto_value},
        NamedListed{"relative", "The relative placement of the gradient.", relative_cast_info, gradient_auto_value},
        NamedListed{"dir", "The direction of the gradient.", dir_info, nullptr},
        NamedListed{"angle", "The angle of the gradient.", gradient_angle_info, nullptr}};
  }
  static CastInfo returns() { return gradient_info(); }
  // Leftovers (a `dir` beside `angle` among them) are rejected by the call
  // once the gradient is built.
  static SourceResult<Value> call(Call& call, Args& args) {
    // Stops come first because they use up the positional arguments; the named readers after it do
    // not depend on each other's order, apart from `dir`.
    LW_TRY(auto stops, take_gradient_stops(args));
    LW_TRY(auto space, take_named_color_space(args));
    LW_TRY(auto relative, take_named_relative(args));
    LW_TRY(auto angle, take_named_angle(args, "angle"));
    // Stays 0 when neither argument is given, the same result as `ltr`.
    double rad = 0;
    // `dir` is left unread when an angle is present, so it remains in args as a leftover.
    if (angle) {
      rad = angle->rad;
    } else {
      LW_TRY(auto dir, take_named_dir(args));
      if (dir) rad = angle_of_dir(*dir);
    }
    // Checked before build, so that process_gradient_stops is not reached with fewer than two
    // stops from here.
    LW_TRY_VOID(check_stop_count(call, stops));
    LW_TRY(auto g, build(GradientRecord::Kind::Linear, stops, requested_space(space),
                         relative.value_or(Relative::Auto)));
    g->angle = Angle{rad};
    return Value::gradient(std::move(g));
  }
};

// The radial constructor. It describes an end circle and a focal circle, and refuses a focal
// circle that does not lie strictly inside the end circle.
struct Radial {
  static constexpr NativeInfo info{
      .name = "radial",
      .title = "Radial Gradient",
      .docs = "Creates a new radial gradient, in which colors radiate away from an origin.",
      .qualified_name = "Gradient::radial",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"stops", "The color stops of the gradient.", stop_info, true},
        NamedListed{"space", "The color space in which to interpolate the gradient.\n\nDefaults to a perceptually uniform color space called Oklab.", gradient_space_info, gradient_auto_value},
        NamedListed{"relative", "The relative placement of the gradient.", relative_cast_info, gradient_auto_value},
        NamedListed{"center", "The center of the end circle of the gradient.", array_info, centre_value},
        NamedListed{"radius", "The radius of the end circle of the gradient.", gradient_ratio_info, half_ratio},
        NamedListed{"focal-center", "The center of the focal circle of the gradient.", focal_center_info, gradient_auto_value},
        NamedListed{"focal-radius", "The radius of the focal circle of the gradient.", gradient_ratio_info, zero_ratio}};
  }
  static CastInfo returns() { return gradient_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(auto stops, take_gradient_stops(args));
    LW_TRY(auto space, take_named_color_space(args));
    LW_TRY(auto relative, take_named_relative(args));
    LW_TRY(auto center_given, take_named_center(args));
    LW_TRY(auto radius_given, take_named_ratio(args, "radius"));
    LW_TRY(auto focal_given, take_named_focal_center(args));
    LW_TRY(auto focal_radius_given, take_named_ratio(args, "focal-radius"));
    // Rejects leftovers before the checks below, so a misspelt argument is reported ahead of a
    // geometry error that its absence may have caused.
    LW_TRY_VOID(args.reject_unused());
    LW_TRY_VOID(check_stop_count(call, stops));
    // Defaults are applied here by hand, since the readers return an empty optional for an absent
    // argument.
    auto center = center_given.value_or(std::pair<Ratio, Ratio>{{0.5}, {0.5}});
    double radius = radius_given ? radius_given->value : 0.5;
    double focal_radius = focal_radius_given ? focal_radius_given->value : 0.0;
    // With no focal radius given, this can fail only for a negative end radius. There is then no
    // focal argument to point at, hence the detached span. Equal radii pass this test but not the
    // containment test further down.
    if (radius < focal_radius)
      return support::err(hinted_error_at(
          focal_radius_given ? focal_radius_given->span : kDetachedSpan,
          hinted(Str("the focal radius must be smaller than the end radius"),
                 Str("try using a focal radius of `0%` instead"))));
    // An absent focal centre and `auto` both take the end circle's centre, which makes the
    // distance below zero.
    auto focal = focal_given && *focal_given ? **focal_given : center;
    double dx = focal.first.v - center.first.v, dy = focal.second.v - center.second.v;
    // Subtracting two equal infinities gives NaN. It counts as no distance along that axis, where
    // it would otherwise make the comparison fail.
    if (std::isnan(dx)) dx = 0;
    if (std::isnan(dy)) dy = 0;
    // The focal circle is inside when the distance between centres is less than the difference of
    // the radii. With radii 0.5 and 0.1 and centres 0.2 apart, 0.2 < 0.4 passes; 0.45 apart fails.
    // Equal radii with a shared centre fail as well, since 0 < 0 is false. The negation also
    // refuses a NaN on either side.
    if (!(std::sqrt(dx * dx + dy * dy) < radius - focal_radius))
      return support::err(hinted_error_at(call.span, hinted(Str("the focal circle must be inside of the end circle"),
                                                            Str("try using a focal center of `auto` instead"))));
    // Stops are processed after the geometry checks, so a geometry error is reported first when
    // both are wrong.
    LW_TRY(auto g, build(GradientRecord::Kind::Radial, stops, requested_space(space),
                         relative.value_or(Relative::Auto)));
    g->center[0] = center.first;
    g->center[1] = center.second;
    g->radius = Ratio{radius};
    g->focal_center[0] = focal.first;
    g->focal_center[1] = focal.second;
    g->focal_radius = Ratio{focal_radius};
    return Value::gradient(std::move(g));
  }
};

// The conic constructor. It takes a start angle and a centre but has no `dir`, so giving one is
// rejected as an unused argument.
struct Conic {
  static constexpr NativeInfo info{
      .name = "conic",
      .title = "Conic Gradient",
      .docs = "Creates a new conic gradient, in which colors change radially around a center point.",
      .qualified_name = "Gradient::conic",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"stops", "The color stops of the gradient.", stop_info, true},
        NamedListed{"angle", "The angle of the gradient.", gradient_angle_info, zero_angle},
        NamedListed{"space", "The color space in which to interpolate the gradient.\n\nDefaults to a perceptually uniform color space called Oklab.", gradient_space_info, gradient_auto_value},
        NamedListed{"relative", "The relative placement of the gradient.", relative_cast_info, gradient_auto_value},
        NamedListed{"center", "The center of the circle of the gradient.", array_info, centre_value}};
  }
  static CastInfo returns() { return gradient_info(); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(auto stops, take_gradient_stops(args));
    LW_TRY(auto angle, take_named_angle(args, "angle"));
    LW_TRY(auto space, take_named_color_space(args));
    LW_TRY(auto relative, take_named_relative(args));
    LW_TRY(auto center_given, take_named_center(args));
    LW_TRY_VOID(args.reject_unused());
    LW_TRY_VOID(check_stop_count(call, stops));
    LW_TRY(auto g, build(GradientRecord::Kind::Conic, stops, requested_space(space),
                         relative.value_or(Relative::Auto)));
    // The angle and centre are written after build, which knows nothing of them.
    g->angle = angle.value_or(Angle{0});
    auto center = center_given.value_or(std::pair<Ratio, Ratio>{{0.5}, {0.5}});
    g->center[0] = center.first;
    g->center[1] = center.second;
    return Value::gradient(std::move(g));
  }
};

// ---- Methods ----

Rc<GradientRecord> with_stops(const GradientRecord& self, std::vector<GradientStop> stops) {
  // Copies the complete record and then replaces the stops, so kind, space, placement, geometry
  // and the anti-alias flag carry over while the source gradient keeps its own stops.
  auto g = make_rc<GradientRecord>(self);
  g->stops = std::move(stops);
  return g;
}

SourceResult<void> check_result_size(uint64_t count, SpanBits span) {
  // The limit itself is allowed. Callers pass kMaxStops + 1 when the real product might not fit,
  // so the count is not exact once it is too large.
  if (count <= kMaxStops) return {};
  return support::err(error_at(span, "the gradient would have too many stops"));
}

// Keeps NaN out of stop offsets by turning it into 0.
double not_nan(double x) { return std::isnan(x) ? 0.0 : x; }

// Replaces a smooth gradient by n flat steps. Each step is written as two stops of one colour, at
// the start and the end of its stretch, and smoothness opens gaps between neighbouring steps in
// which the colours blend.
struct Sharp {
  static constexpr NativeInfo info{
      .name = "sharp",
      .title = "Sharp",
      .docs = "Creates a sharp version of this gradient.\n\nSharp gradients have discrete jumps "
              "between colors, instead of a smooth transition.",
      .qualified_name = "Gradient::sharp",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", gradient_info, true},
                      Listed{"steps", "The number of stops in the gradient.", int_info, true},
                      NamedListed{"smoothness", "How much to smooth the gradient.", gradient_ratio_info, zero_ratio}};
  }
  static CastInfo returns() { return gradient_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(auto self, take_self_gradient(args));
    LW_TRY(auto steps, take_positional_count(args, "steps"));
    LW_TRY(auto smoothness, take_named_ratio(args, "smoothness"));
    LW_TRY_VOID(args.reject_unused());
    // At least two steps also keeps n - 1 above zero, which the sampling position divides by.
    if (steps.value < 2) return support::err(error_at(steps.span, "sharp gradients must have at least two stops"));
    double s = smoothness ? smoothness->value : 0.0;
    // Reading the span is valid here: without the argument s is 0 and the test cannot hold.
    if (s < 0 || s > 1) return support::err(error_at(smoothness->span, "smoothness must be between 0 and 1"));
    // Two stops per step: a count past half the limit fails before any
    // colour is sampled.
    LW_TRY_VOID(check_result_size(steps.value > kMaxStops ? kMaxStops + 1 : 2 * steps.value, steps.span));
    // After the size check n is at most 524288, so doubling it cannot overflow.
    uint64_t n = steps.value;
    // A step is 1/n wide and gives up at most a quarter of that at each inner edge. For n = 4 and
    // full smoothness the jitter is 0.0625, so step 1 covers 0.3125 to 0.4375, and 0.125 is left
    // for the blend into step 2.
    double jitter = s / (4.0 * static_cast<double>(n));
    std::vector<GradientStop> stops;
    stops.reserve(2 * n);
    for (uint64_t k = 0; k < n; ++k) {
      // Dividing by n - 1 lets the first step take the colour at 0 and the last the colour at 1.
      // Four steps sample at 0, 1/3, 2/3 and 1.
      Color c = gradient_sample(*self, static_cast<double>(k) / static_cast<double>(n - 1));
      // The outer edges get no jitter, so the steps still reach from 0 to 1. With smoothness 0 a
      // step ends where the next one begins, which makes the colour jump.
      double from = static_cast<double>(k) / static_cast<double>(n) + (k > 0 ? jitter : 0.0);
      double to = static_cast<double>(k + 1) / static_cast<double>(n) - (k + 1 < n ? jitter : 0.0);
      stops.push_back(GradientStop{c, Ratio{not_nan(from)}});
      // The colour is moved only in this second use; the stop above had to copy it.
      stops.push_back(GradientStop{std::move(c), Ratio{not_nan(to)}});
    }
    dedup_stops(stops);
    auto g = with_stops(*self, std::move(stops));
    // The steps are meant as hard edges, which smoothing would blur.
    g->anti_alias = false;
    return Value::gradient(std::move(g));
  }
};

// Squeezes r copies of the stops side by side into the range 0 to 1. With `mirror`, the copies at
// odd positions run backwards, so neighbouring copies meet in the same colour.
struct Repeat {
  static constexpr NativeInfo info{
      .name = "repeat",
      .title = "Repeat",
      .docs = "Repeats this gradient a given number of times, optionally mirroring it at each "
              "repetition.",
      .qualified_name = "Gradient::repeat",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", gradient_info, true},
                      Listed{"repetitions", "The number of times to repeat the gradient.", int_info, true},
                      NamedListed{"mirror", "Whether to mirror the gradient at each repetition.", gradient_bool_info, false_value}};
  }
  static CastInfo returns() { return gradient_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(auto self, take_self_gradient(args));
    LW_TRY(auto repetitions, take_positional_count(args, "repetitions"));
    LW_TRY(auto mirror_given, args.take_named<bool>("mirror"));
    LW_TRY_VOID(args.reject_unused());
    uint64_t r = repetitions.value;
    // Zero is refused because the offsets are divided by the count and the result would have no
    // stops.
    if (r == 0) return support::err(error_at(repetitions.span, "must repeat at least once"));
    // Used as a divisor below, so the gradient must have stops. The limit is compared by division
    // because r * per could overflow. With 3 stops, 349525 repetitions give 1048575 stops and
    // pass; one more is refused.
    uint64_t per = self->stops.size();
    LW_TRY_VOID(check_result_size(r > kMaxStops / per ? kMaxStops + 1 : r * per, repetitions.span));
    bool mirror = mirror_given.value_or(false);
    auto count = static_cast<double>(r);
    std::vector<GradientStop> stops;
    stops.reserve(r * per);
    for (uint64_t i = 0; i < r; ++i) {
      auto di = static_cast<double>(i);
      // An offset s in copy i lands at (s + i) / r. With 2 repetitions, 0.25 becomes 0.125 in the
      // first copy and 0.625 in the second.
      if (i % 2 == 0 || !mirror) {
        for (const GradientStop& s : self->stops)
          stops.push_back(GradientStop{s.color, Ratio{not_nan((s.offset.v + di) / count)}});
      } else {
        // The reflected offset is (i + 1 - s) / r, so 0.25 in the second of two copies lands at
        // 0.875. Walking the stops from the back keeps the offsets in ascending order.
        for (auto it = self->stops.rbegin(); it != self->stops.rend(); ++it)
          stops.push_back(GradientStop{it->color, Ratio{not_nan((di + 1 - it->offset.v) / count)}});
      }
    }
    // Where a forward copy meets a mirrored one, a stop at offset 1 has been written twice with
    // the same colour and position before this runs.
    dedup_stops(stops);
    // Unlike Sharp, this leaves the anti-alias flag as it was in the source gradient.
    return Value::gradient(with_stops(*self, std::move(stops)));
  }
};

Value ratio_pair_value(const Ratio (&r)[2]) {
  EcoVec<Value> items;
  items.push_back(Value::ratio(r[0]));
  items.push_back(Value::ratio(r[1]));
  return Value::array(std::move(items));
}

// The accessors: self, nothing else, then the field.
template <class F>
struct Accessor {
  // The shared body of the accessors. The derived struct passes itself as F and supplies a static
  // get, so call needs no virtual function and the derived struct adds just its metadata and the
  // field access.
  static constexpr bool kReadsArgs = true;
  static auto params() { return std::tuple{Listed{"self", "", gradient_info, true}}; }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(auto self, take_self_gradient(args));
    LW_TRY_VOID(args.reject_unused());
    return F::get(*self);
  }
};

// Declares an accessor struct with its metadata and return type. The body of get is defined
// separately below, so a use of the macro without such a definition fails to link.
#define LW_GRADIENT_ACCESSOR(Type, NAME, TITLE, DOCS, QUALIFIED, RETURNS) \
  struct Type : Accessor<Type> {                                          \
    static constexpr NativeInfo info{.name = NAME,                       \
                                     .title = TITLE,                     \
                                     .docs = DOCS,                       \
                                     .qualified_name = QUALIFIED,        \
                                     .source_file = "visualize/gradient"}; \
    static CastInfo returns() { return RETURNS; }                        \
    static Value get(const GradientRecord& g);                           \
  };

LW_GRADIENT_ACCESSOR(KindOf, "kind", "Kind", "Returns the kind of this gradient.", "Gradient::kind",
                     CastInfo::of(ValueKind::Func))
LW_GRADIENT_ACCESSOR(StopsOf, "stops", "Stops", "Returns the stops of this gradient.", "Gradient::stops",
                     CastInfo::of(ValueKind::Array))
LW_GRADIENT_ACCESSOR(GradientSpaceOf, "space", "Space", "Returns the mixing space of this gradient.",
                     "Gradient::space", gradient_space_info())
LW_GRADIENT_ACCESSOR(RelativeOf, "relative", "Relative", "Returns the relative placement of this gradient.",
                     "Gradient::relative", relative_cast_info())
LW_GRADIENT_ACCESSOR(AngleOf, "angle", "Angle", "Returns the angle of this gradient.", "Gradient::angle",
                     CastInfo::of(ValueKind::Angle) + CastInfo::of(ValueKind::None))
LW_GRADIENT_ACCESSOR(CenterOf, "center", "Center", "Returns the center of this gradient.", "Gradient::center",
                     CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::None))
LW_GRADIENT_ACCESSOR(RadiusOf, "radius", "Radius", "Returns the radius of this gradient.", "Gradient::radius",
                     CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::None))
LW_GRADIENT_ACCESSOR(FocalCenterOf, "focal-center", "Focal Center",
                     "Returns the focal-center of this gradient.", "Gradient::focal_center",
                     CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::None))
LW_GRADIENT_ACCESSOR(FocalRadiusOf, "focal-radius", "Focal Radius",
                     "Returns the focal-radius of this gradient.", "Gradient::focal_radius",
                     CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::None))
#undef LW_GRADIENT_ACCESSOR

using Kind = GradientRecord::Kind;

// Answers with the constructor function, not a string, so scripts can compare the result with the
// constructor itself.
Value KindOf::get(const GradientRecord& g) {
  switch (g.kind) {
    case Kind::Linear:
      return Value::func_native(&gradient_linear_record());
    case Kind::Radial:
      return Value::func_native(&gradient_radial_record());
    case Kind::Conic:
      return Value::func_native(&gradient_conic_record());
  }
  return Value::none();
}
// Yields pairs of colour and ratio, the same shape cast_stop accepts, so the pairs can be passed
// to a constructor again.
Value StopsOf::get(const GradientRecord& g) {
  EcoVec<Value> out;
  out.reserve(g.stops.size());
  for (const GradientStop& s : g.stops) {
    EcoVec<Value> pair;
    pair.push_back(Value::color(s.color));
    pair.push_back(Value::ratio(s.offset));
    out.push_back(Value::array(std::move(pair)));
  }
  return Value::array(std::move(out));
}
// Returns a constructor function or a spot colorant, both of which cast_color_space reads back as
// a space.
Value GradientSpaceOf::get(const GradientRecord& g) { return target_space_value(gradient_color_space(g)); }
// Uses the same words as take_named_relative, with `auto` as a value of its own and not as a
// string.
Value RelativeOf::get(const GradientRecord& g) {
  switch (g.relative) {
    case Relative::Auto:
      return Value::auto_();
    case Relative::Self:
      return Value::str("self");
    case Relative::Parent:
      return Value::str("parent");
  }
  return Value::auto_();
}
// A radial gradient has no angle, so it answers none; the other two kinds return the stored one,
// which is 0 when it was not given.
Value AngleOf::get(const GradientRecord& g) {
  return g.kind == Kind::Radial ? Value::none() : Value::angle(g.angle);
}
// A linear gradient has no centre. Answering none keeps the record's unused default from looking
// like a setting.
Value CenterOf::get(const GradientRecord& g) {
  return g.kind == Kind::Linear ? Value::none() : ratio_pair_value(g.center);
}
// The radius and the two focal accessors apply to radial gradients alone and answer none for the
// other kinds.
Value RadiusOf::get(const GradientRecord& g) {
  return g.kind == Kind::Radial ? Value::ratio(g.radius) : Value::none();
}
Value FocalCenterOf::get(const GradientRecord& g) {
  return g.kind == Kind::Radial ? ratio_pair_value(g.focal_center) : Value::none();
}
Value FocalRadiusOf::get(const GradientRecord& g) {
  return g.kind == Kind::Radial ? Value::ratio(g.focal_radius) : Value::none();
}

// Samples one colour. The position may be a ratio or an angle, and the two are kept apart by
// Position up to the call of sample_at.
struct Sample {
  static constexpr NativeInfo info{
      .name = "sample",
      .title = "Sample",
      .docs = "Sample the gradient at a given position.\n\nThe position is either a position "
              "along the gradient (a ratio between `{0%}` and `{100%}`) or an angle.",
      .qualified_name = "Gradient::sample",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", gradient_info, true},
                      Listed{"t", "The position at which to sample the gradient.", position_info, true}};
  }
  static CastInfo returns() { return gradient_color_info(); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(auto self, take_self_gradient(args));
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error("t"));
    auto t = cast_ratio_or_angle(taken->value);
    if (!t) return support::err(hinted_error_at(taken->span, std::move(t).error()));
    // Leftovers are rejected after the position is read, so a position of the wrong type is
    // reported in preference to an extra argument.
    LW_TRY_VOID(args.reject_unused());
    return Value::color(sample_at(*self, *t));
  }
};

// Samples several positions in one call. The colours come back in the order of the arguments, and
// a call without positions yields an empty array.
struct Samples {
  static constexpr NativeInfo info{
      .name = "samples",
      .title = "Samples",
      .docs = "Samples the gradient at multiple positions at once and returns the results as an "
              "array.",
      .qualified_name = "Gradient::samples",
      .source_file = "visualize/gradient"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"self", "", gradient_info, true},
                      Listed{"ts", "The positions at which to sample the gradient.", position_info, false}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(auto self, take_self_gradient(args));
    std::vector<Position> positions;
    DiagList errors;
    while (auto taken = args.take_positional_value()) {
      auto t = cast_ratio_or_angle(taken->value);
      if (t) {
        positions.push_back(*t);
        continue;
      }
      // Gathers the messages of bad positions and keeps reading, as take_gradient_stops does for
      // stops. Nothing is sampled unless the whole list was readable.
      for (const Diagnostic& d : hinted_error_at(taken->span, std::move(t).error())) errors.push_back(d);
    }
    if (!errors.empty()) return support::err(std::move(errors));
    LW_TRY_VOID(args.reject_unused());
    EcoVec<Value> out;
    out.reserve(positions.size());
    for (Position p : positions) out.push_back(Value::color(sample_at(*self, p)));
    return Value::array(std::move(out));
  }
};

}  // namespace

CastInfo relative_cast_info() {
  return CastInfo::value(Value::str("self"), "Relative to itself (its own bounding box).") +
         CastInfo::value(Value::str("parent"), "Relative to its parent (the parent's bounding box).") +
         CastInfo::of(ValueKind::Auto);
}

// An absent argument gives an empty optional, which the constructors turn into Relative::Auto, the
// same as an explicit `auto`.
SourceResult<std::optional<Relative>> take_named_relative(Args& args) {
  return take_named_with<Relative>(args, "relative", [](Value v) -> HintedResult<Relative> {
    if (v.is(ValueKind::Auto)) return Relative::Auto;
    if (v.is(ValueKind::Str)) {
      if (v.as_str().view() == "self") return Relative::Self;
      if (v.as_str().view() == "parent") return Relative::Parent;
    }
    return support::err(cast_mismatch_error(relative_cast_info(), v));
  });
}

// These three are exposed as functions because KindOf::get needs them as well as the scope, and
// both must refer to the same records.
const FunctionRecord& gradient_linear_record() { return native_record<Linear>(); }
const FunctionRecord& gradient_radial_record() { return native_record<Radial>(); }
const FunctionRecord& gradient_conic_record() { return native_record<Conic>(); }

namespace {
// Counts how often the scope below was built. It stands alone and guards no other data, so relaxed
// ordering is enough for both the update and the read.
std::atomic<size_t> scope_builds{0};
}  // namespace

size_t gradient_type_scope_builds() { return scope_builds.load(std::memory_order_relaxed); }

const Scope* gradient_type_scope() {
  // Initialisation of the static runs once, so the counter reads 0 before the first call and 1
  // after it. The scope is kept until the program ends.
  static const Scope* scope = [] {
    scope_builds.fetch_add(1, std::memory_order_relaxed);
    auto* s = new Scope();
    define_native(*s, "linear", gradient_linear_record());
    define_native(*s, "radial", gradient_radial_record());
    define_native(*s, "conic", gradient_conic_record());
    define_native(*s, "sharp", native_record<Sharp>());
    define_native(*s, "repeat", native_record<Repeat>());
    define_native(*s, "kind", native_record<KindOf>());
    define_native(*s, "stops", native_record<StopsOf>());
    define_native(*s, "space", native_record<GradientSpaceOf>());
    define_native(*s, "relative", native_record<RelativeOf>());
    define_native(*s, "angle", native_record<AngleOf>());
    define_native(*s, "center", native_record<CenterOf>());
    define_native(*s, "radius", native_record<RadiusOf>());
    define_native(*s, "focal-center", native_record<FocalCenterOf>());
    define_native(*s, "focal-radius", native_record<FocalRadiusOf>());
    define_native(*s, "sample", native_record<Sample>());
    define_native(*s, "samples", native_record<Samples>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
