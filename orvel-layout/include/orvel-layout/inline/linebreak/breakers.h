// The line breakers: first-fit ("simple") and the whole-paragraph breaker
// ("optimized", in the manner of Knuth and Plass). Both walk the break
// opportunities of the paragraph and return its built lines in order.
//
// They are written over a line model M, the breaker's view of a prepared
// paragraph:
//   M::Line                        a built line; default-constructed = empty
//   BreakText breaks() const       the walk's input (breakpoint.h)
//   BreakerSettings settings() const
//   Line build(start, end, Breakpoint, const Line* prev) const
//   LineMeasure measure(const Line&) const
//   double width(const Line&) const
//                                  measure(line).width alone (first-fit
//                                  asks nothing else)
//   double width_of(start, end, Breakpoint, const Line* prev) const
//                                  optional: width(build(...)) without
//                                  building the line, the same bits;
//                                  first-fit then builds only the lines
//                                  it keeps
//   void estimates(std::vector<Estimate>& out) const
//                                  running totals T(0..text length): T(k)
//                                  covers everything before byte k
// The optimized breaker first finds an upper bound on the total cost with a
// cheap pass over the running totals, then builds real lines only for
// paths that can beat it. Breaking never fails: overfull lines are only
// expensive, and a word wider than the measure gets a line of its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-layout/inline/linebreak/breakpoint.h"
#include "support/expect.h"

namespace orvel::layout {

// How a line ends: a hyphenation point or soft hyphen, a hyphen-minus, or
// an en or em dash.
enum class Dash : uint8_t { Soft, Hard, Other };

struct BreakerSettings {
  bool justify = false;
  bool optimized = false;
  double font_size = 0;                      // the paragraph's em base
  std::optional<double> hyphenation_factor;  // costs.hyphenation, 1.0 = 100%
  std::optional<double> runt_factor;         // costs.runt
};

// What the breakers need of a built line.
struct LineMeasure {
  double width = 0;
  double stretch = 0;           // summed stretchability of its glyphs
  double shrink = 0;
  std::size_t justifiables = 0; // count_justifiables of its items
  bool justify = false;
  std::optional<Dash> dash;
  bool has_negative = false;    // an item of negative width
};

// Running totals of the approximate pass.
struct Estimate {
  double width = 0, stretch = 0, shrink = 0;
  std::size_t justifiables = 0;
};

struct CostMetrics {
  double min_ratio;
  double min_approx_ratio;
  double approx_hyphen_width;
  double hyph_cost;
  double runt_cost;
};

CostMetrics cost_metrics(const BreakerSettings& s);

// Widths within this much of the measure fit (in 1/127 pt).
inline constexpr double kFitTolerance = 1e-4;

// The adjustment ratio of a line, within -2 and 10.
double line_ratio(const BreakerSettings& s, double available, double width, double stretch,
                  double shrink, std::size_t justifiables);

// The cost of a line with ratio `ratio`; `threshold` is the overfull ratio
// (min_ratio, or min_approx_ratio in the approximate pass).
double line_cost(const CostMetrics& m, double threshold, double ratio, Breakpoint bp, bool justified,
                 bool unbreakable, bool consecutive_dash);

// The exact ratio and cost of a built line.
std::pair<double, double> line_ratio_and_cost(const BreakerSettings& s, const CostMetrics& m,
                                              double available, std::optional<Dash> prev_dash,
                                              const LineMeasure& line, Breakpoint bp,
                                              bool unbreakable);

// The length of `text` without its trailing White_Space characters.
std::size_t trimmed_length(std::string_view text);

inline bool fits(double width, double available) {
  support::expect(!std::isnan(width), "float is not NaN");
  return width <= available + kFitTolerance;
}

// One opportunity of the first-fit breaker. A candidate is only measured;
// a line is built once it is kept, after the same line before it as when
// it was measured.
template <class M>
struct SimpleBreaker {
  using Line = typename M::Line;
  const M& model;
  double available;
  std::vector<Line> lines;
  std::size_t start = 0;
  std::optional<std::pair<std::size_t, Breakpoint>> last;  // the last fitting end

