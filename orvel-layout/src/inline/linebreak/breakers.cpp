/*
 * Scores candidate lines for the line breaker. line_ratio turns the gap between available and
 * natural width into a stretch (positive) or shrink (negative) ratio, line_cost turns that ratio
 * and the penalties of the break into a squared cost, and line_ratio_and_cost runs the two in turn
 * on a measured line. The weights and the lowest ratio allowed come from cost_metrics.
 * trimmed_length stands apart and finds where a text ends without its trailing white space.
 */
#include "orvel-layout/inline/linebreak/breakers.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {
namespace {
using utils::finite_or_zero;
}  // namespace

CostMetrics cost_metrics(const BreakerSettings& s) {
  return {
      .min_ratio = s.justify ? -1.0 : 0.0,
      .min_approx_ratio = s.justify ? -0.5 : 0.0,
      .approx_hyphen_width = finite_or_zero(0.33 * s.font_size),
      .hyph_cost = 135.0 * s.hyphenation_factor.value_or(1.0),
      .runt_cost = 100.0 * s.runt_factor.value_or(1.0),
  };
}

double line_ratio(const BreakerSettings& s, double available, double width, double stretch,
                  double shrink, std::size_t justifiables) {
  if (std::isnan(width)) width = 0;
  double delta = available - width;
  if (std::isnan(delta) || std::abs(delta) < kFitTolerance) delta = 0;
  double adjustability = delta < 0 ? shrink : stretch;
  support::expect(!std::isnan(adjustability), "float is not NaN");
  adjustability = std::max(adjustability, 0.0);
  // With no adjustability, a positive gap gives infinity and goes on to the branch for ratios
  // above 1, a negative one gives minus infinity and is clamped to -2, and an exact fit gives 0/0,
  // hence the NaN test.
  double ratio = delta / adjustability;
  if (std::isnan(ratio)) ratio = 0;
  if (ratio > 1) {
    // Stretch beyond the glyphs' own goes to the justifiable glyphs.
    const double extra = (delta - adjustability) / static_cast<double>(std::max<std::size_t>(justifiables, 1));
    // At font size 10, a gap of 12 with stretch 2 and 5 justifiables leaves 2 for each, so the
    // ratio is 1 + 2 / 5 = 1.4.
    ratio = 1 + extra / (s.font_size / 2);
    if (std::isnan(ratio)) ratio = 10;
  }
  return std::clamp(ratio, -2.0, 10.0);
}

double line_cost(const CostMetrics& m, double threshold, double ratio, Breakpoint bp, bool justified,
                 bool unbreakable, bool consecutive_dash) {
  double badness;
  if (ratio < threshold) {
    // Finite on purpose of comparison: squared it is about 1e12, so overfull lines can still be
    // ranked by their penalties.
    badness = 1 + 1'000'000.0;
  } else if (ratio < 0 || !bp.is_mandatory() || justified) {
    badness = 1 + 100 * std::pow(std::abs(ratio), 3);
  } else {
    badness = 1;  // a ragged last line may be as short as it likes
  }
  double penalty = 0;
  if (bp.is_mandatory() && unbreakable) penalty += m.runt_cost;
  if (bp.is_hyphen()) {
    // 15% more per character a break comes closer than five to either end.
    auto missing = [](uint8_t n) { return n <= 5 ? 5.0 - n : 0.0; };
    // With 2 characters before and 3 after, 3 + 2 are missing and the factor is 1.75.
    penalty += (1 + 0.15 * (missing(bp.before) + missing(bp.after))) * m.hyph_cost;
  }
  if (consecutive_dash) penalty += m.hyph_cost;
  const double cost = (badness + penalty) * (badness + penalty);
  return std::isnan(cost) ? 0 : cost;
}

std::pair<double, double> line_ratio_and_cost(const BreakerSettings& s, const CostMetrics& m,
                                              double available, std::optional<Dash> prev_dash,
                                              const LineMeasure& line, Breakpoint bp,
                                              bool unbreakable) {
  const double ratio = line_ratio(s, available, line.width, line.stretch, line.shrink, line.justifiables);
  const bool consecutive = line.dash.has_value() && prev_dash.has_value();
  return {ratio, line_cost(m, m.min_ratio, ratio, bp, line.justify, unbreakable, consecutive)};
}

std::size_t trimmed_length(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    CharAt ch = char_before(text, end);
    if (!is_white_space(ch.c)) break;
    end -= ch.len;
  }
  return end;
}

}  // namespace orvel::layout
