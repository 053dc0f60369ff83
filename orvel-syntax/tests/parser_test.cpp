/*
 * Runs whole parses and checks the resulting trees from several sides: printed dumps against a
 * golden fixture, exact child kinds and diagnostics, and structural rules on random text. The
 * helper parse() picks the entry point for a lexing mode, and check_tree() builds on it to test
 * losslessness and span lookup for one input. Tests that care about structure assert their own
 * expectation first and then often pass the same text to check_tree(). Its ASSERT failures end
 * only that call, so a test's loop goes on, and SCOPED_TRACE ties a failure to its text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-syntax/dump.h"
#include "orvel-syntax/parser.h"
#include "orvel-syntax/source.h"
#include "support/test_paths.h"

using namespace orvel::syntax;

namespace {

struct Golden {
  std::string name;
  LexMode mode = LexMode::Markup;
  std::string input;
  std::string expected;
};

// Cases of tests/fixtures/parse.golden: "=== name [mode]", the input, a line
// "---", then the printed tree and diagnostics up to the next case.
std::vector<Golden> read_goldens() {
  std::ifstream in(support::test_dir("/fixtures/parse.golden"), std::ios::binary);
  // A non-void function can't use ASSERT, so a missing file only records a failure here and yields
  // no cases.
  EXPECT_TRUE(in) << "missing fixture: " << support::test_dir("/fixtures/parse.golden");
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  std::vector<Golden> out;
  std::size_t pos = 0;
  while ((pos = text.find("=== ", pos)) != std::string::npos) {
    std::size_t eol = text.find('\n', pos);
    Golden g;
    // The suffix stays part of the name, so a failure message also shows the mode.
    g.name = text.substr(pos + 4, eol - pos - 4);
    if (g.name.ends_with(" [code]")) g.mode = LexMode::Code;
    if (g.name.ends_with(" [math]")) g.mode = LexMode::Math;
    // The search starts on the header's own newline, so that newline can also open the separator
    // when a case has no input.
    std::size_t sep = text.find("\n---\n", eol);
    // With empty input sep equals eol, and sep - eol - 1 would wrap to the largest size and take
    // the rest of the file. For "=== a\nx\n---\n", eol is 5 and sep is 7, giving "x" without its
    // line end.
    g.input = sep > eol ? text.substr(eol + 1, sep - eol - 1) : "";
    // Offset sep + 4 is the newline that ends the "---" line, so a case with empty expected output
    // still finds the header right after it. Input is skipped by then and may itself hold a line
    // starting with "=== ".
    std::size_t next = text.find("\n=== ", sep + 4);
    // Adding 1 leaves the final newline in the expected text and puts the next search exactly on
    // the following header.
    std::size_t end = next == std::string::npos ? text.size() : next + 1;
    g.expected = text.substr(sep + 5, end - sep - 5);
    out.push_back(std::move(g));
    pos = end;
  }
  return out;
}

TEST(Parser, GoldenTrees) {
  auto goldens = read_goldens();
  // Without this floor, a missing or cut-off fixture would let the loop below pass with little or
  // nothing compared.
  ASSERT_GT(goldens.size(), 40u);
  for (const auto& g : goldens) EXPECT_EQ(dump_parsed(g.input, g.mode), g.expected) << g.name;
}

SyntaxNode parse(std::string_view text, LexMode mode) {
  switch (mode) {
    case LexMode::Code:
      return parse_code(text);
    case LexMode::Math:
      return parse_math(text);
    case LexMode::Markup:
      return parse_markup(text);
  }
  // Reached only for a value outside the three enumerators; the switch has no default.
  return parse_markup(text);
}

std::size_t count_message(const SyntaxNode& root, std::string_view message) {
  std::size_t n = 0;
  // The comparison adds 0 or 1, and the message must match in full, not as a substring.
  for (const auto& d : collect_diagnostics(root)) n += d.message == message;
  return n;
}

// The tree holds every byte, every node's number lies inside its parent's
// interval and every node is found by its span.
void check_tree(std::string_view text, LexMode mode) {
  SyntaxNode root = parse(text, mode);
  ASSERT_EQ(root.full_text(), text);
  // Numbers must be assigned before the walk, since the interval checks and find() below both rest
  // on them.
  ASSERT_TRUE(root.numberize_root(FileId{1}).ok());
  LinkedNode linked(root);
  std::vector<LinkedNode> all{linked};
  // The list grows while it is walked, so it goes by index; iterators would not survive push_back.
  // Parents come before their children, level by level.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& n = all[i];
    if (n.parent()) {
      ASSERT_GT(n.get().span().number(), n.parent()->get().span().number());
      ASSERT_LT(n.get().span().number(), n.parent()->get().upper());
    }
    auto hit = linked.find(n.get().span().number());
    // Addresses are compared, not contents, so finding an equal-looking node elsewhere in the tree
    // fails.
    ASSERT_TRUE(hit && &hit->get() == &n.get());
    for (auto& c : n.children()) all.push_back(c);
  }
}

TEST(Parser, RandomInputsStayLossless) {
  // The pieces favour trouble: delimiters that may stay unclosed, comment and raw markers,
  // unfinished numbers such as "0x", and the byte \xff, which is not valid UTF-8.
  const std::string pieces[] = {
      "*",    "_",      "#",      "$",       "[",     "]",          "(",    ")",  "{",   "}",
      "=",    "- ",     "+ ",     "/ ",      ":",     "\n",         "\n\n", "  ", "let", "set",
      "show", "if",     "else",   "for",     "in",    "=>",         "..",   ",",  ";",   "a",
      "bc",   "1",      "2pt",    "\"s\"",   "`r`",   "```x\ny```", "<l>",  "@r", "\\",  "^",
      "'",    "!",      ".",      "x.y",     "//c\n", "/*c*/",      "&",    "|",  "√",   "é",
      "not",  "import", "return", "context", "\xff",  "0x",         "1e"};
  // The fixed seed and plain remainders, instead of a library distribution, give the same texts on
  // each run and platform. A length of 0 is possible, so empty input can be drawn too.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    for (LexMode mode : {LexMode::Markup, LexMode::Code, LexMode::Math}) {
      SCOPED_TRACE(text);
      check_tree(text, mode);
    }
  }
}

