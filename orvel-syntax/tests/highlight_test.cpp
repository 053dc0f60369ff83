/*
 * Checks which highlight tag a syntax node gets, first on small snippets and then over whole
 * documents. Tags come from highlight_tag_of_node, which works on linked nodes because the answer
 * can depend on parents and neighbours. The last test uses that slow way as the reference: it
 * writes both walks into text logs through LeafLog and compares the strings. The document tests
 * read files relative to the test directory, so they need the repository's folders in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "orvel-syntax/highlight.h"
#include "orvel-syntax/highlight_walk.h"
#include "orvel-syntax/lexer.h"
#include "orvel-syntax/parser.h"
#include "support/test_paths.h"

using namespace orvel::syntax;

namespace {

// The tag of the first node (in document order) of `kind` whose text is
// `text` (inner nodes match on their full text).
std::string tag_of(const SyntaxNode& root, SyntaxKind kind, std::string_view text) {
  // A std::function, so that the lambda can call itself.
  std::function<std::optional<std::string>(const LinkedNode&)> visit =
      [&](const LinkedNode& n) -> std::optional<std::string> {
    if (n.get().kind() == kind && n.get().full_text() == text) {
      auto tag = highlight_tag_of_node(n);
      // "-" means the node was found but has no tag; "missing", below, means no such node. A table
      // row with a wrong kind or text thus cannot pass for an untagged one.
      return tag ? std::string(highlight_tag_name(*tag)) : "-";
    }
    // An engaged result ends the search, so later nodes with the same kind and text are not looked
    // at.
    for (const auto& c : n.children())
      if (auto t = visit(c)) return t;
    return std::nullopt;
  };
  return visit(LinkedNode(root)).value_or("missing");
}

TEST(Highlight, Examples) {
  using K = SyntaxKind;
  // Many rows come in pairs where one token changes tag with its surroundings. A star is an
  // operator in `a * b` but has no tag of its own as the mark of `*strong*`, and the space in `#f
  // (x)` ends the expression before the parentheses, so f is no longer a function.
  struct Case {
    const char* source;
    LexMode mode;
    K kind;
    const char* text;
    const char* tag;
  } cases[] = {
      {"#f(x)", LexMode::Markup, K::Ident, "f", "Function"},
      {"#f(x)", LexMode::Markup, K::Hash, "#", "Function"},
      {"#f (x)", LexMode::Markup, K::Ident, "f", "Interpolated"},
      {"#x", LexMode::Markup, K::Ident, "x", "Interpolated"},
      {"#x", LexMode::Markup, K::Hash, "#", "Interpolated"},
      {"#x.y", LexMode::Markup, K::Ident, "y", "Interpolated"},
      {"a.b", LexMode::Code, K::Ident, "b", "-"},
      {"f(a).b", LexMode::Code, K::Ident, "b", "-"},
      // The hash is looked for before the whole field access, not the field.
      {"#f(a).b", LexMode::Markup, K::Ident, "b", "Interpolated"},
      {"#let f(x) = x", LexMode::Markup, K::Hash, "#", "Keyword"},
      {"#let f(x) = x", LexMode::Markup, K::Let, "let", "Keyword"},
      {"#let f(x) = x", LexMode::Markup, K::Ident, "f", "Function"},
      {"#show heading: it => it", LexMode::Markup, K::Ident, "heading", "Function"},
      {"*strong*", LexMode::Markup, K::Strong, "*strong*", "Strong"},
      {"*strong*", LexMode::Markup, K::Star, "*", "-"},
      {"a * b", LexMode::Code, K::Star, "*", "Operator"},
      {"= Title", LexMode::Markup, K::Heading, "= Title", "Heading"},
      {"= Title", LexMode::Markup, K::HeadingMarker, "=", "-"},
      {"x = 1", LexMode::Code, K::Eq, "=", "Operator"},
      {"$x_1$", LexMode::Markup, K::Underscore, "_", "MathOperator"},
      {"$x_1$", LexMode::Markup, K::Dollar, "$", "MathDelimiter"},
      {"$a/b$", LexMode::Markup, K::Slash, "/", "MathOperator"},
      {"$(a+b)/2$", LexMode::Markup, K::LeftParen, "(", "MathPunctuation"},
      {"$fn(x)$", LexMode::Markup, K::MathIdent, "fn", "Function"},
      {"$alpha$", LexMode::Markup, K::MathIdent, "alpha", "Interpolated"},
      {"/ Term: description", LexMode::Markup, K::Markup, "Term", "ListTerm"},
      {"/ Term: description", LexMode::Markup, K::TermMarker, "/", "ListMarker"},
      {"#)", LexMode::Markup, K::Error, ")", "Error"},
      {"// note", LexMode::Markup, K::LineComment, "// note", "Comment"},
      {"a\nb", LexMode::Markup, K::Space, "\n", "-"},
      {"(1, \"s\", none)", LexMode::Code, K::Int, "1", "Number"},
      {"(1, \"s\", none)", LexMode::Code, K::Str, "\"s\"", "String"},
      {"(1, \"s\", none)", LexMode::Code, K::None, "none", "Keyword"},
      {"(1, \"s\", none)", LexMode::Code, K::LeftParen, "(", "Punctuation"},
  };
  for (const auto& c : cases) {
    // The mode picks the parser: `a.b` is a field access in code, while in markup it would be
    // plain text.
    SyntaxNode root = c.mode == LexMode::Code ? parse_code(c.source) : parse_markup(c.source);
    EXPECT_EQ(tag_of(root, c.kind, c.text), c.tag) << c.source << " / " << c.text;
  }
  // A lone node has no parent kind.
  SyntaxNode star = SyntaxNode::leaf(SyntaxKind::Star, "*");
  // With no parent to say otherwise, the star gets the tag it has in `a * b`.
  EXPECT_EQ(highlight_tag_of_node(LinkedNode(star)), HighlightTag::Operator);
}

TEST(Highlight, NavigationOffsets) {
  SyntaxNode root = parse_code("f(a, /* c */ b)");
  LinkedNode linked(root);
  auto first = leftmost_leaf(linked);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get().text(), "f");
  std::string texts;
  std::vector<std::size_t> offsets;
  // next_leaf gives nothing after the last leaf, which ends the loop.
  for (auto l = first; l; l = next_leaf(*l)) {
    texts += std::string(l->get().text()) + "|";
    offsets.push_back(l->offset());
  }
  EXPECT_EQ(texts, "f|(|a|,|b|)|");
  // Spaces and comments are passed over as leaves but still count in the offsets: the comma is at
  // 3, then a space, seven bytes of comment and another space put b at 13.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 2, 3, 13, 14}));
  auto last = rightmost_leaf(linked);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->offset(), 14u);
  // Going back skips the same text, so the comma comes right before b.
  EXPECT_EQ(prev_leaf(*last)->get().text(), "b");
  EXPECT_EQ(prev_leaf(*prev_leaf(*last))->get().text(), ",");
}

