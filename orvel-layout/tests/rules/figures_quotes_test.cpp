// Figures and quotes as their paged rules compose them.
#include <gtest/gtest.h>

#include <string>

#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

struct FiguresQuotesCase {
  std::string markup;  // evaluates to one element
  std::string set;     // a set rule in force, or empty
  std::string debug;   // the rule's result, or empty when it fails
  std::string errors = "";
};

void expect_shown(const FiguresQuotesCase& c) {
  Shown s = show(eval_markup(c.markup), c.set.empty() ? lib::Styles{} : set_rule(c.set));
  EXPECT_EQ(s.errors, c.errors) << c.markup;
  EXPECT_EQ(s.debug, c.debug) << c.markup;
}

// A block with only its body set, holding `body`.
std::string figures_quotes_block(const std::string& body) {
  return "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, "
         "radius: None, inset: None, outset: None, above: None, below: None, clip: None, "
         "sticky: None, body: Some(Some(Content(" + body + "))) }";
}

std::string caption(const std::string& position) {
  return "FigureCaption { position: " + position +
         ", separator: None, body: Text(C), kind: None, supplement: None, numbering: None, "
         "counter: None }";
}

std::string figures_quotes_floating(const std::string& alignment, const std::string& scope) {
  return "PlaceElem { alignment: Some(" + alignment + "), scope: Some(" + scope +
         "), float: Some(true), clearance: None, dx: None, dy: None, body: " +
         figures_quotes_block("Sequence [Text(B), ParbreakElem]") + " }";
}

TEST(FigureRules, CaptionOrderGapAndPlacement) {
  // The gap is weak: it vanishes where body and caption part.
  const std::string gap = "VElem { amount: Rel(0.65em), weak: Some(true), attach: None }";
  const FiguresQuotesCase cases[] = {
      {"#figure([B])", "", figures_quotes_block("Sequence [Text(B), ParbreakElem]")},
      {"#figure([B], caption: [C])", "",
       figures_quotes_block("Sequence [Text(B), " + gap + ", " + caption("None") + ", ParbreakElem]")},
      {"#figure([B], caption: figure.caption(position: top)[C], gap: 4pt)", "",
       figures_quotes_block("Sequence [" + caption("Some(Top)") +
             ", VElem { amount: Rel(4pt), weak: Some(true), attach: None }, Text(B), "
             "ParbreakElem]")},
      {"#figure([B], placement: auto, scope: \"parent\")", "", figures_quotes_floating("Auto", "Parent")},
      {"#figure([B], placement: bottom)", "", figures_quotes_floating("Custom(Both(Center, Bottom))", "Column")},
      {"#figure([B], scope: \"parent\")", "", "",
       "parent-scoped placement is only available for floating figures | you can enable "
       "floating placement with `figure(placement: auto, ..)`\n"},
  };
  for (const FiguresQuotesCase& c : cases) expect_shown(c);
}

TEST(QuoteRules, MarksBlocksAndAttributions) {
  // The marks hold the body between two holes, so neither stands alone at
  // a line's edge.
  const std::string marked =
      "#Set(quote.internal: Depth(1))\nSequence [Text(\u201c), Sequence [HElem { amount: "
      "Rel(0pt), weak: Some(true) }, Text(Q), HElem { amount: Rel(0pt), weak: Some(true) }], "
      "Text(\u201d)]";
  // A block quote: a block of the padded body, the attribution aligned at
  // the end below it.
  auto padded = [](const std::string& body) {
    return figures_quotes_block("PadElem { left: None, top: None, right: None, bottom: None, body: " + body +
                 " }");
  };
  auto attributed = [&](const std::string& source) {
    return padded("Sequence [Text(Q), AlignElem { alignment: Some(H(End)), body: Sequence "
                  "[Text(\u2014), SpaceElem, " + source + "] }]");
  };
  const FiguresQuotesCase cases[] = {
      {"#quote[Q]", "", marked},
      {"#quote(block: true)[Q]", "", padded("Text(Q)")},
      {"#quote(quotes: true)[Q]", "", marked},
      {"#quote(block: true, quotes: true)[Q]", "", padded(marked)},
      // Inline, only a label attribution shows, as a citation.
      {"#quote(attribution: [A])[Q]", "", marked},
      {"#quote(attribution: <plato>)[Q]", "",
       "Sequence [" + marked +
           ", SpaceElem, CiteElem { key: <plato>, supplement: None, form: None, style: None, "
           "lang: None, region: None }]"},
      {"#quote(block: true, attribution: [A])[Q]", "", attributed("Text(A)")},
      {"#quote(block: true, attribution: <plato>)[Q]", "",
       attributed("CiteElem { key: <plato>, supplement: None, form: Some(Some(Prose)), style: "
                  "None, lang: None, region: None }")},
  };
  for (const FiguresQuotesCase& c : cases) expect_shown(c);
}

}  // namespace
}  // namespace orvel::layout::testing
