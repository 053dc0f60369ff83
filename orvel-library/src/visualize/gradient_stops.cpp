/*
 * Turns the colour stops given for a gradient into validated stops in one mixing space, and
 * samples the finished gradient at a ratio or an angle. Processing picks the space, converts each
 * colour into it, and fills in or checks the offsets. The outcome, success or error, is kept in a
 * static cache keyed by a hash of the input. Sampling relies on stops sorted by offset, because it
 * finds the neighbouring pair by binary search and mixes them in the gradient's own space.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

namespace {

// Yields a spot space only when every stop is a spot colour and their colorants compare equal. One
// process colour, one differing colorant or an empty list gives the default space.
TargetSpace resolve_space(const std::vector<StopInput>& stops) {
  TargetSpace space;  // Oklab
  const SpotColorant* candidate = nullptr;
  for (const StopInput& s : stops) {
    if (s.color.kind == ColorKind::Process) return space;
    if (!candidate) {
      candidate = s.color.colorant.get();
      continue;
    }
    if (!spot_colorant_eq(*candidate, *s.color.colorant)) return space;
  }
  if (candidate) {
    for (const StopInput& s : stops)
      if (s.color.colorant.get() == candidate) space.colorant = s.color.colorant;
  }
  return space;
}

SourceResult<Color> convert_stop(const StopInput& s, const TargetSpace& space) {
  auto converted = color_to_space(s.color, space);
  if (!converted) return support::err(hinted_error_at(s.span, std::move(converted).error()));
  return std::move(*converted);
}

// An empty list passes through the branch without offsets and yields no stops, so the front and
// back checks below run only on a non-empty list.
SourceResult<ProcessedStops> process_uncached(const std::vector<StopInput>& stops,
                                              const std::optional<TargetSpace>& requested) {
  ProcessedStops out;
  out.space = requested ? *requested : resolve_space(stops);
  out.stops.reserve(stops.size());
  bool any_offset = std::any_of(stops.begin(), stops.end(), [](const StopInput& s) { return s.offset.has_value(); });
  if (!any_offset) {
    for (size_t i = 0; i < stops.size(); ++i) {
      LW_TRY(Color c, convert_stop(stops[i], out.space));
      // Spreads stops evenly from 0 to 1: three stops get 0/2, 1/2 and 2/2, that is 0, 0.5 and 1.
      // A lone stop gets 0, which avoids dividing by zero.
      double offset = stops.size() > 1 ? static_cast<double>(i) / static_cast<double>(stops.size() - 1) : 0.0;
      out.stops.push_back(GradientStop{std::move(c), Ratio{offset}});
    }
    return out;
  }
  double previous = -INFINITY;
  for (const StopInput& s : stops) {
    if (!s.offset)
      return support::err(hinted_error_at(
          s.span, hinted(Str("either all stops must have an offset or none of them can"),
                         Str("try adding an offset to all stops"))));
    // Equal neighbours pass, so two stops may share an offset to form a hard edge. A NaN also
    // passes here, since comparisons with it are false.
    if (s.offset->v < previous) return support::err(error_at(s.span, "offsets must be in monotonic order"));
    previous = s.offset->v;
  }
  for (const StopInput& s : stops) {
    LW_TRY(Color c, convert_stop(s, out.space));
    // Written as a negated range test so that NaN is rejected too.
    if (!(s.offset->v >= 0 && s.offset->v <= 1))
      return support::err(error_at(s.span, "offset must be between 0 and 1"));
    out.stops.push_back(GradientStop{std::move(c), *s.offset});
  }
  if (out.stops.front().offset.v != 0)
    return support::err(hinted_error_at(stops.front().span,
                                        hinted(Str("first stop must have an offset of 0"),
                                               Str("try setting this stop to `0%`"))));
  if (out.stops.back().offset.v != 1)
    return support::err(hinted_error_at(stops.back().span,
                                        hinted(Str("last stop must have an offset of 100%"),
                                               Str("try setting this stop to `100%`"))));
  return out;
}

// A stored result, shared between the cache and its readers.
class StopsOutcome final : public RcObject {
 public:
  explicit StopsOutcome(SourceResult<ProcessedStops> r) : result(std::move(r)) {}
  const SourceResult<ProcessedStops> result;
};

// The leading flags keep an absent space, a spot space and a process space from feeding the same
// sequence to the hasher.
void hash_target_space(Hasher& h, const std::optional<TargetSpace>& space) {
  h.write_len(space ? 1 : 0);
  if (!space) return;
  h.write_len(space->is_spot() ? 1 : 0);
  if (space->is_spot()) {
    Color c;
    c.kind = ColorKind::Spot;
    c.colorant = space->colorant;
    hash_color(h, c);
  } else {
    h.write_len(static_cast<uint64_t>(space->process));
  }
}

// The parameter of a position: NaN (which no ratio holds) counts as 0.
double clamp_position(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0); }

}  // namespace

SourceResult<ProcessedStops> process_gradient_stops(const std::vector<StopInput>& stops,
                                                    const std::optional<TargetSpace>& requested) {
  static utils::MemoCache<Rc<const StopsOutcome>> cache("process_gradient_stops");
  Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_len(stops.size());
    for (const StopInput& s : stops) {
      hash_color(h, s.color);
      h.write_len(s.offset ? 1 : 0);
      if (s.offset) h.write_u64(std::bit_cast<uint64_t>(s.offset->v));
      // The span belongs in the key because a stored error points at it; the same colours written
      // elsewhere need their own entry.
      h.write_u64(s.span);
    }
    hash_target_space(h, requested);
  });
  // The routine reads nothing but its input, so an entry needs no tracked
  // handle: the key alone decides a hit.
  if (auto e = cache.find(key)) return e->output->result;
  auto made = make_rc<StopsOutcome>(process_uncached(stops, requested));
  cache.insert(key, {}, made);
  return made->result;
}

Color gradient_sample(const GradientRecord& g, double t) {
  const std::vector<GradientStop>& stops = g.stops;
  support::expect(!stops.empty(), "a gradient has stops");
  t = clamp_position(t);
  // Finds the first stop at or above t. With stops at 0, 0.25 and 0.75 and t = 0.5, m is 2 and the
  // local position is 0.25 / 0.5 = 0.5.
  auto first_not_below = std::lower_bound(stops.begin(), stops.end(), t,
                                          [](const GradientStop& s, double x) { return s.offset.v < x; });
  auto m = static_cast<size_t>(first_not_below - stops.begin());
  if (m == 0) {
    // Several stops at 0: the last of them is the colour at 0.
    size_t k = 0;
    while (k + 1 < stops.size() && stops[k + 1].offset.v == 0) ++k;
    return stops[k].color;
  }
  if (m == stops.size()) return stops.back().color;
  const GradientStop& left = stops[m - 1];
  const GradientStop& right = stops[m];
  // The divisor is positive because the left offset is below t and the right one is not. Where
  // stops share an offset, t exactly there gives the first one's colour, and t just above it
  // starts from the last.
  double local = (t - left.offset.v) / (right.offset.v - left.offset.v);
  return mix_pair_in_space(left.color, static_cast<float>(1 - local), right.color,
                           static_cast<float>(local), gradient_color_space(g));
}

Color gradient_sample(const GradientRecord& g, Angle a) {
  constexpr double kTurn = 2 * std::numbers::pi;
  double r = std::fmod(a.rad, kTurn);
  // fmod keeps the sign of its input, so a negative angle is moved up a turn: minus a quarter turn
  // becomes 0.75. A full turn wraps to 0 and gives the starting colour, not the final one.
  if (r < 0) r += kTurn;
  double t = r / kTurn;
  return gradient_sample(g, std::isnan(t) ? 0.0 : t);
}

// A colorant takes precedence, and the process space is then left at its default.
TargetSpace gradient_color_space(const GradientRecord& g) {
  TargetSpace space;
  if (g.space_colorant)
    space.colorant = g.space_colorant;
  else
    space.process = process_space_of(g.space);
  return space;
}

std::vector<GradientStop> gradient_stops_list(const GradientRecord& g) { return g.stops; }

// Removes only neighbouring repeats and keeps the first of each run. Stops with the same offset
// but different colours stay, which preserves hard edges.
void dedup_stops(std::vector<GradientStop>& stops) {
  auto same = [](const GradientStop& a, const GradientStop& b) {
    return a.offset.v == b.offset.v && color_eq(a.color, b.color);
  };
  stops.erase(std::unique(stops.begin(), stops.end(), same), stops.end());
}

}  // namespace orvel::library
