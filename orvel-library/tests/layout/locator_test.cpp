#include "orvel-library/layout/locator.h"

#include <gtest/gtest.h>

#include "../introspection/counter_fixture.h"
#include "orvel-library/introspection/measure_record.h"
#include "orvel-library/layout/engine_locator.h"
#include "orvel-library/layout/locator_child.h"

#include <map>
#include <thread>
#include <vector>

using namespace orvel::library;

namespace {

const Hash128 kA{1, 0}, kB{2, 0}, kLocal{0x1234, 0x5678};

Hash128 sip(std::initializer_list<uint64_t> words) {
  Hasher h;
  for (uint64_t w : words) h.write_u64(w);
  return h.finish();
}

class FakeEngine final : public LocatorEngine {
 public:
  std::map<std::pair<uint64_t, uint64_t>, Location> known;
  std::vector<MeasureIntrospection> records;
  std::optional<Location> locator(Hash128 key, Hash128 base) const override {
    auto it = known.find({key.lo, base.lo});
    if (it == known.end()) return std::nullopt;
    return it->second;
  }
  void push_measure(const MeasureIntrospection& r) override { records.push_back(r); }
};

}  // namespace

TEST(Locator, SameKeyTwiceDiffersAndRepeats) {
  SplitLocator split(Locator{kLocal, nullptr});
  Location first = locator_next_location(split, nullptr, kA, 1);
  Location second = locator_next_location(split, nullptr, kA, 1);
  EXPECT_NE(first, second);
  SplitLocator fresh(Locator{kLocal, nullptr});
  EXPECT_EQ(locator_next_location(fresh, nullptr, kA, 1), first);
  EXPECT_EQ(locator_next_location(fresh, nullptr, kA, 1), second);
}

TEST(Locator, DisambiguatorsCountPerKey) {
  SplitLocator split(Locator{kLocal, nullptr});
  auto local_with = [](Hash128 key, uint64_t d) {
    return sip({key.lo, key.hi, d, kLocal.lo, kLocal.hi});
  };
  // The first key is counted apart from the others: every key, the zero
  // key among them, keeps its own count whichever came first.
  const Hash128 kZero{};
  const struct {
    Hash128 key;
    uint64_t count;
  } steps[] = {{kA, 0}, {kB, 0}, {kA, 1}, {kZero, 0}, {kB, 1}, {kA, 2}, {kZero, 1}};
  for (const auto& step : steps)
    EXPECT_EQ(locator_next_key(split, step.key).local, local_with(step.key, step.count))
        << step.key.lo << " #" << step.count;

  SplitLocator from_zero(Locator{kLocal, nullptr});
  EXPECT_EQ(locator_next_key(from_zero, kZero).local, local_with(kZero, 0));
  EXPECT_EQ(locator_next_key(from_zero, kA).local, local_with(kA, 0));
  EXPECT_EQ(locator_next_key(from_zero, kZero).local, local_with(kZero, 1));

  // A copy goes on counting where the original stood.
  SplitLocator copy = split;
  EXPECT_EQ(locator_next_key(copy, kA).local, local_with(kA, 3));
  EXPECT_EQ(locator_next_key(copy, kB).local, local_with(kB, 2));
}

// A child's place taken ahead of its locator counts like a derivation, in
// the first slot and in the table alike, and gives the locator that
// derivation gives, link included; the two ways mix in one sequence.
TEST(Locator, APlaceTakenAheadGivesTheDerivedLocator) {
  LocatorLink top(Locator{Hash128{9, 9}, nullptr});
  SplitLocator by_place(Locator{kLocal, &top});
  SplitLocator derived(Locator{kLocal, &top});
  const Hash128 keys[] = {kA, kA, kB, kA, kB, kB};
  std::vector<LocatorChild> places;
  for (size_t i = 0; i < std::size(keys); ++i) {
    const Locator expected = locator_next_key(derived, keys[i]);
    if (i % 3 == 2) {
      // Derived directly in between: the places around it count on.
      EXPECT_EQ(locator_next_key(by_place, keys[i]).local, expected.local) << i;
      continue;
    }
    places.push_back(locator_next_child(by_place, keys[i]));
    const Locator got = locator_of_child(places.back());
    EXPECT_EQ(got.local, expected.local) << i;
    EXPECT_EQ(got.outer, &top) << i;
  }
  EXPECT_EQ(places[2].count, 2u);  // the third kA
  EXPECT_EQ(places[3].count, 1u);  // the second kB
}

