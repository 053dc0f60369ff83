// The small routines the rules and exports share: alignment against the
// text direction, deprecation and internal-error texts, the positive float
// cast, the colorant's code form, text-run widths, language tags, the
// bibliography's title heading and the link marker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../text/font_fixtures.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/bug_report.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/deprecation.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/float.h"
#include "orvel-library/foundations/resolve_alignment.h"
#include "orvel-library/foundations/text_or_all.h"
#include "orvel-library/layout/text_run_width.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/link_current.h"
#include "orvel-library/text/lang_region_text.h"
#include "orvel-library/text/text_elem.h"

using namespace orvel::library;

namespace {

// The cast result is dereferenced without a check, so pass only codes that cast_lang accepts.
Lang shared_routines_lang(const char* code) { return *cast_lang(Value::str(Str(code))); }

// Joins the message and its hints with bars, so one comparison checks their texts, number and
// order. A message without hints shows no bar.
std::string shared_routines_joined(const HintedMessage& m) {
  std::string out;
  for (const Str& s : m) out += (out.empty() ? "" : " | ") + s.str();
  return out;
}

}  // namespace

// The fixed result knows no text direction: Start is the left or top side and End the right or
// bottom one. In right-to-left text, start therefore maps to End, while left stays Start.
TEST(ResolveAlignmentByDir, StartAndEndFollowTheDirectionLeftAndRightStay) {
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  using F = FixedAlignment;
  // Only the language is set here, so the right-to-left direction has to be derived from it.
  Styles arabic = {Style(text_property(text_field::kLang, shared_routines_lang("ar")))};
  Styles ltr = {Style(text_property(text_field::kDir, TextDir(Dir::Ltr)))};
  StyleChain rtl_chain(arabic);
  // Adds the explicit direction on top of the Arabic styles, so both settings are present and the
  // rows can show which one wins.
  StyleChain ltr_chain = rtl_chain.chain(ltr);
  struct Case {
    Alignment a;
    const StyleChain* chain;
    F x, y;
  };
  const Case cases[] = {
      {Alignment::horizontal(H::Left), &rtl_chain, F::Start, F::Start},
      {Alignment::horizontal(H::Start), &rtl_chain, F::End, F::Start},
      {Alignment::horizontal(H::End), &rtl_chain, F::Start, F::Start},
      {Alignment::horizontal(H::Right), &rtl_chain, F::End, F::Start},
      {Alignment::both(H::Center, V::Horizon), &rtl_chain, F::Center, F::Center},
      // Only a vertical part: the horizontal one is start, against the
      // direction.
      {Alignment::vertical(V::Bottom), &rtl_chain, F::End, F::End},
      // An explicit direction outweighs the language.
      {Alignment::horizontal(H::Start), &ltr_chain, F::Start, F::Start},
      {Alignment::vertical(V::Top), &ltr_chain, F::Start, F::Start},
  };
  for (const Case& c : cases) {
    Axes<F> got = resolve_alignment_by_dir(c.a, *c.chain);
    EXPECT_EQ(got.x, c.x) << alignment_repr(c.a);
    EXPECT_EQ(got.y, c.y) << alignment_repr(c.a);
  }
  // With no styles at all, text runs left to right.
  EXPECT_EQ(resolve_alignment_by_dir(Alignment::horizontal(H::Start), StyleChain()).x, F::Start);
  // Bottom-to-top counts as a reversed direction, so start lands on the far side as it does for
  // right-to-left.
  EXPECT_EQ(fix_halign(H::Start, Dir::Btt), F::End);
}

