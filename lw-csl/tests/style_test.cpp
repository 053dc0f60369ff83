/*
 * Feeds small CSL styles to `parse_style` and checks either the refusal text or the parsed model.
 * Two helpers build the XML: one wraps macros and a citation layout in a complete style, the other
 * makes groups of a chosen depth. The refusal cases run from a table, while the accepting tests
 * first assert `ok()` and then walk the model from the citation layout through indices that the
 * style resolves into nodes, strings, variables and conditions. The tests share no state, so each
 * can run alone.
 */
#include "lw-csl/style.h"

#include <string>

#include <gtest/gtest.h>

namespace lw::csl {
namespace {

// A style around the given macros and citation layout body.
std::string style_with(std::string_view macros, std::string_view layout,
                       std::string_view root_attrs = "", std::string_view extra = "") {
  // `root_attrs` lands directly behind `class="in-text"`, so a non-empty value must begin with a
  // space or the XML is malformed. The citation element carries no attributes of its own, so name
  // options given on the root are not overridden there.
  return std::string(R"(<?xml version="1.0"?><style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text")") +
         std::string(root_attrs) + "><info><title>T</title><id>t</id></info>" + std::string(macros) +
         std::string(extra) + "<citation><layout>" + std::string(layout) + "</layout></citation></style>";
}

// Wraps a single text element in `depth` groups; a depth of 2 gives `<group><group><text
// value="x"/></group></group>`. Opening and closing tags grow in step, so the result is
// well-formed at any depth.
std::string nested_groups(std::size_t depth) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    open += "<group>";
    close += "</group>";
  }
  return open + R"(<text value="x"/>)" + close;
}

TEST(StyleRead, RefusesWithItsOwnMessage) {
  struct Case {
    std::string xml;
    // Only the start of the expected error, so a message may go on with details, as the XML
    // parser's do after "invalid XML: ".
    std::string message;
  };
  // Each input should have just the one fault its message names, because the reader reports a
  // single error and a second fault could be the one reported.
  const Case cases[] = {
      {"not xml at all <", "invalid XML: "},
      {R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text"><info><title>T</title></info></style>)",
       "style has no `citation` element"},
      {R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text"><info><title>T</title><link rel="independent-parent" href="http://www.zotero.org/styles/apa"/></info></style>)",
       "dependent styles are not supported"},
      {style_with(R"(<macro name="me"><group><text macro="me"/></group></macro>)", R"(<text macro="me"/>)"),
       "macro `me` calls itself"},
      // The cycle b -> c -> b is reached from a; its first macro is b.
      {style_with(R"(<macro name="a"><text macro="b"/></macro><macro name="b"><text macro="c"/></macro><macro name="c"><text macro="b"/></macro>)",
                  R"(<text macro="a"/>)"),
       "macro `b` calls itself"},
      {style_with("", R"(<text macro="editor"/>)"), "undefined macro `editor`"},
      {style_with("", R"(<paragraph/>)"), "unknown element `paragraph` in `layout`"},
      {style_with("", R"(<text value="x"><text value="y"/></text>)"), "unknown element `text` in `text`"},
      {style_with("", R"(<text variable="title" font-style="slanted"/>)"),
       "unknown value `slanted` for `font-style` of `text`"},
      {style_with("", R"(<text variable="titel"/>)"), "unknown variable `titel` in `text`"},
      {style_with("", R"(<choose><if><text value="x"/></if></choose>)"), "`if` needs a condition"},
      {style_with(R"(<macro name="m"/><macro name="m"/>)", ""), "macro `m` is defined twice"},
      {style_with("", nested_groups(300)), "style is nested too deeply"},
      {style_with("", nested_groups(100000)), "style is nested too deeply"},
      {R"(<style version="1.0" class="in-text"><citation><layout/></citation></style>)",
       "the `style` element is not in the CSL namespace"},
      {R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="0.8" class="in-text"><citation><layout/></citation></style>)",
       "unsupported CSL version `0.8`"},
  };
  for (const Case& c : cases) {
    auto style = parse_style(c.xml);
    // A style that is wrongly accepted ends the test here, since `error()` is meaningful only
    // after a failure. The message is printed to identify the table row.
    ASSERT_FALSE(style.ok()) << c.message;
    EXPECT_TRUE(style.error().starts_with(c.message)) << style.error();
  }
}