TEST(Parser, DepthLimit) {
  std::string delims;
  // Alternating the two delimiters makes each one open a new level instead of closing the one just
  // before it.
  for (int i = 0; i < 300; ++i) delims += i % 2 ? '_' : '*';
  std::string text = delims + "\n\nafter *this*";
  SyntaxNode root = parse_markup(text);
  EXPECT_EQ(root.full_text(), text);
  EXPECT_EQ(count_message(root, "maximum parsing depth exceeded"), 1u);
  auto kids = root.children();
  ASSERT_GE(kids.size(), 2u);
  // The paragraph after the blank line must parse normally, which shows that hitting the limit
  // does not spoil the text that follows.
  EXPECT_EQ(kids.back().kind(), SyntaxKind::Strong);
  EXPECT_FALSE(kids.back().erroneous());

  std::string parens = std::string(300, '(') + "x" + std::string(300, ')');
  SyntaxNode code = parse_code(parens);
  EXPECT_EQ(code.full_text(), parens);
  EXPECT_EQ(count_message(code, "maximum parsing depth exceeded"), 1u);
  // The 300 closing parentheses must not add errors of their own to the single depth message.
  EXPECT_EQ(collect_diagnostics(code).size(), 1u);
  check_tree(parens, LexMode::Code);
}

