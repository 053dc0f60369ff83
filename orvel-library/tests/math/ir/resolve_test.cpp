// Resolution of equation bodies: what each element becomes, the row and
// column building of bodies, and the nesting limit.
#include "orvel-library/math/ir/resolve.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include "math_ir_env.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/ir/debug.h"
#include "orvel-library/math/root.h"
#include "orvel-syntax/chars.h"

using namespace orvel::library;
namespace orvel::library::math {
using namespace orvel::library::math::testing;

namespace {

Value primes(int64_t n) {
  PrimesElem p;
  p.count = n;
  return make_content(std::move(p));
}

Value resolve_h(Spacing amount, bool weak = false) {
  HElem e;
  e.amount = amount;
  // weak stays unset unless asked for, so the plain case goes through the element's default.
  if (weak) e.weak = true;
  return make_content(std::move(e));
}

Value resolve_root(Value radicand) {
  RootElem r;
  r.radicand = ContentValue{std::move(radicand)};
  return make_content(std::move(r));
}

TEST(MathResolve, ASingleSymbolIsItsGlyphAndSeveralMakeARun) {
  MathEnv env;
  EXPECT_EQ(env.tree(sym("x")),
            "Glyph class=alphabetic size=text lspace=- rspace=- limits=never \"\xF0\x9D\x91\xA5\" "
            "h=none v=none\n");
  // The space between two letters leaves no item behind, so the run has two children rather than
  // three.
  EXPECT_EQ(env.tree(seq({sym("x"), space(), sym("y")})),
            "Run class=none size=text lspace=- rspace=- limits=never\n"
            "  Glyph class=alphabetic size=text lspace=- rspace=- limits=never \"\xF0\x9D\x91\xA5\" h=none v=none\n"
            "  Glyph class=alphabetic size=text lspace=- rspace=- limits=never \"\xF0\x9D\x91\xA6\" h=none v=none\n");
}

// The kind of the root item and of its children, one level deep.
std::string kinds(MathEnv& env, const Value& content, const StyleChain* styles = nullptr) {
  // Works on the printed tree rather than the items, so one loop serves every kind. An error comes
  // back as its message, which makes a failed comparison readable.
  auto made = styles ? env.item(content, *styles) : env.item(content);
  if (!made) return join_messages(made.error());
  std::string tree = describe_math_ir(*made);
  std::string out;
  size_t pos = 0;
  while (pos < tree.size()) {
    size_t end = tree.find('\n', pos);
    std::string line = tree.substr(pos, end - pos);
    // Stepping past the newline relies on each printed line ending in one, the last line included.
    pos = end + 1;
    size_t indent = line.find_first_not_of(' ');
    // Rows of a Lines item print at two spaces and their items at four, so the cut lies after four
    // to keep those items in the result.
    if (indent > 4) continue;
    if (!out.empty()) out += ' ';
    // Takes the first word of the line. If no space follows it, find gives npos and the count
    // simply reaches the end of the line.
    out += line.substr(indent, line.find(' ', indent) - indent);
  }
  return out;
}

// Lines appear only when a break really separates two rows. In the last case the alignment point
// vanishes, leaving a flat run of three glyphs.
TEST(MathResolve, BodiesWithBreaksAndAlignmentPoints) {
  MathEnv env;
  EXPECT_EQ(kinds(env, seq({sym("x"), linebreak(), sym("y")})), "Lines row Glyph row Glyph");
  // A trailing break is dropped, so no lines.
  EXPECT_EQ(kinds(env, seq({sym("x"), linebreak()})), "Glyph");
  // A one-line body ignores alignment.
  EXPECT_EQ(kinds(env, seq({sym("a"), align(), sym("="), sym("b")})), "Run Glyph Glyph Glyph");
}

// The first row has one column and the second, "b & c & d", has three, so the first gains two
// empty runs. Script size and cramping are set on the incoming chain to show that the padding
// takes them over.
TEST(MathResolve, ShortRowsArePaddedWithRunsOfTheBodysState) {
  MathEnv env;
  Styles cramped;
  cramped.push_back(cramped_math_style());
  const StyleChain& styles = env.arena.extend(env.script(), std::move(cramped));
  auto made = env.item(seq({sym("a"), linebreak(), sym("b"), align(), sym("c"), align(), sym("d")}),
                       styles);
  ASSERT_TRUE(made.ok());
  const LinesItem& lines = made->component().kind.lines();
  EXPECT_FALSE(lines.on_axis);
  ASSERT_EQ(lines.rows.size(), 2u);
  for (const MathItems& row : lines.rows) EXPECT_EQ(row.size(), 3u);
  // Starts at 1 because column 0 holds the glyph "a" itself, not padding.
  for (size_t i = 1; i < 3; ++i) {
    const MathComponent& pad = lines.rows[0][i].component();
    EXPECT_EQ(pad.kind.kind(), MathIrKind::Kind::Run);
    EXPECT_TRUE(pad.kind.run().empty());
    EXPECT_EQ(pad.size, MathSize::Script);
    EXPECT_TRUE(pad.cramped);
  }
}

TEST(MathResolve, PrimesAndInvisibleCharacters) {
  MathEnv env;
  // rfind with position 0 matches only at the start, so this asks that the tree begins with a
  // glyph.
  EXPECT_EQ(env.tree(primes(3)).rfind("Glyph class=", 0), 0u);
  EXPECT_NE(env.tree(primes(3)).find("\"\u2034\""),
            std::string::npos);
  EXPECT_NE(env.tree(primes(4)).find("\"\u2057\""), std::string::npos);
  // Three and four primes each have a single character of their own; five do not, so the item
  // keeps the count instead.
  EXPECT_EQ(env.tree(primes(5)),
            "Primes class=none size=text lspace=- rspace=- limits=never count=5\n");
  // A run of primes keeps the element's span: a count too large to lay out
  // is reported there.
  Value many = primes(70000);
  many.set_span(9);
  auto run = env.item(many);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->component().span, SpanBits{9});
  // A variation selector stays with its letter; a lone zero-width space is
  // nothing at all.
  auto sel = env.item(sym("\u2229\uFE00"));
  ASSERT_TRUE(sel.ok());
  // Both code points must stay in one glyph: splitting them would cut the selector off from the
  // letter it modifies.
  EXPECT_EQ(sel->component().kind.glyph().text, "\u2229\uFE00");
  auto zw = env.item(sym("\u200B"));
  ASSERT_TRUE(zw.ok());
  EXPECT_TRUE(zw->component().kind.run().empty());
}

TEST(MathResolve, LimitsAndTheAutomaticDisplayRequest) {
  MathEnv env;
  const StyleChain& display = env.display();
  struct Case {
    const char* symbol;
    const char* want;
  };
  // Each want is a substring of the printed line, so the second case checks the limits alone. The
  // integral and the sum are both large and both get the automatic vertical request, yet only the
  // sum takes limits in display size; the relation takes them always and asks for no stretch.
  const Case cases[] = {
      {"\u222B", "class=large size=display lspace=- rspace=- limits=never \"\u222B\" h=none "
                 "v=plain(100% + 0pt, short 0em, auto)"},
      {"\u2A0B", "limits=never"},
      {"\u2211", "class=large size=display lspace=- rspace=- limits=display \"\u2211\" h=none "
                 "v=plain(100% + 0pt, short 0em, auto)"},
      {"=", "class=relation size=display lspace=- rspace=- limits=always \"=\" h=none v=none"},
  };
  for (const Case& c : cases)
    EXPECT_NE(env.tree(sym(c.symbol), display).find(c.want), std::string::npos)
        << env.tree(sym(c.symbol), display);
  // In text size a large operator asks for nothing.
  EXPECT_NE(env.tree(sym("\u2211")).find("limits=display \"\u2211\" h=none v=none"),
            std::string::npos);
}

TEST(MathResolve, HorizontalSpacing) {
  MathEnv env;
  // Fractional and relative amounts produce no spacing item here: the result is a run without
  // children, so kinds prints a single word.
  EXPECT_EQ(kinds(env, resolve_h(Spacing::of_fr(Fr{1}))), "Run");
  EXPECT_EQ(kinds(env, resolve_h(Spacing::of_rel(Rel{{}, Ratio{0.5}}))), "Run");
  // The absolute part of 127 units prints as 1pt, and 1em at 11pt adds 11pt, which gives the 12pt
  // total.
  EXPECT_EQ(env.tree(resolve_h(Spacing::of_rel(Rel{Length{127, 1}, {}}), true)),
            "Spacing 12pt (1pt + 1em of 11pt) weak\n");
}

TEST(MathResolve, NumbersAndText) {
  MathEnv env;
  struct Case {
    const char* text;
    const char* kind;
  };
  // A number needs a digit and at most one dot: "3." passes, "1.2.3" has two dots and "." has no
  // digit, so both are text. Empty text has no rows at all and becomes an empty Lines item.
  const Case cases[] = {{"12.5", "Number"}, {"3.", "Number"}, {"1.2.3", "Text"},
                        {".", "Text"},      {"x1", "Text"},   {"", "Lines"}};
  for (const Case& c : cases) EXPECT_EQ(kinds(env, txt(c.text)), c.kind) << c.text;
  EXPECT_EQ(env.tree(txt("")), "Lines class=none size=text lspace=- rspace=- limits=never on-axis\n");
  EXPECT_EQ(env.tree(txt("sin")),
            "Text class=alphabetic size=text lspace=- rspace=- limits=never spaced \"sin\"\n");
  // The final newline closes the second row and does not open a third.
  EXPECT_EQ(kinds(env, txt("a\nb\n")), "Lines row Text row Text");

  // Text keeps the chain with the edge styles in front.
  auto made = env.item(txt("ab"));
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->component().styles.size(), 3u);
}