TEST(StyleRead, TakesNestingUpToTheLimitAndLongMacroChains) {
  // Together with the refusal of 300 groups above, this places the nesting limit from 200 up to
  // 299 groups in a layout; moving the limit outside that range breaks one of the two tests.
  EXPECT_TRUE(parse_style(style_with("", nested_groups(200))).ok());
  // 10,000 macros, each calling the next: no cycle, and the check does not recurse.
  std::string macros;
  // For i = 0 this writes macro `m0` calling `m1`; the last, `m9999`, holds a plain value instead,
  // which ends the chain and keeps every call defined.
  for (int i = 0; i < 10000; ++i)
    macros += "<macro name=\"m" + std::to_string(i) + "\"><text " +
              (i + 1 < 10000 ? "macro=\"m" + std::to_string(i + 1) + "\"" : std::string("value=\"end\"")) +
              "/></macro>";
  auto style = parse_style(style_with(macros, R"(<text macro="m0"/>)"));
  ASSERT_TRUE(style.ok()) << style.error();
  EXPECT_EQ(style->macros().count, 10000u);
}

TEST(StyleRead, ExpandsOnlyThePredefinedEntities) {
  // The DOCTYPE has to stand between the XML declaration and the root element. `substr(21)` cuts
  // off the declaration that `style_with` writes, exactly 21 characters, because a second one
  // would not be well-formed. Changing that declaration means changing this number.
  std::string xml = R"(<?xml version="1.0"?><!DOCTYPE style [<!ENTITY big "boom">]>)" +
                    style_with("", R"(<text value="&amp;&lt;&gt;&quot;&apos;&#233;"/><text value="&big;"/>)").substr(21);
  auto style = parse_style(xml);
  ASSERT_TRUE(style.ok()) << style.error();
  const Node& layout = style->node(style->citation().layout);
  auto children = style->children(layout);
  ASSERT_EQ(children.size(), 2u);
  // The character reference `&#233;` is U+00E9, which is the two bytes C3 A9 in UTF-8.
  EXPECT_EQ(style->str(std::get<TextData>(children[0].data).text), "&<>\"'\xc3\xa9");
  // The test requires only that the declared replacement text stays out; it leaves open what the
  // value holds instead.
  EXPECT_EQ(style->str(std::get<TextData>(children[1].data).text).find("boom"), std::string_view::npos);
}

TEST(StyleModel, HoldsElementsInOneArenaWithResolvedMacroCalls) {
  // The raw strings need the `csl` delimiter because `suffix=")"` contains the sequence that would
  // end a plain raw string.
  auto style = parse_style(style_with(
      R"csl(<macro name="author"><names variable="author editor" delimiter="; "><label form="short" prefix=" (" suffix=")"/><name and="symbol" initialize-with=". " delimiter=", "><name-part name="family" font-variant="small-caps"/></name><et-al term="and others"/><substitute><text variable="title"/></substitute></names></macro>)csl",
      R"csl(<group delimiter=" " prefix="(" suffix=")"><text macro="author"/><date variable="issued" form="text" date-parts="year"><date-part name="year" range-delimiter="/"/></date><choose><if type="book chapter" variable="page" match="any"><number variable="volume" form="roman"/></if><else><label variable="page" plural="always"/></else></choose></group>)csl",
      R"( et-al-min="4" et-al-use-first="1" names-delimiter=", " page-range-format="minimal-two" demote-non-dropping-particle="sort-only")"));
  ASSERT_TRUE(style.ok()) << style.error();
  const Style& s = *style;
  EXPECT_EQ(s.info().title, "T");
  EXPECT_EQ(s.options().page_range_format, PageRangeFormat::MinimalTwo);
  EXPECT_EQ(s.options().demote_non_dropping_particle, DemoteParticle::SortOnly);

  const Node& group = s.children(s.node(s.citation().layout))[0];
  EXPECT_EQ(group.kind, NodeKind::Group);
  EXPECT_EQ(s.str(group.prefix), "(");
  auto parts = s.children(group);
  ASSERT_EQ(parts.size(), 3u);
  std::uint32_t macro = std::get<TextData>(parts[0].data).macro;
  // A macro call holds the macro's node index, not its name, so the same number serves as the
  // argument of `node` below.
  EXPECT_EQ(s.find_macro("author"), macro);

  const Node& names = s.children(s.node(macro))[0];
  const auto& nd = std::get<NamesData>(names.data);
  ASSERT_EQ(s.variables(nd.variables).size(), 2u);
  EXPECT_EQ(variable_info(s.variables(nd.variables)[1]).name, "editor");
  // True because `label` comes before `name` inside the `names` element; swapping them in the XML
  // would change it.
  EXPECT_TRUE(nd.label_before_name);
  EXPECT_EQ(s.str(std::get<EtAlData>(s.node(nd.et_al).data).term), "and others");
  EXPECT_EQ(s.children(s.node(nd.substitute)).size(), 1u);
  const auto& name = std::get<NameData>(s.node(nd.name).data);
  EXPECT_EQ(name.family.formatting.font_variant, FontVariant::SmallCaps);
  // The name's own options win; the rest come from the style.
  NameOptions opts = name.options.inherit(s.citation().names).inherit(s.options().names);
  EXPECT_EQ(opts.and_, NameAnd::Symbol);
  EXPECT_EQ(s.str(*opts.initialize_with), ". ");
  EXPECT_EQ(s.str(*opts.delimiter), ", ");
  // Neither `name` nor the citation sets this, so the 4 comes through both `inherit` calls from
  // the root's `et-al-min`.
  EXPECT_EQ(opts.et_al_min, 4u);
  EXPECT_EQ(s.str(*opts.names_delimiter), ", ");

  const auto& date = std::get<DateData>(parts[1].data);
  EXPECT_EQ(date.form, DateForm::Text);
  EXPECT_EQ(date.parts, DateParts::Year);
  EXPECT_EQ(s.str(std::get<DatePartSpec>(s.children(parts[1])[0].data).range_delimiter), "/");

  auto branches = s.children(parts[2]);
  ASSERT_EQ(branches.size(), 2u);
  const Condition& cond = s.condition(std::get<BranchData>(branches[0].data).condition);
  EXPECT_EQ(cond.match, Match::Any);
  // The space-separated `book chapter` is split into two types, while `page` below gives one
  // variable.
  EXPECT_EQ(s.strings(cond.types).size(), 2u);
  EXPECT_EQ(s.variables(cond.variable).size(), 1u);
  EXPECT_EQ(std::get<NumberData>(s.children(branches[0])[0].data).form, NumberForm::Roman);
  EXPECT_EQ(branches[1].kind, NodeKind::Else);
  EXPECT_EQ(std::get<LabelData>(s.children(branches[1])[0].data).plural, Plural::Always);
}

TEST(StyleModel, ReadsSectionOptionsAndSortKeys) {
  // Written out in full because `style_with` fixes the class and gives the citation no attributes.
  // It has no `info` element and must still be read, and version 1.0.2 is accepted where 0.8 is
  // refused.
  std::string xml = R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0.2" class="note" default-locale="de-AT">
    <macro name="m"><text variable="title"/></macro>
    <citation disambiguate-add-names="true" disambiguate-add-givenname="true" givenname-disambiguation-rule="primary-name" collapse="year-suffix-ranged" cite-group-delimiter="; ">
      <sort><key macro="m" sort="descending" names-min="3"/><key variable="issued"/></sort>
      <layout><text macro="m"/></layout>
    </citation>
    <bibliography hanging-indent="true" second-field-align="margin" entry-spacing="0" subsequent-author-substitute="———" subsequent-author-substitute-rule="partial-first">
      <layout><text variable="title"/></layout>
    </bibliography></style>)";
  auto style = parse_style(xml);
  ASSERT_TRUE(style.ok()) << style.error();
  EXPECT_EQ(style->info().style_class, StyleClass::Note);
  EXPECT_EQ(style->info().default_locale, "de-AT");
  const Citation& c = style->citation();
  // The year-suffix flag is absent from the XML and must stay false, even though `collapse`
  // mentions year suffixes.
  EXPECT_TRUE(c.disambiguate_add_names && c.disambiguate_add_givenname && !c.disambiguate_add_year_suffix);
  EXPECT_EQ(c.givenname_rule, GivenNameRule::PrimaryName);
  EXPECT_EQ(c.collapse, Collapse::YearSuffixRanged);
  ASSERT_EQ(c.sort.size(), 2u);
  // Sort keys refer to macros by the same index that `find_macro` returns. Keys keep document
  // order, which decides their precedence.
  EXPECT_EQ(c.sort[0].macro, *style->find_macro("m"));
  EXPECT_TRUE(c.sort[0].descending);
  EXPECT_EQ(c.sort[0].names_min, 3u);
  EXPECT_EQ(variable_info(c.sort[1].variable).name, "issued");
  ASSERT_TRUE(style->bibliography().has_value());
  const Bibliography& b = *style->bibliography();
  EXPECT_TRUE(b.hanging_indent);
  EXPECT_EQ(b.second_field_align, SecondFieldAlign::Margin);
  // CSL's default spacing is 1, so an explicit zero must not be treated as a missing attribute.
  EXPECT_EQ(b.entry_spacing, 0u);
  EXPECT_EQ(style->str(*b.subsequent_author_substitute), "———");
  EXPECT_EQ(b.subsequent_author_substitute_rule, SubstituteRule::PartialFirst);
}

}  // namespace
}  // namespace lw::csl
