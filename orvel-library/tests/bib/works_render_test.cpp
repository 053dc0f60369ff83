/*
 * Checks how a tree of rendered CSL nodes is turned into document content. The tests build node
 * trees by hand, pass them with node indices to render_elem_children or render_elem_child, and
 * compare plain text, element names or spans. The two options these calls take are an output slot
 * that receives left-margin content and a flag that trims the start of the first text run.
 * Formatting is tested directly through render_formatted_text, without a tree.
 */
#include "../../src/bib/works_render.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/smallcaps.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

namespace csl = lw::csl;

// A tree builder: nodes appended in order, the root made last. Nodes are
// built in place: GCC 12 takes a moved variant temporary as half initialized.
struct Tree {
  csl::Rendered r;
  uint32_t text(std::string t, csl::Formatting f = {}) {
    // The reference is used only until the next append, which may move the nodes. Callers
    // therefore get an index, the size after appending minus one, and that stays valid.
    auto& n = std::get<csl::RText>(r.nodes.emplace_back(std::in_place_type<csl::RText>));
    n.text = std::move(t);
    n.formatting = f;
    return static_cast<uint32_t>(r.nodes.size() - 1);
  }
  // Child indices are arguments, so the children are appended before this node and have lower
  // indices than it.
  uint32_t elem(std::vector<uint32_t> children, std::optional<csl::Display> display = std::nullopt) {
    auto& e = std::get<csl::RElem>(r.nodes.emplace_back(std::in_place_type<csl::RElem>));
    e.children = std::move(children);
    e.display = display;
    return static_cast<uint32_t>(r.nodes.size() - 1);
  }
  uint32_t link(std::string url) {
    auto& n = std::get<csl::RLink>(r.nodes.emplace_back(std::in_place_type<csl::RLink>));
    // The fixed text differs from the URL, so a test can tell that the link shows its text and not
    // its target.
    n.text = "site";
    n.url = std::move(url);
    return static_cast<uint32_t>(r.nodes.size() - 1);
  }
};

using orvel::library::testing::plain_text_of;

std::string_view works_render_name_of(const Value& v) { return v.as_content().elem->name; }

template <class E>
const Value& works_render_body_of(const Value& v) {
  // The cast is unchecked: E must be the element's real type, which is why the tests compare the
  // element name first.
  return static_cast<const E&>(*v.as_content().header).body.v;
}

TEST(WorksRender, TrimsOnlyTheFirstTopLevelTextRun) {
  WorksRenderer r;
  Tree flat;
  uint32_t a = flat.text(" [1]"), b = flat.text(" and");
  // Only the leading space of " [1]" goes. The space in " and" stays, because it separates the two
  // runs.
  auto trimmed = render_elem_children(r, flat.r, std::vector<uint32_t>{a, b}, nullptr, true);
  ASSERT_TRUE(trimmed.ok());
  EXPECT_EQ(plain_text_of(*trimmed), "[1] and");
  auto kept = render_elem_children(r, flat.r, std::vector<uint32_t>{a}, nullptr, false);
  EXPECT_EQ(plain_text_of(*kept), " [1]");
  // A first child that is an element is not trimmed.
  Tree nested;
  uint32_t inner = nested.elem({nested.text(" [2]")});
  auto deep = render_elem_children(r, nested.r, std::vector<uint32_t>{inner}, nullptr, true);
  EXPECT_EQ(plain_text_of(*deep), " [2]");
}

TEST(WorksRender, FormattingNestsEmphSmallcapsStrongAndScriptsFollowWeakSpacing) {
  csl::Formatting f;
  f.font_style = csl::FontStyle::Italic;
  f.font_variant = csl::FontVariant::SmallCaps;
  f.font_weight = csl::FontWeight::Bold;
  // The 7 is the span. The expected nesting from the outside in is strong, smallcaps, emph, then
  // the text.
  Value v = render_formatted_text("x", 7, f, false);
  EXPECT_EQ(works_render_name_of(v), "strong");
  const Value& caps = works_render_body_of<StrongElem>(v);
  EXPECT_EQ(works_render_name_of(caps), "smallcaps");
  EXPECT_EQ(works_render_name_of(works_render_body_of<SmallcapsElem>(caps)), "emph");
  // Emphasis keeps the text's span; small capitals take none, and so
  // neither does the strong element around them.
  EXPECT_EQ(works_render_body_of<SmallcapsElem>(caps).span(), 7u);
  EXPECT_EQ(v.span(), kDetachedSpan);

  csl::Formatting sup;
  sup.vertical_align = csl::VerticalAlign::Superscript;
  Value s = render_formatted_text("1", 7, sup, false);
  ASSERT_EQ(works_render_name_of(s), "sequence");
  const auto& items = static_cast<const SequenceElem&>(*s.as_content().header).children.items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(works_render_name_of(items[0]), "h");
  // Equal headers mean that the very same shared spacing element is used, not merely an equal one.
  EXPECT_EQ(items[0].as_content().header, shared_weak_zero_spacing().as_content().header);
  EXPECT_EQ(works_render_name_of(items[1]), "super");
}

TEST(WorksRender, LeftMarginMovesIntoThePrefix) {
  WorksRenderer r;
  Tree t;
  uint32_t margin = t.elem({t.text("[1]")}, csl::Display::LeftMargin);
  uint32_t rest = t.text("Doe, Gardens.");
  std::optional<Value> prefix;
  // With a slot, the "[1]" goes into the prefix and is left out of the body; the second call gets
  // no slot and so yields both texts joined.
  auto body = render_elem_children(r, t.r, std::vector<uint32_t>{margin, rest}, &prefix, false);
  ASSERT_TRUE(body.ok());
  ASSERT_TRUE(prefix.has_value());
  EXPECT_EQ(plain_text_of(*prefix), "[1]");
  EXPECT_EQ(plain_text_of(*body), "Doe, Gardens.");
  // Without a slot the margin content stays in place.
  auto inline_body = render_elem_children(r, t.r, std::vector<uint32_t>{margin, rest}, nullptr, false);
  EXPECT_EQ(plain_text_of(*inline_body), "[1]Doe, Gardens.");
}

TEST(WorksRender, LinksNeedAUrlOfAtMost8000Bytes) {
  struct Case {
    size_t length;
    const char* error;
  };
  // The limit is inclusive: 8000 bytes pass and 8001 fail. An empty URL has its own message.
  const Case cases[] = {{0, "URL must not be empty"}, {8001, "URL is too long"}, {8000, nullptr}};
  WorksRenderer r;
  for (const Case& c : cases) {
    Tree t;
    uint32_t l = t.link(std::string(c.length, 'a'));
    auto out = render_elem_child(r, t.r, l, nullptr, false);
    if (c.error) {
      ASSERT_FALSE(out.ok()) << c.length;
      EXPECT_EQ(out.error().view(), c.error);
    } else {
      ASSERT_TRUE(out.ok()) << c.length;
      EXPECT_EQ(works_render_name_of(*out), "link");
      EXPECT_EQ(plain_text_of(*out), "site");
    }
  }
}

TEST(WorksRender, MarkupThatCannotBeEvaluatedShowsItsText) {
  WorksRenderer r;  // no routines: nothing evaluates
  Tree t;
  // Failure to evaluate is not an error for the caller: the call succeeds and falls back to the
  // raw source text.
  std::get<csl::RMarkup>(t.r.nodes.emplace_back(std::in_place_type<csl::RMarkup>)).text = "x^2";
  auto out = render_elem_child(r, t.r, 0, nullptr, false);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(plain_text_of(*out), "x^2");
}

}  // namespace
}  // namespace orvel::library
