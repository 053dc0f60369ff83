// Collection of placed elements, flushes and breaks: the place checks and
// their order, the page break refused inside containers, and column breaks
// starting paragraphs afresh.
#include <gtest/gtest.h>

#include <optional>

#include "flow_fixture.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/layout/place.h"

namespace orvel::layout {
namespace {

using namespace testing;

ContentValue collect_cv(Value v) { return ContentValue{std::move(v)}; }

// Joins the message of the first diagnostic and its hints with " | ", so that one string
// comparison covers both. The list must not be empty, as d[0] is read unchecked.
std::string collect_first_error(const DiagList& d) {
  std::string out = d[0].message.str();
  for (const auto& h : d[0].hints) out += " | " + h.text.str();
  return out;
}

// Fields left unset here stay unset in the element, which lets a case tell "not given" from an
// explicit auto or false.
struct PlaceSetup {
  std::optional<SmartAlignment> alignment;
  std::optional<bool> floating;
  std::optional<PlaceScope> scope;
};

// Builds a place element around a short text. The span 31 set at the end is the one the check test
// expects on a reported error.
Value place(const PlaceSetup& s) {
  PlaceElem p;
  p.alignment = s.alignment;
  p.float_ = s.floating;
  p.scope_ = s.scope;
  p.body = ContentValue{text("x")};
  Value v = make_content(std::move(p));
  // Floats are placed by their location.
  make_content_unique(v)->location = Location{utils::Hash128{31, 31}};
  return with_span(std::move(v), 31);
}

SmartAlignment aligned(Alignment a) { return SmartAlignment::of(a); }

// A span's key is the hash of the span, however many spans came between
// (more than the remembered ones, so slots are taken over) and whichever
// came first in a slot; the detached span and the largest are spans too.
TEST(FlowCollection, SpanKeysAreTheSpansHashes) {
  auto hashed = [](SpanBits span) {
    Hasher h;
    h.write_u64(span);
    return h.finish();
  };
  std::vector<SpanBits> spans = {0, 1, 2, kDetachedSpan, ~SpanBits{0}, SpanBits{1} << 40};
  // Adds 714 spans, made from 3 to 4994 in steps of 7 and multiplied to scatter them.
  for (SpanBits s = 3; s < 5000; s += 7) spans.push_back(s * 0x1000193);
  // The second pass meets slots last filled by other spans, so a slot that answered without
  // comparing its span would give a wrong hash here. The backward run below changes which span
  // reaches a shared slot first.
  for (int pass = 0; pass < 2; ++pass)
    for (SpanBits s : spans) ASSERT_EQ(span_key(s), hashed(s)) << s << " in pass " << pass;
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) ASSERT_EQ(span_key(*it), hashed(*it));
}

TEST(FlowCollection, PlaceChecksComeInOrder) {
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  const std::string vertical = "vertical floating placement must be `auto`, `top`, or `bottom`";
  const std::string hint = " | you can enable floating placement with `place(float: true, ..)`";
  const std::string automatic = "automatic positioning is only available for floating placement";
  const std::string parent =
      "parent-scoped positioning is currently only available for floating placement";
  struct Case {
    PlaceSetup setup;
    std::string error;  // empty: accepted
  };
  // Omitting the alignment is not the same as auto: without floating the first is accepted and the
  // second refused, while with floating it is the other way round. The ninth row breaks two rules
  // at once, auto and parent scope both without floating. It expects the automatic message, which
  // fixes the order of those two checks.
  const Case cases[] = {
      {{}, ""},
      {{std::nullopt, true, std::nullopt}, vertical},
      {{SmartAlignment::auto_(), true, std::nullopt}, ""},
      {{aligned(Alignment::vertical(V::Top)), true, std::nullopt}, ""},
      {{aligned(Alignment::both(H::Right, V::Bottom)), true, std::nullopt}, ""},
      {{aligned(Alignment::vertical(V::Horizon)), true, std::nullopt}, vertical},
      {{SmartAlignment::auto_(), std::nullopt, std::nullopt}, automatic + hint},
      {{aligned(Alignment::vertical(V::Top)), false, PlaceScope::Parent}, parent + hint},
      {{SmartAlignment::auto_(), false, PlaceScope::Parent}, automatic + hint},
      {{aligned(Alignment::vertical(V::Top)), true, PlaceScope::Parent}, ""},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    auto r = lay_out_single_frame(env.engine, collect_cv(seq({par("a"), place(c.setup)})), Locator{},
                                  StyleChain(), LayoutRegion{{100 * 127, 100 * 127}, {}});
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << (r.ok() ? "" : collect_first_error(r.error()));
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(collect_first_error(r.error()), c.error);
    // The error points at the place element, not at the paragraph before it.
    EXPECT_EQ(r.error()[0].span, 31u);
  }
}

TEST(FlowCollection, PageBreaksAreRefusedInsideContainers) {
  FlowEnv env;
  // The break has a span of its own, 12, so the error can be told to come from it and not from the
  // paragraphs around it.
  Value content = seq({par("a"), with_span(make_content(PagebreakElem{}), 12), par("b")});
  auto r = lay_out_single_frame(env.engine, collect_cv(content), Locator{}, StyleChain(),
                                LayoutRegion{{100 * 127, 100 * 127}, {}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(collect_first_error(r.error()),
            "pagebreaks are not allowed inside of containers | try using a `#colbreak()` instead");
  EXPECT_EQ(r.error()[0].span, 12u);
  // Collection stops before the paragraph after the break.
  EXPECT_EQ(stand_in_log().paragraphs, 1);
}

TEST(FlowCollection, ColumnBreaksStartParagraphsAfreshAndPlacesDoNot) {
  FlowEnv env;
  // With neither floating nor alignment set, the place is an overlay and passes the place checks,
  // like the first row of the case table above.
  PlaceElem overlay;
  overlay.body = ContentValue{text("x")};
  // Paragraph a opens the flow. The overlay and the flush leave b following a paragraph, while the
  // column break makes c count as first again. Were the overlay to reset the position, b would
  // read FirstInFlow.
  Value content = seq({par("a"), make_content(std::move(overlay)), make_content(FlushElem{}),
                       par("b"), make_content(ColbreakElem{}), par("c")});
  auto r = lay_out_single_frame(env.engine, collect_cv(content), Locator{}, StyleChain(),
                                LayoutRegion{{100 * 127, 100 * 127}, {}});
  ASSERT_TRUE(r.ok()) << collect_first_error(r.error());
  // The overlay's text is laid out last, in distribution, as an inline run.
  EXPECT_EQ(stand_in_log().positions,
            (std::vector<ParagraphPosition>{ParagraphPosition::FirstInFlow,
                                            ParagraphPosition::AfterParagraph,
                                            ParagraphPosition::FirstInFlow,
                                            ParagraphPosition::None}));
  EXPECT_TRUE(env.warnings().empty());
}

}  // namespace
}  // namespace orvel::layout