// Over a template-sized document, every leaf of a kind that always has a
// class gets it, and every identifier of embedded code is highlighted.
TEST(Highlight, TemplateDocument) {
  std::ifstream in(support::test_dir("/fixtures/template.orv"));
  ASSERT_TRUE(in) << "missing fixture: " << support::test_dir("/fixtures/template.orv");
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  // Keeps a nearly empty fixture from passing the loops below without testing much.
  ASSERT_GT(text.size(), 1000u);
  SyntaxNode root = parse_markup(text);
  // The tree must hold each byte of the source, spaces and comments included, or the offsets
  // reported below would be off.
  ASSERT_EQ(root.full_text(), text);
  EXPECT_FALSE(root.erroneous()) << dump_highlighted(root);
  std::size_t tagged = 0, leaves = 0;
  std::function<void(const LinkedNode&)> walk = [&](const LinkedNode& n) {
    for (const auto& c : n.children()) walk(c);
    // Inner nodes just pass the walk on; the two counts are of leaves.
    if (n.get().is_inner()) return;
    ++leaves;
    SyntaxKind k = n.get().kind();
    auto tag = highlight_tag_of_node(n);
    if (tag) ++tagged;
    // Star, Eq, parentheses and the like are left out because their tag can depend on the parent.
    bool always = is_keyword(k) || k == SyntaxKind::Int || k == SyntaxKind::Float ||
                  k == SyntaxKind::Numeric || k == SyntaxKind::Str || k == SyntaxKind::Bool ||
                  k == SyntaxKind::LineComment || k == SyntaxKind::BlockComment ||
                  k == SyntaxKind::Comma || k == SyntaxKind::Colon || k == SyntaxKind::LeftBrace ||
                  k == SyntaxKind::RightBrace || k == SyntaxKind::Escape ||
                  k == SyntaxKind::Shorthand || k == SyntaxKind::Label || k == SyntaxKind::Link ||
                  k == SyntaxKind::Dollar || k == SyntaxKind::ListMarker ||
                  k == SyntaxKind::EnumMarker;
    if (always) {
      EXPECT_TRUE(tag) << kind_name(k) << " at " << n.offset();
    }
    // Identifiers right after a hash are always highlighted.
    if (k == SyntaxKind::Ident) {
      auto prev = prev_leaf(n);
      // There is no previous leaf at the start of the document.
      if (prev && prev->get().kind() == SyntaxKind::Hash) {
        EXPECT_TRUE(tag) << n.offset();
      }
    }
  };
  walk(LinkedNode(root));
  // More than a third, in whole numbers: of 300 leaves at least 101 must have a tag.
  EXPECT_GT(tagged * 3, leaves);  // a real share of the leaves carry classes
  std::string dump = dump_highlighted(root);
  // The dump puts the tag's name before the quoted text, so these two need a `let` and a call of
  // `json` in the fixture.
  EXPECT_NE(dump.find(" Keyword \"let\""), std::string::npos);
  EXPECT_NE(dump.find(" Function \"json\""), std::string::npos);
}