  const Line* previous() const { return lines.empty() ? nullptr : &lines.back(); }

  double width(std::size_t end, Breakpoint bp) const {
    if constexpr (requires { model.width_of(start, end, bp, previous()); })
      return model.width_of(start, end, bp, previous());
    else
      return model.width(model.build(start, end, bp, previous()));
  }

  void keep(std::size_t end, Breakpoint bp) {
    lines.push_back(model.build(start, end, bp, previous()));
    start = end;
    last.reset();
  }

  void step(std::size_t end, Breakpoint bp) {
    bool ok = fits(width(end, bp), available);
    if (!ok && last) {
      keep(last->first, last->second);
      ok = fits(width(end, bp), available);
    }
    if (bp.is_mandatory() || !ok)
      keep(end, bp);
    else
      last.emplace(end, bp);
  }

  std::vector<Line> finish() {
    if (last) keep(last->first, last->second);
    return std::move(lines);
  }
};

// A paragraph's opportunities in order, walked once for both passes of the
// optimized breaker (the walk segments and hyphenates the whole text).
struct Opportunity {
  std::size_t end;
  Breakpoint bp;
};

inline std::vector<Opportunity> collect_opportunities(const BreakText& breaks) {
  std::vector<Opportunity> out;
  out.reserve(breaks.text.size() / 4 + 1);
  for_each_breakpoint(breaks, [&](std::size_t end, Breakpoint bp) { out.push_back({end, bp}); });
  return out;
}

// The opportunities of one prepared paragraph, found by its first breaking
// and handed to the later ones: a prepared paragraph is found again and
// broken at other widths and in later passes. The list is kept with the
// walk's input it was found for and `extra`, whatever else the caller's
// walk reads (its language, say); asked about another input, the memo
// walks that one afresh into `own` and keeps nothing. Copies of a
// preparation share one memo, from any thread: the first list published is
// the one kept.
class OpportunityMemo {
 public:
  OpportunityMemo() = default;
  OpportunityMemo(const OpportunityMemo&) = delete;
  OpportunityMemo& operator=(const OpportunityMemo&) = delete;
  ~OpportunityMemo() { delete found_.load(std::memory_order_acquire); }

  const std::vector<Opportunity>& get(const BreakText& breaks, std::uint64_t extra,
                                      std::vector<Opportunity>& own) {
    const Input input{breaks, extra};
    if (const Found* f = found_.load(std::memory_order_acquire))
      return f->input == input ? f->list : (own = collect_opportunities(breaks));
    auto mine = std::make_unique<Found>(Found{input, collect_opportunities(breaks)});
    const Found* expected = nullptr;
    if (found_.compare_exchange_strong(expected, mine.get(), std::memory_order_acq_rel))
      return mine.release()->list;
    own = std::move(mine->list);
    return own;
  }

