/*
 * Compares two ways of breaking a paragraph into lines, greedy first fit and a search for the
 * lowest total cost, on a simple text model. The ratio and cost functions are also called directly
 * with hand-worked numbers, and total_cost uses them to score finished lines from outside the
 * breakers. The bounded pass takes its upper bound as an argument, so it can be run with a bound
 * of 0 or infinity and must return the same lines. The last test has threads share one memo of
 * break opportunities.
 */
#include "orvel-layout/inline/linebreak/breakers.h"

#include "uniform_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace orvel::layout {
namespace {

using ToyLine = UniformLine;
using ToyModel = UniformLines;

// The lines must tile the text, with no byte lost or repeated. The ASSERT leaves this helper
// before front() and back() touch an empty vector, but the calling test carries on.
void expect_cover(const ToyModel& m, const std::vector<ToyLine>& lines) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().start, 0u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].start, lines[i - 1].end);
  EXPECT_EQ(lines.back().end, m.text.size());
  for (const ToyLine& l : lines) EXPECT_TRUE(std::isfinite(l.width));
}

// Both breakers' results are scored here by the same rule. prev is updated after a line is costed,
// because a dash costs more when the line before it ended in one too.
double total_cost(const ToyModel& m, double width, const std::vector<ToyLine>& lines) {
  CostMetrics metrics = cost_metrics(m.config);
  double total = 0;
  std::optional<Dash> prev;
  for (const ToyLine& l : lines) {
    // The stand-in's lines end at Normal breaks except the last.
    Breakpoint bp = &l == &lines.back() ? Breakpoint::mandatory() : Breakpoint::normal();
    if (l.dash == Dash::Soft) bp = Breakpoint::hyphen(5, 5);
    total += line_ratio_and_cost(m.config, metrics, width, prev, m.measure(l), bp, false).second;
    prev = l.dash;
  }
  return total;
}

std::vector<std::string> texts(const ToyModel& m, const std::vector<ToyLine>& lines) {
  std::vector<std::string> out;
  for (const ToyLine& l : lines) out.push_back(m.text.substr(l.start, l.end - l.start));
  return out;
}

const char* kParagraph =
    "The quick brown fox jumps over the lazy dog and keeps running through the "
    "fields until the evening light fades behind the distant hills of the valley.";

TEST(Breakers, FirstFitFillsEachLine) {
  ToyModel m{"aaa bbb ccc ddd", {}, HyphenateMode::Off};
  // Lines keep their trailing space, but it takes no room: the first is 7 wide, and adding ccc
  // would need 11 where there are 8.
  EXPECT_EQ(texts(m, break_lines_simple(m, 8)), (std::vector<std::string>{"aaa bbb ", "ccc ddd"}));
  // A width within the tolerance still fits.
  EXPECT_EQ(texts(m, break_lines_simple(m, 7 - 0.00005)), (std::vector<std::string>{"aaa bbb ", "ccc ddd"}));
  // Forced breaks end lines.
  ToyModel forced{"a b\nc d", {}, HyphenateMode::Off};
  EXPECT_EQ(texts(forced, break_lines_simple(forced, 100)), (std::vector<std::string>{"a b\n", "c d"}));
}

TEST(Breakers, AWordWiderThanTheMeasureGetsOneLine) {
  for (bool optimized : {false, true}) {
    for (bool justify : {false, true}) {
      ToyModel m{"incomprehensibilities", settings_of(justify, optimized, 12), HyphenateMode::Off};
      auto lines = break_into_lines(m, 5);
      ASSERT_EQ(lines.size(), 1u) << optimized << justify;
      EXPECT_GT(lines[0].width, 5);
    }
  }
  ToyModel two{"aaaaaaaaaa b", settings_of(false, false, 12), HyphenateMode::Off};
  EXPECT_EQ(texts(two, break_lines_simple(two, 5)), (std::vector<std::string>{"aaaaaaaaaa ", "b"}));
}

