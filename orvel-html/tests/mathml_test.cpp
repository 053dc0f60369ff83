// The MathML writer over hand-built math items: each case is an item tree
// and the exact minimal MathML it must give.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mathml/mathml.h"
#include "mathml/operator_dictionary.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/text/text_elem.h"

using namespace orvel::html;
using namespace orvel::library;
using namespace orvel::library::math;

namespace {

// ---- The operator dictionary ----

TEST(MathmlOperatorDictionary, CategoriesFollowTheFormAndTheSpecialCases) {
  using F = OperatorForm;
  using C = OperatorCategory;
  // One dictionary lookup: the operator text, the form it is used in, and the category expected
  // for that pair.
  struct Case {
    const char* text;
    F form;
    C want;
  };
  // The same text can fall into different categories by form: "|" is F as prefix, G as postfix and
  // ForceDefault as infix. Default is also the answer for what cannot be an operator here: an
  // empty string, three characters or a broken UTF-8 byte. U+0320 and U+0322 lie in the range that
  // pairs such as "!=" are mapped into, but given directly they are no operators and also get
  // Default.
  for (const Case& c : {
           Case{"+", F::Infix, C::B}, Case{"+", F::Prefix, C::D}, Case{",", F::Infix, C::M},
           Case{",", F::Prefix, C::Default}, Case{"|", F::Infix, C::ForceDefault},
           Case{"|", F::Prefix, C::F}, Case{"|", F::Postfix, C::G},
           Case{"\u223C", F::Infix, C::ForceDefault}, Case{"\u2202", F::Prefix, C::L},
           Case{"\u2202", F::Infix, C::Default}, Case{"<>", F::Infix, C::C},
           Case{"&&", F::Infix, C::B}, Case{"**", F::Infix, C::C}, Case{"=>", F::Infix, C::Default},
           Case{"=\u0338", F::Infix, C::Default}, Case{"<\u0338", F::Infix, C::Default},
           Case{"(", F::Prefix, C::F}, Case{")", F::Postfix, C::G}, Case{"/", F::Infix, C::K},
           Case{"%", F::Infix, C::C}, Case{"?", F::Infix, C::C}, Case{"@", F::Infix, C::C},
           Case{"\u00F7", F::Infix, C::B}, Case{"\u29FD", F::Postfix, C::G},
           Case{"\u2211", F::Prefix, C::J}, Case{"\u222B", F::Prefix, C::H},
           Case{"\u0320", F::Infix, C::Default}, Case{"\u0322", F::Infix, C::Default},
           Case{"\u03FF", F::Postfix, C::Default}, Case{"\U0001EEF0", F::Postfix, C::I},
           Case{"\U0001EEF1", F::Postfix, C::I}, Case{"\U0001EEF0", F::Infix, C::Default},
           Case{"", F::Infix, C::Default}, Case{"+++", F::Infix, C::Default},
           Case{"\xff", F::Infix, C::Default}}) {
    EXPECT_EQ(mathml_operator_category(c.text, c.form), c.want) << c.text;
  }
  // "!=" stands for U+0321, "=" with a stroke for "=".
  EXPECT_EQ(mathml_two_ascii_operator("!="), U'\u0321');
  // Pairs of ASCII characters are looked up through a single code point each. A pair without one,
  // such as "=>" below, gives no value and so ends up in Default.
  EXPECT_EQ(mathml_two_ascii_operator("||"), U'\u0331');
  EXPECT_EQ(mathml_two_ascii_operator("=>"), std::nullopt);
  // A combining stroke after the base is ignored by the lookup. Comparing the two results, not
  // naming a category, keeps this true whatever category the base has.
  EXPECT_EQ(mathml_operator_category("=\u0338", OperatorForm::Infix),
            mathml_operator_category("=", OperatorForm::Infix));
  EXPECT_EQ(mathml_operator_category("\u2192\u20D2", OperatorForm::Infix),
            mathml_operator_category("\u2192", OperatorForm::Infix));
}

TEST(MathmlOperatorDictionary, ItalicFormsAreSingleLettersOfTheSet) {
  // The set reaches past plain Latin and Greek letters: dotless i, the epsilon symbol and nabla
  // belong to it.
  for (const char* yes : {"x", "A", "\u03A9", "\u0131", "\u03F5", "\u2207"})
    EXPECT_TRUE(mathml_has_italic_form(yes)) << yes;
  // U+03A2 is an unassigned gap among the Greek capitals, U+1D465 is already italic, and "\xc3" is
  // a UTF-8 sequence cut short. Two letters fail even though each alone would pass.
  for (const char* no : {"1", "ab", "\u03A2", "\u03F2", "", "\U0001D465", "\xc3"})
    EXPECT_FALSE(mathml_has_italic_form(no)) << no;
}

// ---- Items ----

const StyleChain kChain;

// Size and cramped are written after make_component, so an item has exactly the values its case
// names, whatever the empty style chain gives.
MathIrItem component(MathIrKind kind, std::optional<MathClass> cls = std::nullopt,
                     MathSize size = MathSize::Text, bool cramped = false) {
  MathIrItem item = make_component(kChain, cls, kDetachedSpan, std::move(kind));
  item.component().size = size;
  item.component().cramped = cramped;
  return item;
}

// The class is stored twice, on the glyph and on the component around it, and both have to agree.
MathIrItem glyph(const char* text, MathClass cls = MathClass::Alphabetic,
                 MathSize size = MathSize::Text, bool cramped = false) {
  auto g = std::make_unique<GlyphItem>();
  g->text = text;
  g->cls = cls;
  return component(MathIrKind(std::move(g)), cls, size, cramped);
}

// Sets both sides each time. No value and 0.0 are different inputs: the second is a spacing of
// zero that may have to be written out.
MathIrItem spaced(MathIrItem item, std::optional<double> l, std::optional<double> r) {
  item.component().lspace = l;
  item.component().rspace = r;
  return item;
}

// Requests vertical stretching, for delimiters. The size is set last because assigning the plain
// request replaces the whole field. The item must hold a glyph.
MathIrItem stretched(MathIrItem item, std::optional<Rel> size = std::nullopt) {
  StretchRequest& v = item.component().kind.glyph().v_stretch;
  v = StretchRequest::plain({}, 0.1);
  v.size = size;
  return item;
}

// Requests horizontal stretching, as the accent marks in the cases below need.
MathIrItem wide(MathIrItem item) {
  item.component().kind.glyph().h_stretch = StretchRequest::plain({}, 0);
  return item;
}

// Moves the arguments into one run in the order given. Without arguments it gives an empty run,
// which the cases use for an empty row or body.
template <class... I>
MathIrItem math_run(I... items) {
  MathItems list;
  (list.push_back(std::move(items)), ...);
  return component(MathIrKind(std::move(list)));
}

MathIrItem number(const char* text) { return component(MathIrKind(NumberItem{Str(text)})); }

// With rule set to false the two parts are stacked without a line, as in a binomial, and the
// writer is expected to give a line thickness of 0.
MathIrItem frac(MathIrItem num, MathIrItem denom, bool rule = true) {
  return component(MathIrKind(std::unique_ptr<FractionItem>(
      new FractionItem{std::move(num), std::move(denom), 0.1, rule})));
}

// Starts with every script slot empty and lets fill set the ones a case needs by name, so a case
// does not depend on the order of the slots. The size applies to the whole construct, not to the
// base or the scripts, which have their own.
MathIrItem scripts(MathIrItem base, std::function<void(ScriptsItem&)> fill,
                   MathSize size = MathSize::Text) {
  auto s = std::unique_ptr<ScriptsItem>(new ScriptsItem{std::move(base), {}, {}, {}, {}, {}, {}});
  fill(*s);
  return component(MathIrKind(std::move(s)), std::nullopt, size);
}

// ---- Writing the output down ----

void write(const Value& v, std::string& out);

// Writes a sequence's items one after another with nothing around them, and a single value as it
// is. It and write call each other, hence the declaration above.
void write_children(const Value& v, std::string& out) {
  if (is_sequence(v)) {
    for (const Value& c : static_cast<const SequenceElem&>(*v.as_content().header).children.items)
      write(c, out);
  } else {
    write(v, out);
  }
}

// Turns content into a flat string for comparison, without escaping or line breaks. Styled content
// and unknown elements leave a marker in the output, so a result with something unexpected in it
// cannot pass as equal. Elements without a body still get an end tag.
void write(const Value& v, std::string& out) {
  ContentRef c = v.as_content();
  if (c.elem == &element_record<StyledElem>()) {
    out += "{styled}";
    write_children(static_cast<const StyledElem&>(*c.header).child.v, out);
  } else if (c.elem == &element_record<TextElem>()) {
    out += static_cast<const TextElem&>(*c.header).text.view();
  } else if (c.elem == &element_record<TagElem>()) {
    out += "<tag/>";
  } else if (c.elem == &element_record<HtmlElem>()) {
    const auto& e = static_cast<const HtmlElem&>(*c.header);
    std::string tag(orvel::utils::resolve_pico_string(e.tag).as_str());
    out += "<" + tag;
    if (e.attrs)
      for (const HtmlAttr& a : e.attrs->list)
        out += " " + std::string(orvel::utils::resolve_pico_string(a.name).as_str()) + "=\"" + std::string(a.value.view()) + "\"";
    // Each CSS property is written as a style attribute of its own, after the ordinary attributes.
    if (e.css)
      for (const CssProperty& p : e.css->list)
        out += " style=\"" + std::string(p.name) + ": " + std::string(p.value.view()) + "\"";
    out += ">";
    if (e.body && *e.body) write_children((*e.body)->v, out);
    out += "</" + tag + ">";
  } else if (is_sequence(v)) {
    write_children(v, out);
  } else {
    out += "{other}";
  }
}

struct Encoded {
  std::string mathml;
  std::vector<std::string> warnings;
};

// Encodes the children of the root, so the outermost run gets no mrow of its own. Each call has
// its own sink, so warnings of one case do not reach the next. The style starts compact unless the
// case is a block equation.
Encoded encode(const MathIrItem& root, bool block = false) {
  DiagnosticSink sink;
  orvel::utils::TrackedMut<DiagnosticSink> tracked{sink};
  EngineContext engine;
  engine.sink = &tracked;
  MathmlContext ctx(engine);
  ctx.style = MathStyleState{0, !block, false};
  auto out = encode_item_children(ctx, root);
  Encoded e;
  // The text "error" matches no expected string, so a failed encoding shows up as a mismatch in
  // the calling test.
  if (!out) {
    e.mathml = "error";
    return e;
  }
  for (const Value& v : *out) write(v, e.mathml);
  for (const Diagnostic& d : sink.warnings()) e.warnings.emplace_back(d.message.view());
  return e;
}

// Four eighteenths of an em, about 0.2222, which is the dictionary's own spacing for an infix
// plus.
constexpr double kMedium = 2.0 / 9.0;
// Three eighteenths of an em; it differs from kMedium, so on a plus it has to be written out.
constexpr double kThin = 1.0 / 6.0;

// A single letter in mi is shown italic by default, so the upright "x" needs mathvariant while
// U+1D465 needs nothing. A nested run with one child loses its mrow, but an empty one keeps it, so
// that something stands in its place.
TEST(MathmlEncoder, TokensRowsAndSpacing) {
  struct Case {
    const char* name;
    MathIrItem item;
    const char* want;
  };
  // An operator writes spacing only where it differs from the dictionary: kMedium around "+" gives
  // no attributes, 0.0 gives both. Other items get mspace elements at their sides instead. The
  // explicit spacing joins a length and an em part: 254 units come out as 2pt, 127 to the point,
  // giving calc(0.5em + 2pt). An operator alone in its row is read as infix, so the lone "!" must
  // state that it is postfix.
  Case cases[] = {
      {"plain letter", glyph("x"), "<mi mathvariant=\"normal\">x</mi>"},
      {"italic letter", glyph("\U0001D465"), "<mi>\U0001D465</mi>"},
      {"number", number("12.5"), "<mn>12.5</mn>"},
      {"empty row", math_run(math_run()), "<mrow></mrow>"},
      {"one-child row", math_run(math_run(glyph("\U0001D465"))), "<mi>\U0001D465</mi>"},
      {"binary at its own spacing",
       math_run(glyph("a"), spaced(glyph("+", MathClass::Binary), kMedium, kMedium), glyph("b")),
       "<mi mathvariant=\"normal\">a</mi><mo>+</mo><mi mathvariant=\"normal\">b</mi>"},
      {"binary without spacing",
       math_run(glyph("a"), spaced(glyph("+", MathClass::Binary), 0.0, 0.0), glyph("b")),
       "<mi mathvariant=\"normal\">a</mi><mo lspace=\"0em\" rspace=\"0em\">+</mo>"
       "<mi mathvariant=\"normal\">b</mi>"},
      {"spacing around an ordinary item", math_run(spaced(glyph("\U0001D465"), kThin, 0.5)),
       "<mspace width=\"0.16666666666666666em\"></mspace><mi>\U0001D465</mi>"
       "<mspace width=\"0.5em\"></mspace>"},
      {"explicit spacing and a source space",
       math_run(MathIrItem(SpacingItem{254, 0.5, 0, false}), MathIrItem::space()),
       "<mspace width=\"calc(0.5em + 2pt)\"></mspace><mspace width=\"0.2222em\"></mspace>"},
      // A tag counts as a row member: "!" is last, so postfix by position.
      {"tag before an operator", math_run(MathIrItem(Tag{}), glyph("!", MathClass::Normal)),
       "<tag/><mo>!</mo>"},
      {"lone postfix operator", glyph("!", MathClass::Normal),
       "<mo form=\"postfix\">!</mo>"},
      {"three primes", component(MathIrKind(std::unique_ptr<PrimesItem>(new PrimesItem{3}))),
       "<mo form=\"postfix\" lspace=\"0em\" rspace=\"0em\">\u2032\u2032\u2032</mo>"},
      {"text", component(MathIrKind(math::TextItem{{}, Str("if")})), "<mtext>if</mtext>"},
      {"large text", component(MathIrKind(math::TextItem{{}, Str("lim")}), MathClass::Large),
       "<mo form=\"prefix\" lspace=\"0em\" rspace=\"0em\">lim</mo>"},
  };
  for (Case& c : cases) EXPECT_EQ(encode(c.item).mathml, c.want) << c.name;
}

// The writer keeps track of the size and shift a renderer gives each child and writes only the
// differences. An inline fraction already makes its parts script size and its denominator cramped,
// so parts built that way stay bare. An uncramped denominator has to undo the shift with
// math-shift: normal. In the last case the msup states script level 2 once, and neither letter
// inside repeats it.
TEST(MathmlEncoder, StyleAttributesOnlyWhereTheRendererInfersOtherwise) {
  struct Case {
    const char* name;
    MathIrItem item;
    bool block;
    const char* want;
  };
  Case cases[] = {
      {"text fraction at script size",
       frac(glyph("a", MathClass::Alphabetic, MathSize::Script),
            glyph("b", MathClass::Alphabetic, MathSize::Script, true)),
       false,
       "<mfrac><mi mathvariant=\"normal\">a</mi><mi mathvariant=\"normal\">b</mi></mfrac>"},
      {"display fraction at text size",
       spaced(frac(glyph("a"), glyph("b", MathClass::Alphabetic, MathSize::Text, true)),
              std::nullopt, std::nullopt),
       true, ""},
      {"uncramped denominator",
       frac(glyph("a", MathClass::Alphabetic, MathSize::Script),
            glyph("b", MathClass::Alphabetic, MathSize::Script)),
       false,
       "<mfrac><mi mathvariant=\"normal\">a</mi>"
       "<mi mathvariant=\"normal\" style=\"math-shift: normal\">b</mi></mfrac>"},
      {"script of a script-script base",
       scripts(glyph("x", MathClass::Alphabetic, MathSize::ScriptScript),
               [](ScriptsItem& s) {
                 s.tr = glyph("y", MathClass::Alphabetic, MathSize::ScriptScript);
               },
               MathSize::ScriptScript),
       false,
       "<msup scriptlevel=\"2\"><mi mathvariant=\"normal\">x</mi>"
       "<mi mathvariant=\"normal\">y</mi></msup>"},
  };
  // The display fraction's parts at text size write nothing; the fraction
  // itself takes the display size of its block.
  cases[1].item.component().size = MathSize::Display;
  // Fills in the empty expectation left in the table. The index is fixed, so a case added before
  // the display fraction would shift both assignments to the wrong entry.
  cases[1].want =
      "<mfrac><mi mathvariant=\"normal\">a</mi><mi mathvariant=\"normal\">b</mi></mfrac>";
  for (Case& c : cases) EXPECT_EQ(encode(c.item, c.block).mathml, c.want) << c.name;
}

TEST(MathmlEncoder, Schemata) {
  struct Case {
    const char* name;
    MathIrItem item;
    const char* want;
  };
  // A delimiter passed as no value is left out of the row, as in the case with an opening brace
  // alone.
  auto fenced = [](std::optional<MathIrItem> open, MathIrItem body,
                   std::optional<MathIrItem> close) {
    auto f = std::make_unique<FencedItem>();
    f->open = std::move(open);
    f->body = std::move(body);
    f->close = std::move(close);
    return component(MathIrKind(std::move(f)));
  };
  // The item carries its root sign as a glyph, but the expected output has none, because msqrt and
  // mroot draw the sign themselves.
  auto radical = [](MathIrItem radicand, std::optional<MathIrItem> index) {
    return component(MathIrKind(std::unique_ptr<RadicalItem>(
        new RadicalItem{std::move(radicand), glyph("\u221A", MathClass::Large), std::move(index)})));
  };
  // The mark's position and the dotless flag are separate: bottom turns mover into munder, and an
  // accent that is not dotless gets the class "dotted" when its base is "i".
  auto accent = [](MathIrItem base, MathIrItem mark, bool bottom, bool dotless) {
    return component(MathIrKind(std::unique_ptr<AccentItem>(
        new AccentItem{std::move(base), std::move(mark), bottom, dotless, false})));
  };
  // In "bottom-left alone" the empty mrow elements are needed: mmultiscripts reads scripts in
  // pairs of sub and superscript, first those after the base, then, behind mprescripts, those
  // before it. Without the fillers "a" would land in another place. In the binomial the parts are
  // script size and the denominator cramped, as an inline mfrac makes them, so they need no
  // attributes.
  Case cases[] = {
      {"binomial",
       fenced(stretched(glyph("(", MathClass::Opening)),
              frac(glyph("n", MathClass::Alphabetic, MathSize::Script),
                   glyph("k", MathClass::Alphabetic, MathSize::Script, true), false),
              stretched(glyph(")", MathClass::Closing))),
       "<mrow><mo>(</mo><mfrac linethickness=\"0\"><mi mathvariant=\"normal\">n</mi>"
       "<mi mathvariant=\"normal\">k</mi></mfrac><mo>)</mo></mrow>"},
      {"opening delimiter alone", fenced(stretched(glyph("{", MathClass::Opening)), math_run(), {}),
       "<mrow><mo>{</mo><mrow></mrow></mrow>"},
      {"square root", radical(glyph("\U0001D465", MathClass::Alphabetic, MathSize::Text, true), {}),
       "<msqrt><mi>\U0001D465</mi></msqrt>"},
      {"cube root",
       radical(glyph("\U0001D465", MathClass::Alphabetic, MathSize::Text, true),
               [] { MathIrItem n = number("3");
                 // A renderer sets the index of mroot two levels smaller and cramped. Building the
                 // "3" that way is what lets it be written as a bare mn.
                 n.component().size = MathSize::ScriptScript;
                 n.component().cramped = true;
                 return n; }()),
       "<mroot><mi>\U0001D465</mi><mn>3</mn></mroot>"},
      {"sub and superscript",
       scripts(glyph("x"),
               [](ScriptsItem& s) {
                 // Subscripts are cramped and superscripts are not, matching what msubsup gives
                 // its children, so neither needs a math-shift.
                 s.br = glyph("i", MathClass::Alphabetic, MathSize::Script, true);
                 s.tr = number("2");
                 // number() always gives text size, so the script size has to be set afterwards;
                 // otherwise the writer would see a difference to state.
                 s.tr->component().size = MathSize::Script;
               }),
       "<msubsup><mi mathvariant=\"normal\">x</mi><mi mathvariant=\"normal\">i</mi>"
       "<mn>2</mn></msubsup>"},
      {"bottom-left alone",
       scripts(glyph("x"),
               [](ScriptsItem& s) {
                 s.bl = glyph("a", MathClass::Alphabetic, MathSize::Script, true);
               }),
       "<mmultiscripts><mi mathvariant=\"normal\">x</mi><mrow></mrow><mrow></mrow>"
       "<mprescripts></mprescripts><mi mathvariant=\"normal\">a</mi><mrow></mrow>"
       "</mmultiscripts>"},
      {"sum with limits and a top-right script",
       scripts(glyph("\u2211", MathClass::Large),
               [](ScriptsItem& s) {
                 // The top-right script binds to the sum itself, so an msup becomes the base of
                 // munderover, whose children then come in the order base, under, over: the i
                 // before the n. In inline style a renderer would move the limits to the side,
                 // which movablelimits="false" prevents.
                 s.t = glyph("n", MathClass::Alphabetic, MathSize::Script);
                 s.b = glyph("i", MathClass::Alphabetic, MathSize::Script, true);
                 s.tr = glyph("k", MathClass::Alphabetic, MathSize::Script);
               }),
       "<munderover><msup><mo form=\"prefix\" lspace=\"0em\" rspace=\"0em\" "
       "movablelimits=\"false\">\u2211</mo><mi mathvariant=\"normal\">k</mi></msup>"
       "<mi mathvariant=\"normal\">i</mi><mi mathvariant=\"normal\">n</mi></munderover>"},
      {"operator in a subscript base",
       math_run(glyph("a"),
           spaced(scripts(glyph("+", MathClass::Binary),
                          [](ScriptsItem& s) {
                            // The spacing is set on the scripts item but has to be written on the
                            // mo inside it, where MathML reads it. The form comes from the place
                            // of the whole msub in the row: in the middle, so infix, and nothing
                            // is written for it.
                            s.br = glyph("i", MathClass::Alphabetic, MathSize::Script, true);
                          }),
                  kThin, kThin),
           glyph("b")),
       "<mi mathvariant=\"normal\">a</mi><msub><mo lspace=\"0.16666666666666666em\" "
       "rspace=\"0.16666666666666666em\">+</mo><mi mathvariant=\"normal\">i</mi></msub>"
       "<mi mathvariant=\"normal\">b</mi>"},
      {"prime as a superscript",
       scripts(glyph("f"),
               [](ScriptsItem& s) {
                 s.tr = glyph("\u2032", MathClass::Normal, MathSize::Script);
               }),
       "<msup><mi mathvariant=\"normal\">f</mi><mo>\u2032</mo></msup>"},
      {"dotted accent", accent(glyph("i", MathClass::Alphabetic, MathSize::Text, true),
              wide(glyph("^", MathClass::Diacritic)), false, false),
       "<mover accent=\"true\" class=\"dotted\"><mi mathvariant=\"normal\">i</mi><mo>^</mo>"
       "</mover>"},
      {"dotless accent", accent(glyph("\u0131", MathClass::Alphabetic, MathSize::Text, true),
              wide(glyph("^", MathClass::Diacritic)), false, true),
       "<mover accent=\"true\"><mi mathvariant=\"normal\">\u0131</mi><mo>^</mo></mover>"},
      {"accent below", accent(glyph("x"), wide(glyph("_", MathClass::Diacritic)), true, false),
       "<munder accentunder=\"true\"><mi mathvariant=\"normal\">x</mi><mo>_</mo></munder>"},
  };
  for (Case& c : cases) EXPECT_EQ(encode(c.item).mathml, c.want) << c.name;
}

// Constructs that MathML cannot express must not fail the export: the content stays and one
// warning names what was dropped.
TEST(MathmlEncoder, ConstructsWithoutAMathmlFormWarnAndKeepTheirBody) {
  auto cancel = component(MathIrKind(std::unique_ptr<CancelItem>(new CancelItem{glyph("x"), {}})));
  Encoded e = encode(cancel);
  EXPECT_EQ(e.mathml, "<mi mathvariant=\"normal\">x</mi>");
  EXPECT_EQ(e.warnings, std::vector<std::string>{"cancel was ignored during MathML export"});

  // The flag picks the line's side: true is reported as an underline.
  auto under = component(MathIrKind(std::unique_ptr<LineItem>(new LineItem{glyph("x"), true})));
  EXPECT_EQ(encode(under).warnings,
            std::vector<std::string>{"underline was ignored during MathML export"});

  // A skewed fraction keeps all three parts in one row.
  auto skewed = component(MathIrKind(std::unique_ptr<SkewedFractionItem>(new SkewedFractionItem{
      glyph("a", MathClass::Alphabetic, MathSize::Script),
      glyph("b", MathClass::Alphabetic, MathSize::Script, true),
      stretched(glyph("\u2044", MathClass::Binary))})));
  // The parts stand in an mrow, which changes neither size nor shift as mfrac would. The script
  // level is therefore written on both letters, and the compact shift on the cramped second one.
  e = encode(skewed);
  EXPECT_EQ(e.mathml,
            "<mrow><mi mathvariant=\"normal\" scriptlevel=\"1\">a</mi>"
            "<mo lspace=\"0em\" rspace=\"0em\" symmetric=\"true\">\u2044</mo>"
            "<mi mathvariant=\"normal\" scriptlevel=\"1\" style=\"math-shift: compact\">b</mi>"
            "</mrow>");
  EXPECT_EQ(e.warnings,
            std::vector<std::string>{"skewed fraction was ignored during MathML export"});
}

// A table from rows of cells of segments.
MathIrItem table(std::vector<std::vector<std::vector<const char*>>> rows, uint8_t kind,
                 uint8_t align = 1) {
  // The nesting is rows, then cells, then the segments between alignment points, and a segment
  // here is a single letter.
  auto t = std::make_unique<TableItem>();
  for (auto& row : rows) {
    std::vector<MathItems> cells;
    for (auto& cell : row) {
      MathItems segments;
      // Letters are script size and cramped, yet the cases expect them bare, so this is the style
      // the writer takes a table cell to have. A letter built otherwise would bring style
      // attributes into the expected text.
      for (const char* s : cell)
        segments.push_back(glyph(s, MathClass::Alphabetic, MathSize::Script, true));
      cells.push_back(std::move(segments));
    }
    t->rows.push_back(std::move(cells));
  }
  // In the cases below 0 gives the class "cases" and 2 is used for vectors and matrices.
  t->alternation = kind;
  // Start is 0, centre 1 and end 2. The centred default writes no class.
  t->align = align;
  return component(MathIrKind(std::move(t)));
}

// Letters are at text size here, unlike those of table(). A null entry stands for an empty
// segment, which still takes up a column and comes out as an empty mtd.
MathIrItem lines(std::vector<std::vector<const char*>> rows) {
  LinesItem l;
  for (auto& row : rows) {
    MathItems segments;
    for (const char* s : row) segments.push_back(s ? glyph(s) : math_run());
    l.rows.push_back(std::move(segments));
  }
  return component(MathIrKind(std::move(l)));
}

// For lines, the class "aligned" is expected when both rows have two filled segments, but not when
// the first row's second segment is empty, although the columns are the same.
TEST(MathmlEncoder, TablesAndLines) {
  struct Case {
    const char* name;
    MathIrItem item;
    const char* want;
  };
  const std::string a = "<mi mathvariant=\"normal\">a</mi>", b = "<mi mathvariant=\"normal\">b</mi>";
  // The expected strings use A and B as short forms for the two letter elements. In the matrix
  // case one cell of three segments becomes three mtd elements that alternate between right and
  // left alignment, and the flush classes mark the sides where segments of the same cell touch.
  // The next cell starts again without a class. Rows without cells still give an mtr each.
  Case cases[] = {
      {"two lines", lines({{"a"}, {"b"}}),
       "<mtable class=\"multiline-equation\"><mtr><mtd>A</mtd></mtr><mtr><mtd>B</mtd></mtr>"
       "</mtable>"},
      {"two aligned lines", lines({{"a", "b"}, {"a", "b"}}),
       "<mtable class=\"multiline-equation aligned\"><mtr><mtd>A</mtd><mtd>B</mtd></mtr>"
       "<mtr><mtd>A</mtd><mtd>B</mtd></mtr></mtable>"},
      {"alignment only in the second line", lines({{"a", nullptr}, {"a", "b"}}),
       "<mtable class=\"multiline-equation\"><mtr><mtd>A</mtd><mtd></mtd></mtr>"
       "<mtr><mtd>A</mtd><mtd>B</mtd></mtr></mtable>"},
      {"cases", table({{{"a"}}, {{"a", "b"}}}, 0),
       "<mtable class=\"cases\"><mtr><mtd>A</mtd></mtr><mtr><mtd>A</mtd><mtd>B</mtd></mtr>"
       "</mtable>"},
      {"centred vector", table({{{"a"}}, {{"b"}}}, 2), "<mtable><mtr><mtd>A</mtd></mtr>"
                                                       "<mtr><mtd>B</mtd></mtr></mtable>"},
      {"vector at the start", table({{{"a"}}}, 2, 0),
       "<mtable class=\"left-align\"><mtr><mtd>A</mtd></mtr></mtable>"},
      {"vector at the end", table({{{"a"}}}, 2, 2),
       "<mtable class=\"right-align\"><mtr><mtd>A</mtd></mtr></mtable>"},
      {"vector with an alignment point", table({{{"a", "b"}}}, 2),
       "<mtable class=\"aligned\"><mtr><mtd>A</mtd><mtd>B</mtd></mtr></mtable>"},
      {"matrix cell of three segments", table({{{"a", "b", "a"}, {"b"}}}, 2),
       "<mtable><mtr><mtd class=\"right-align right-flush\">A</mtd>"
       "<mtd class=\"left-align flushed\">B</mtd><mtd class=\"right-align left-flush\">A</mtd>"
       "<mtd>B</mtd></mtr></mtable>"},
      {"empty rows", table({{}, {}}, 2), "<mtable><mtr></mtr><mtr></mtr></mtable>"},
  };
  for (Case& c : cases) {
    std::string want = c.want;
    // Replaces the one character between the brackets until none is left. The loop ends because
    // the inserted element holds a lower-case letter and so brings in no new match.
    for (size_t at; (at = want.find(">A<")) != std::string::npos;) want.replace(at + 1, 1, a);
    for (size_t at; (at = want.find(">B<")) != std::string::npos;) want.replace(at + 1, 1, b);
    EXPECT_EQ(encode(c.item).mathml, want) << c.name;
  }
}

// Calls mathml_operator directly, so that row position, flags and pending spacing can be chosen
// freely instead of following from a surrounding row.
TEST(MathmlOperator, AttributesOnlyWhereTheDictionaryDiffers) {
  DiagnosticSink sink;
  orvel::utils::TrackedMut<DiagnosticSink> tracked{sink};
  EngineContext engine;
  engine.sink = &tracked;
  struct Case {
    const char* name;
    MathIrItem item;
    // Decides the form a renderer infers: first in the row is prefix, last is postfix, middle or
    // alone is infix. The form attribute is needed only when the wanted form is another one.
    RowPosition position;
    // The form comes first, 0 for infix, 1 for prefix and kNoForm for none stated, followed by
    // whether the operator is a fence and whether it is a separator.
    OperatorFlags flags;
    bool compact;
    // What an enclosing scripts construct passes down to the operator in its base: both spacings,
    // whether there are limits, and the position of the whole construct.
    std::optional<PendingOperator> pending;
    const char* want;
  };
  // Despite its name, half asks for one and a half times the size, which is written as
  // minsize="150%". A ratio of 1 is what a stretchy operator has anyway, so full writes nothing.
  Rel half, full;
  half.ratio.v = 1.5;
  full.ratio.v = 1;
  // An unlisted operator such as "a" has a default spacing of five eighteenths on both sides, so
  // that value needs no attributes. The parenthesis stretches by default: the stretched one is
  // bare and the unstretched one says stretchy="false". The sum turns off movable limits only in
  // compact style, since in display style they stay above and below anyway.
  Case cases[] = {
      {"own spacing", spaced(glyph("+"), kMedium, kMedium), kRowMiddle, {0}, true, {},
       "<mo>+</mo>"},
      {"no spacing", spaced(glyph("+"), 0.0, 0.0), kRowMiddle, {0}, true, {},
       "<mo lspace=\"0em\" rspace=\"0em\">+</mo>"},
      {"solidus", glyph("/"), kRowMiddle, {0}, true, {},
       "<mo lspace=\"0em\" rspace=\"0em\">/</mo>"},
      {"explicit prefix alone", glyph("-"), kRowAlone, {1}, true, {},
       "<mo form=\"prefix\">-</mo>"},
      {"explicit infix alone", spaced(glyph("="), 5.0 / 18, 5.0 / 18), kRowAlone, {0}, true, {},
       "<mo>=</mo>"},
      {"not in the dictionary", spaced(glyph("a"), 5.0 / 18, 5.0 / 18), kRowAlone, {}, true, {},
       "<mo>a</mo>"},
      {"bar that is no fence", glyph("|"), kRowFirst, {kNoForm, false}, true, {},
       "<mo fence=\"false\" stretchy=\"false\">|</mo>"},
      {"plus as a fence", spaced(glyph("+"), kMedium, kMedium), kRowMiddle, {0, true}, true, {},
       "<mo fence=\"true\">+</mo>"},
      {"comma that is no separator", spaced(glyph(","), 0.0, kThin), kRowMiddle,
       {kNoForm, false, false}, true, {}, "<mo separator=\"false\">,</mo>"},
      {"letter as a separator", spaced(glyph("a"), 5.0 / 18, 5.0 / 18), kRowMiddle,
       {kNoForm, false, true}, true, {}, "<mo separator=\"true\">a</mo>"},
      {"stretched parenthesis", stretched(glyph("(")), kRowFirst, {1, true}, true, {},
       "<mo>(</mo>"},
      {"unstretched parenthesis", glyph("("), kRowFirst, {1, true}, true, {},
       "<mo stretchy=\"false\">(</mo>"},
      {"stretched to 150%", stretched(glyph("("), half), kRowFirst, {1, true}, true, {},
       "<mo minsize=\"150%\">(</mo>"},
      {"stretched to 100%", stretched(glyph("("), full), kRowFirst, {1, true}, true, {},
       "<mo>(</mo>"},
      {"sum with limits, compact", spaced(glyph("\u2211"), kThin, kThin), kRowFirst,
       {1, false, false, true}, true, PendingOperator{kThin, kThin, true, kRowFirst},
       "<mo movablelimits=\"false\">\u2211</mo>"},
      {"sum with limits, display", spaced(glyph("\u2211"), kThin, kThin), kRowFirst,
       {1, false, false, true}, false, PendingOperator{kThin, kThin, true, kRowFirst},
       "<mo>\u2211</mo>"},
  };
  for (Case& c : cases) {
    // The engine is shared but the context is new for each case, so a pending operator or style
    // from one case cannot reach the next.
    MathmlContext ctx(engine);
    ctx.style.compact = c.compact;
    ctx.pending = c.pending;
    const MathComponent& comp = c.item.component();
    const GlyphItem& g = comp.kind.glyph();
    Value mo = mathml_operator(g.text, comp.span, ctx, comp, c.position, c.flags,
                               stretch_settings_of(g));
    std::string got;
    write(mo, got);
    EXPECT_EQ(got, c.want) << c.name;
    // The call must use up the pending entry, or the next operator written with this context would
    // take over spacing that is not its own.
    EXPECT_FALSE(ctx.pending) << c.name;
  }
  // An arrow stretched along the inline axis takes no symmetric.
  MathIrItem arrow = glyph("\u2192");
  // A reference into the arrow, so the assignment below changes the glyph that stretch_settings_of
  // reads later.
  StretchRequest& h = arrow.component().kind.glyph().h_stretch;
  h = StretchRequest::plain({}, 0);
  MathmlContext ctx(engine);
  const MathComponent& comp = arrow.component();
  std::string got;
  write(mathml_operator("\u2192", comp.span, ctx, comp, kRowMiddle, {0}, stretch_settings_of(comp.kind.glyph())),
        got);
  // The arrow was built without spacing, so zero is written on both sides; the horizontal stretch
  // adds no attribute.
  EXPECT_EQ(got, "<mo lspace=\"0em\" rspace=\"0em\">\u2192</mo>");
}

}  // namespace