TEST(Deprecation, TheVersionBecomesTheOneHint) {
  Deprecation with{"`x` is deprecated", "0.16"};
  // A null version means no removal is announced, and the hint is then left out altogether.
  Deprecation without{"`y` is deprecated", nullptr};
  EXPECT_EQ(shared_routines_joined(deprecation_text(with)), "`x` is deprecated | it will be removed in Orvel 0.16");
  EXPECT_EQ(shared_routines_joined(deprecation_text(without)), "`y` is deprecated");

  DiagnosticSink sink;
  orvel::utils::TrackedMut<DiagnosticSink> tracked(sink);
  EngineContext engine;
  // The engine only points at the tracked sink, so both must live until the warnings have been
  // raised.
  engine.sink = &tracked;
  warn_deprecated(engine, 42, deprecation_text(with));
  warn_deprecated(engine, 43, deprecation_text(without));
  // Ends the test on a wrong count, because the lines below index into the warnings.
  ASSERT_EQ(sink.warnings().size(), 2u);
  const Diagnostic& w = sink.warnings()[0];
  EXPECT_EQ(w.severity, Severity::Warning);
  EXPECT_EQ(w.span, 42u);
  EXPECT_EQ(w.message.view(), "`x` is deprecated");
  ASSERT_EQ(w.hints.size(), 1u);
  // The hint has no place of its own in the source; only the warning carries the span that was
  // passed in.
  EXPECT_EQ(w.hints[0].span, kDetachedSpan);
  EXPECT_TRUE(w.trace.empty());
  EXPECT_TRUE(sink.warnings()[1].hints.empty());
}

TEST(BugReportError, NamesThePlaceAndAsksForAReport) {
  // The place is written as file, line and column, and the request for a report is a separate hint
  // after the message.
  EXPECT_EQ(shared_routines_joined(bug_report_error("x", SourcePosition{"a.cpp", 3, 7})),
            "internal error: x (occurred at a.cpp:3:7) | please report this as a bug");
}

TEST(PositiveFloatFromValue, NumbersAboveZeroOnly) {
  // An empty error marks a row that must succeed, and only then is value compared. Integers are
  // converted, but the string "1" is not parsed. NaN gets the same error as zero and negative
  // numbers, since it is not greater than zero either.
  struct Case {
    Value v;
    double value;
    const char* error;
  };
  const Case cases[] = {
      {Value::integer(3), 3, ""},
      {Value::float_(0.5), 0.5, ""},
      {Value::integer(0), 0, "number must be positive"},
      {Value::float_(-1), 0, "number must be positive"},
      {Value::float_(std::nan("")), 0, "number must be positive"},
      {Value::str(Str("1")), 0, "expected float, found string"},
  };
  for (const Case& c : cases) {
    auto r = positive_float_from_value(c.v);
    // Success is compared as an empty text, so an unexpected error and an unexpected success both
    // fail here.
    EXPECT_EQ(r ? "" : shared_routines_joined(r.error()), c.error);
    if (r) {
      EXPECT_EQ(*r, c.value);
    }
  }
}

TEST(TextOrAll, WritesTheNameOrAllAsALiteral) {
  std::string named, all;
  // The name is written as a string literal with its inner quote escaped; a missing name becomes
  // the quoted word all.
  text_or_all(std::string_view("Pan\"tone"), named);
  text_or_all(std::nullopt, all);
  EXPECT_EQ(named, "\"Pan\\\"tone\"");
  EXPECT_EQ(all, "\"all\"");
}

