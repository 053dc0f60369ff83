/*
 * Checks page setup from the paper table up to the finished page call, along with margins,
 * binding, page breaks and flush. Page properties exist only in styles: a set rule turns arguments
 * into styles, and page_set reads the named fields back from them as text. A page call makes the
 * same styles and wraps them around its body, set between weak page breaks. Margin, bleed and
 * binding are also cast directly, without a call, so their errors carry no position there.
 */
#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/margin.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/layout/paper.h"
#include "orvel-library/layout/place.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Value mm(double v) { return Value::length(Length{v * kUnitsPerMm, 0}); }
using orvel::library::testing::pt;
// The representation on one line.
std::string flat(std::string s) {
  // Joins a value printed over several lines: "(\n  top: 1pt,\n  left: 2pt,\n)" becomes "(top:
  // 1pt, left: 2pt)", without the trailing comma. Each search starts again from the front, which
  // ends because no replacement contains the text it replaces. Just one level of indentation is
  // removed.
  for (auto [from, to] : {std::pair{"(\n  ", "("}, {",\n  ", ", "}, {",\n)", ")"}}) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from))
      s.replace(at, std::string_view(from).size(), to);
  }
  return s;
}
using orvel::library::testing::str;
Value page_body(const char* text = "x") { return text_element_content(Str(text)); }

const ElementRecord& page() { return element_record<PageElem>(); }

std::string page_field(const Styles& styles, std::string_view name) {
  auto id = page().field_id(name);
  support::expect(id.has_value(), "a page field");
  // No element is involved, so the value comes from the given styles or, failing those, from the
  // field's default.
  auto v = page().fields[*id].get_from_styles(StyleChain(styles));
  return v ? repr_string(*v) : "unset";
}

// The page fields the set rule gives, as "name=repr" in field order, or the
// error's outcome.
std::string page_set(std::initializer_list<std::pair<const char*, Value>> items,
                     std::initializer_list<const char*> fields) {
  auto styles = set_elem(page(), make_args(items));
  if (!styles) {
    // The error is wrapped again as a result holding a Value, the form in which outcome is given
    // it, so that position and hints are printed as for other calls.
    SourceResult<Value> failed = support::err(styles.error());
    return outcome(failed);
  }
  std::string out;
  for (const char* f : fields) {
    if (!out.empty()) out += ", ";
    out += std::string(f) + "=" + page_field(*styles, f);
  }
  return out;
}

// Keeps the first message alone; hints that come with it are not shown.
std::string page_cast_text(HintedResult<PaperSize> r) {
  if (!r) return "error: " + r.error()[0].str();
  return std::string(r->name);
}

}  // namespace

TEST(Papers, TableLookupAndErrors) {
  ASSERT_EQ(paper_sizes().size(), 107u);
  auto p = find_paper("presentation-16-9");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 297.0);
  EXPECT_EQ(p->height, 167.0625);
  EXPECT_EQ(find_paper("us-ledger")->width, 431.8);  // wider than high, never swapped
  EXPECT_TRUE(find_paper("fr-jésus"));
  // Looks each entry up by its own name and compares the address of the name's characters, so the
  // lookup must lead back to that very entry's text and not merely to equal text.
  for (const PaperSize& paper : paper_sizes())
    EXPECT_EQ(find_paper(paper.name)->name.data(), paper.name.data()) << paper.name;

  // The list names all the papers, so only its two ends are checked: the first 29 characters, and
  // the join where the last name meets "found integer".
  const std::string list = mismatch_text(paper_size_cast_info(), Value::integer(4));
  EXPECT_EQ(list.substr(0, 29), "expected \"a0\", \"a1\", \"a2\", \"a");
  EXPECT_NE(list.find(", or \"presentation-4-3\", found integer"), std::string::npos);
  // Names must match exactly: no upper case, no trailing space and no short form of "us-letter". A
  // string of the wrong spelling has the right type, so the message stops after the list, whose
  // last entry with its quotes is 18 characters long, and has no "found" part.
  for (const char* bad : {"A4", "a4 ", "a12", "letter"}) {
    std::string e = page_cast_text(paper_size_from_value(str(bad)));
    EXPECT_EQ(e.substr(0, 15), "error: expected") << bad;
    EXPECT_EQ(e.substr(e.size() - 18), "\"presentation-4-3\"") << bad;
  }
  EXPECT_FALSE(is_paper_name(str("letter")));
  EXPECT_TRUE(is_paper_name(str("us-letter")));

  const CastInfo& info = paper_size_cast_info();
  ASSERT_EQ(info.members().size(), 107u);
  // Sizes are printed with at least one decimal, 841.0, and keep the digits they have, as in
  // 184.15.
  EXPECT_EQ(info.members()[0].docs(), "A paper that is\n841.0\n\u00d7\n1189.0\nmillimeters in size.");
  EXPECT_EQ(info.members()[92].docs(),
            "A paper that is\n184.15\n\u00d7\n266.7\nmillimeters in size.");
}

