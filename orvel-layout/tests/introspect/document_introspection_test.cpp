// The record of which document holds a location.
#include <gtest/gtest.h>

#include "orvel-layout/introspect/document_introspection.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel::layout {
namespace {

using namespace orvel::library;

// Knows nothing but which document it names for every location.
class OneDocument final : public EmptyIntrospector {
 public:
  // An empty optional stands for a location in no document, which the report prints as none.
  explicit OneDocument(std::optional<Str> doc) : doc_(std::move(doc)) {}
  uint64_t pages() const override { return 1; }
  std::optional<Str> document_of_location(Location) const override { return doc_; }

 private:
  std::optional<Str> doc_;
};

// Runs the record's own hash into a fresh hasher, so two results compare just what the records
// feed in.
Hash128 hash_of(const RecordedIntrospection& r) {
  utils::Hasher h;
  r.hash(h);
  return h.finish();
}

TEST(DocumentIntrospection, TheSpanIsPartOfTheRecord) {
  Location at{Hash128{1, 2}};
  DocumentIntrospection a(at, 10), same(at, 10), elsewhere(at, 11);
  EXPECT_TRUE(a.equal(same));
  EXPECT_FALSE(a.equal(elsewhere));
  EXPECT_EQ(hash_of(a), hash_of(same));
  EXPECT_NE(hash_of(a), hash_of(elsewhere));
  // `rfind` from position 0 can match there alone, so this asks whether the text starts with the
  // prefix.
  EXPECT_EQ(a.debug().rfind("DocumentIntrospection(", 0), 0u);
}

TEST(DocumentIntrospection, StableOnPagedDocumentsExplainedElsewhere) {
  DocumentIntrospection record(Location{Hash128{1, 2}}, 10);
  auto paged = DocumentIntrospector::Builder().finish();
  IntrospectionHistory history;
  // The same introspector in each slot gives one answer throughout, so there is no change to
  // report.
  history.runs.fill(paged.get());
  EXPECT_FALSE(record.diagnose({}, history));

  OneDocument a(Str("a.html")), b(Str("b.html")), none(std::nullopt);
  // Six slots: runs 1 to 5, then the final one. The answers go none, a, b, a, a, b, in the order
  // the hint lists them.
  history.runs = {&none, &a, &b, &a, &a, &b};
  auto d = record.diagnose({}, history);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message.view(), "document in which the element is located did not stabilize");
  EXPECT_EQ(d->span, 10u);
  ASSERT_EQ(d->hints.size(), 1u);  // no element, so no hint at its span
  EXPECT_EQ(d->hints[0].text.view(),
            "the following path were observed:\n- run 1: none\n- run 2: \"a.html\"\n"
            "- run 3: \"b.html\"\n- run 4: \"a.html\"\n- run 5: \"a.html\"\n- final: \"b.html\"");
}

}  // namespace
}  // namespace orvel::layout