// The same value stands in the body twice, with the same span, so the span alone cannot tell the
// two runs apart. Their locators must differ all the same, and must come out equal when the body
// is resolved again.
TEST(MathResolve, TextRunsGetDistinctStableLocators) {
  MathEnv env;
  Value a = txt("ab");
  a.set_span(7);
  auto first = env.item(seq({a, a}));
  ASSERT_TRUE(first.ok());
  const MathItems& run = first->component().kind.run();
  ASSERT_EQ(run.size(), 2u);
  Locator l0 = run[0].component().kind.text().locator;
  Locator l1 = run[1].component().kind.text().locator;
  EXPECT_NE(l0.local, l1.local);

  // A fresh environment carries over no state, so an equal locator can only come from the content
  // and its position.
  MathEnv again;
  auto second = again.item(seq({a, a}));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->component().kind.run()[0].component().kind.text().locator.local, l0.local);
}

// The tag keeps its place between its neighbours as an item of its own, and the placed element
// becomes an ignorant component, so the run has three entries.
TEST(MathResolve, TagsAndPlacedContent) {
  MathEnv env;
  TagElem start;
  start.tag.kind = Tag::Kind::Start;
  start.tag.introspectable = true;
  start.tag.content = sym("q");
  auto made = env.item(seq({sym("a"), make_content(std::move(start)), make_content(PlaceElem{})}));
  ASSERT_TRUE(made.ok());
  const MathItems& run = made->component().kind.run();
  ASSERT_EQ(run.size(), 3u);
  // An assertion rather than an expectation, since tag() on the next line is only meaningful for a
  // tag item.
  ASSERT_TRUE(run[1].is_tag());
  EXPECT_TRUE(run[1].tag().introspectable);
  EXPECT_TRUE(run[2].component().ignorant);
  EXPECT_TRUE(run[2].component().spaced);
}