// A paper name is turned into width and height when the rule is made, and an explicit width
// replaces just the width: 100mm is 283.46pt beside the A4 height. `flipped` is stored on its own
// and leaves the width at 595.28pt.
TEST(PageElement, PaperWidthAndHeight) {
  EXPECT_EQ(page_set({{nullptr, str("a5")}}, {"width", "height"}), "width=419.53pt, height=595.28pt");
  EXPECT_EQ(page_set({{nullptr, str("a4")}, {"width", mm(100)}}, {"width", "height"}),
            "width=283.46pt, height=841.89pt");
  // Once `paper` is given by name no positional paper is looked for, so the second argument is
  // left over.
  EXPECT_EQ(page_set({{"paper", str("a4")}, {nullptr, str("a5")}}, {"width"}),
            "error: unexpected argument @21");
  EXPECT_EQ(page_set({{"paper", str("a4")}, {"flipped", Value::boolean(true)}},
                     {"width", "flipped"}),
            "width=595.28pt, flipped=true");
  EXPECT_EQ(page_set({{"paper", str("letter")}}, {"width"}).substr(0, 21),
            "error: expected \"a0\",");
  // A positional string that names no paper is not taken as a paper at all, so a set rule finds it
  // left over. Given by name, as above, it fails the cast and lists the valid papers. The page
  // call relies on this to use such a string as its body.
  EXPECT_EQ(page_set({{nullptr, str("letter")}}, {"width"}), "error: unexpected argument @20");
  EXPECT_FALSE(page().field_id("paper"));
  EXPECT_FALSE(page().field_id("body"));
  EXPECT_EQ(page().field_id("number-align"), std::optional<uint8_t>(11));
  EXPECT_EQ(page().fields.size(), 19u);
}

TEST(PageElement, DefaultsAndCasts) {
  const Styles none;
  const std::pair<const char*, const char*> defaults[] = {
      {"width", "595.28pt"},       {"height", "841.89pt"},    {"margin", "auto"},
      {"bleed", "(:)"},            {"binding", "auto"},    {"columns", "1"},
      {"fill", "auto"},            {"numbering", "none"},  {"number-align", "center + bottom"},
      {"header-ascent", "30% + 0pt"}, {"footer", "auto"}, {"background", "none"}};
  for (const auto& [name, value] : defaults) EXPECT_EQ(page_field(none, name), value) << name;

  struct Case {
    std::initializer_list<std::pair<const char*, Value>> items;
    const char* field;
    const char* expected;
  };
  // When an argument is repeated the last value wins, but the earlier ones are still cast, so
  // columns 0 then 3 fails on the 0. Numbers are not converted: 2.0 is no integer. `number-align`
  // may leave out the vertical part, but `horizon` is refused even beside a horizontal part, and
  // the message names just the vertical one. A string given as header becomes content.
  const Case cases[] = {
      {{{"columns", Value::integer(0)}, {"columns", Value::integer(3)}}, "columns",
       "error: number must be positive @10"},
      {{{"columns", Value::integer(2)}, {"columns", Value::integer(3)}}, "columns", "columns=3"},
      {{{"columns", Value::float_(2.0)}}, "columns", "error: expected integer, found float @10"},
      {{{"fill", str("x")}}, "fill",
       "error: expected color, gradient, tiling, none, or auto, found string @10"},
      {{{"background", Value::auto_()}}, "background",
       "error: expected content or none, found auto @10"},
      {{{"header", str("H")}}, "header", "header=[H]"},
      {{{"number-align", align(HorizontalAlignment::Left)}}, "number-align", "number-align=left"},
      {{{"number-align", align(VerticalAlignment::Horizon)}}, "number-align",
       "error: expected `top` or `bottom`, found horizon @10"},
      {{{"number-align", align(HorizontalAlignment::Right, VerticalAlignment::Horizon)}},
       "number-align", "error: expected `top` or `bottom`, found horizon @10"},
      {{{"number-align", align(HorizontalAlignment::Right, VerticalAlignment::Top)}},
       "number-align", "number-align=right + top"},
      {{{"numbering", str("1")}}, "numbering", "numbering=\"1\""},
      {{{"width", Value::auto_()}}, "width", "width=auto"},
      {{{"width", Value::ratio(Ratio{0.5})}}, "width",
       "error: expected length or auto, found ratio @10"},
  };
  // An error replaces the whole text, without the "field=" in front.
  for (const Case& c : cases) EXPECT_EQ(page_set(c.items, {c.field}), c.expected) << c.field;
}

