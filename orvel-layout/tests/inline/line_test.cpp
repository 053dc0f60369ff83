#include "orvel-layout/inline/line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "inline_fixtures.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/prepare.h"

namespace orvel::layout {
namespace {

using namespace testing;

struct LinePara {
  Engine e;
  ParagraphConfig config;
  Preparation prep;
};

// Pieces of text, each with its chain; a null chain marks weak spacing.
struct LinePiece {
  std::string text;
  const StyleChain* styles = nullptr;
};

std::unique_ptr<LinePara> line_prepare(const std::vector<LinePiece>& pieces, ParagraphConfig config = {}) {
  auto p = std::make_unique<LinePara>();
  p->config = config;
  if (p->config.font_size == 0) p->config.font_size = 10;
  Collection c;
  for (const LinePiece& piece : pieces) {
    if (piece.styles)
      push_par_text(c, piece.text, *piece.styles);
    else
      push_par_item(c, ParItem::spacing(5, true));
  }
  c.spans.push(c.text.size(), kDetachedSpan);
  p->prep = prepare_paragraph_text(p->e.engine, p->config, std::move(c.text), c.segments,
                                   std::move(c.spans));
  return p;
}

InlineLine build(LinePara& p, size_t start, size_t end, Breakpoint bp, const InlineLine* prev = nullptr) {
  return build_line(p.e.engine, p.prep, start, end, bp, prev);
}

// The line's shown text: each text entry's glyph clusters, entries joined
// by "|".
std::string shown(const LinePara& p, const InlineLine& line) {
  std::string out;
  for (const LineItem& e : line.items) {
    if (&e != &line.items.front()) out += "|";
    const ShapedText* t = e.item().as_text();
    if (!t) {
      out += e.item().kind() == ParItem::Kind::Spacing ? "<sp>" : "<item>";
      continue;
    }
    for (const ShapedGlyph& g : t->glyphs())
      out += g.range_start >= p.prep.view().size() || t->text == "-" || t->text == "\u00AD"
                 ? std::string(t->text)
                 : std::string(p.prep.view().substr(g.range_start, g.range_end - g.range_start));
  }
  return out;
}

// Every character boundary of the text, its end included.
std::vector<size_t> char_boundaries(std::string_view text) {
  std::vector<size_t> cuts;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  return cuts;
}

const char* dash_name(std::optional<Dash> d) {
  if (!d) return "none";
  switch (*d) {
    case Dash::Soft: return "soft";
    case Dash::Hard: return "hard";
    case Dash::Other: return "other";
  }
  return "?";
}

TEST(BuildLine, EndsOfLines) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback();
  StyleChain chain = s.chain();
  struct Case {
    std::string text;
    size_t end;  // the line is [0, end); 0 means the whole text
    Breakpoint bp;
    bool justify_config;
    std::string shown;
    const char* dash;
    bool justify;
  };
  const Case cases[] = {
      {"ab cd", 3, Breakpoint::normal(), false, "ab", "none", false},
      {"ab\ncd", 3, Breakpoint::mandatory(), true, "ab", "none", false},
      {"ab cd", 3, Breakpoint::normal(), true, "ab", "none", true},
      {"hyphenation", 2, Breakpoint::hyphen(2, 9), false, "hy|\u00AD", "soft", false},
      {"ab\u00AD", 0, Breakpoint::normal(), false, "ab|\u00AD", "soft", false},
      {"\u00AD", 0, Breakpoint::normal(), false, "|\u00AD", "soft", false},
      {"ab-", 0, Breakpoint::normal(), false, "ab-", "hard", false},
      {"ab\u2013", 0, Breakpoint::normal(), false, "ab\u2013", "other", false},
      {"ab\u2028", 0, Breakpoint::mandatory(), false, "ab", "none", true},
  };
  for (const Case& c : cases) {
    ParagraphConfig config;
    config.justify = c.justify_config;
    auto p = line_prepare({{c.text, &chain}}, config);
    InlineLine line = build(*p, 0, c.end ? c.end : c.text.size(), c.bp);
    EXPECT_EQ(shown(*p, line), c.shown) << c.text;
    EXPECT_STREQ(dash_name(line.dash), c.dash) << c.text;
    EXPECT_EQ(line.justify, c.justify) << c.text;
    double width = 0;
    for (const LineItem& e : line.items)
      if (const ShapedText* t = e.item().as_text()) width += t->width();
    EXPECT_DOUBLE_EQ(line.width, width) << c.text;
    if (std::string_view(c.dash) == "soft") {
      ASSERT_FALSE(line.items.empty());
      EXPECT_EQ(line.items.back().index, kEndHyphenIndex) << c.text;
      EXPECT_TRUE(line.items.back().is_owned());
    }
  }
}

TEST(BuildLine, UntouchedItemsStayBorrowed) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback();
  TextStyles larger = s;
  larger.size_pt(12);
  StyleChain chain = s.chain(), other = larger.chain();
  auto p = line_prepare({{"ab ", &chain}, {"cd ", &other}, {"ef", &chain}});
  InlineLine line = build(*p, 0, 6, Breakpoint::normal());
  ASSERT_EQ(line.items.size(), 2u);
  EXPECT_FALSE(line.items[0].is_owned());
  EXPECT_EQ(&line.items[0].item(), &p->prep.items[0].item);
  EXPECT_TRUE(line.items[1].is_owned());  // its trailing space is trimmed
  EXPECT_EQ(shown(*p, line), "ab |cd");
}