TEST(Parser, TokenAfterAClosedGroupIsReadInTheOuterMode) {
  // Each text goes on, right after a closing delimiter, with a token that
  // the group's own mode would read otherwise.
  struct Case {
    std::string text;
    LexMode mode;
    std::vector<SyntaxKind> kids;  // of the root
  };
  using K = SyntaxKind;
  // In "$x$_y_", for example, math would read the underscore as a subscript, while markup opens
  // emphasis. The two Code cases with K::Error put two expressions side by side with no separator.
  const Case cases[] = {
      {"$x$_y_", LexMode::Markup, {K::Equation, K::Emph}},
      {"$[x]$*a*", LexMode::Markup, {K::Equation, K::Strong}},
      {"#{1}*b*", LexMode::Markup, {K::Hash, K::CodeBlock, K::Strong}},
      {"#[x]_y_", LexMode::Markup, {K::Hash, K::ContentBlock, K::Emph}},
      {"#f[a]$x$", LexMode::Markup, {K::Hash, K::FuncCall, K::Equation}},
      {"#{}\n= H", LexMode::Markup, {K::Hash, K::CodeBlock, K::Space, K::Heading}},
      {"$x$ + 1", LexMode::Code, {K::Binary}},
      {"{1}\"s\"", LexMode::Code, {K::CodeBlock, K::Error, K::Str}},
      {"[*a*]_b", LexMode::Code, {K::ContentBlock, K::Error, K::Ident}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse(c.text, c.mode);
    std::vector<SyntaxKind> kids;
    for (const SyntaxNode& kid : root.children()) kids.push_back(kid.kind());
    EXPECT_EQ(kids, c.kids);
    check_tree(c.text, c.mode);
  }
}

TEST(Parser, GroupsBeforeAnArrow) {
  // A group is a closure's parameters only when `=>` follows it on its line.
  struct Case {
    std::string text;
    LexMode mode;
    bool closure;
    std::vector<std::string> diagnostics;
  };
  // A line break before the arrow rules out a closure in both modes, but only code reports it: in
  // markup the `#let` ends at the newline and the rest is plain content. A missing body or a bad
  // parameter still gives a closure, with a diagnostic.
  const Case cases[] = {
      {"(a, b) => a", LexMode::Code, true, {}},
      {"() => 1", LexMode::Code, true, {}},
      {"{(a , b) => a}", LexMode::Code, true, {}},
      {"(a, /* c */ b) => a", LexMode::Code, true, {}},
      {"(a, a) => a", LexMode::Code, true, {"duplicate parameter: a"}},
      {"(a, in) => 1", LexMode::Code, true, {"unexpected keyword `in`"}},
      {"(a-b) => a-b", LexMode::Code, true, {}},
      {"(\xC3\xA9) => 1", LexMode::Code, true, {}},
      {"(a)\t=> a", LexMode::Code, true, {}},
      {"(a) =>", LexMode::Code, true, {"expected expression"}},
      {"(a, b) = (1, 2)", LexMode::Code, false, {}},
      {"(a, b)\n=> a", LexMode::Code, false, {"unexpected arrow"}},
      {"#let f = (x) => x", LexMode::Markup, true, {}},
      {"#let f = (a, b)\n=> 1", LexMode::Markup, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse(c.text, c.mode);
    // Searching the dump finds a closure at any depth, as needed for those inside braces or a
    // `#let`.
    EXPECT_EQ(dump_tree(root).find("(Closure") != std::string::npos, c.closure);
    std::vector<std::string> messages;
    for (const auto& d : collect_diagnostics(root)) messages.push_back(d.message);
    EXPECT_EQ(messages, c.diagnostics);
    check_tree(c.text, c.mode);
  }
}

TEST(Parser, MemoHitMatchesFreshParse) {
  // The inner closure is reparsed from the memo when the outer group turns
  // out to be a parameter list; the tree must equal a parse without it.
  std::string nested = "(f: (g: (x) => x) => g) => f";
  SyntaxNode a = parse_code(nested);
  EXPECT_EQ(a.full_text(), nested);
  EXPECT_TRUE(collect_diagnostics(a).empty());
  auto closure = a.children()[0];
  ASSERT_EQ(closure.kind(), SyntaxKind::Closure);
  auto params = closure.children()[0];
  ASSERT_EQ(params.kind(), SyntaxKind::Params);
  // The default of `f` is the same closure tree a fresh parse of the group gives.
  SyntaxNode b = parse_code("(g: (x) => x) => g");
  // Child 1 of the parameters follows the opening parenthesis and is the pair for `f`; its
  // children are the name, the colon, a space and then the default value at index 3.
  EXPECT_EQ(dump_tree(params.children()[1].children()[3]), dump_tree(b.children()[0]));
}

TEST(Parser, SourceFileResolvesSpans) {
  std::string text = "= Head\n#let x = 1\nbody";
  auto source = SourceFile::parse(FileId{9}, text);
  EXPECT_EQ(source.root().full_text(), text);
  EXPECT_EQ(source.lines().line_count(), 3u);
  SourceLookup world = [&](FileId) { return std::optional<SourceFile>(source); };
  const SyntaxNode& last = source.root().children().back();
  // The last node is "body", the final 4 of 22 bytes, so its span must resolve to 18..22.
  EXPECT_EQ(span_byte_range(world, last.span()), (ByteRange{text.size() - 4, text.size()}));
}

}  // namespace
