// The record of an element measured outside the document: its check over
// the attempts' introspectors, its identity, equality and hash.
#include "orvel-library/introspection/measure_record.h"

#include <gtest/gtest.h>

#include "orvel-library/introspection/introspector.h"

using namespace orvel::library;

namespace {

const Hash128 kMeasureRecordKey{0x2a, 0}, kBase{7, 0};

// Answers every keyed lookup with one fixed location, or none.
class FixedIntrospector final : public EmptyIntrospector {
 public:
  explicit FixedIntrospector(std::optional<Location> answer) : answer_(answer) {}
  std::optional<Location> keyed_location(Hash128 key, Location anchor) const override {
    // Any other key or anchor gets no location. A record that asked with the wrong key or base
    // would see nothing in both runs, and the expected warnings would be missing.
    return key == kMeasureRecordKey && anchor == Location{kBase} ? answer_ : std::nullopt;
  }

 private:
  std::optional<Location> answer_;
};

// Puts the two answers into the last two slots of the history, the pair whose difference decides
// the warning, and leaves the earlier slots empty. The history holds plain pointers to the locals
// a and b, so diagnose has to run before they go out of scope.
std::optional<Diagnostic> measure_record_check(const MeasureIntrospection& r, std::optional<Location> before,
                                std::optional<Location> last) {
  FixedIntrospector a(before), b(last);
  IntrospectionHistory h;
  for (size_t i = 0; i < kHistoryRuns; ++i) h.runs[i] = &empty_introspector();
  h.runs[4] = &a;
  h.runs[5] = &b;
  return r.diagnose(DiagnoseInputs{}, h);
}

Hash128 measure_record_hash_of(const RecordedIntrospection& r) {
  Hasher h;
  r.hash(h);
  return h.finish();
}

}  // namespace

TEST(MeasureIntrospection, WarnsOnlyWhenTheClosestMatchMoved) {
  const Location here{Hash128{100, 0}}, there{Hash128{200, 0}};
  // Span 55 is where the warning points, and the last argument is the element's own span. A
  // detached one gives no place to point at, so one hint is expected here and two for span 66
  // below.
  MeasureIntrospection detached(kMeasureRecordKey, kBase, 55, kDetachedSpan);
  EXPECT_FALSE(measure_record_check(detached, here, here));
  EXPECT_FALSE(measure_record_check(detached, std::nullopt, std::nullopt));

  auto moved = measure_record_check(detached, here, there);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->severity, Severity::Warning);
  EXPECT_EQ(moved->span, 55u);
  EXPECT_EQ(moved->message.str(), "a measured element did not stabilize");
  ASSERT_EQ(moved->hints.size(), 1u);
  EXPECT_EQ(moved->hints[0].text.str(),
            "measurement tries to resolve introspections by finding the closest matching "
            "elements in the real document");
  EXPECT_EQ(moved->hints[0].span, kDetachedSpan);

  // An element with a real span also points at itself; appearing counts too.
  auto spanned = measure_record_check(MeasureIntrospection(kMeasureRecordKey, kBase, 55, 66), std::nullopt, here);
  ASSERT_TRUE(spanned);
  ASSERT_EQ(spanned->hints.size(), 2u);
  EXPECT_EQ(spanned->hints[1].text.str(), "the closest match for this element did not stabilize");
  EXPECT_EQ(spanned->hints[1].span, 66u);
}

TEST(MeasureIntrospection, EqualFieldsEqualAndHashAlike) {
  const MeasureIntrospection base(kMeasureRecordKey, kBase, 55, 66);
  const MeasureIntrospection same(kMeasureRecordKey, kBase, 55, 66);
  EXPECT_TRUE(base.equal(same));
  EXPECT_EQ(measure_record_hash_of(base), measure_record_hash_of(same));
  // Each entry differs from base in one field, so a field left out of equal or hash fails at its
  // own entry, for example 56 in place of 55 for the warning's span.
  const MeasureIntrospection changed[] = {
      {Hash128{0x2b, 0}, kBase, 55, 66},
      {kMeasureRecordKey, Hash128{8, 0}, 55, 66},
      {kMeasureRecordKey, kBase, 56, 66},
      {kMeasureRecordKey, kBase, 55, 67},
  };
  for (const auto& c : changed) {
    EXPECT_FALSE(base.equal(c)) << c.debug();
    EXPECT_NE(measure_record_hash_of(base), measure_record_hash_of(c)) << c.debug();
  }
}

TEST(MeasureIntrospection, DebugTextPrintsTheKeyInEitherBase) {
  // The low half is 255 and the high half 1, so the key is 2^64 + 255 = 18446744073709551871. In
  // hexadecimal that is a 1 followed by the low half padded to sixteen digits, so lost padding
  // would show.
  const MeasureIntrospection r(Hash128{255, 1}, Hash128{3, 0}, 5, kDetachedSpan);
  EXPECT_EQ(r.debug(), "MeasureIntrospection(18446744073709551871, Location(3), Span(5), Span(" +
                           std::to_string(kDetachedSpan) + "))");
  EXPECT_EQ(r.debug_text(true).rfind("MeasureIntrospection(100000000000000ff, Location(3), Span(5)", 0),
            0u);
}