TEST(BuildLine, RepeatedHyphen) {
  struct Case {
    const char* lang;
    const char* next;
    bool repeated;
  };
  const Case cases[] = {
      {"pl", "cd", true}, {"cs", "Cd", true}, {"es", "cd", true},
      {"es", "Cd", false}, {"en", "cd", false},
  };
  for (const Case& c : cases) {
    TextStyles s;
    s.font({"Liberation Serif"}).no_fallback().with(text_field::kLang, lang_of(c.lang));
    StyleChain chain = s.chain();
    auto p = line_prepare({{std::string("ab-") + c.next, &chain}});
    InlineLine first = build(*p, 0, 3, Breakpoint::normal());
    ASSERT_EQ(first.dash, Dash::Hard);
    InlineLine second = build(*p, 3, 5, Breakpoint::mandatory(), &first);
    EXPECT_EQ(shown(*p, second), c.repeated ? std::string("-|") + c.next : std::string(c.next))
        << c.lang << " " << c.next;
    if (c.repeated) {
      EXPECT_EQ(second.items.front().index, 0u);
      EXPECT_GT(second.width, build(*p, 3, 5, Breakpoint::mandatory()).width);
    }
  }
}

TEST(BuildLine, WeakSpacingAtTheEdgesGoes) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback();
  StyleChain chain = s.chain();
  auto only = line_prepare({{"", nullptr}});
  InlineLine empty = build(*only, 0, only->prep.view().size(), Breakpoint::mandatory());
  EXPECT_TRUE(empty.items.empty());
  EXPECT_EQ(empty.width, 0);

  auto inner = line_prepare({{"", nullptr}, {"ab", &chain}, {"", nullptr}, {"cd", &chain}, {"", nullptr}});
  InlineLine line = build(*inner, 0, inner->prep.view().size(), Breakpoint::mandatory());
  EXPECT_EQ(shown(*inner, line), "ab|<sp>|cd");
}