// Only the radicand is cramped; the sign keeps the outer state. Its stretch request prints without
// "auto", unlike the one a large operator gets by itself in display size.
TEST(MathResolve, RootsCrampTheirRadicandAndStretchTheirSign) {
  MathEnv env;
  EXPECT_EQ(env.tree(resolve_root(sym("x"))),
            "Radical class=none size=text lspace=- rspace=- limits=never\n"
            "  sign: Glyph class=large size=text lspace=- rspace=- limits=display \"\u221A\" h=none "
            "v=plain(100% + 0pt, short 0em)\n"
            "  radicand: Glyph class=alphabetic size=text cramped lspace=- rspace=- limits=never "
            "\"\xF0\x9D\x91\xA5\" h=none v=none\n");
}

// Wraps from the inside out in a loop, so building needs no deep recursion even for 100000 levels.
// Zero levels give the bare symbol.
Value nested_roots(size_t levels) {
  Value v = sym("x");
  for (size_t i = 0; i < levels; ++i) v = resolve_root(std::move(v));
  return v;
}

// Both sides of the limit are checked: one root fewer than kMaxMathDepth still resolves, and
// exactly that many fails.
TEST(MathResolve, NestingStopsAtItsLimit) {
  MathEnv env;
  // The innermost radicand sits one level below the deepest root.
  EXPECT_TRUE(env.item(nested_roots(kMaxMathDepth - 1)).ok());
  auto deep = env.item(nested_roots(kMaxMathDepth));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(join_messages(deep.error()), "maximum math nesting depth exceeded");
  // The depth counter must unwind on the error path too, or the next resolution in this context
  // would start part of the way to the limit.
  EXPECT_EQ(env.ctx.depth, 0u);
}

