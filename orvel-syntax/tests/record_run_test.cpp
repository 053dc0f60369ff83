#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../src/record_run.h"
#include "orvel-syntax/node.h"

using namespace orvel::syntax;
using orvel::syntax::detail::RecordRun;

namespace {

// An inner node of `n` leaves spelling `tag` and the leaf's index.
SyntaxNode numbered(std::size_t tag, std::size_t n) {
  std::vector<SyntaxNode> kids;
  for (std::size_t i = 0; i < n; ++i)
    kids.push_back(SyntaxNode::leaf(SyntaxKind::Text, std::to_string(tag) + ":" + std::to_string(i)));
  return SyntaxNode::inner(SyntaxKind::Markup, std::move(kids));
}

std::string expected_text(std::size_t tag, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::to_string(tag) + ":" + std::to_string(i);
  return out;
}

// Child counts from 0 to 40: records from 48 bytes to well past the carved
// limit, so blocks fill unevenly and some records take their own memory.
std::size_t width(std::size_t tag) { return (tag * 7) % 41; }

TEST(RecordRun, RecordsOutliveTheirRunTheirNeighboursAndTheirCopies) {
  std::vector<SyntaxNode> nodes;
  {
    RecordRun run;
    for (std::size_t t = 0; t < 600; ++t) nodes.push_back(numbered(t, width(t)));
    {
      // A nested run carves its own blocks; the outer one carries on after it.
      RecordRun inner;
      for (std::size_t t = 600; t < 700; ++t) nodes.push_back(numbered(t, width(t)));
    }
    for (std::size_t t = 700; t < 800; ++t) nodes.push_back(numbered(t, width(t)));
  }
  // Dropping neighbours in a mixed order frees blocks only with their last record.
  for (std::size_t t = 0; t < nodes.size(); t += 3) nodes[t] = SyntaxNode();
  for (std::size_t t = nodes.size(); t-- > 1;)
    if (t % 3 == 1) nodes[t] = SyntaxNode();
  // A copy made unique after the run takes a record of its own.
  SyntaxNode changed = nodes[2];
  if (!changed.children().empty()) changed.convert_child_kind(0, SyntaxKind::Space);
  for (std::size_t t = 0; t < nodes.size(); ++t) {
    if (t % 3 != 2) continue;
    EXPECT_EQ(nodes[t].full_text(), expected_text(t, width(t))) << t;
    EXPECT_EQ(nodes[t].children().size(), width(t)) << t;
  }
  EXPECT_EQ(changed.children()[0].kind(), SyntaxKind::Space);
  EXPECT_EQ(nodes[2].children()[0].kind(), SyntaxKind::Text);
}

TEST(RecordRun, ATreeGoesAsAWholeWhileSubtreesHeldElsewhereStay) {
  // Records of one tree fill many blocks (the root and the widest groups
  // take memory of their own); some subtrees have a second holder.
  std::vector<SyntaxNode> kept;
  std::vector<std::size_t> kept_tags;
  SyntaxNode root;
  {
    RecordRun run;
    std::vector<SyntaxNode> groups;
    for (std::size_t t = 0; t < 300; ++t) {
      std::vector<SyntaxNode> pair;
      pair.push_back(numbered(t, width(t)));
      pair.push_back(numbered(t + 1000, 2));
      groups.push_back(SyntaxNode::inner(SyntaxKind::Markup, std::move(pair)));
      if (t % 7 == 0) {
        kept.push_back(groups.back().children()[t % 2]);
        kept_tags.push_back(t % 2 ? t + 1000 : t);
      }
    }
    root = SyntaxNode::inner(SyntaxKind::Markup, std::move(groups));
  }
  root = SyntaxNode();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::size_t tag = kept_tags[i];
    EXPECT_EQ(kept[i].full_text(), expected_text(tag, tag >= 1000 ? 2 : width(tag))) << tag;
  }
}

TEST(RecordRun, RecordsMadeOnOneThreadGoOnAnother) {
  std::vector<SyntaxNode> nodes;
  {
    RecordRun run;
    for (std::size_t t = 0; t < 400; ++t) nodes.push_back(numbered(t, width(t)));
  }
  std::vector<SyntaxNode> shared = nodes;  // a second holder of every record
  std::thread other([moved = std::move(shared)]() mutable {
    // A run opened here does not take records made on the first thread.
    RecordRun run;
    SyntaxNode own = numbered(1000, 3);
    for (std::size_t t = 0; t < moved.size(); t += 2) moved[t] = SyntaxNode();
    EXPECT_EQ(own.full_text(), expected_text(1000, 3));
  });
  other.join();
  for (std::size_t t = 0; t < nodes.size(); ++t)
    EXPECT_EQ(nodes[t].full_text(), expected_text(t, width(t))) << t;
  nodes.clear();
}

}  // namespace
