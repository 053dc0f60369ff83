/*
 * Exercises the chain of nesting levels that bounds recursion depth and detects files already
 * being processed, then the tag and metadata elements. A depth question takes the level's own
 * steps off the limit and passes the rest outward; a true answer leaves a bound in the level,
 * which later questions read first. Tests of this cache depend on the order of their questions,
 * since an earlier answer changes how a later one is reached. The element tests go through the
 * element records, covering construction, debug text, equality and hashing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "document_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/introspection/tag.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace utils = orvel::utils;

namespace {

// A root level and `n` levels of one step each above it, the top last.
struct Chain {
  // Each level points at the handle outside it, and each handle refers to its level, so both live
  // in their own heap allocations. Growing the vectors or moving the Chain out of chain_of then
  // leaves those addresses valid.
  std::vector<std::unique_ptr<NestingRoute>> levels;
  std::vector<std::unique_ptr<utils::Tracked<NestingRoute>>> handles;
  void push(std::optional<uint16_t> file, uint64_t steps) {
    // Read before the new handle is pushed; afterwards back() would be the level's own handle. The
    // first push finds none and becomes the root.
    const utils::Tracked<NestingRoute>* outer = handles.empty() ? nullptr : handles.back().get();
    levels.push_back(std::make_unique<NestingRoute>(outer, file, steps));
    handles.push_back(std::make_unique<utils::Tracked<NestingRoute>>(*levels.back()));
  }
  const NestingRoute& top() const { return *levels.back(); }
};

Chain chain_of(size_t n) {
  Chain c;
  c.push(std::nullopt, 0);
  for (size_t i = 0; i < n; ++i) c.push(std::nullopt, 1);
  return c;
}

}  // namespace

TEST(NestingRoute, DepthLimits) {
  EXPECT_EQ(kMaxCallDepth, 80u);
  EXPECT_EQ(kMaxLayoutDepth, 72u);
  EXPECT_EQ(kMaxShowRuleDepth, 64u);

  NestingRoute lone(nullptr, std::nullopt, 1000);
  EXPECT_TRUE(nesting_route_within(lone, 0));  // no outer level: within any limit

  Chain c = chain_of(5);
  // The top takes its own step off the limit and asks the outer levels for 5 - 1 = 4, which is the
  // bound that stays in upper. Limit 4 asks them for 3, and they are 4 deep.
  EXPECT_TRUE(nesting_route_within(c.top(), 5));
  EXPECT_FALSE(nesting_route_within(c.top(), 4));
  EXPECT_EQ(c.top().upper.load(), 4u);  // the outer levels' 4; a false answer never raised it
}

TEST(NestingRoute, CachedTrueAnswersNeedNoOuterLevels) {
  Chain c = chain_of(3);
  ASSERT_TRUE(nesting_route_within(c.top(), 3));
  // Make the outer levels answer false: the cache alone must decide.
  c.levels[1]->steps = 100;
  // Without this reset, level 2 would answer from its own cached bound and hide the change to
  // level 1. Now a walk outward for limit 3 would reach level 1 with 1 left against its 100 steps
  // and fail, so a true answer proves the top's cache was used.
  c.levels[2]->upper = NestingRoute::kUnbounded;
  EXPECT_TRUE(nesting_route_within(c.top(), 3));  // the same question again
  EXPECT_TRUE(nesting_route_within(c.top(), 4));
  EXPECT_FALSE(nesting_route_within(c.top(), 2));  // below the cache: asks outward
}

// A call's depth check asked again and again at the same level: after the
// first, no outer level is asked, and none records the question again.
TEST(NestingRoute, RepeatedChecksStayAtTheirLevel) {
  Chain c = chain_of(3);
  utils::Tracked<NestingRoute>::Recorder recorder(nullptr);
  // A second handle on level 2 that reports to the recorder, so each question that leaves top for
  // the outer levels is seen.
  utils::Tracked<NestingRoute> outer(*c.levels[2], nullptr, &recorder);
  NestingRoute top(&outer, std::nullopt, 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(nesting_route_within(top, kMaxCallDepth));
  auto asked = recorder.take();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].call.value, kMaxCallDepth - 1);
  EXPECT_FALSE(nesting_route_within(top, 2));  // 3 deep in all
}

TEST(NestingRoute, ContainsFilesFurtherOut) {
  Chain c;
  c.push(uint16_t{7}, 0);
  c.push(uint16_t{8}, 1);
  c.push(std::nullopt, 1);
  c.push(std::nullopt, 1);
  EXPECT_TRUE(nesting_route_contains(c.top(), 7));  // three levels out
  EXPECT_TRUE(nesting_route_contains(c.top(), 8));
  EXPECT_FALSE(nesting_route_contains(c.top(), 9));
}

TEST(NestingRoute, OuterLevelOfAMemoizedCall) {
  Chain c;
  c.push(uint16_t{7}, 0);
  c.push(std::nullopt, 0);  // neither file nor steps: skipped
  // Results are compared by address: the function has to return one of the existing handles, not
  // an equal copy.
  EXPECT_EQ(route_outer_for_memoized(*c.handles[1]), c.handles[0].get());
  c.push(std::nullopt, 2);
  EXPECT_EQ(route_outer_for_memoized(*c.handles[2]), c.handles[2].get());
  EXPECT_EQ(route_outer_for_memoized(*c.handles[0]), c.handles[0].get());  // the root stays
}

TEST(NestingRoute, TrackedChecksAreRecorded) {
  Chain c = chain_of(2);
  utils::Tracked<NestingRoute>::Recorder recorder(nullptr);
  utils::Tracked<NestingRoute> top(c.top(), nullptr, &recorder);
  EXPECT_TRUE(nesting_route_within_tracked(top, 10));
  EXPECT_FALSE(nesting_route_contains_tracked(top, 3));
  auto asked = recorder.take();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].call.kind, NestingRouteCall::Kind::Within);
  EXPECT_EQ(asked[1].call.value, 3u);
}

TEST(NestingRoute, AskedFromEightThreads) {
  Chain c = chain_of(40);
  std::vector<std::thread> threads;
  // One slot per thread, so the counts need no lock; they are read after the joins.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // The body sees d from 59 down to 30: true for the twenty limits from 59 to 40, false for
      // the ten below. Falling limits undercut the bound cached so far, which keeps the threads
      // updating the shared levels instead of just reading them.
      for (uint64_t d = 60; d-- > 30;)
        if (nesting_route_within(c.top(), d) != (d >= 40)) ++wrong[t];
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(TagElem, RecordAndConstruction) {
  const ElementRecord& rec = element_record<TagElem>();
  EXPECT_EQ(rec.name, "tag");
  EXPECT_EQ(rec.title, "Tag");
  EXPECT_TRUE(rec.has(Capability::LabelSkipped));
  EXPECT_FALSE(rec.has(Capability::Locatable));
  EngineContext engine;
  Args args(9, {});
  auto made = rec.construct(engine, args);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "cannot be constructed manually");
  EXPECT_EQ(made.error()[0].span, 9u);

  Value h = located(heading(1), at(0));
  Value start = tag_content(Tag{Tag::Kind::Start, true, false, h, {}, {}});
  // An end tag carries the location and key in place of the element. The debug text below shows
  // the location alone, so two end tags can print alike and still be unequal.
  Value end = tag_content(Tag{Tag::Kind::End, true, false, {}, at(0), kHeadingKey});
  EXPECT_EQ(rec.debug(*start.as_content().header),
            "TagElem { tag: Start(heading, " + debug_location(at(0)) + ") }");
  EXPECT_EQ(rec.debug(*end.as_content().header),
            "TagElem { tag: End(" + debug_location(at(0)) + ") }");
  // The flags take part in equality and hashing.
  Value plain = tag_content(Tag{Tag::Kind::End, true, true, {}, at(0), kHeadingKey});
  EXPECT_TRUE(value_equal(end, tag_content(Tag{Tag::Kind::End, true, false, {}, at(0), kHeadingKey})));
  EXPECT_FALSE(value_equal(end, plain));
  EXPECT_NE(hash128_of(end), hash128_of(plain));
}

TEST(MetadataElem, StoresAnyValue) {
  const ElementRecord& rec = element_record<MetadataElem>();
  EXPECT_EQ(rec.name, "metadata");
  EXPECT_TRUE(rec.has(Capability::Locatable));
  EngineContext engine;
  Args none(9, {});
  auto missing = rec.construct(engine, none);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].message.view(), "missing argument: value");

  Args given(9, {});
  // An explicit none counts as a given value, unlike the empty argument list above, which is
  // refused.
  given.items.push_back(Arg{std::nullopt, Value::none(), 3, 3});
  auto made = rec.construct(engine, given);
  ASSERT_TRUE(made.ok());
  const ContentRef c = made->as_content();
  EXPECT_EQ(repr_string(*rec.fields[0].get(*c.header)), "none");
  // Equal values, distinct elements once located.
  auto doc = build_fixture();
  EXPECT_EQ(doc->query(Selector::elem(&rec)).size(), 3u);
}