TEST(Locator, OrdinaryLinkHashesInItsValue) {
  LocatorLink top(Locator{Hash128{9, 9}, nullptr});
  SplitLocator linked(Locator{kLocal, &top});
  SplitLocator plain(Locator{kLocal, nullptr});
  Location with_link = locator_next_location(linked, nullptr, kA, 1);
  Location without = locator_next_location(plain, nullptr, kA, 1);
  EXPECT_NE(with_link, without);
  // A link to a top-level locator resolves to that locator's local hash.
  EXPECT_EQ(with_link.hash, sip({without.hash.lo, without.hash.hi, 9, 9}));

  // A link whose locator has no link above gives that locator's key as it is.
  EXPECT_FALSE(top.resolve().measured);
  EXPECT_EQ(top.resolve().hash, (Hash128{9, 9}));

  // Two levels: the inner link hashes its locator with the outer value.
  LocatorLink inner(Locator{Hash128{7, 7}, &top});
  EXPECT_EQ(inner.resolve().hash, sip({7, 7, 9, 9}));
}

// A measurement inside measured content starts a link of its own, which
// holds no parent: what lies below it takes the inner anchor and span,
// however deep, and what lies only below the outer one keeps the outer's.
TEST(Locator, AnInnerMeasurementTakesOver) {
  LocatorLink outer = LocatorLink::measure(44, Hash128{88, 0});
  LocatorLink in_outer(Locator{Hash128{1, 1}, &outer});
  LocatorLink inner = LocatorLink::measure(55, Hash128{77, 0});
  LocatorLink in_inner(Locator{Hash128{2, 2}, &inner});
  LocatorLink deeper(Locator{Hash128{3, 3}, &in_inner});
  for (const LocatorLink* link : {&inner, &in_inner, &deeper}) {
    const LinkValue& v = link->resolve();
    EXPECT_TRUE(v.measured);
    EXPECT_EQ(v.hash, (Hash128{77, 0}));
    EXPECT_EQ(v.measure_span, 55u);
  }
  EXPECT_EQ(in_outer.resolve().hash, (Hash128{88, 0}));
  EXPECT_EQ(in_outer.resolve().measure_span, 44u);

  FakeEngine engine;
  SplitLocator split(Locator{kLocal, &deeper});
  EXPECT_EQ(locator_next_location(split, &engine, kA, 66), (Location{Hash128{77, 0}}));
  ASSERT_EQ(engine.records.size(), 1u);
  EXPECT_TRUE(engine.records[0].equal(MeasureIntrospection(kA, Hash128{77, 0}, 55, 66)));
}