// The measure is 100 throughout. The ratio is the missing width over the stretch, 10 / 20 = 0.5 in
// the second case, or the excess over the shrink with a minus sign, -5 / 10 in the third. Once the
// stretch is used up, the rest is spread over the justifiable glyphs: 1 + (10 - 5) / (1 * 5) = 2.
// Clamping turns -10 / 2 = -5 into -2.
TEST(Breakers, LineRatio) {
  BreakerSettings s = settings_of(true, true, 10);
  struct Case {
    double width, stretch, shrink;
    std::size_t justifiables;
    double ratio;
  } cases[] = {
      {100.00005, 1, 1, 1, 0},    // within the tolerance: no adjustment
      {90, 20, 5, 2, 0.5},        // stretching
      {105, 2, 10, 2, -0.5},      // shrinking
      {90, 10, 5, 2, 1},          // exactly the stretch
      {90, 5, 5, 1, 2},           // 5 beyond the stretch over one glyph at half an em of 5
      {110, 1, 2, 1, -2},         // overfull beyond the shrink: clamped
      {10, 0, 0, 0, 10},          // nothing to stretch: clamped
      {100, 0, 0, 0, 0},
      {std::nan(""), 0, 0, 0, 10},  // a NaN width counts as 0
  };
  for (const Case& c : cases)
    EXPECT_NEAR(line_ratio(s, 100, c.width, c.stretch, c.shrink, c.justifiables), c.ratio, 1e-9) << c.width;
  EXPECT_THROW(line_ratio(s, 100, 90, std::nan(""), 0, 0), support::InvariantFailure);
}

// A cost is the square of 1 plus badness plus penalties, where badness is 100 times the cube of
// the ratio: 0.5 gives 12.5, and 5 gives 12,500.
TEST(Breakers, LineCost) {
  CostMetrics m = cost_metrics(settings_of(false, true, 10));
  auto sq = [](double v) { return v * v; };
  // A ragged last line has no badness unless it must shrink; a lone word pays the runt cost.
  EXPECT_EQ(line_cost(m, m.min_ratio, 5, Breakpoint::mandatory(), false, false, false), 1);
  EXPECT_EQ(line_cost(m, m.min_ratio, 5, Breakpoint::mandatory(), false, true, false), sq(101));
  EXPECT_EQ(line_cost(m, m.min_ratio, 5, Breakpoint::mandatory(), true, false, false), sq(1 + 100 * 125));
  // Below min_ratio a flat 1,000,000 replaces the cubic badness, which would be a mere 12.5 for a
  // ratio of this size.
  EXPECT_EQ(line_cost(m, m.min_ratio, -0.5, Breakpoint::normal(), false, false, false), sq(1000001));
  EXPECT_EQ(line_cost(m, m.min_ratio, 0.5, Breakpoint::normal(), false, false, false), sq(1 + 12.5));
  // A hyphen after the second letter of a nine-letter word; a second dash in a row.
  const double hyphen = (1 + 0.15 * 3) * 135;
  // The penalty of 135 rises by 15% for each letter a side falls short of five. Two letters before
  // the hyphen are three short, giving 135 * 1.45 = 195.75, and seven after it add nothing.
  EXPECT_DOUBLE_EQ(line_cost(m, m.min_ratio, 0, Breakpoint::hyphen(2, 7), false, false, false), sq(1 + hyphen));
  EXPECT_DOUBLE_EQ(line_cost(m, m.min_ratio, 0, Breakpoint::hyphen(2, 7), false, false, true), sq(1 + hyphen + 135));
  EXPECT_DOUBLE_EQ(line_cost(m, m.min_ratio, 0, Breakpoint::hyphen(6, 6), false, false, false), sq(1 + 135));
  // The hyphenation factor scales the penalty.
  CostMetrics free = cost_metrics(settings_of(false, true, 10, 0.0));
  EXPECT_DOUBLE_EQ(line_cost(free, 0, 0, Breakpoint::hyphen(2, 7), false, false, true), 1);
  // The factors are 2 for hyphens and 0.5 for runts: 135 doubles to 270, and the runt cost of 100
  // halves to 50, hence sq(51).
  CostMetrics dear = cost_metrics(settings_of(false, true, 10, 2.0, 0.5));
  EXPECT_DOUBLE_EQ(line_cost(dear, 0, 0, Breakpoint::hyphen(2, 7), false, false, false), sq(1 + 270 * 1.45));
  EXPECT_DOUBLE_EQ(line_cost(dear, 0, 0, Breakpoint::mandatory(), false, true, false), sq(51));
}

TEST(Breakers, OptimizedBeatsFirstFit) {
  for (bool justify : {false, true}) {
    for (double width : {20.0, 31.0, 45.0}) {
      ToyModel m{kParagraph, settings_of(justify, true, 12)};
      auto simple = break_lines_simple(m, width);
      auto optimized = break_lines_optimized(m, width);
      // Coverage is checked as well as cost, since a breaker that dropped text could look cheap.
      expect_cover(m, simple);
      expect_cover(m, optimized);
      EXPECT_LE(total_cost(m, width, optimized), total_cost(m, width, simple) + 1e-6) << justify << width;
    }
  }
}

