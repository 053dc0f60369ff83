/*
 * Checks what the typed readers of syntax nodes return, on leaves built by hand where one token is
 * enough and on parsed snippets where structure matters. Tables pair inputs with expected values
 * and print the input when a row fails. Later tests look at trees whose spans have been replaced
 * as a whole, and at the text form of file keys.
 */
#include <gtest/gtest.h>

#include "orvel-syntax/ast.h"
#include "orvel-syntax/parser.h"

using namespace orvel::syntax;

namespace {

SyntaxNode leaf(SyntaxKind k, std::string_view t) { return SyntaxNode::leaf(k, t); }

// The first node of `kind` in document order.
const SyntaxNode* find(const SyntaxNode& n, SyntaxKind kind) {
  // The node is tested before its children, so of two nested nodes of one kind the outer one wins.
  // The result points into the tree and is null when nothing matches; callers below dereference it
  // at once, so their snippets must contain the kind.
  if (n.kind() == kind) return &n;
  for (const auto& c : n.children())
    if (auto hit = find(c, kind)) return hit;
  return nullptr;
}

TEST(Ast, LiteralValues) {
  // Text that is no valid integer reads as 0: an upper-case prefix, a digit outside the base,
  // trailing letters, or 9223372036854775808, one more than 64 signed bits hold. Leading zeros
  // neither change the base ("007" is 7) nor count towards the size.
  struct IntCase {
    const char* text;
    std::int64_t value;
  } ints[] = {{"0xff", 255},
              {"0XFF", 0},
              {"9223372036854775808", 0},
              {"9223372036854775807", 9223372036854775807},
              {"999999999999999999", 999999999999999999},
              {"0999999999999999999", 999999999999999999},
              {"0b102", 0},
              {"0o17", 15},
              {"42", 42},
              {"0", 0},
              {"007", 7},
              {"12a", 0},
              {"", 0}};
  for (auto c : ints)
    EXPECT_EQ(int_literal_value(leaf(SyntaxKind::Int, c.text)), c.value) << c.text;
  EXPECT_EQ(float_literal_value(leaf(SyntaxKind::Float, "1.5e3")), 1500.0);
  EXPECT_TRUE(bool_literal_value(leaf(SyntaxKind::Bool, "true")));
  EXPECT_FALSE(bool_literal_value(leaf(SyntaxKind::Bool, "false")));
  struct StrCase {
    const char* text;
    const char* value;
  } strs[] = {{"\"a\\qb\"", "a\\qb"},
              {"\"\\u{1F600}\"", "\xF0\x9F\x98\x80"},
              {"\"\\u{D800}\"", "\\u{D800}"},
              {"\"\\u{110000}\"", "\\u{110000}"},
              {"\"\\u{41\"", "A"},
              {"\"a\\\"b\\\\\\n\"", "a\"b\\\n"},
              {"\"plain\"", "plain"},
              {"\"a long plain literal of many bytes\"", "a long plain literal of many bytes"},
              {"\"\"", ""}};
  for (auto c : strs) {
    // The node is kept in a local because a literal read in place may view its text, and `plain`
    // is used after this statement.
    SyntaxNode lit = leaf(SyntaxKind::Str, c.text);
    EXPECT_EQ(string_literal_value(lit), c.value) << c.text;
    // Read in place only when it has no escape, and then as the same value.
    auto plain = plain_string_literal(lit);
    EXPECT_EQ(plain.has_value(), std::string_view(c.text).find('\\') == std::string_view::npos)
        << c.text;
    if (plain) {
      EXPECT_EQ(*plain, c.value) << c.text;
    }
  }
  // Here a surrogate or empty braces give 0, where a string literal would keep the source text.
  EXPECT_EQ(escape_value(leaf(SyntaxKind::Escape, "\\u{D800}")), 0u);
  EXPECT_EQ(escape_value(leaf(SyntaxKind::Escape, "\\u{}")), 0u);
  EXPECT_EQ(escape_value(leaf(SyntaxKind::Escape, "\\u{2603}")), 0x2603u);
  EXPECT_EQ(escape_value(leaf(SyntaxKind::Escape, "\\#")), U'#');
  EXPECT_EQ(shorthand_value(leaf(SyntaxKind::Shorthand, "---")), 0x2014u);
  EXPECT_EQ(math_shorthand_value(leaf(SyntaxKind::MathShorthand, "<==>")), 0x27FAu);
  // 0 also marks a leaf whose text is no known shorthand.
  EXPECT_EQ(math_shorthand_value(leaf(SyntaxKind::MathShorthand, "<>")), 0u);
  // The exponent belongs to the number and the unit starts after it: 1.5 * 10 = 15, then "deg".
  SyntaxNode deg = leaf(SyntaxKind::Numeric, "1.5e1deg");
  auto n = numeric_parts(deg);
  EXPECT_EQ(n.value, 15.0);
  EXPECT_EQ(n.unit, "deg");
  SyntaxNode percent = leaf(SyntaxKind::Numeric, "50%");
  EXPECT_EQ(numeric_parts(percent).unit, "%");
}

TEST(Ast, CastsAndAccessors) {
  EXPECT_FALSE(cast_expr(leaf(SyntaxKind::Space, " ")));
  EXPECT_FALSE(cast_expr(SyntaxNode::inner(SyntaxKind::Named, {})));
  // The cast goes by kind alone, so a node without children will do.
  EXPECT_EQ(cast_expr(SyntaxNode::inner(SyntaxKind::Parenthesized, {}))->variant,
            Expr::Parenthesized);
  // A plain name, a pattern in parentheses and a placeholder are all skipped to reach the value.
  // In `let f(x) = x` the value is the whole closure, name and parameters included, not just its
  // body.
  struct LetCase {
    const char* code;
    const char* init;  // nullptr: none
  } lets[] = {{"let x", nullptr},     {"let x = 1", "1"},      {"let (x) = 1", "1"},
              {"let _ = f()", "f()"}, {"let (a, b) = p", "p"}, {"let f(x) = x", "f(x) = x"}};
  for (auto c : lets) {
    SyntaxNode root = parse_code(c.code);
    auto init = let_binding_init(root.children()[0]);
    if (!c.init) {
      EXPECT_FALSE(init) << c.code;
    } else {
      // An assertion, not an expectation, since the next line dereferences the result.
      ASSERT_TRUE(init) << c.code;
      EXPECT_EQ(init->node->full_text(), c.init) << c.code;
    }
  }
  SyntaxNode root = parse_code("let (a, (b, _), c: d, ..e) = p");
  auto pattern = cast_pattern(*find(root, SyntaxKind::Destructuring));
  std::string names;
  for (auto* b : pattern_bindings(*pattern)) names += std::string(b->text());
  // In source order, nested names included: `_` binds nothing, `c: d` binds d and not the key c,
  // and `..e` binds e.
  EXPECT_EQ(names, "abde");
  SyntaxNode empty = parse_code("let (..) = p");
  EXPECT_TRUE(pattern_bindings(*cast_pattern(*find(empty, SyntaxKind::Destructuring))).empty());
  // `not in` is two words but one operator. In `-a - -b` the signs belong to the operands, and the
  // minus between them must be the one found.
  struct OpCase {
    const char* code;
    BinaryOperator op;
  } ops[] = {{"a + b", BinaryOperator::Add},        {"a - b", BinaryOperator::Sub},
             {"a * b", BinaryOperator::Mul},        {"a / b", BinaryOperator::Div},
             {"a and b", BinaryOperator::And},      {"a or b", BinaryOperator::Or},
             {"a == b", BinaryOperator::Eq},        {"a != b", BinaryOperator::Neq},
             {"a < b", BinaryOperator::Lt},         {"a <= b", BinaryOperator::Leq},
             {"a > b", BinaryOperator::Gt},         {"a >= b", BinaryOperator::Geq},
             {"a = b", BinaryOperator::Assign},     {"a in b", BinaryOperator::In},
             {"a not in b", BinaryOperator::NotIn}, {"a += b", BinaryOperator::AddAssign},
             {"a -= b", BinaryOperator::SubAssign}, {"a *= b", BinaryOperator::MulAssign},
             {"a /= b", BinaryOperator::DivAssign}, {"-a - -b", BinaryOperator::Sub}};
  for (auto c : ops) EXPECT_EQ(binary_operator(parse_code(c.code).children()[0]), c.op) << c.code;
  EXPECT_EQ(func_call_args(leaf(SyntaxKind::Ident, "x")).kind(), SyntaxKind::Args);
  EXPECT_EQ(first_child_expr(leaf(SyntaxKind::Ident, "x")).variant, Expr::None);
  SyntaxNode import = parse_code("import \"m\": a as b");
  EXPECT_EQ(renamed_item_new_name(*find(import, SyntaxKind::RenamedImportItem)).text(), "b");

  SyntaxNode markup =
      parse_markup("=== Deep\n3. three\n+ plus\n$ x $ $x$ $ x$\n```rs\nfn\n``` `a`");
  EXPECT_EQ(heading_depth(*find(markup, SyntaxKind::Heading)), 3u);
  EXPECT_EQ(enum_item_number(*find(markup, SyntaxKind::EnumItem)), 3u);
  // Pointers to direct children, in source order; they hold as long as `markup` does.
  std::vector<const SyntaxNode*> equations, raws, items;
  for (const auto& c : markup.children()) {
    if (c.kind() == SyntaxKind::Equation) equations.push_back(&c);
    if (c.kind() == SyntaxKind::Raw) raws.push_back(&c);
    if (c.kind() == SyntaxKind::EnumItem) items.push_back(&c);
  }
  ASSERT_EQ(items.size(), 2u);
  // A `+` item carries no number of its own, unlike `3.` above.
  EXPECT_FALSE(enum_item_number(*items[1]));
  ASSERT_EQ(equations.size(), 3u);
  // A block equation needs space inside both dollar signs; `$ x$` has it on one side and stays
  // inline.
  EXPECT_TRUE(equation_is_block(*equations[0]));
  EXPECT_FALSE(equation_is_block(*equations[1]));
  EXPECT_FALSE(equation_is_block(*equations[2]));
  ASSERT_EQ(raws.size(), 2u);
  EXPECT_TRUE(raw_is_block(*raws[0]));
  EXPECT_EQ(raw_lang(*raws[0]), "rs");
  // The line breaks next to the fences add no lines, which leaves just "fn".
  EXPECT_EQ(raw_lines(*raws[0]).size(), 1u);
  EXPECT_FALSE(raw_is_block(*raws[1]));
  EXPECT_FALSE(raw_lang(*raws[1]));
}

TEST(Ast, ExpressionNumbersFollowTheDispatchOrder) {
  // Where the variants' order departs from the kinds' order.
  EXPECT_EQ(static_cast<int>(Expr::MathRoot), 29);
  // These numbers are pinned, so a variant added or moved ahead of one of them fails here.
  EXPECT_EQ(static_cast<int>(Expr::Ident), 30);
  EXPECT_EQ(static_cast<int>(Expr::None), 31);
  EXPECT_EQ(static_cast<int>(Expr::Auto), 32);
  EXPECT_EQ(static_cast<int>(Expr::LetBinding), 48);
  EXPECT_EQ(static_cast<int>(Expr::DestructAssignment), 49);
  EXPECT_EQ(static_cast<int>(Expr::SetRule), 50);
  EXPECT_EQ(static_cast<int>(Expr::FuncReturn), 60);
  // Every variant but `Space` comes from exactly one kind.
  std::vector<int> casts(kExprCount, 0);
  // Casts an empty leaf of each kind and tallies the variants. A variant that no kind yields would
  // show 0, one shared by two kinds 2.
  for (int k = 0; k < kSyntaxKindCount; ++k)
    if (auto e = cast_expr(leaf(static_cast<SyntaxKind>(k), "")))
      ++casts[static_cast<int>(e->variant)];
  for (int n = 0; n < kExprCount; ++n)
    EXPECT_EQ(casts[n], n == static_cast<int>(Expr::Space) ? 0 : 1) << n;
}

TEST(Ast, SynthesizedSpansDropSubRanges) {
  SyntaxNode root = parse_markup("```1 x``` and text");
  // Without a warning in the tree, the checks on its range and hints would have nothing to test.
  ASSERT_TRUE(root.has_warnings());
  Span span = Span::from_number(FileId{4}, 1000);
  synthesize_spans(root, span);
  const SyntaxNode& raw = root.children()[0];
  ASSERT_TRUE(raw.is_warned());
  EXPECT_EQ(raw.span(), span);
  // The part was measured against the raw node's own text. Once each node has the one given span,
  // such a part would point to the wrong bytes, so it must have become the whole.
  EXPECT_TRUE(raw.warning_range().is_whole());
  for (const auto& h : raw.hints()) EXPECT_TRUE(h.range.is_whole());
  EXPECT_EQ(raw.children()[1].span(), span);
  // The tree's upper bound follows the number of the new span.
  EXPECT_EQ(root.upper(), 1000u);
  for (const auto& d : collect_diagnostics(root)) EXPECT_FALSE(d.range);
}

TEST(Ast, MappedSpans) {
  // The text "ab cd" was taken from bytes 100.. of another file, except that
  // from its offset 3 on it maps to bytes 200...
  SyntaxNode root = parse_markup("ab cd");
  OffsetPair table[] = {{0, 100}, {3, 200}};
  assign_mapped_spans(root, 0, FileId{5}, table);
  // Each end is mapped by itself: 0 to 100, and 5 to 200 + (5 - 3) = 202. The range therefore also
  // covers bytes between the two pieces.
  EXPECT_EQ(root.span().range(), (ByteRange{100, 202}));
  auto kids = root.children();
  ASSERT_EQ(kids.size(), 1u);  // one text token: "ab cd"
  EXPECT_EQ(kids[0].span().range(), (ByteRange{100, 202}));
  SyntaxNode split = parse_markup("ab *c*");
  assign_mapped_spans(split, 0, FileId{5}, table);
  auto parts = split.children();
  EXPECT_EQ(parts[0].span().range(), (ByteRange{100, 102}));
  // The space is 2..3. Its end falls on the border and is mapped by the piece before it, 100 + 3 =
  // 103, while the next node's start at 3 takes the new piece and gives 200.
  EXPECT_EQ(parts[1].span().range(), (ByteRange{102, 103}));
  EXPECT_EQ(parts[2].span().range(), (ByteRange{200, 203}));
  // An empty node at offset 3 sits at the end of the first piece.
  SyntaxNode empty = SyntaxNode::inner(SyntaxKind::Markup, {});
  assign_mapped_spans(empty, 3, FileId{5}, table);
  EXPECT_EQ(empty.span().range(), (ByteRange{103, 103}));
  SyntaxNode none = SyntaxNode::inner(SyntaxKind::Markup, {});
  assign_mapped_spans(none, 0, FileId{5}, table);
  // No piece comes before offset 0, so the first one is used.
  EXPECT_EQ(none.span().range(), (ByteRange{100, 100}));
}

TEST(Ast, FileKeyText) {
  FileKey project{std::nullopt, RootRelativePath::parse("/main.orv").value()};
  EXPECT_EQ(file_key_text(project), "/main.orv");
  FileKey pkg{PackageSpecification{"preview", "drop", {0, 1, 2}},
              RootRelativePath::parse("/lib.orv").value()};
  // The path's own leading slash separates it from the version.
  EXPECT_EQ(file_key_text(pkg), "@preview/drop:0.1.2/lib.orv");
}

}  // namespace