TEST(Locator, ThreadsResolvingOneChainAgree) {
  // Fresh links each round, so the threads race on the first resolve of
  // every link, the inner one pulling its outer ones up the chain.
  for (int round = 0; round < 50; ++round) {
    LocatorLink top(Locator{Hash128{9, 9}, nullptr});
    LocatorLink middle(Locator{Hash128{5, 5}, &top});
    LocatorLink inner(Locator{Hash128{7, 7}, &middle});
    const Hash128 want = sip({7, 7, sip({5, 5, 9, 9}).lo, sip({5, 5, 9, 9}).hi});
    std::vector<Hash128> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
      threads.emplace_back([&, t] {
        seen[t] = (t % 2 ? inner : middle).resolve().hash;
        if (t % 2 == 0) seen[t] = inner.resolve().hash;
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Hash128& h : seen) ASSERT_EQ(h, want) << "round " << round;
  }
}

TEST(Locator, MeasurementAsksTheIntrospector) {
  LocatorLink measure = LocatorLink::measure(55, Hash128{77, 0});
  LocatorLink below(Locator{Hash128{3, 3}, &measure});
  FakeEngine engine;
  engine.known[{kA.lo, 77}] = Location{Hash128{1000, 1}};

  SplitLocator split(Locator{kLocal, &below});
  EXPECT_EQ(locator_next_location(split, &engine, kA, 66), (Location{Hash128{1000, 1}}));
  EXPECT_EQ(locator_next_location(split, &engine, kB, 67), (Location{Hash128{77, 0}}));
  ASSERT_EQ(engine.records.size(), 2u);
  EXPECT_EQ(engine.records[0].key, kA);
  EXPECT_EQ(engine.records[0].base, (Hash128{77, 0}));
  EXPECT_EQ(engine.records[0].measure_span, 55u);
  EXPECT_EQ(engine.records[0].elem_span, 66u);
}

// Knows the element with key kA under the base 77.
class KeyedIntrospector final : public EmptyIntrospector {
 public:
  std::optional<Location> keyed_location(Hash128 key, Location anchor) const override {
    if (key == kA && anchor == Location{Hash128{77, 0}}) return Location{Hash128{1000, 1}};
    return std::nullopt;
  }
};

TEST(Locator, TheRunningEngineAnswersAndRecordsMeasuredElements) {
  KeyedIntrospector known;
  orvel::library::testing::Reader reader(known);
  LocatorLink measure = LocatorLink::measure(55, Hash128{77, 0});
  SplitLocator measured(Locator{kLocal, &measure});
  EXPECT_EQ(locator_next_location_in(measured, reader.engine, kA, 66), (Location{Hash128{1000, 1}}));
  EXPECT_EQ(locator_next_location_in(measured, reader.engine, kB, 67), (Location{Hash128{77, 0}}));
  ASSERT_EQ(reader.sink.records().size(), 2u);
  const RecordedIntrospection& first = *reader.sink.records()[0];
  EXPECT_TRUE(first.equal(MeasureIntrospection(kA, Hash128{77, 0}, 55, 66))) << first.debug();

  // Outside a measurement the engine is not asked and nothing is recorded.
  SplitLocator plain(Locator{kLocal, nullptr});
  SplitLocator same(Locator{kLocal, nullptr});
  EXPECT_EQ(locator_next_location_in(plain, reader.engine, kA, 66),
            locator_next_location(same, nullptr, kA, 66));
  EXPECT_EQ(reader.sink.records().size(), 2u);
}

// A child's locator is the hash of its key, count and parent, whichever
// children came before: the first child keyed by nothing under a zero
// parent (every flow's own) and its near neighbours among them.
TEST(Locator, AChildsLocatorIsTheHashOfItsKeyCountAndParent) {
  auto expected = [](const LocatorChild& c) {
    return sip({c.key.lo, c.key.hi, c.count, c.parent.lo, c.parent.hi});
  };
  const Hash128 nothing = Hasher().finish();
  LocatorLink top(Locator{Hash128{9, 9}, nullptr});
  const LocatorChild children[] = {
      {nothing, 0, Hash128{}, nullptr}, {nothing, 1, Hash128{}, nullptr},
      {nothing, 0, kLocal, nullptr},    {nothing, 0, Hash128{}, &top},
      {Hash128{}, 0, Hash128{}, nullptr}, {kA, 0, Hash128{}, nullptr},
      {nothing, 0, Hash128{}, nullptr},  {kA, 1, kLocal, &top}};
  for (const LocatorChild& c : children) {
    const Locator got = locator_of_child(c);
    EXPECT_EQ(got.local, expected(c)) << c.key.lo << " #" << c.count << " under " << c.parent.lo;
    EXPECT_EQ(got.outer, c.outer);
  }
}
