// Finishing a page: the page counter's updates found in its marginals.
#include <gtest/gtest.h>

#include <vector>

#include "orvel-layout/pages/finalize.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::layout {
namespace {

using namespace orvel::library;

Frame with_tag(Value content) {
  Frame f(Size{10, 10});
  push_frame_item(f, {}, FrameItem::tag(make_rc<TagItem>(Tag{Tag::Kind::Start, false, false,
                                                                 std::move(content), {}, {}})));
  return f;
}

// A marginal given again (its list held elsewhere too, as the memo holds
// a page laid out before) is told apart by its list: each finish reads the
// update of its own marginal, the first and every later time.
TEST(FinalizePage, UpdatesInAMarginalGivenAgainCount) {
  const Frame updating =
      with_tag(counter_update_content(CounterKey::page(), CounterUpdate::of_set(CounterState{5}),
                                      kDetachedSpan));
  const Frame other = with_tag(counter_update_content(
      CounterKey::str("x"), CounterUpdate::of_set(CounterState{7}), kDetachedSpan));
  struct Case {
    const char* name;
    const Frame* header;
    const Frame* footer;
    uint64_t number;
  } cases[] = {
      {"header", &updating, nullptr, 5},
      {"footer", nullptr, &updating, 5},
      {"another counter", &other, &other, 1},
      {"header again after another", &updating, &other, 5},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round ? ", again" : ""));
      LaidOutPage page;
      page.inner = Frame(Size{100, 100});
      if (c.header) page.header = *c.header;
      if (c.footer) page.footer = *c.footer;
      page.supplement = empty_content();
      EngineContext engine;
      PageCounter counter;
      std::vector<Tag> pending;
      auto done = finalize_page(engine, counter, pending, std::move(page), kDetachedSpan);
      ASSERT_TRUE(done);
      EXPECT_EQ(done->number, c.number);
    }
}

}  // namespace
}  // namespace orvel::layout