TEST(BuildLine, CjkEdges) {
  TextStyles s;
  s.font({"Test CJK"}).no_fallback().with(text_field::kLang, lang_of("ja"));
  StyleChain chain = s.chain();
  auto first_glyph = [](const InlineLine& l) { return l.items.front().item().as_text()->glyphs().front(); };
  auto last_glyph = [](const InlineLine& l) { return l.items.back().item().as_text()->glyphs().back(); };

  // An opening quote loses its empty left half at the line start.
  auto open = line_prepare({{"\u4E2D\u201C\u6587", &chain}});
  const ShapedGlyph before = open->prep.items[0].item.as_text()->glyphs()[1];
  ASSERT_DOUBLE_EQ(before.adjustability.shrink_left, 0.5);
  InlineLine opened = build(*open, 3, open->prep.view().size(), Breakpoint::mandatory());
  EXPECT_DOUBLE_EQ(first_glyph(opened).x_advance, 0.5);
  EXPECT_DOUBLE_EQ(first_glyph(opened).x_offset, before.x_offset - 0.5);
  EXPECT_DOUBLE_EQ(first_glyph(opened).adjustability.shrink_left, 0);
  // The paragraph's own glyphs are untouched.
  EXPECT_DOUBLE_EQ(open->prep.items[0].item.as_text()->glyphs()[1].x_advance, 1.0);

  // The ideographic full stop loses its empty right half at the line end.
  auto stop = line_prepare({{"\u4E2D\u3002\u6587", &chain}});
  InlineLine stopped = build(*stop, 0, 6, Breakpoint::normal());
  EXPECT_DOUBLE_EQ(last_glyph(stopped).x_advance, 0.5);
  EXPECT_DOUBLE_EQ(stopped.width, (1.0 + 0.5) * last_glyph(stopped).size);

  // The gap Latin text put before a Han character goes at a line start,
  // and the gap after one at a line end.
  auto gap = line_prepare({{"A\u4E2D A\u6587", &chain}});
  InlineLine starts = build(*gap, 1, 5, Breakpoint::normal());
  EXPECT_DOUBLE_EQ(first_glyph(starts).x_offset, 0);
  EXPECT_DOUBLE_EQ(first_glyph(starts).x_advance, 1.0);
  auto gap_end = line_prepare({{"\u4E2DA", &chain}});
  ASSERT_DOUBLE_EQ(gap_end->prep.items[0].item.as_text()->glyphs()[0].x_advance, 1.25);
  InlineLine ends = build(*gap_end, 0, 3, Breakpoint::normal());
  EXPECT_DOUBLE_EQ(last_glyph(ends).x_advance, 1.0);
}

TEST(BuildLine, RightToLeftParagraphShowsVisualOrder) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback();
  StyleChain chain = s.chain();
  ParagraphConfig config;
  config.dir = Dir::Rtl;
  // Arabic, then an English word and a number, then Arabic again. The
  // fixture font has no Arabic glyphs; the order of the items is what
  // counts.
  const std::string first = "\u0645\u0631\u062D\u0628\u0627";
  const std::string last = "\u0639\u0627\u0644\u0645";
  auto p = line_prepare({{first + " ABC 123 " + last, &chain}}, config);
  ASSERT_TRUE(p->prep.bidi);
  InlineLine line = build(*p, 0, p->prep.view().size(), Breakpoint::mandatory());
  std::vector<std::string> order;
  for (const LineItem& e : line.items) {
    const ShapedText* t = e.item().as_text();
    ASSERT_TRUE(t);
    std::string word(t->text);
    std::erase(word, ' ');
    if (!word.empty()) order.push_back(word);
  }
  // Left to right on the page: the last Arabic word, the English run in
  // its own order, the first Arabic word.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), last);
  EXPECT_EQ(order.back(), first);
  std::string middle;
  for (size_t i = 1; i + 1 < order.size(); ++i) middle += order[i];
  EXPECT_NE(middle.find("ABC"), std::string::npos);
  EXPECT_LT(middle.find("ABC"), middle.find("123"));
  // The number's glyphs read left to right.
  for (const LineItem& e : line.items)
    if (const ShapedText* t = e.item().as_text(); t && t->text.find("123") != std::string::npos) {
      auto g = t->glyphs();
      for (size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i - 1].range_start, g[i].range_start);
    }
}

