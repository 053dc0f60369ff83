/*
 * Checks the HTML writer on node trees built by hand, and the naming of anchors on labelled
 * content. TreeBuilder links nodes by index into one vector, document() wraps the tree with its
 * anchors, and write_html_document turns that into a string, which is compared whole or cut down
 * by body_text. The anchor test needs no nodes: it fills the tree's list of located content and
 * calls html_assign_anchors directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-html/html_document.h"
#include "orvel-library/foundations/content.h"

using namespace orvel::html;
using namespace orvel::library;
using orvel::utils::pico_constant;

namespace {

// Builds a tree by hand: elements open and close around what is added
// between.
class TreeBuilder {
 public:
  // Leaves the new node's index on the stack, so what is added next becomes its child until
  // close() is called.
  TreeBuilder& open(const char* tag, std::vector<std::pair<const char*, const char*>> attrs = {}) {
    HtmlNode n;
    n.kind = HtmlNode::Kind::Element;
    n.tag = orvel::utils::intern_pico_string(tag);
    for (auto [k, v] : attrs) n.attrs.push(orvel::utils::intern_pico_string(k), Str(v));
    open_.push_back(add(std::move(n)));
    return *this;
  }
  // Only pops the stack; the node was linked into the tree when it was opened, so elements left
  // open at the end are still complete. Needs an open element.
  TreeBuilder& close() {
    open_.pop_back();
    return *this;
  }
  TreeBuilder& leaf(const char* tag) { return open(tag).close(); }
  TreeBuilder& text(const char* t) {
    HtmlNode n;
    n.kind = HtmlNode::Kind::Text;
    n.text = t;
    add(std::move(n));
    return *this;
  }
  // Markers are siblings among the ordinary nodes. A start and its end belong together by having
  // the same loc.
  TreeBuilder& marker(HtmlNode::Kind kind, uint64_t loc) {
    HtmlNode n;
    n.kind = kind;
    n.location = Location{{loc, 0}};
    add(std::move(n));
    return *this;
  }
  // Moves the tree out of the builder, so call it once, after the last node is added.
  HtmlDocument document(HtmlAnchors anchors = {}) {
    HtmlDocument d;
    d.tree = std::make_shared<HtmlTree>(std::move(tree_));
    d.anchors = std::move(anchors);
    return d;
  }
  HtmlTree tree_;

 private:
  uint32_t add(HtmlNode n) {
    uint32_t parent = open_.empty() ? kNoNode : open_.back();
    auto index = static_cast<uint32_t>(tree_.nodes.size());
    // Must come before the references below are taken, since growing the vector may move the nodes
    // they point into.
    tree_.nodes.push_back(std::move(n));
    uint32_t& first = parent == kNoNode ? tree_.first : tree_.nodes[parent].first_child;
    uint32_t& last = parent == kNoNode ? tree_.last : tree_.nodes[parent].last_child;
    // A first child sets both ends of the parent's list; a later one is hooked behind the old
    // last. With p at 0, em at 1 and a text at 2 after em is closed, p has first 1 and last 2, and
    // node 1 has next sibling 2.
    if (last == kNoNode)
      first = index;
    else
      tree_.nodes[last].next_sibling = index;
    last = index;
    return index;
  }
  std::vector<uint32_t> open_;
};

// What the writer puts inside a document-made body.
std::string body_text(const std::string& html) {
  // Six is the length of "<body>", so the opening tag must have no attributes.
  size_t from = html.find("<body>") + 6;
  return html.substr(from, html.find("</body>") - from);
}

TEST(HtmlWriter, EscapesTextAndAttributesButNotRawText) {
  // In attribute values quotes and ampersands are escaped but angle brackets stay. A textarea is
  // escaped like ordinary text, unlike script and style.
  TreeBuilder b;
  b.open("p", {{"title", "say \"hi\" & <go>"}}).text("<b> & c").close();
  b.open("script").text("if (a < b && c) {}").close();
  b.open("style").text("a > b { }").close();
  b.open("textarea").text("<x>").close();
  EXPECT_EQ(body_text(write_html_document(b.document())),
            "<p title=\"say &quot;hi&quot; &amp; <go>\">&lt;b&gt; &amp; c</p>"
            "<script>if (a < b && c) {}</script><style>a > b { }</style>"
            "<textarea>&lt;x&gt;</textarea>");
}

TEST(HtmlWriter, BlockChildrenGoOnLinesOfTheirOwnAndInlineOnesStayAsTheyAre) {
  TreeBuilder b;
  b.open("p").text("one ").open("em").text("two").close().close();
  // A div would normally get its own line, but whitespace added inside pre would be visible.
  b.open("pre").open("div").text("kept").close().close();
  b.leaf("br");
  EXPECT_EQ(body_text(write_html_document(b.document())),
            "<p>one <em>two</em></p><pre><div>kept</div></pre><br>");

  TreeBuilder blocks;
  blocks.open("ul").open("li").text("one").close().open("li").open("p").text("two").close()
      .leaf("hr").close().close();
  blocks.open("div").close();
  EXPECT_EQ(write_html_document(blocks.document()),
            "<!DOCTYPE html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"utf-8\">\n"
            "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "  </head>\n  <body>\n"
            "    <ul>\n      <li>one</li>\n      <li>\n        <p>two</p>\n        <hr>\n"
            "      </li>\n    </ul>\n    <div></div>\n  </body>\n</html>\n");
}

TEST(HtmlWriter, ADocumentMadeSkeletonIsWrittenAsItStands) {
  TreeBuilder b;
  // With its own html element the document gets neither the lang attribute nor the meta tags of
  // the default skeleton.
  b.open("html").open("head").open("title").text("T").close().close();
  b.open("body").text("x").close().close();
  EXPECT_EQ(write_html_document(b.document()),
            "<!DOCTYPE html>\n<html>\n  <head>\n    <title>T</title>\n  </head>\n"
            "  <body>x</body>\n</html>\n");
}

TEST(HtmlWriter, AnchorsNameTheFirstElementOrAnEmptySpanBeforeTheOutput) {
  using K = HtmlNode::Kind;
  TreeBuilder b;
  // 1: the element's first HTML element takes the id.
  b.marker(K::Start, 1).open("h2").text("A").close().marker(K::End, 1);
  // 2: that element has an id already.
  b.marker(K::Start, 2).open("div", {{"id", "own"}}).close().marker(K::End, 2);
  // 3: the output starts with text.
  b.marker(K::Start, 3).text("t").marker(K::End, 3);
  // 4: no output at all; 5: a second anchor of one element.
  b.marker(K::Start, 4).marker(K::End, 4);
  // Element 5 starts outside 6, so its anchor "e" takes the id of the p, and "f" has to go on an
  // empty span in front.
  b.marker(K::Start, 5).marker(K::Start, 6).open("p").close().marker(K::End, 6).marker(K::End, 5);
  HtmlAnchors anchors{{Location{{1, 0}}.hash, Str("a")}, {Location{{2, 0}}.hash, Str("b")},
                      {Location{{3, 0}}.hash, Str("c")}, {Location{{4, 0}}.hash, Str("d")},
                      {Location{{5, 0}}.hash, Str("e")}, {Location{{6, 0}}.hash, Str("f")}};
  EXPECT_EQ(body_text(write_html_document(b.document(anchors))),
            "<h2 id=\"a\">A</h2><span id=\"b\"></span><div id=\"own\"></div>"
            "<span id=\"c\"></span>t<span id=\"d\"></span>"
            "<span id=\"f\"></span><p id=\"e\"></p>");
}

TEST(HtmlWriter, HundredThousandNestedElementsAreWrittenWithBoundedIndentation) {
  // Without a cap, two spaces per level would add up to about 20 billion characters over the
  // opening and closing lines; the bound below is 15 million. Writing by recursion would also go
  // 100000 calls deep.
  constexpr int kDepth = 100000;
  TreeBuilder b;
  for (int i = 0; i < kDepth; ++i) b.open("div");
  b.text("x");
  std::string html = write_html_document(b.document());
  EXPECT_NE(html.find("<div>x</div>"), std::string::npos);
  // Each level adds at most a line of the capped indentation and its tags.
  EXPECT_LT(html.size(), static_cast<size_t>(kDepth) * 150);
  EXPECT_TRUE(html.ends_with("\n    </div>\n  </body>\n</html>\n"));
}

// A null label leaves the content unlabelled. The header is made unique before it is written to.
Value labelled(const char* label, uint64_t loc) {
  Value v = text_element_content(Str("x"));
  ContentHeader* h = make_content_unique(v);
  if (label) h->label = orvel::utils::intern_pico_string(label).id();
  h->location = Location{{loc, 0}};
  return v;
}

TEST(HtmlAnchors, LabelsNameTheirElementsAndTheRestAreNumbered) {
  HtmlTree tree;
  // Location 3 cannot use its label because of the space, and 4 repeats "intro", so both get
  // generated names. Location 2 has to skip "loc-1", which belongs to location 5 further on, so
  // labels must be known before names are generated.
  tree.located = {labelled("intro", 1), labelled(nullptr, 2), labelled("two words", 3),
                  labelled("intro", 4),  labelled("loc-1", 5),  labelled(nullptr, 6)};
  std::vector<Location> asked{Location{{2, 0}}, Location{{9, 0}}};
  HtmlAnchors anchors = html_assign_anchors(tree, asked);
  // Gives "-" for a location without an anchor.
  auto name = [&](uint64_t loc) -> std::string {
    auto it = anchors.find(Location{{loc, 0}}.hash);
    return it == anchors.end() ? "-" : it->second.str();
  };
  // The label "loc-1" keeps its name; the generated ones go round it.
  EXPECT_EQ(name(1), "intro");
  EXPECT_EQ(name(2), "loc-2");
  EXPECT_EQ(name(3), "loc-3");
  EXPECT_EQ(name(4), "loc-4");
  EXPECT_EQ(name(5), "loc-1");
  EXPECT_EQ(name(6), "-");  // neither labelled nor asked
  EXPECT_EQ(name(9), "-");  // asked, but not in the document
  EXPECT_EQ(anchors.size(), 5u);
}

}  // namespace