// Each leaf of a walk as "offset+len tags" (tags outermost first), one per line.
class LeafLog final : public HighlightVisitor {
 public:
  // The stack holds the tags open at this point. Each leave must match an earlier enter, since
  // popping an empty vector is undefined.
  void enter(HighlightTag tag) override { tags_.push_back(tag); }
  void leave() override { tags_.pop_back(); }
  void leaf(const SyntaxNode& node, std::size_t offset) override {
    // A one-byte leaf at offset 2 inside a heading gives "2+1 Heading"; without open tags the line
    // has no space, which the count at the end of the last test relies on.
    out += std::to_string(offset) + "+" + std::to_string(node.len());
    for (HighlightTag t : tags_) out += " " + std::string(highlight_tag_name(t));
    out += '\n';
  }
  std::string out;

 private:
  std::vector<HighlightTag> tags_;
};

// The same log made the linked way: every child asked for its tag.
void linked_walk(const LinkedNode& node, LeafLog& log) {
  // The node passed in is not asked for its own tag, so the root's would not show up. A node
  // without children is logged as a leaf even if its kind is an inner one, and the plain walk has
  // to do the same.
  auto child = node.first_child();
  if (!child) {
    log.leaf(node.get(), node.offset());
    return;
  }
  for (; child; child = child->next()) {
    auto tag = highlight_tag_of_node(*child);
    // The tag stays open for the whole subtree, which is how a leaf comes to list its ancestors'
    // tags, outermost first.
    if (tag) log.enter(*tag);
    linked_walk(*child, log);
    if (tag) log.leave();
  }
}

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are in the file. One that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The walk over plain nodes gives every leaf the tags of the linked walk,
// over every document the repository's tests hold, in all three modes.
TEST(Highlight, PlainWalkKeepsTheLinkedTags) {
  namespace fs = std::filesystem;
  const fs::path here = support::test_dir();
  // Besides the files: each kind whose tag asks only its parent, under and
  // outside the parent that changes it.
  std::vector<std::string> texts = {"", "#", "a", "$", "#let", "= x\n", "/ a: b", "#f(x)[y].z",
                                    "$f(x)/y_z (a)$", "*a* #(1 * 2 / 3) _b_", "/ t: [x]\n/ u",
                                    "== h = i\n#let x = 1",
                                    // A hash takes the tag of the first leaf of what follows it.
                                    "#none #auto #true #1 #2.5 #12pt #\"s\" #{x} #[y] #(1) #(a: 1)",
                                    "#x.y #f(x) #f[x] #-1 #not a #let a = 1 #set f() #show: x",
                                    "#context x #if a {} #while a {} #for x in y {} #break",
                                    "#continue #return #import \"a\" #include \"b\" # x #", "#=",
                                    "#(x) #[#x] #{#x}", "$#x #f(y) #1$"};
  const fs::path folders[] = {here / "fixtures", here / "../fuzz/corpus",
                              here / "../../tools/orvel/tests",
                              here / "../../orvel-library/src/text/highlight/syntaxes"};
  for (const fs::path& folder : folders) {
    // Checked first because the iterator would throw on a folder that is not there.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      auto ext = entry.path().extension();
      // Not all of these hold markup, but both walks must agree on any tree, one full of errors
      // included.
      if (entry.is_regular_file() &&
          (ext == ".orv" || ext == ".golden" || ext == ".out" || ext == ".sublime-syntax"))
        texts.push_back(read_file(entry.path()));
    }
  }
  // Catches a filter or folder that no longer finds the files, which would leave little more than
  // the snippets above.
  ASSERT_GT(texts.size(), 800u);
  std::size_t tagged = 0;
  for (const std::string& text : texts) {
    for (LexMode mode : {LexMode::Markup, LexMode::Code, LexMode::Math}) {
      SyntaxNode root = mode == LexMode::Code   ? parse_code(text)
                        : mode == LexMode::Math ? parse_math(text)
                                                : parse_markup(text);
      // New logs for each tree, since `out` only grows.
      LeafLog linked, plain, direct;
      linked_walk(LinkedNode(root), linked);
      walk_highlighted(root, plain);
      // Stops at the first difference and shows the start of the text, as whole documents would
      // flood the output.
      ASSERT_EQ(plain.out, linked.out) << text.substr(0, 200);
      // The same walk with the visitor's own calls made directly.
      walk_highlighted_with(root, direct);
      ASSERT_EQ(direct.out, linked.out) << text.substr(0, 200);
      // Adds one for a tree in which at least one leaf has a tag.
      tagged += plain.out.find(' ') != std::string::npos;
    }
  }
  // Each text makes three trees, so more than a third of the trees must have a tag; otherwise the
  // logs could agree by being bare.
  EXPECT_GT(tagged, texts.size());  // the documents do carry tags
}

}  // namespace