// Lines built and totalled with one memory shared across candidates, in
// an order that grows, shrinks and restarts windows, have the very width
// and totals of a line built alone: text cut at unsafe points (reshaped),
// trimmed spaces, edge glyphs edited for CJK, hyphens, several items and
// right-to-left runs.
TEST(BuildLine, KeptSumsGiveTheWidthAndTotalsOfALineBuiltAlone) {
  TextStyles latin, larger, cjk;
  latin.font({"Liberation Serif"}).no_fallback();
  larger = latin;
  larger.size_pt(12);
  cjk.font({"Test CJK"}).no_fallback().with(text_field::kLang, lang_of("ja"));
  StyleChain l = latin.chain(), big = larger.chain(), c = cjk.chain();
  ParagraphConfig rtl;
  rtl.dir = Dir::Rtl;
  std::vector<std::unique_ptr<LinePara>> paras;
  paras.push_back(line_prepare({{"office fifty flies ", &l}, {"Waffle AVA ", &big}, {"to-day ends", &l}}));
  paras.push_back(line_prepare({{"\u4E2D\u201C\u6587\u3002A\u4E2D A\u6587", &c}}));
  paras.push_back(line_prepare({{"\u0645\u0631\u062D\u0628\u0627 ABC 123 \u0639\u0627\u0644\u0645", &l}}, rtl));
  for (const auto& p : paras) {
    const std::string_view text = p->prep.view();
    const std::vector<size_t> cuts = char_boundaries(text);
    LineMemory memory;
    // Each start against every later end, ends forward then backward, so
    // kept windows are extended, cut short and left for another start.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t a = 0; a < cuts.size(); ++a)
        for (size_t k = 0; k + a + 1 < cuts.size(); ++k) {
          const size_t b = pass == 0 ? a + 1 + k : cuts.size() - 1 - k;
          const Breakpoint bp = k % 3 == 2 ? Breakpoint::hyphen(1, 1) : Breakpoint::normal();
          const InlineLine alone = build_line(p->e.engine, p->prep, cuts[a], cuts[b], bp, nullptr);
          const InlineLine kept =
              build_line(p->e.engine, p->prep, cuts[a], cuts[b], bp, nullptr, &memory);
          ASSERT_EQ(std::bit_cast<uint64_t>(kept.width), std::bit_cast<uint64_t>(alone.width))
              << text << " [" << cuts[a] << ", " << cuts[b] << ") pass " << pass;
          const LineTotals t = line_totals(alone.items), u = line_totals(kept.items, p->prep, memory);
          ASSERT_EQ(std::bit_cast<uint64_t>(u.stretch), std::bit_cast<uint64_t>(t.stretch)) << text;
          ASSERT_EQ(std::bit_cast<uint64_t>(u.shrink), std::bit_cast<uint64_t>(t.shrink)) << text;
          ASSERT_EQ(u.justifiables, t.justifiables) << text;
        }
  }
}

// A line measured without being built has the very width of the line
// built, for every start and end, each kind of break and the line before
// it (built up to the start): ligatures cut at unsafe points, trimmed
// spaces and line feeds, soft and hard hyphens, hyphens repeated at a
// Polish line start, weak spacing at the edges, CJK edges, several items
// and right-to-left runs; with and without a memory shared across lines.
TEST(LineWidth, IsTheWidthOfTheLineBuilt) {
  TextStyles latin, larger, polish, cjk;
  latin.font({"Liberation Serif"}).no_fallback();
  larger = latin;
  larger.size_pt(12);
  polish = latin;
  polish.with(text_field::kLang, lang_of("pl"));
  cjk.font({"Test CJK"}).no_fallback().with(text_field::kLang, lang_of("ja"));
  StyleChain l = latin.chain(), big = larger.chain(), pl = polish.chain(), c = cjk.chain();
  ParagraphConfig rtl;
  rtl.dir = Dir::Rtl;
  std::vector<std::unique_ptr<LinePara>> paras;
  paras.push_back(line_prepare({{"", nullptr}, {"office fifty\n", &l}, {"Waf\u00ADfle AVA ", &big},
                           {"", nullptr}, {"to-day\u2028ends ", &l}, {"", nullptr}}));
  paras.push_back(line_prepare({{"ab-cd po-lsku ", &pl}, {"", nullptr}, {"ef-Gh", &pl}}));
  paras.push_back(line_prepare({{"\u4E2D\u201C\u6587\u3002A\u4E2D A\u6587", &c}}));
  paras.push_back(line_prepare({{"\u0645\u0631\u062D\u0628\u0627 ABC 123 \u0639\u0627\u0644\u0645", &l}}, rtl));
  const Breakpoint kinds[] = {Breakpoint::normal(), Breakpoint::hyphen(2, 3), Breakpoint::mandatory()};
  for (const auto& p : paras) {
    const std::string_view text = p->prep.view();
    const std::vector<size_t> cuts = char_boundaries(text);
    LineMemory memory;
    for (size_t a = 0; a < cuts.size(); ++a) {
      std::optional<InlineLine> prev;
      if (a > 0) prev = build(*p, 0, cuts[a], Breakpoint::normal());
      for (size_t b = a + 1; b < cuts.size(); ++b)
        for (const Breakpoint bp : kinds) {
          const InlineLine* before = prev ? &*prev : nullptr;
          const double built = build(*p, cuts[a], cuts[b], bp, before).width;
          const double alone = line_width(p->e.engine, p->prep, cuts[a], cuts[b], bp, before);
          const double kept = line_width(p->e.engine, p->prep, cuts[a], cuts[b], bp, before, &memory);
          ASSERT_EQ(std::bit_cast<uint64_t>(alone), std::bit_cast<uint64_t>(built))
              << text << " [" << cuts[a] << ", " << cuts[b] << ") kind " << static_cast<int>(bp.kind);
          ASSERT_EQ(std::bit_cast<uint64_t>(kept), std::bit_cast<uint64_t>(built))
              << text << " [" << cuts[a] << ", " << cuts[b] << ") kind " << static_cast<int>(bp.kind);
        }
    }
  }
}

