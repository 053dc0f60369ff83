/*
 * Checks how a paragraph's children are flattened into one string, a list of segments and a map of
 * source spans. Tests build content values with their style chains, run the collection and compare
 * these results, which describe the same bytes and so have to agree in length. Spacing and indents
 * appear in the text as placeholder spaces. The last test leaves collection aside and compares the
 * span map's cursor with direct lookup.
 */
#include "orvel-layout/inline/collect.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"

namespace orvel::layout {
namespace {

using namespace testing;

Value collect_text(const char* s) { return text_element_content(Str(s)); }
Value space() { return make_content(SpaceElem{}); }
Value h_pt(double pt, bool weak) {
  HElem h;
  h.amount = Spacing::of_rel(Rel{Length::pt(pt), {}});
  h.weak = weak;
  return make_content(std::move(h));
}
Value h_fr(double fr) {
  HElem h;
  h.amount = Spacing::of_fr(Fr{fr});
  return make_content(std::move(h));
}
Value quote(bool double_) {
  SmartQuoteElem q;
  q.double_ = double_;
  return make_content(std::move(q));
}
Value linebreak(bool justify) {
  LinebreakElem l;
  l.justify = justify;
  return make_content(std::move(l));
}

// Collects children that all share `chain`, in a left-to-right paragraph.
struct Collected {
  Engine e;
  Collection c;
  bool ok = false;
};
std::unique_ptr<Collected> collect(const Children& children,
                                   Dir dir = Dir::Ltr) {
  auto out = std::make_unique<Collected>();
  ParagraphConfig config;
  config.dir = dir;
  SplitLocator locator;
  auto r = collect_inline_items(children, out->e.engine, locator, config, Size{200 * 127, 1e9});
  out->ok = r.ok();
  if (r) out->c = std::move(*r);
  return out;
}

Children on(const StyleChain& chain, std::initializer_list<Value> values) {
  Children out;
  for (const Value& v : values) out.push(v, chain);
  return out;
}

std::vector<size_t> span_lengths(const SpanMap& m) {
  std::vector<size_t> out;
  for (const auto& e : m.entries()) out.push_back(e.len);
  return out;
}

TEST(CollectInlineItems, TextRunsMergeOnlyForTheIdenticalChain) {
  TextStyles one;
  auto same = collect(on(one.chain(), {collect_text("Hello"), space(), collect_text("world")}));
  EXPECT_EQ(same->c.text, "Hello world");
  ASSERT_EQ(same->c.segments.size(), 1u);
  EXPECT_EQ(same->c.segments[0].as_run()->len, 11u);
  // Merging the run keeps the spans apart, 5 + 1 + 5 bytes, so a position in the run still leads
  // back to its own child.
  EXPECT_EQ(span_lengths(same->c.spans), std::vector<size_t>({5, 1, 5}));

  // Equal contents, separate chains.
  TextStyles a, b, c;
  // All three sizes are equal, yet the runs stay separate: what counts is the same chain, not
  // equal settings.
  a.size_pt(10);
  b.size_pt(10);
  c.size_pt(10);
  StyleChain ca = a.chain(), cb = b.chain(), cc = c.chain();
  auto three = collect({{collect_text("Hello"), ca}, {space(), cb}, {collect_text("world"), cc}});
  EXPECT_EQ(three->c.segments.size(), 3u);
}

TEST(CollectInlineItems, Spacing) {
  TextStyles s;
  StyleChain chain = s.chain();
  // Of two adjacent weak spacings the larger wins, 8pt over 5pt, with one placeholder space. The
  // later child adds no bytes but still records a span of length 0. A weak and a strong spacing
  // stay separate, and a zero amount leaves neither text nor span.
  auto weak = collect(on(chain, {h_pt(5, true), h_pt(8, true)}));
  EXPECT_EQ(weak->c.text, " ");
  ASSERT_EQ(weak->c.segments.size(), 1u);
  EXPECT_DOUBLE_EQ(weak->c.segments[0].as_item()->as_spacing()->amount, 8 * 127);
  EXPECT_EQ(span_lengths(weak->c.spans), std::vector<size_t>({1, 0}));

  auto mixed = collect(on(chain, {h_pt(5, true), h_pt(8, false)}));
  EXPECT_EQ(mixed->c.segments.size(), 2u);

  auto zero = collect(on(chain, {h_pt(0, false)}));
  EXPECT_EQ(zero->c.text, "");
  EXPECT_TRUE(zero->c.spans.entries().empty());

  auto fr = collect(on(chain, {h_fr(1)}));
  EXPECT_EQ(fr->c.text, " ");
  ASSERT_EQ(fr->c.segments.size(), 1u);
  EXPECT_EQ(fr->c.segments[0].as_item()->kind(), ParItem::Kind::FrSpacing);
}

TEST(CollectInlineItems, OppositeDirectionsAreEmbedded) {
  TextStyles he;
  // Hebrew makes the run right-to-left. Text that runs against the paragraph is wrapped in an
  // embedding mark, U+202B for right-to-left or U+202A for left-to-right, and closed by U+202C.
  he.with(text_field::kLang, lang_of("he"));
  TextStyles en;
  StyleChain hc = he.chain(), ec = en.chain();
  auto in_ltr = collect({{collect_text("a"), ec}, {collect_text("\u05D0"), hc}});
  EXPECT_EQ(in_ltr->c.text, "a\u202B\u05D0\u202C");
  auto in_rtl = collect({{collect_text("\u05D0"), hc}, {collect_text("a"), ec}}, Dir::Rtl);
  EXPECT_EQ(in_rtl->c.text, "\u05D0\u202Aa\u202C");
}

TEST(CollectInlineItems, LineBreaksAndCase) {
  TextStyles upper;
  upper.with(text_field::kTextCase, TextCase{LetterCase::Upper});
  // Case is already applied in the collected text, where one letter may become two, as in SS. A
  // justified break is stored as U+2028 and a plain one as a newline, which keeps them
  // distinguishable.
  auto c = collect(on(upper.chain(), {collect_text("stra\u00DFe"), linebreak(true), linebreak(false)}));
  EXPECT_EQ(c->c.text, "STRASSE\u2028\n");
}

TEST(CollectInlineItems, SmartQuotes) {
  TextStyles s;
  StyleChain chain = s.chain();
  struct Case {
    Children children;
    const char* want;
  };
  std::vector<Case> cases;
  // The result depends on the character before the quote and on the quotes still open. After a
  // digit it is a prime, unless an open double quote is waiting to be closed; after an opening
  // bracket a new quote opens even inside another.
  cases.push_back({on(chain, {quote(true), collect_text("Hi"), quote(true)}), "\u201CHi\u201D"});
  cases.push_back({on(chain, {collect_text("it"), quote(false), collect_text("s")}), "it\u2019s"});
  cases.push_back({on(chain, {collect_text("5"), quote(false)}), "5\u2032"});
  cases.push_back({on(chain, {collect_text("5"), quote(true)}), "5\u2033"});
  cases.push_back({on(chain, {quote(true), collect_text("5"), quote(true)}), "\u201C5\u201D"});
  cases.push_back({on(chain, {quote(true), collect_text("a ("), quote(true)}), "\u201Ca (\u201C"});
  // A default-ignorable character does not count as the one before.
  cases.push_back({on(chain, {quote(true), collect_text("a\u200B"), quote(true)}), "\u201Ca\u200B\u201D"});
  for (const Case& c : cases) {
    auto got = collect(c.children);
    EXPECT_EQ(got->c.text, c.want);
  }

  // The spaces make the quotes open rather than close, so 33 levels are asked for. The depth stops
  // at 32, yet the last quote must still come out as an opening one.
  Children deep;
  Value space_text = collect_text(" ");
  for (int i = 0; i < 33; ++i) {
    deep.push(quote(true), chain);
    deep.push(space_text, chain);
  }
  auto got = collect(deep);
  EXPECT_EQ(got->c.quotes.depth(), 32);
  std::string want;
  for (int i = 0; i < 33; ++i) want += "\u201C ";
  EXPECT_EQ(got->c.text, want);
}

TEST(CollectInlineItems, ElementsThatCannotStandInAParagraphWarn) {
  TextStyles s;
  HeadingElem heading;
  auto c = collect(on(s.chain(), {collect_text("a"), make_content(std::move(heading)), collect_text("b")}));
  ASSERT_TRUE(c->ok);
  EXPECT_EQ(c->c.text, "ab");
  EXPECT_EQ(span_lengths(c->c.spans), std::vector<size_t>({1, 0, 1}));
  ASSERT_EQ(c->e.sink.warnings().size(), 1u);
  EXPECT_EQ(c->e.sink.warnings()[0].message.view(),
            "heading may not occur inside of a paragraph and was ignored");
}

TEST(CollectInlineItems, IndentsTakeDetachedBytes) {
  Engine e;
  ParagraphConfig config;
  config.first_line_indent = 10;
  config.hanging_indent = 4;
  SplitLocator locator;
  TextStyles s;
  auto r = collect_inline_items(on(s.chain(), {collect_text("x")}), e.engine, locator, config, Size{});
  ASSERT_TRUE(r);
  // Both indents put a placeholder space before the text, and the hanging one is stored as a
  // negative amount. No child stands behind them, hence the detached span.
  EXPECT_EQ(r->text, "  x");
  ASSERT_EQ(r->segments.size(), 3u);
  EXPECT_DOUBLE_EQ(r->segments[1].as_item()->as_spacing()->amount, -4);
  ASSERT_EQ(r->spans.entries().size(), 3u);
  EXPECT_EQ(r->spans.entries()[0].span, kDetachedSpan);
}

TEST(SpanMap, CursorAgreesWithTheMapInAnyOrder) {
  // Pieces with empty ones between, as detached indents leave them.
  SpanMap map;
  // Empty pieces sit at the start, middle and end, where several entries share an offset and both
  // lookups must pick the same one. The lengths add up to 11, so offsets run from 0 to 12.
  const size_t lens[] = {0, 3, 1, 0, 0, 5, 2, 0};
  for (size_t i = 0; i < std::size(lens); ++i) map.push(lens[i], static_cast<SpanBits>(100 + i));
  const size_t n = map.total() + 2;  // two offsets past the end
  std::vector<size_t> forward, backward, jumping;
  for (size_t o = 0; o < n; ++o) forward.push_back(o);
  backward.assign(forward.rbegin(), forward.rend());
  // As 7 and 13 share no factor, this visits the 13 offsets once apiece, in the order 0, 7, 1, 8,
  // 2 and so on.
  for (size_t o = 0; o < n; ++o) jumping.push_back((o * 7) % n);
  for (const auto& order : {forward, backward, jumping}) {
    SpanMap::Cursor cursor(map);
    for (size_t o : order) EXPECT_EQ(cursor.span_at(o), map.span_at(o)) << "offset " << o;
  }
}

}  // namespace
}  // namespace orvel::layout