// The body is placed after a weak page break and a flush and before another weak break, and the
// styles enclose the lot, so they cover the breaks as well.
TEST(PageElement, CallWrapsTheBodyBetweenPageBreaks) {
  auto made = construct_elem(page(), make_args({{"columns", Value::integer(2)}, {nullptr, page_body()}}));
  ASSERT_TRUE(made);
  ASSERT_TRUE(is_styled(*made));
  EXPECT_EQ(flat(repr_string(*made)),
            "styled(child: sequence(pagebreak(weak: true), flush(), [x], pagebreak(weak: true)), "
            "..)");
  // "a4" names a paper and is consumed as such, which leaves nothing for the body.
  EXPECT_EQ(outcome(construct_elem(page(), make_args({{nullptr, str("a4")}}))),
            "error: missing argument: body @100");
  EXPECT_EQ(outcome(construct_elem(page(), make_args({{"body", page_body()}}))),
            "error: the argument `body` is positional @20 | try removing `body:`");
  // "letter" names no paper, so it stays in the arguments and is cast to the body.
  auto text_body = construct_elem(page(), make_args({{nullptr, str("letter")}}));
  ASSERT_TRUE(text_body);
  EXPECT_FALSE(is_styled(*text_body));  // no properties: the sequence stands alone
}

TEST(Margins, CastsAndReadBack) {
  struct Case {
    Value v;
    const char* expected;
  };
  // `x` beats `rest` for left and right. Four equal sides read back as one value, and unset sides
  // are left out of the dictionary. Values are cast before leftover keys are checked: with a bad
  // `top` and an unknown `z`, the error is about `top`.
  const Case cases[] = {
      {dict({{"x", pt(1)}, {"rest", pt(2)}}),
       "(top: 0% + 2pt, bottom: 0% + 2pt, left: 0% + 1pt, right: 0% + 1pt)"},
      {pt(1), "0% + 1pt"},
      {dict({{"rest", Value::auto_()}}), "auto"},
      {dict({{"inside", pt(2)}}), "(inside: 0% + 2pt)"},
      {dict({{"inside", pt(2)}, {"left", pt(1)}}),
       "error: `inside` and `outside` are mutually exclusive with `left` and `right`"},
      {dict({{"top", pt(1)}, {"z", pt(1)}}),
       "error: unexpected key \"z\", valid keys are \"left\", \"top\", \"right\", \"bottom\", "
       "\"outside\", \"inside\", \"x\", \"y\", and \"rest\""},
      {dict({{"top", str("a")}, {"z", pt(1)}}),
       "error: expected relative length or auto, found string"},
      {str("a"), "error: expected relative length, auto, or dictionary, found string"},
  };
  for (const Case& c : cases) {
    auto m = cast_margin(c.v);
    EXPECT_EQ(m ? flat(repr_string(margin_to_value(*m))) : "error: " + m.error()[0].str(), c.expected)
        << repr_string(c.v);
  }
  // Bleed keeps the same rule as margin: `outside` cannot stand beside `left`, even though each
  // alone would do.
  auto bleed = cast_bleed(dict({{"left", mm(1)}, {"outside", mm(1)}}));
  ASSERT_FALSE(bleed);
  EXPECT_EQ(bleed.error()[0].str(),
            "`inside` and `outside` are mutually exclusive with `left` and `right`");
  EXPECT_EQ(repr_string(bleed_to_value(BleedMargin{})), "(:)");
}

TEST(Margins, FoldAndBleedAlongTheChain) {
  // Puts the inner rule on top of the outer one and reads the field through both, which shows
  // whether the inner value replaces the outer or is merged into it.
  auto two_rules = [](const char* field, Value outer, Value inner) {
    auto o = set_elem(page(), make_args({{field, outer}}));
    auto i = set_elem(page(), make_args({{field, inner}}));
    support::expect(o.ok() && i.ok(), "both rules succeed");
    StyleChain base(*o);
    auto v = page().fields[*page().field_id(field)].get_from_styles(base.chain(*i));
    return flat(repr_string(*v));
  };
  // Bleed is replaced as a whole, so the outer 2pt is gone. Margin merges side by side: top takes
  // the inner 5pt and the other three keep 2pt.
  EXPECT_EQ(two_rules("bleed", pt(2), dict({{"top", pt(5)}})), "(top: 0% + 5pt)");
  EXPECT_EQ(two_rules("margin", pt(2), dict({{"top", pt(5)}})),
            "(top: 0% + 5pt, bottom: 0% + 2pt, left: 0% + 2pt, right: 0% + 2pt)");
  // The inner rule's flag stands even when unset: the outer inside/outside
  // read back as left and right.
  EXPECT_EQ(two_rules("margin", dict({{"inside", pt(2)}, {"outside", pt(1)}}),
                      dict({{"top", pt(3)}})),
            "(top: 0% + 3pt, left: 0% + 2pt, right: 0% + 1pt)");
  // An inner `auto` wipes out the outer sides. An outer `auto` adds none, so only the inner top
  // remains below.
  EXPECT_EQ(two_rules("margin", pt(2), Value::auto_()), "auto");
  EXPECT_EQ(two_rules("margin", Value::auto_(), dict({{"top", pt(1)}})), "(top: 0% + 1pt)");
}