// The limit has to take effect before the stack runs out, so the work is done on a thread with 256
// KiB of stack. The nested value is local to that thread, so taking it apart has to fit in the
// same stack.
TEST(MathResolve, DeepNestingOnASmallStackEndsInTheError) {
  struct Job {
    std::string message;
  } job;
  // The lambda captures nothing, which lets it convert to the plain function pointer
  // pthread_create expects; the result travels through the void pointer instead.
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    MathEnv env;
    Value deep = nested_roots(100000);
    auto made = env.item(deep);
    j->message = made.ok() ? "resolved" : join_messages(made.error());
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  // job is a local of this test, so the thread must have finished before its message is read or
  // the test returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.message, "maximum math nesting depth exceeded");
}

TEST(MathResolve, TheTreeOutlivesNothingButTheArena) {
  // The arena is declared first, so it is dropped last: every chain the
  // tree holds is read once more before that.
  MathArena arena;
  Styles base;
  StyleChain base_chain(base);
  // Declared outside the block so that it survives the environment and the context that produced
  // it.
  std::optional<MathIrItem> tree;
  {
    MathEnv env;
    // Uses the environment's engine but the outer arena, so that what the tree refers to does not
    // go away with env.
    MathResolveContext ctx(env.engine, Locator{}, arena);
    Styles cramped;
    cramped.push_back(cramped_math_style());
    const StyleChain& styles = arena.extend(base_chain, std::move(cramped));
    auto made = resolve_to_item(ctx, arena.store(seq({txt("ab"), resolve_root(sym("x"))})), styles);
    ASSERT_TRUE(made.ok());
    tree.emplace(std::move(*made));
  }
  // env and ctx are gone by now, so these reads reach chains that only the arena keeps alive.
  for (const MathIrItem& it : tree->component().kind.run())
    EXPECT_TRUE(math_cramped_in(it.component().styles));
  tree.reset();
}

}  // namespace

namespace {

TEST(MathResolve, IllFormedBytesInASymbolBecomeGlyphsOfOneClusterEach) {
  MathEnv env;
  for (const char* text : {"\xee\x9d", "\xee\x9d\xdc", "a\xdf"}) {
    auto made = env.item(sym(text));
    ASSERT_TRUE(made.ok()) << text;
    std::vector<const MathComponent*> glyphs;
    // A single glyph is not wrapped in a run, so both shapes are gathered into one list before
    // checking.
    if (made->component().kind.kind() == MathIrKind::Kind::Glyph) glyphs.push_back(&made->component());
    else
      for (const MathIrItem& it : made->component().kind.run()) glyphs.push_back(&it.component());
    EXPECT_FALSE(glyphs.empty());
    for (const MathComponent* g : glyphs) {
      const std::string& t = g->kind.glyph().text;
      // The first cluster ends where the text ends, so each glyph holds exactly one cluster, even
      // when its bytes are not well-formed UTF-8.
      EXPECT_EQ(orvel::syntax::grapheme_end(t, 0), t.size());
    }
  }
}

}  // namespace

}  // namespace orvel::library::math