TEST(TextRunWidth, SumsTheAdvancesAndDropsBrokenNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const Font font = load_fixture_font("LiberationSerif-Regular.ttf");
  // Advances are in units of the font size: (0.5 + 0.25) * 10 = 7.5. One NaN advance makes the
  // whole width 0, not the 5 that the remaining glyph would give, and an infinite or NaN size does
  // the same.
  struct Case {
    std::vector<double> advances;
    double size, width;
  };
  const Case cases[] = {
      {{0.5, 0.25}, 10, 7.5},
      {{}, 10, 0},
      {{0.5, std::nan("")}, 10, 0},
      {{inf, -inf}, 10, 0},  // a NaN sum
      {{0.5}, inf, 0},
      {{inf}, 10, 0},
      {{0.5}, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    // The item needs a font to be built, but the expected widths follow from the advances pushed
    // here and the size.
    TextItem item{font};
    item.size = c.size;
    for (double a : c.advances) item.glyphs.push_back(Glyph{.x_advance = a});
    EXPECT_EQ(text_run_width(item), c.width);
  }
}

TEST(LangRegionText, TheRegionFollowsAHyphen) {
  Region br;
  br.code = {'B', 'R'};
  EXPECT_EQ(lang_region_text(shared_routines_lang("en"), std::nullopt), "en");
  EXPECT_EQ(lang_region_text(shared_routines_lang("pt"), br), "pt-BR");
}

TEST(BibliographyTitle, ADepthOneHeadingInTheChainsLanguageOrNone) {
  // Builds a fresh element per case and passes 9 as the span, which the heading must take over.
  // The title has three states: unset falls back to the chain and then to a default in the chain's
  // language, given content is used as it is, and an explicit none yields no heading.
  auto title = [](std::optional<Smart<OptionalContent>> own, const StyleChain& chain) {
    BibliographyElem bib;
    bib.title = std::move(own);
    return bibliography_title(bib, 9, chain);
  };
  Styles german = {Style(text_property(text_field::kLang, shared_routines_lang("de")))};
  struct Case {
    std::optional<Smart<OptionalContent>> own;
    const Styles* chain;
    const char* body;
  };
  const Case cases[] = {
      {std::nullopt, nullptr, "Bibliography"},
      {std::nullopt, &german, "Bibliografie"},
      {Smart<OptionalContent>::of(OptionalContent(ContentValue{text_element_content(Str("Works"))})),
       &german, "Works"},
  };
  for (const Case& c : cases) {
    // A null chain pointer stands for empty styles, where the default title is English.
    StyleChain chain = c.chain ? StyleChain(*c.chain) : StyleChain();
    std::optional<Value> heading = title(c.own, chain);
    ASSERT_TRUE(heading) << c.body;
    EXPECT_EQ(heading->span(), 9u);
    const auto& h = static_cast<const HeadingElem&>(*heading->as_content().header);
    // Depth is filled in while level stays unset, as do the other fields checked below.
    ASSERT_TRUE(h.depth);
    EXPECT_EQ(h.depth->v, 1);
    EXPECT_FALSE(h.level || h.offset || h.numbering || h.supplement || h.outlined ||
                 h.bookmarked || h.hanging_indent);
    // Checked before the cast in the next statement, which is valid only for a text element.
    ASSERT_EQ(h.body.v.as_content().elem, &element_record<TextElem>());
    EXPECT_EQ(static_cast<const TextElem&>(*h.body.v.as_content().header).text.view(), c.body);
  }
  EXPECT_FALSE(title(Smart<OptionalContent>::of(std::nullopt), StyleChain()));
  // `title: none` set along the chain counts like the element's own.
  EngineContext engine;
  Args args(0, {});
  // A default-constructed Value is none, so this is the argument form of an explicit none.
  args.items.push_back(Arg{Str("title"), Value(), 1, 1});
  auto none = BibliographyElem::set(engine, args);
  ASSERT_TRUE(none);
  EXPECT_FALSE(title(std::nullopt, StyleChain(*none)));
}

TEST(LinkMarkerContent, KeepsTheBodysSpanAndCarriesTheDestination) {
  Value body = text_element_content(Str("here"));
  // A span unlike the detached one, so the test can tell whether the marker took it from the body.
  body.set_span(31);
  Destination url;
  url.url = Str("https://example.org");
  Value marked = link_marker_content(body, url, Str("Example"));
  EXPECT_EQ(marked.span(), kDetachedSpan);  // the styled wrapper
  ASSERT_TRUE(is_styled(marked));
  // The result is two layers deep: a styled wrapper whose child is the marker. Each kind is
  // asserted before the matching static_cast, because the cast itself checks nothing.
  const auto& wrapper = static_cast<const StyledElem&>(*marked.as_content().header);
  const Value& marker = wrapper.child.v;
  ASSERT_EQ(marker.as_content().elem, &element_record<LinkMarker>());
  EXPECT_EQ(marker.span(), 31u);
  EXPECT_EQ(static_cast<const LinkMarker&>(*marker.as_content().header).alt, Str("Example"));
  const Styles& styles = wrapper.styles.v.as_styles();
  // The destination travels as the wrapper's single style, so content inside the link can read it
  // from its chain, as link_current_in does below.
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].property()->value->debug(), "Some(" + debug_destination(url) + ")");
  const Destination* inside = link_current_in(StyleChain(styles));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->url.view(), "https://example.org");
  // Clearing yields the same kind of style with no destination in it, and not an absent style.
  EXPECT_EQ(link_current_cleared().property()->value->debug(), "None");
}
