/*
 * Reads styles out of a call context, which fails with a message and two hints when the context
 * has none. A second test records such a read through the tracked wrapper and checks the recorded
 * answer against other contexts.
 */
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/call_context.h"

using namespace orvel::library;

namespace {

// Only the ratio varies between calls, so lists built from the same ratio are equal though stored
// apart.
Styles ratio_styles(double ratio) {
  Property p;
  p.element = &element_record<SequenceElem>();
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Rel>>(Rel{{}, {ratio}}));
  Styles s;
  s.push_back(Style(std::move(p)));
  return s;
}

}  // namespace

TEST(ContextStyles, UnknownOutsideAContext) {
  CallContext outside;
  auto r = context_styles(outside);
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().size(), 3u);
  EXPECT_EQ(r.error()[0].view(), "can only be used when context is known");
  EXPECT_EQ(r.error()[1].view(), "try wrapping this in a `context` expression");
  EXPECT_EQ(r.error()[2].view(),
            "the `context` expression should wrap everything that depends on this function");

  Styles list = ratio_styles(0.5);
  CallContext inside{std::nullopt, StyleChain(list)};
  auto styles = context_styles(inside);
  ASSERT_TRUE(styles.ok());
  // The chain points into the list's own storage, so the list must outlive the context.
  EXPECT_EQ((*styles)->begin(), list.data());
}

TEST(ContextStyles, TrackedAccessRecordsTheAnswer) {
  using Tracked = orvel::utils::Tracked<CallContext>;
  Styles half = ratio_styles(0.5), third = ratio_styles(0.3);
  CallContext a{std::nullopt, StyleChain(half)}, same{std::nullopt, StyleChain(half)},
      other{std::nullopt, StyleChain(third)}, none;

  Tracked::Recorder recorder(nullptr);
  Tracked tracked(a, nullptr, &recorder);
  ASSERT_TRUE(context_styles_tracked(tracked).ok());
  Tracked::Constraint recorded = recorder.take();
  ASSERT_EQ(recorded.size(), 1u);

  // The recorded access is valid again on equal styles only.
  EXPECT_TRUE(Tracked(same).validate(recorded));
  // A ratio of 0.3 gives another answer than the recorded 0.5, and a context without styles gives
  // a failure, so neither matches.
  EXPECT_FALSE(Tracked(other).validate(recorded));
  EXPECT_FALSE(Tracked(none).validate(recorded));

  // Without a recorder the tracked form is the plain one.
  EXPECT_FALSE(context_styles_tracked(Tracked(none)).ok());
}