// A prepared paragraph broken again (at other widths, by both breakers,
// through a copy) keeps the opportunities its first breaking found and
// gives the lines a fresh walk gives; once a setting the walk reads has
// changed, the kept ones are not used.
TEST(BreakIntoLines, KeptOpportunitiesGiveTheLinesOfAFreshWalk) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback();
  StyleChain chain = s.chain();
  ParagraphConfig config;
  config.justify = true;
  config.hyphenate = 1;
  config.lang = lang_of("en");
  auto p = line_prepare({{"Representative hyphenation of incomprehensibilities, "
                     "a\nnotwithstanding extraordinary circumstances.",
                     &chain}},
                   config);
  ASSERT_TRUE(p->prep.opportunities);
  auto lines = [&](const Preparation& prep, double width) {
    std::vector<std::string> out;
    for (const InlineLine& l : break_into_lines(p->e.engine, prep, width))
      out.push_back(shown(*p, l) + " " + std::to_string(l.width));
    return out;
  };
  auto fresh = [&] {
    Preparation own = p->prep;
    own.opportunities = nullptr;
    return own;
  };
  const double widths[] = {40, 90, 160, 400, std::numeric_limits<double>::infinity()};
  for (const uint8_t hyphenate : {1, 0}) {
    p->config.hyphenate = hyphenate;
    for (const uint8_t breaker : {0, 1}) {
      p->config.linebreaks = breaker;
      for (const double width : widths) {
        const Preparation copy = p->prep;
        EXPECT_EQ(lines(p->prep, width), lines(fresh(), width))
            << "hyphenate " << int{hyphenate} << " breaker " << int{breaker} << " width " << width;
        EXPECT_EQ(lines(copy, width), lines(fresh(), width)) << width;
      }
    }
  }
  // Without hyphenation the narrow lines end elsewhere: the kept list,
  // found with it, was not used.
  p->config.linebreaks = 0;
  const auto plain = lines(p->prep, 40);
  p->config.hyphenate = 1;
  EXPECT_NE(lines(p->prep, 40), plain);
}

TEST(CountJustifiables, CjkEndGetsNoExtraSpace) {
  TextStyles latin, cjk;
  latin.font({"Liberation Serif"}).no_fallback();
  cjk.font({"Test CJK"}).no_fallback();
  StyleChain l = latin.chain(), c = cjk.chain();
  auto words = line_prepare({{"ab cd ef", &l}});
  InlineLine a = build(*words, 0, words->prep.view().size(), Breakpoint::mandatory());
  const size_t latin_count = count_justifiables(a.items);
  EXPECT_GE(latin_count, 2u);
  auto han = line_prepare({{"\u4E2D\u6587\u4E2D", &c}});
  InlineLine h = build(*han, 0, han->prep.view().size(), Breakpoint::mandatory());
  size_t marked = 0;
  for (const ShapedGlyph& g : h.items[0].item().as_text()->glyphs()) marked += g.is_justifiable;
  ASSERT_GT(marked, 0u);
  EXPECT_EQ(count_justifiables(h.items), marked - 1);
}

}  // namespace
}  // namespace orvel::layout