TEST(Margins, Binding) {
  struct Case {
    Value v;
    const char* expected;
  };
  // Only plain `left` and `right` pass. `start` is refused although it is horizontal, and so is
  // `left` once a vertical part is added. Any alignment gets the same message; a value of another
  // type gets the type message.
  const Case cases[] = {
      {Value::auto_(), "auto"},
      {align(HorizontalAlignment::Left), "left"},
      {align(HorizontalAlignment::Right), "right"},
      {align(HorizontalAlignment::Center), "error: must be `left` or `right`"},
      {align(HorizontalAlignment::Start), "error: must be `left` or `right`"},
      {align(HorizontalAlignment::Left, VerticalAlignment::Top), "error: must be `left` or `right`"},
      {Value::integer(1), "error: expected alignment or auto, found integer"},
  };
  for (const Case& c : cases) {
    auto b = cast_binding(c.v);
    EXPECT_EQ(b ? repr_string(binding_to_value(*b)) : "error: " + b.error()[0].str(), c.expected);
  }
}

TEST(PageBreak, FieldsParityAndSharedBreaks) {
  const ElementRecord& rec = element_record<PagebreakElem>();
  auto plain = construct_elem(rec, make_args({}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(read_field(*plain, "weak"), "false");
  EXPECT_EQ(read_field(*plain, "to"), "none");
  // The default `none` read above is not stored in the element, which is why a set rule can still
  // supply the value.
  EXPECT_EQ(own_field(*plain, "to"), "unset");
  EXPECT_FALSE(rec.field_id("boundary"));
  EXPECT_EQ(rec.fields.size(), 2u);

  // The last of two equal names wins here too.
  auto odd = construct_elem(rec, make_args({{"to", str("even")}, {"to", str("odd")}}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(own_field(*odd, "to"), "\"odd\"");
  // Spelling is case-sensitive. A wrong string lists the choices and stops there, while a value of
  // another type also says what was found.
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{"to", str("Odd")}}))),
            "error: expected \"even\", \"odd\", or none @10");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{"to", Value::integer(1)}}))),
            "error: expected \"even\", \"odd\", or none, found integer @10");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, page_body()}}))),
            "error: unexpected argument @20");
  auto set = set_elem(rec, make_args({{"weak", Value::boolean(true)}}));
  ASSERT_TRUE(set);
  EXPECT_EQ(read_field(*plain, "weak", StyleChain(*set)), "true");
  EXPECT_EQ(set_outcome(rec, make_args({{"to", Value::none()}})), "to=None");

  const Value& weak = shared_weak_pagebreak();
  const Value& boundary = shared_boundary_pagebreak();
  // Same header address on both calls, so the break is made once and shared.
  EXPECT_EQ(weak.as_content().header, shared_weak_pagebreak().as_content().header);
  // The boundary flag has no field name, so it is read through the typed struct. The downcast
  // holds because both headers belong to page breaks.
  const auto& b = static_cast<const PagebreakElem&>(*boundary.as_content().header);
  const auto& w = static_cast<const PagebreakElem&>(*weak.as_content().header);
  EXPECT_TRUE(pagebreak_boundary_get_or_style(b, StyleChain()));
  EXPECT_FALSE(pagebreak_boundary_get_or_style(w, StyleChain()));
  EXPECT_EQ(read_field(boundary, "weak"), "true");
  EXPECT_TRUE(value_equal(weak, boundary));  // boundary takes no part in equality
}

TEST(Flush, TakesNoArgumentsAndIsPlaceFlush) {
  const ElementRecord& rec = element_record<FlushElem>();
  EXPECT_TRUE(construct_elem(rec, make_args({})));
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, Value::integer(1)}}))),
            "error: unexpected argument @20");
  EXPECT_EQ(set_outcome(rec, make_args({{"x", Value::integer(1)}})),
            "error: unexpected argument: x @20");
  // The function bound as `flush` in the scope of place must lead to the very record of the flush
  // element, compared by address.
  const Binding* flush = element_record<PlaceElem>().scope()->bindings.find("flush");
  ASSERT_TRUE(flush);
  EXPECT_EQ(flush->value.as_func().element(), &rec);
}