TEST(Breakers, ExactPassWithAPruningBoundStillCompletes) {
  ToyModel m{kParagraph, settings_of(true, true, 12)};
  // A line without any penalty already costs 1, so a bound of 0 is lower than a paragraph can
  // reach. The pass must still find the lines it would find with no bound.
  auto lines = break_lines_bounded(m, 30, cost_metrics(m.config), 0);
  expect_cover(m, lines);
  // The same lines as an unbounded pass.
  auto unbounded = break_lines_bounded(m, 30, cost_metrics(m.config), std::numeric_limits<double>::infinity());
  EXPECT_EQ(texts(m, lines), texts(m, unbounded));
  // The bound from the approximate pass prunes candidates but keeps the optimum.
  ToyModel counted{kParagraph, settings_of(true, true, 12)};
  auto bounded = break_lines_optimized(counted, 30);
  int with_bound = counted.builds;
  counted.builds = 0;
  break_lines_bounded(counted, 30, cost_metrics(counted.config), std::numeric_limits<double>::infinity());
  EXPECT_LT(with_bound, counted.builds + 20);
  EXPECT_EQ(texts(counted, bounded), texts(m, unbounded));
}

TEST(Breakers, InfiniteMeasureGivesOneLinePerForcedBreak) {
  std::mt19937 rng(7);
  const char* words[] = {"a", "typesetting", "of", "hyphenation", "lines", "\n", "x-y", "pages"};
  for (int round = 0; round < 30; ++round) {
    std::string text;
    for (int w = 0; w < 12; ++w) {
      text += words[rng() % 8];
      if (rng() % 3) text += ' ';
    }
    for (bool justify : {false, true}) {
      ToyModel m{text, settings_of(justify, true, 12)};
      const double inf = std::numeric_limits<double>::infinity();
      auto quick = break_lines_optimized(m, inf);
      auto walked = break_lines_bounded(m, inf, cost_metrics(m.config), inf);
      EXPECT_EQ(texts(m, quick), texts(m, walked)) << text;
    }
  }
}

// Threads asking one memo at once all get the opportunities of a fresh
// walk, and one list is kept: every later question is answered by it, and
// another input by a walk of its own.
TEST(OpportunityMemo, ThreadsShareTheFirstListKept) {
  const std::string text = "Ask not what your line can do for you,\nask what you can do. " + std::string(200, 'x');
  BreakText breaks;
  breaks.text = text;
  const std::vector<Opportunity> want = collect_opportunities(breaks);
  auto same = [](const std::vector<Opportunity>& a, const std::vector<Opportunity>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Opportunity& x, const Opportunity& y) { return x.end == y.end && x.bp == y.bp; });
  };
  OpportunityMemo memo;
  std::vector<const std::vector<Opportunity>*> seen(8);
  // The elements are int because vector<bool> packs its elements into shared bytes, where threads
  // writing different ones would race. Here thread t writes just its own slot.
  std::vector<int> right(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<Opportunity> own;
      const std::vector<Opportunity>& got = memo.get(breaks, 7, own);
      right[t] = same(got, want);
      // own dies with the thread, so its address is not stored. A null entry means that the thread
      // was answered from its own list.
      if (&got != &own) seen[t] = &got;
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(right[t]) << t;
  std::vector<Opportunity> own;
  const std::vector<Opportunity>* kept = &memo.get(breaks, 7, own);
  EXPECT_NE(kept, &own);
  for (const auto* s : seen) {
    if (s) {
      EXPECT_EQ(s, kept);
    }
  }
  // Another input: the text's prefix, or another extra, is walked afresh.
  BreakText shorter = breaks;
  // The prefix starts at the same address and differs in length alone, so a memo that compared
  // addresses would answer it with the longer text's list.
  shorter.text = std::string_view(text).substr(0, 20);
  EXPECT_TRUE(same(memo.get(shorter, 7, own), collect_opportunities(shorter)));
  EXPECT_EQ(&memo.get(breaks, 8, own), &own);
  // Answering other inputs must not push out the kept list.
  EXPECT_EQ(&memo.get(breaks, 7, own), kept);
}

}  // namespace
}  // namespace orvel::layout
