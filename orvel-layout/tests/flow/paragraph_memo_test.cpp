// The memoized paragraph layout of a flow: a repeated request is answered
// from the memo, and every input its key holds (its place among them) makes
// a layout of its own.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "flow_fixture.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/par.h"
#include "orvel-utils/memo.h"

namespace orvel::layout {
namespace {

using namespace testing;

int paragraphs_laid_out() {
  std::lock_guard<std::mutex> lock(stand_in_log_mutex());
  return stand_in_log().paragraphs;
}

TEST(FlowParagraph, EveryKeyedInputIsItsOwnLayout) {
  FlowEnv env;
  Styles spaced;
  spaced.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("spacing"),
                                 Length::pt(3), kDetachedSpan));
  const StyleChain plain, styled(spaced);
  struct Call {
    Value paragraph = par("a b c");
    const StyleChain* styles = nullptr;
    Size base{100 * 127, 100 * 127};
    bool expand = false;
    ParagraphPosition situation = ParagraphPosition::FirstInFlow;
    std::optional<SpanBits> traced;
    Locator locator;
  };
  // Its place is an input too: the locator's own key and what its link
  // resolves to.
  const LocatorLink link(Locator{Hash128{3, 4}, nullptr});
  std::vector<Call> calls(13);
  calls[1].paragraph = par("a b d");
  calls[2].paragraph = with_span(par("a b c"), 9);
  calls[3].paragraph = labelled_par();
  calls[4].paragraph = located_par();
  calls[5].styles = &styled;
  calls[6].base.x += 1;
  calls[7].base.y += 1;
  calls[8].expand = true;
  calls[9].situation = ParagraphPosition::AfterParagraph;
  calls[10].traced = 7;
  calls[11].locator = Locator{Hash128{1, 2}, nullptr};
  calls[12].locator = Locator{Hash128{1, 2}, &link};
  auto lay_out = [&](const Call& c) {
    env.engine.traced = c.traced;
    auto r = lay_out_flow_paragraph(env.engine, c.paragraph, c.locator,
                                    c.styles ? *c.styles : plain, c.base, c.expand, c.situation);
    env.engine.traced.reset();
    return r.ok();
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    const int before = paragraphs_laid_out();
    ASSERT_TRUE(lay_out(calls[i])) << i;
    EXPECT_EQ(paragraphs_laid_out(), before + 1) << i;
  }
  const int laid_out = paragraphs_laid_out();
  for (size_t i = 0; i < calls.size(); ++i) {
    Call again = calls[i];
    if (i == 1) again.paragraph = par("a b d");
    else if (i == 3) again.paragraph = labelled_par();
    else if (i == 4) again.paragraph = located_par();
    else if (i != 2) again.paragraph = par("a b c");
    ASSERT_TRUE(lay_out(again)) << i;
  }
  EXPECT_EQ(paragraphs_laid_out(), laid_out);
}

}  // namespace
}  // namespace orvel::layout