 private:
  struct Input {
    const char* text;
    std::size_t size;
    HyphenateMode hyphenate;
    bool justify, cj;
    std::uint64_t extra;
    Input(const BreakText& b, std::uint64_t e)
        : text(b.text.data()), size(b.text.size()), hyphenate(b.hyphenate), justify(b.justify),
          cj(b.cj), extra(e) {}
    friend bool operator==(const Input&, const Input&) = default;
  };
  struct Found {
    Input input;
    std::vector<Opportunity> list;
  };
  std::atomic<const Found*> found_{nullptr};
};

// The model's opportunities: its own memo's when it keeps one, else walked
// afresh into `own`.
template <class M>
const std::vector<Opportunity>& opportunities_of(const M& model, std::vector<Opportunity>& own) {
  if constexpr (requires { model.opportunities(own); })
    return model.opportunities(own);
  else
    return own = collect_opportunities(model.breaks());
}

template <class M>
std::vector<typename M::Line> break_lines_simple(const M& model, double available) {
  SimpleBreaker<M> breaker{model, available, {}, 0, std::nullopt};
  if constexpr (requires(std::vector<Opportunity>& own) { model.opportunities(own); }) {
    std::vector<Opportunity> own;
    for (const auto [end, bp] : model.opportunities(own)) breaker.step(end, bp);
  } else {
    for_each_breakpoint(model.breaks(), [&](std::size_t end, Breakpoint bp) { breaker.step(end, bp); });
  }
  return breaker.finish();
}

// The exact pass: real lines for every active start, pruned against `bound`.
template <class M>
std::vector<typename M::Line> break_lines_bounded(const M& model, double available,
                                                  const CostMetrics& metrics, double bound,
                                                  const std::vector<Opportunity>& opportunities) {
  using Line = typename M::Line;
  struct Entry {
    std::size_t pred;
    Line line;
    std::optional<Dash> dash;
    double total;
    std::size_t end;
  };
  const BreakerSettings settings = model.settings();
  const std::size_t text_len = model.breaks().text.size();
  // Slack that keeps the optimal path from being pruned by rounding.
  const double limit = bound + 0.001;
  std::vector<Entry> table;
  table.push_back({0, Line{}, std::nullopt, 0.0, 0});
  std::size_t active = 0, prev_end = 0;
  for (const auto [end, bp] : opportunities) {
    std::optional<double> lower;
    std::optional<Entry> best;
    for (std::size_t i = active; i < table.size(); ++i) {
      const Entry& from = table[i];
      if (lower && from.total + *lower > limit) continue;
      Line line = model.build(from.end, end, bp, i == 0 ? nullptr : &from.line);
      const LineMeasure m = model.measure(line);
      auto [ratio, cost] =
          line_ratio_and_cost(settings, metrics, available, from.dash, m, bp, from.end == prev_end);
      // An earlier, longer line that was overfull can only be dropped when
      // it is the first active one: with negative spacing a shorter line
      // can be wider.
      if (ratio < metrics.min_ratio && i == active) ++active;
      // Once a line is stretched, every later start gives a shorter line
      // that is stretched more.
      if (!lower && ratio > 0 && !m.has_negative) lower = cost;
      const double total = from.total + cost;
      if (total > limit) continue;
      if (!best || best->total >= total) best.emplace(Entry{i, std::move(line), m.dash, total, end});
    }
    if (bp.is_mandatory()) active = table.size();
    if (best) table.push_back(std::move(*best));
    prev_end = end;
  }
  if (table.back().end != text_len) {
    // Every path to the end was pruned; without a bound none is.
    support::expect(!std::isinf(bound), "an unbounded pass reaches the end");
    return break_lines_bounded(model, available, metrics, std::numeric_limits<double>::infinity(),
                               opportunities);
  }
  std::vector<Line> lines;
  for (std::size_t i = table.size() - 1; i > 0; i = table[i].pred) lines.push_back(std::move(table[i].line));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

template <class M>
std::vector<typename M::Line> break_lines_bounded(const M& model, double available,
                                                  const CostMetrics& metrics, double bound) {
  return break_lines_bounded(model, available, metrics, bound,
                             collect_opportunities(model.breaks()));
}

// The upper bound on the total cost: the cheapest path by the running
// totals, measured with real lines; infinite when that path has an
// overfull line.
template <class M>
double approximate_bound(const M& model, double available, const CostMetrics& metrics,
                         const std::vector<Opportunity>& opportunities) {
  struct Entry {
    std::size_t pred;
    double total;
    std::size_t end;
    Breakpoint bp;
    bool unbreakable;
  };
  const BreakerSettings settings = model.settings();
  const BreakText breaks = model.breaks();
  std::vector<Estimate> totals;
  model.estimates(totals);
  support::expect(totals.size() == breaks.text.size() + 1, "one running total per text offset");
  // When the running widths and stretch never fall (no item of negative
  // width), a later start gives a line that is no wider and stretches no
  // more, so its ratio is no smaller: once a line is stretched, every later
  // start costs at least what that line costs without the penalties that
  // depend on the start, and one whose total is already past the best so
  // far cannot win and is not measured.
  bool monotone = true;
  for (std::size_t k = 1; k < totals.size() && monotone; ++k)
    monotone = totals[k].width >= totals[k - 1].width && totals[k].stretch >= totals[k - 1].stretch;
  std::vector<Entry> table{{0, 0.0, 0, Breakpoint::mandatory(), false}};
  std::size_t active = 0, prev_end = 0;
  for (const auto [end, bp] : opportunities) {
    // Written field by field: a whole entry assigned in the loop was read
    // back at once while its parts were still being stored, and stalled.
    Entry best{};
    bool found = false;
    std::optional<double> lower;
    // Where every line ending here stops once its trailing white space is
    // trimmed, or its own start when it is all white space.
    const std::size_t end_trimmed = trimmed_length(breaks.text.substr(0, end));
    for (std::size_t i = active; i < table.size(); ++i) {
      // The bound gives way by a billionth, far more than rounding.
      if (lower && found && table[i].total + *lower * (1 - 1e-9) > best.total) continue;
      const std::size_t s = table[i].end;
      const std::size_t trimmed = std::max(s, end_trimmed);
      const Estimate& a = totals[s];
      const Estimate& b = totals[trimmed];
      double width = b.width - a.width;
      if (bp.is_hyphen()) width += metrics.approx_hyphen_width;
      const double ratio = line_ratio(settings, available, width, b.stretch - a.stretch,
                                      b.shrink - a.shrink, b.justifiables - a.justifiables);
      const bool unbreakable = s == prev_end;
      const bool consecutive = table[i].bp.is_hyphen() && bp.is_hyphen();
      const double cost =
          line_cost(metrics, metrics.min_approx_ratio, ratio, bp, false, unbreakable, consecutive);
      // Each stretched line raises the floor for the starts after it.
      if (monotone && ratio > 0) {
        const double floor =
            !unbreakable && !consecutive
                ? cost
                : line_cost(metrics, metrics.min_approx_ratio, ratio, bp, false, false, false);
        lower = std::max(lower.value_or(0.0), floor);
      }
      if (ratio < metrics.min_ratio && i == active) ++active;
      const double total = table[i].total + cost;
      if (!found || best.total >= total) {
        found = true;
        best.pred = i;
        best.total = total;
        best.end = end;
        best.bp = bp;
        best.unbreakable = unbreakable;
      }
    }
    if (bp.is_mandatory()) active = table.size();
    if (found) table.push_back(best);
    prev_end = end;
  }
  std::vector<std::size_t> path;
  for (std::size_t i = table.size() - 1; i > 0; i = table[i].pred) path.push_back(i);
  double bound = 0;
  std::optional<typename M::Line> prev;
  std::optional<Dash> prev_dash;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Entry& e = table[*it];
    typename M::Line line = model.build(table[e.pred].end, e.end, e.bp, prev ? &*prev : nullptr);
    const LineMeasure m = model.measure(line);
    auto [ratio, cost] = line_ratio_and_cost(settings, metrics, available, prev_dash, m, e.bp, e.unbreakable);
    if (ratio < metrics.min_ratio) return std::numeric_limits<double>::infinity();
    bound += cost;
    prev = std::move(line);
    prev_dash = m.dash;
  }
  return bound;
}

// With an infinite measure no line is ever overfull, and every line that
// does not end at a forced break costs at least (1 + 100·10³)², more than
// any single line up to one: the optimum is one line per forced break,
// which is also what first-fit gives. The table walks would be quadratic.
template <class M>
std::vector<typename M::Line> break_lines_optimized(const M& model, double available) {
  if (std::isinf(available) && available > 0) return break_lines_simple(model, available);
  const CostMetrics metrics = cost_metrics(model.settings());
  std::vector<Opportunity> own;
  const std::vector<Opportunity>& opportunities = opportunities_of(model, own);
  const double bound = approximate_bound(model, available, metrics, opportunities);
  return break_lines_bounded(model, available, metrics, bound, opportunities);
}

template <class M>
std::vector<typename M::Line> break_into_lines(const M& model, double available) {
  return model.settings().optimized ? break_lines_optimized(model, available)
                                    : break_lines_simple(model, available);
}

}  // namespace orvel::layout
