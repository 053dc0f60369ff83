/*
 * Builds small syntax trees by hand, without a lexer or parser, and checks what the nodes promise
 * to their users. One sample tree of seven nodes serves most tests: it is measured, numbered,
 * searched by number and by range, and walked in both directions. Numbering has to come before any
 * lookup by number, while walking and offsets work on a tree without numbers. The remaining tests
 * turn nodes into errors or attach warnings, and check that misuse throws.
 */
#include <gtest/gtest.h>

#include "orvel-syntax/node.h"
#include "support/expect.h"

using namespace orvel::syntax;

namespace {

SyntaxNode leaf(SyntaxKind k, std::string_view t) { return SyntaxNode::leaf(k, t); }

// (Markup (Text "ab") (Strong (Star "*") (Text "c") (Star "*")) (Space " "))
SyntaxNode sample() {
  // Inner nodes take their children by move, so the tree is built from the inside out. The text is
  // `ab*c* `, with Strong covering offsets 2 to 5; the tests below rely on these positions.
  std::vector<SyntaxNode> strong;
  strong.push_back(leaf(SyntaxKind::Star, "*"));
  strong.push_back(leaf(SyntaxKind::Text, "c"));
  strong.push_back(leaf(SyntaxKind::Star, "*"));
  std::vector<SyntaxNode> kids;
  kids.push_back(leaf(SyntaxKind::Text, "ab"));
  kids.push_back(SyntaxNode::inner(SyntaxKind::Strong, std::move(strong)));
  kids.push_back(leaf(SyntaxKind::Space, " "));
  return SyntaxNode::inner(SyntaxKind::Markup, std::move(kids));
}

TEST(Node, IsSmallAndCountsItsSubtree) {
  static_assert(sizeof(SyntaxNode) <= 32);
  auto root = sample();
  // Two for `ab`, three for Strong and one for the space.
  EXPECT_EQ(root.len(), 6u);
  // The node counts itself: root, Text, Strong, its three children and Space.
  EXPECT_EQ(root.descendants(), 7u);
  EXPECT_EQ(root.full_text(), "ab*c* ");
  // An inner node has no text of its own; full_text joins the leaves below it.
  EXPECT_TRUE(root.text().empty());
  EXPECT_FALSE(root.erroneous());
  // A hundred characters cannot fit in a node of at most 32 bytes, so this text lives outside the
  // node and the copy must still reach it.
  auto long_leaf = leaf(SyntaxKind::Text, std::string(100, 'x'));
  auto copy = long_leaf;
  EXPECT_EQ(copy.text(), std::string(100, 'x'));
}

TEST(Node, EmptyRootNumbering) {
  auto root = SyntaxNode::inner(SyntaxKind::Markup, {});
  EXPECT_EQ(root.len(), 0u);
  // One even without children, so an empty root still takes a number.
  EXPECT_EQ(root.descendants(), 1u);
  ASSERT_TRUE(root.numberize_root(FileId{1}).ok());
  EXPECT_EQ(root.span().number(), (std::uint64_t{1} << 45) + 1);
  EXPECT_EQ(root.upper(), std::uint64_t{1} << 47);
}

TEST(Node, NumberingStrideAndFailure) {
  auto root = sample();  // 7 nodes
  // Seven nodes share the width by whole division, so 7, 10 and 13 all give a step of 1 and the
  // root gets (200 + 1) / 2 = 100.
  for (std::uint64_t width : {7u, 10u, 13u}) {
    auto copy = root;
    ASSERT_TRUE(copy.numberize(FileId{1}, 100, 100 + width).ok()) << width;
    EXPECT_EQ(copy.span().number(), (2 * 100 + width / 7) / 2);
    // The original shares nothing that numbering touched.
    EXPECT_TRUE(root.span().is_detached());
    EXPECT_TRUE(root.children()[0].span().is_detached());
  }
  auto copy = root;
  // A width of 6 is too small for seven nodes to get a number each, so numbering reports failure.
  EXPECT_FALSE(copy.numberize(FileId{1}, 100, 106).ok());
}

TEST(Node, NumbersOrderAndLookups) {
  auto root = sample();
  ASSERT_TRUE(root.numberize_root(FileId{2}).ok());
  LinkedNode linked(root);
  // Every node is found by its number; numbers grow in document order and
  // each lies inside its parent's interval.
  std::vector<LinkedNode> all{linked};
  // The list grows while it is walked, which visits the tree level by level. It goes by index
  // because push_back may move the elements and would break iterators.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (auto& c : all[i].children()) all.push_back(c);
  for (const auto& n : all) {
    auto hit = linked.find(n.get().span().number());
    ASSERT_TRUE(hit.has_value());
    // Compares addresses, since the two stars have the same kind and text and only identity and
    // offset tell them apart.
    EXPECT_EQ(&hit->get(), &n.get());
    EXPECT_EQ(hit->offset(), n.offset());
    if (n.parent()) {
      EXPECT_GT(n.get().span().number(), n.parent()->get().span().number());
      EXPECT_LT(n.get().span().number(), n.parent()->get().upper());
    }
  }
  EXPECT_FALSE(linked.find(3).has_value());
  EXPECT_EQ(&linked.find(root.span().number())->get(), &root);
  // The range of the whole Strong node finds Strong, not its first child.
  auto strong = linked.find_range(2, 5);
  ASSERT_TRUE(strong);
  EXPECT_EQ(strong->get().kind(), SyntaxKind::Strong);
  EXPECT_EQ(linked.find_range(3, 4)->get().text(), "c");
  // From 1 to 3 is `b*`, which starts inside one node and ends inside another, so no node matches.
  EXPECT_FALSE(linked.find_range(1, 3).has_value());
}

// Stepping child by child and sibling by sibling, both ways, meets the same
// nodes at the same indices and offsets as linking a whole row of children.
TEST(Node, SingleStepsMatchLinkedChildren) {
  auto root = sample();
  std::vector<LinkedNode> all{LinkedNode(root)};
  for (std::size_t i = 0; i < all.size(); ++i) {
    auto kids = all[i].children();
    std::vector<LinkedNode> forward, backward;
    for (auto c = all[i].first_child(); c; c = c->next()) forward.push_back(*c);
    // Walks from the last child back but inserts at the front, so both lists end up in document
    // order. For a leaf both stay empty.
    for (auto c = all[i].last_child(); c; c = c->prev()) backward.insert(backward.begin(), *c);
    for (const auto* row : {&forward, &backward}) {
      ASSERT_EQ(row->size(), kids.size());
      for (std::size_t k = 0; k < kids.size(); ++k) {
        EXPECT_EQ(&(*row)[k].get(), &kids[k].get());
        EXPECT_EQ((*row)[k].index(), k);
        EXPECT_EQ((*row)[k].offset(), kids[k].offset());
        EXPECT_EQ(&(*row)[k].parent()->get(), &all[i].get());
      }
    }
    for (auto& c : kids) all.push_back(c);
  }
  EXPECT_FALSE(LinkedNode(root).next().has_value());
  EXPECT_FALSE(LinkedNode(root).prev().has_value());
}

TEST(Node, ErrorsWarningsAndHints) {
  auto let = leaf(SyntaxKind::Let, "let");
  let.expected_found("pattern");
  EXPECT_EQ(let.kind(), SyntaxKind::Error);
  EXPECT_EQ(let.message(), "expected pattern, found keyword `let`");
  ASSERT_EQ(let.hints().size(), 1u);
  EXPECT_EQ(let.hints()[0].text,
            "keyword `let` is not allowed as an identifier; try `let_` instead");
  // The first error wins: a node that is already an Error keeps its message and gains no second
  // hint.
  let.expected_found("identifier");  // already an error: unchanged
  EXPECT_EQ(let.hints().size(), 1u);

  auto expr = leaf(SyntaxKind::Let, "let");
  // The hint about `let_` comes only where a name could stand, not for an expression.
  expr.expected_found("expression");
  EXPECT_TRUE(expr.hints().empty());

  auto warned = leaf(SyntaxKind::Text, "abc");
  // Unlike an error, a warning leaves kind, text and length alone, and the hint added next belongs
  // to it.
  warned.attach_warning("careful");
  warned.add_hint("look");
  EXPECT_EQ(warned.kind(), SyntaxKind::Text);
  EXPECT_EQ(warned.text(), "abc");
  EXPECT_EQ(warned.len(), 3u);
  EXPECT_FALSE(warned.erroneous());
  EXPECT_TRUE(warned.is_leaf());
  std::vector<SyntaxNode> kids{warned, let};
  auto parent = SyntaxNode::inner(SyntaxKind::Markup, std::move(kids));
  EXPECT_TRUE(parent.has_warnings());
  EXPECT_TRUE(parent.erroneous());
  auto diags = collect_diagnostics(parent);
  ASSERT_EQ(diags.size(), 2u);
  EXPECT_EQ(diags[0].severity, Severity::Warning);
  EXPECT_EQ(diags[0].message, "careful");
  EXPECT_EQ(diags[1].message, "expected pattern, found keyword `let`");

  auto plain = leaf(SyntaxKind::Text, "x");
  // A hint needs an error or a warning to belong to, and a plain leaf has neither.
  EXPECT_THROW(plain.add_hint("no"), support::InvariantFailure);
  auto err = SyntaxNode::error("bad", "x");
  EXPECT_THROW(err.convert_kind(SyntaxKind::Text), support::InvariantFailure);
  auto ranged = leaf(SyntaxKind::Text, "abc");
  // The range must lie within the three bytes and must not be empty: 1 to 4 runs past the end and
  // 2 to 2 covers nothing, while 1 to 3 below may end exactly at the end.
  EXPECT_THROW(ranged.attach_ranged_warning(1, 4, "w"), support::InvariantFailure);
  EXPECT_THROW(ranged.attach_ranged_warning(2, 2, "w"), support::InvariantFailure);
  ranged.attach_ranged_warning(1, 3, "w");
  EXPECT_EQ(ranged.warning_range(), SubRange::of(1, 3));
}

TEST(Node, ConvertToErrorKeepsFirstMessage) {
  auto root = sample();
  root.convert_to_error("first");
  // The subtree becomes one error, but the source text it covered is kept in full.
  EXPECT_EQ(root.text(), "ab*c* ");
  root.convert_to_error("second");
  EXPECT_EQ(root.message(), "first");
}

}  // namespace
