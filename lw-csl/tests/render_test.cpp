/*
 * Checks the renderer from style XML to finished text. A test wraps a layout fragment in a minimal
 * style, fills an item by hand, renders it in one locale and compares the plain text, the HTML or
 * the node tree with a literal. Most tests are tables of cases run through one loop, whose message
 * names the case that failed. The helpers at the top build the style, the English locale and a
 * standard article; a second group further down runs tables that also carry macros and items of
 * their own. The shared article's fields, and the ones it lacks, are built into many expected
 * strings.
 */
#include "lw-csl/render.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "lw-csl/archive.h"

namespace lw::csl {
namespace {

// Builds a whole style around the fragments and parses it. citation_layout is the content of the
// layout element, while bibliography and macros are complete elements and root_attrs needs its
// leading space. All are pasted in as raw XML, so a literal "<" in an affix must be written as
// &lt;.
Style style_of(std::string_view citation_layout, std::string_view bibliography = "",
               std::string_view root_attrs = "", std::string_view macros = "") {
  std::string xml = std::string(R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text")") +
                    std::string(root_attrs) + ">" + std::string(macros) + "<citation><layout>" +
                    std::string(citation_layout) + "</layout></citation>" + std::string(bibliography) + "</style>";
  auto style = parse_style(xml);
  EXPECT_TRUE(style.ok()) << style.error();
  return std::move(style).value();
}

// Resolved once and shared by reference. Tests for other languages build their own chain and pass
// it to render_item() directly, because cite() is tied to this one.
const LocaleChain& en() {
  static const LocaleChain chain = resolve_locale(nullptr, builtin_locales(), "en-US");
  return chain;
}

// The particle is stored as the non-dropping one, the kind that demote-non-dropping-particle acts
// on.
Name person(std::string given, std::string family, std::string particle = "") {
  Name n;
  n.given = std::move(given);
  n.family = std::move(family);
  n.non_dropping_particle = std::move(particle);
  return n;
}

// The shared item. Tests depend on what it lacks as much as on what it has: with no edition,
// editor, URL or year-suffix, elements for those must vanish. Its title mixes lower case, an
// acronym and math, so case changes and italics have something to leave alone.
ItemData article() {
  ItemData item;
  item.type = "article-journal";
  item.set("title", "the DNA of mice and $x^2$ in them");
  item.set("container-title", "Journal of Tests");
  item.set("page", "321-328");
  item.set("volume", "12");
  item.set("DOI", "10.1000/xyz");
  item.set_names("author", {person("Jean-Paul", "Sartre"), person("Ada", "Lovelace")});
  Date issued;
  issued.start = {2019, 5, 3};
  item.set_date("issued", issued);
  return item;
}

// Returns HTML, so expected strings need tags and escapes such as &amp;; tests that compare plain
// text call render_item() themselves. The default state has no locator and is not a subsequent
// citation.
std::string cite(const Style& style, const ItemData& item, ItemState state = {}) {
  return render_item(style, Section::Citation, item, state, en()).html();
}

TEST(RenderTree, PutsTheCitationNumberInALeftMarginElementWithItsMark) {
  Style s = style_of(R"(<text variable="citation-number" prefix="[" suffix="]"/>)",
                     R"(<bibliography second-field-align="flush"><layout suffix="."><text variable="citation-number" prefix="[" suffix="]" display="left-margin"/><text variable="title" font-style="italic" display="right-inline"/></layout></bibliography>)");
  ItemState state;
  // Two different numbers, so a mix-up shows: 7 must appear as the citation number, and 3 as the
  // mark value on the entry's root.
  state.citation_number = 7;
  state.item_position = 3;
  Rendered r = render_item(s, Section::Bibliography, article(), state, en());
  const auto& root = std::get<RElem>(r.nodes[r.root]);
  EXPECT_EQ(root.mark, RElem::Mark::Entry);
  EXPECT_EQ(root.mark_value, 3u);
  ASSERT_EQ(root.children.size(), 2u);  // left margin, right inline ending in the layout's suffix
  const auto& margin = std::get<RElem>(r.nodes[root.children[0]]);
  EXPECT_EQ(margin.display, Display::LeftMargin);
  // The affixes are nodes of their own: "[" at index 0, the marked number at 1 and "]" at 2. That
  // keeps the brackets outside the element that carries the citation-number mark.
  ASSERT_EQ(margin.children.size(), 3u);
  const auto& number = std::get<RElem>(r.nodes[margin.children[1]]);
  EXPECT_EQ(number.mark, RElem::Mark::CitationNumber);
  EXPECT_EQ(number.mark_value, 7u);
  // Math is taken out of the italics, which close before $x^2$ and open again after it. The
  // layout's final period lands inside the right-inline block but outside the italics.
  EXPECT_EQ(r.html(),
            "<div class=\"csl-left-margin\">[7]</div><div class=\"csl-right-inline\"><i>the DNA of mice and "
            "</i>$x^2$<i> in them</i>.</div>");
  EXPECT_EQ(cite(s, article(), state), "[7]");
}

TEST(RenderTree, WritesTheLocatorAsATransparentNodeWithoutLabel) {
  // The renderer does not know the locator's text and writes {L} in its place. The label
  // disappears together with the group's delimiter, while the affixes stay outside the bold
  // formatting.
  Style s = style_of(R"(<group delimiter=" "><label variable="locator" form="short"/><text variable="locator" prefix="at " suffix="!" font-weight="bold"/></group>)");
  ItemState state;
  state.has_locator = true;
  state.item_position = 2;
  Rendered r = render_item(s, Section::Citation, article(), state, en());
  EXPECT_EQ(r.html(), "at <b>{L}</b>!");
  bool found = false;
  // Searches the whole node list instead of assuming an index. The transparent node has to carry
  // the item's position and the formatting itself, since whatever takes the place of {L} needs
  // both.
  for (const RNode& n : r.nodes)
    if (const auto* t = std::get_if<RTransparent>(&n)) {
      found = true;
      EXPECT_EQ(t->item, 2u);
      EXPECT_EQ(t->formatting.font_weight, FontWeight::Bold);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(cite(s, article()), "");  // no locator: nothing
}

TEST(RenderTree, LinksDoisAndUrlsWithAffixesOutside) {
  // The affixes must stay outside the link. &lt; here is XML for "<", which the HTML output
  // escapes again, and the "&" in the URL is escaped both in the href and in the visible text. The
  // DOI gets its resolver prefix in the href alone.
  Style s = style_of(R"(<text variable="DOI" prefix="doi: "/><text variable="URL" prefix=" &lt;" suffix="&gt;"/>)");
  ItemData item = article();
  item.set("URL", "https://example.org/a?b&c");
  EXPECT_EQ(cite(s, item),
            "doi: <a href=\"https://doi.org/10.1000/xyz\">10.1000/xyz</a> &lt;<a "
            "href=\"https://example.org/a?b&amp;c\">https://example.org/a?b&amp;c</a>&gt;");
}

TEST(RenderText, ShapesCaseButKeepsCapitalsAndMath) {
  struct Case {
    std::string_view text_case, expected;
  };
  // In title case "of", "and" and "in" stay low, while "Them" is raised; capitalize-all raises
  // those small words as well. DNA keeps its capitals throughout, and the math keeps its
  // lower-case x even under uppercase.
  const Case cases[] = {
      {"title", "The DNA of Mice and $x^2$ in Them"},
      {"uppercase", "THE DNA OF MICE AND $x^2$ IN THEM"},
      {"capitalize-first", "The DNA of mice and $x^2$ in them"},
      {"capitalize-all", "The DNA Of Mice And $x^2$ In Them"},
  };
  for (const Case& c : cases) {
    Style s = style_of("<text variable=\"title\" text-case=\"" + std::string(c.text_case) + "\"/>");
    Rendered r = render_item(s, Section::Citation, article(), {}, en());
    EXPECT_EQ(r.plain(), c.expected) << c.text_case;
  }
}

TEST(RenderText, LeavesCaseProtectedRunsAsWritten) {
  // "The {eBay} of {MICE}" as the BibLaTeX reader hands it over.
  ItemData item = article();
  // \x0e opens a protected run and \x0f closes it. The literal is split before "eBay" because a
  // hex escape takes every hex digit that follows, so the e, B and a would become part of the
  // escape. "MICE" needs no split, as M is not a hex digit.
  item.set("title", "The \x0e" "eBay\x0f of \x0eMICE\x0f and $x^2$");
  struct Case {
    std::string_view text_case, expected;
  };
  const Case cases[] = {
      {"lowercase", "the eBay of MICE and $x^2$"},
      {"uppercase", "THE eBay OF MICE AND $x^2$"},
      {"title", "The eBay of MICE and $x^2$"},
      {"sentence", "The eBay of MICE and $x^2$"},
      {"capitalize-all", "The eBay Of MICE And $x^2$"},
  };
  for (const Case& c : cases) {
    Style s = style_of("<text variable=\"title\" text-case=\"" + std::string(c.text_case) + "\"/>");
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), c.expected) << c.text_case;
  }
  // A stray close mark is dropped; an unclosed run runs to the end.
  item.set("title", "a\x0f b \x0e" "cD");
  // The title now has a close mark with no open one after "a", and an open one with no close
  // before "cD". Uppercase therefore reaches "a" and "b" but not "cD".
  Style lower = style_of(R"(<text variable="title" text-case="uppercase"/>)");
  EXPECT_EQ(render_item(lower, Section::Citation, item, {}, en()).plain(), "A B cD");
}

TEST(RenderText, MapsCaseThroughUnicodeAndKeepsInnerCapitals) {
  static const LocaleChain fr = resolve_locale(nullptr, builtin_locales(), "fr-FR");
  static const LocaleChain tr = resolve_locale(nullptr, builtin_locales(), "tr-TR");
  struct Case {
    std::string_view text_case, title;
    // A pointer, so one table can mix locales; the chains it points to are static and outlive the
    // cases.
    const LocaleChain* locale;
    std::string_view expected;
  };
  // The locale decides more than the words: Turkish raises i to a dotted capital, and French
  // leaves title case undone. A title wholly in capitals is lowered first, so "THE ALPS" becomes
  // "the Alps", whereas the single capitals in "iPhone" and "McLuhan" are kept. "for" is raised
  // when it ends the title, and "a" when it follows a colon.
  const Case cases[] = {
      {"uppercase", "\u00e9lan vital", &en(), "\u00c9LAN VITAL"},
      {"uppercase", "istanbul", &tr, "\u0130STANBUL"},
      {"lowercase", "\u00c9COLE Stra\u00dfe", &en(), "\u00e9cole stra\u00dfe"},
      {"title", "\u00dcBER THE ALPS: A STUDY OF ICE", &en(), "\u00dcber the Alps: A Study of Ice"},
      {"title", "an iPhone in the age of McLuhan", &en(), "An iPhone in the Age of McLuhan"},
      {"title", "The Rise of The West", &en(), "The Rise of the West"},
      {"title", "what it is for", &en(), "What It Is For"},
      {"title", "\u00e9tudes on the nile", &en(), "\u00c9tudes on the Nile"},
      {"title", "le rouge et le noir", &fr, "le rouge et le noir"},
      {"sentence", "\u00c9TUDES SUR LE VIN", &fr, "\u00c9tudes sur le vin"},
      {"sentence", "\u00e9loge de la Folie", &fr, "\u00c9loge de la Folie"},
      {"sentence", "iPhone review", &en(), "iPhone review"},
      {"capitalize-first", "\u00e7a va", &fr, "\u00c7a va"},
      {"capitalize-all", "\u00fcber alles DNA", &en(), "\u00dcber Alles DNA"},
  };
  for (const Case& c : cases) {
    Style s = style_of("<text variable=\"title\" text-case=\"" + std::string(c.text_case) + "\"/>");
    ItemData item;
    item.set("title", std::string(c.title));
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, *c.locale).plain(), c.expected) << c.text_case << " " << c.title;
  }
}

TEST(RenderText, TitleCaseCapitalisesAfterAColonInAnEarlierText) {
  struct Case {
    std::string_view layout, title, expected;
  };
  // Title case on a group has to look across its children. "a study" and "the end" are separate
  // texts, yet the colon between them raises "the", whether it comes from the delimiter or from a
  // prefix. A space alone does not, so "of the end" keeps its first two words low.
  const Case cases[] = {
      // The colon closes a protected run, a delimiter or an affix.
      {R"(<text variable="title" text-case="title"/>)", "On \x0eRNA:\x0f the making of it", "On RNA: The Making of It"},
      {R"(<group text-case="title" delimiter=": "><text variable="title"/><text value="the end"/></group>)",
       "a study", "A Study: The End"},
      {R"(<group text-case="title"><text variable="title"/><text value="the end" prefix=": "/></group>)", "a study",
       "A Study: The End"},
      // Quotation marks before the first word and after the last do not
      // move where the title starts and ends.
      {"<group text-case=\"title\"><text variable=\"title\" prefix=\"\u201c\" suffix=\"\u201d\"/></group>",
       "a history of the world to", "\u201cA History of the World To\u201d"},
      // Without a colon, or with the colon before math, the stop word stays low.
      {R"(<group text-case="title" delimiter=" "><text variable="title"/><text value="of the end"/></group>)",
       "a study", "A Study of the End"},
      {R"(<group text-case="title" delimiter=" "><text variable="title"/><text value="of the end"/></group>)",
       "a study: $x$", "A Study: $x$ of the End"},
  };
  for (const Case& c : cases) {
    ItemData item;
    item.set("title", std::string(c.title));
    EXPECT_EQ(render_item(style_of(c.layout), Section::Citation, item, {}, en()).plain(), c.expected) << c.layout;
  }
}

TEST(RenderText, FormatsPageRanges) {
  struct Case {
    std::string_view format, pages, expected;
  };
  // With minimal-two the end keeps at least two digits: 321-328 gives 28 and 101-108 gives 08,
  // where minimal gives 8. expanded fills in the missing digits, so 321-28 ends in 328. chicago
  // writes the end whole below 100, after a multiple of 100, and for 1496-1504, where three of
  // four digits change; 101-108 shortens to 8.
  const Case cases[] = {
      {"minimal-two", "321-328", "321\u201328"}, {"expanded", "321-28", "321\u2013328"},
      {"minimal", "321-328", "321\u20138"},      {"minimal-two", "101-108", "101\u201308"},
      {"chicago", "71-72", "71\u201372"},        {"chicago", "100-104", "100\u2013104"},
      {"chicago", "1496-1504", "1496\u20131504"}, {"chicago", "321-328", "321\u201328"},
      {"chicago", "101-108", "101\u20138"},      {"expanded", "e12-e14", "e12\u2013e14"},
  };
  for (const Case& c : cases) {
    // The format is an attribute of the style's root element, so it goes in the third argument and
    // the bibliography before it is left empty.
    Style s = style_of(R"(<text variable="page"/>)", "", " page-range-format=\"" + std::string(c.format) + "\"");
    ItemData item = article();
    item.set("page", std::string(c.pages));
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), c.expected) << c.format << " " << c.pages;
  }
}

TEST(RenderNames, DemotesParticlesAsTheStyleSays) {
  struct Case {
    std::string_view demote, order, expected;
  };
  // The particle moves behind the given name under one combination alone: display-and-sort with
  // the name inverted. sort-only leaves the printed form unchanged, and an uninverted name keeps
  // its natural order whatever the setting.
  const Case cases[] = {
      {"never", "all", "van Beethoven, Ludwig"},
      {"sort-only", "all", "van Beethoven, Ludwig"},
      {"display-and-sort", "all", "Beethoven, Ludwig van"},
      {"display-and-sort", "none", "Ludwig van Beethoven"},
  };
  ItemData item;
  item.set_names("author", {person("Ludwig", "Beethoven", "van")});
  for (const Case& c : cases) {
    // "none" is this table's own marker for leaving name-as-sort-order out; it is not written into
    // the style.
    std::string order = c.order == "none" ? "" : " name-as-sort-order=\"" + std::string(c.order) + "\"";
    Style s = style_of("<names variable=\"author\"><name" + order + "/></names>", "",
                       " demote-non-dropping-particle=\"" + std::string(c.demote) + "\"");
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), c.expected) << c.demote;
  }
}

TEST(RenderNames, TruncatesWithEtAlAndUseLast) {
  ItemData item;
  std::vector<Name> authors;
  // Families F1 to F21, one above the minimum of 20. With the first 19 and the last shown, F20 is
  // the one name the ellipsis replaces, which makes an error of one visible.
  for (int i = 1; i <= 21; ++i) authors.push_back(person("Given", "F" + std::to_string(i)));
  item.set_names("author", authors);
  Style use_last = style_of(R"(<names variable="author"><name form="short" et-al-min="20" et-al-use-first="19" et-al-use-last="true"/></names>)");
  std::string text = render_item(use_last, Section::Citation, item, {}, en()).plain();
  EXPECT_TRUE(text.starts_with("F1, F2, ")) << text;
  EXPECT_TRUE(text.ends_with("F18, F19, \u2026 F21")) << text;
  // The italics belong to the et-al element, so F1 and the space before "et al." stay upright. The
  // minimum of 3 is met by 21 names but not by the two set next, which are joined by "and"
  // instead.
  Style et_al = style_of(R"(<names variable="author"><name form="short" and="text" et-al-min="3" et-al-use-first="1"/><et-al font-style="italic"/></names>)");
  EXPECT_EQ(render_item(et_al, Section::Citation, item, {}, en()).html(), "F1 <i>et al.</i>");
  item.set_names("author", {authors[0], authors[1]});
  EXPECT_EQ(render_item(et_al, Section::Citation, item, {}, en()).plain(), "F1 and F2");
  // The count form writes how many names there are instead of the names. The item holds two
  // authors by now, after the set_names() call above.
  Style count = style_of(R"(<names variable="author"><name form="count"/></names>)");
  EXPECT_EQ(render_item(count, Section::Citation, item, {}, en()).plain(), "2");
}

TEST(RenderNames, InitializesAndJoinsNames) {
  // The raw string needs the delimiter csl because the content contains )" in its suffix
  // attribute, which would end a plain raw string. Initials keep the hyphen of Jean-Paul, the
  // comma stands before the "&" even with two names, and the label writes nothing for authors.
  Style s = style_of(R"csl(<names variable="author"><name initialize-with=". " and="symbol" delimiter=", " delimiter-precedes-last="always"/><label form="short" prefix=" (" suffix=")"/></names>)csl");
  ItemData item = article();
  EXPECT_EQ(cite(s, item), "J.-P. Sartre, &amp; A. Lovelace");
  // Copies the authors into the editor variable. names() gives a pointer that may be null, hence
  // the test before it is dereferenced, and the conditional yields a separate vector before
  // set_names() changes the item.
  item.set_names("editor", item.names(*find_variable("author")) ? *item.names(*find_variable("author")) : std::vector<Name>{});
  Style editors = style_of(R"csl(<names variable="editor"><name initialize-with="."/><label form="short" prefix=" (" suffix=")"/></names>)csl");
  EXPECT_EQ(cite(editors, item), "J.-P. Sartre, A. Lovelace (eds.)");
  Name institution;
  institution.literal = "World Health Organization";
  item.set_names("author", {institution});
  EXPECT_EQ(cite(s, item), "World Health Organization");
}

TEST(RenderNames, SubstitutesAndLeavesTheSubstitutedVariableOut) {
  // The author is missing in both items. With an editor present the substitute takes it, so the
  // later editor element writes nothing and "E Ed / T" results. With just a title the substitute
  // takes that, and the last element is left out in turn, delimiter included.
  Style s = style_of(R"(<group delimiter=" / "><names variable="author"><substitute><names variable="editor"/><text variable="title"/></substitute></names><names variable="editor"/><text variable="title"/></group>)");
  ItemData item;
  item.set("title", "T");
  item.set_names("editor", {person("E", "Ed")});
  EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), "E Ed / T");
  ItemData untitled;
  untitled.set("title", "Only");
  EXPECT_EQ(render_item(s, Section::Citation, untitled, {}, en()).plain(), "Only");
  // Names a bare substitute renders count as a rendered variable: the group
  // around them stays, even when its other variables are empty.
  Style grouped = style_of(R"(<group delimiter=", "><names variable="composer"><name/><substitute><names variable="editor"/></substitute></names><text variable="year-suffix"/></group>)");
  EXPECT_EQ(render_item(grouped, Section::Citation, item, {}, en()).plain(), "E Ed");
}

TEST(RenderElements, SuppressesEmptyGroupsAndChoosesBranches) {
  // The article is no book, but it has a page, and match="any" needs just one of the two, so it
  // takes branch A. The bare report has no volume, so its group goes even though "Vol." is fixed
  // text, and the choice falls through to the later branches.
  Style s = style_of(R"(<group delimiter=", "><text value="Vol."/><text variable="volume"/></group><choose><if type="book" variable="page" match="any"><text value=" [A]"/></if><else-if position="subsequent"><text value=" [S]"/></else-if><else><text value=" [E]"/></else></choose>)");
  ItemData item = article();
  EXPECT_EQ(cite(s, item), "Vol., 12 [A]");
  ItemData bare;
  bare.type = "report";
  EXPECT_EQ(cite(s, bare), " [E]");
  ItemState later;
  // Ibid is one of the repeated positions, so the test for "subsequent" holds for it too.
  later.position = CitePosition::Ibid;
  EXPECT_EQ(cite(s, bare, later), " [S]");
  // match="none" holds when no listed type fits. The report is in the list, so nothing is written;
  // the article is not, so X appears.
  Style none = style_of(R"(<choose><if type="book report" match="none"><text value="X"/></if></choose>)");
  EXPECT_EQ(cite(none, bare), "");
  EXPECT_EQ(cite(none, item), "X");
}

// 10,000 macros, each calling the next inside a group, the last writing
// the title: the walk keeps no call stack per level, so the chain renders
// whole, in the layout and as a names element's substitute, with each
// level's affixes and the substituted title left out afterwards.
TEST(RenderElements, RendersMacroChainsOfAnyLength) {
  constexpr int kMacros = 10000;
  std::string macros;
  // Macro i calls macro i + 1 inside a group, and m9999 writes the title in brackets. Every group
  // therefore depends on whether that one variable, 9,999 calls further down, writes anything.
  for (int i = 0; i < kMacros; ++i)
    macros += "<macro name=\"m" + std::to_string(i) + "\"><group>" +
              (i + 1 < kMacros ? "<text macro=\"m" + std::to_string(i + 1) + "\"/>"
                               : std::string("<text variable=\"title\" prefix=\"[\" suffix=\"]\"/>")) +
              "</group></macro>";
  Style chained = style_of(R"csl(<text macro="m0" prefix="(" suffix=")"/>)csl", "", "", macros);
  EXPECT_EQ(cite(chained, article()), "([the DNA of mice and $x^2$ in them])");
  ItemData untitled;
  untitled.type = "book";
  EXPECT_EQ(cite(chained, untitled), "");  // every group around the empty title goes

  Style substituted = style_of(
      R"(<group delimiter="; "><names variable="editor"><substitute><text macro="m0"/></substitute></names><text variable="title"/><text value="end"/></group>)",
      "", "", macros);
  // The editor is missing, so the substitute runs the chain and the title comes out of m9999 in
  // brackets. The title element after it must then stay silent, leaving a single "; " before
  // "end".
  EXPECT_EQ(cite(substituted, article()), "[the DNA of mice and $x^2$ in them]; end");
}

TEST(RenderElements, ChoosesOnNumbersUncertainDatesAndLocators) {
  // condition is raw XML for the attributes of the if element, so one helper covers single tests,
  // combined ones and a match attribute.
  auto branch = [](std::string_view condition) {
    return style_of("<choose><if " + std::string(condition) + R"(><text value="yes"/></if><else><text value="no"/></else></choose>)");
  };
  Date circa;
  // A year alone, with month and day at 0. The two dates differ in nothing but the approximate
  // flag, so that flag must decide the uncertain-date cases.
  circa.start = {1850, 0, 0};
  circa.approximate = true;
  Date exact;
  exact.start = {1850, 0, 0};
  struct Case {
    std::string_view condition, volume;
    const Date* issued;
    bool has_locator;
    std::string_view expected;
  };
  // A number may carry a letter or form a range and still count as numeric, but the word "second"
  // does not. Under match="all" the volume 7 is not enough: the date has to be approximate as
  // well.
  const Case cases[] = {
      {R"(is-numeric="volume")", "12", nullptr, false, "yes"},
      {R"(is-numeric="volume")", "12a", nullptr, false, "yes"},
      {R"(is-numeric="volume")", "3-5", nullptr, false, "yes"},
      {R"(is-numeric="volume")", "second", nullptr, false, "no"},
      {R"(is-numeric="volume")", "", nullptr, false, "no"},
      // The engine's locator is opaque: never numeric, never of a label.
      {R"(is-numeric="locator")", "", nullptr, true, "no"},
      {R"(locator="page")", "", nullptr, true, "no"},
      {R"(locator="page" match="none")", "", nullptr, true, "yes"},
      {R"(variable="locator")", "", nullptr, true, "yes"},
      {R"(variable="locator")", "", nullptr, false, "no"},
      {R"(is-uncertain-date="issued")", "", &circa, false, "yes"},
      {R"(is-uncertain-date="issued")", "", &exact, false, "no"},
      {R"(is-uncertain-date="issued")", "", nullptr, false, "no"},
      {R"(is-numeric="volume" is-uncertain-date="issued" match="all")", "7", &circa, false, "yes"},
      {R"(is-numeric="volume" is-uncertain-date="issued" match="all")", "7", &exact, false, "no"},
  };
  for (const Case& c : cases) {
    ItemData item;
    // An empty volume in the table means the variable is not set at all, and a null issued means
    // there is no date.
    if (!c.volume.empty()) item.set("volume", std::string(c.volume));
    if (c.issued) item.set_date("issued", *c.issued);
    ItemState state;
    state.has_locator = c.has_locator;
    EXPECT_EQ(cite(branch(c.condition), item, state), c.expected) << c.condition << " " << c.volume;
  }
}

TEST(RenderElements, FormatsNumbers) {
  struct Case {
    std::string_view form, value, expected;
  };
  // The last two digits come before the last one: 11 and 112 take "th", while 23 takes "rd". Long
  // ordinals are words for small numbers, and 12 falls back to "12th". In a list such as "2, 5"
  // each number gets its own suffix, and text that is not a number passes through unchanged.
  const Case cases[] = {
      {"ordinal", "1", "1st"},       {"ordinal", "2", "2nd"},         {"ordinal", "11", "11th"},
      {"ordinal", "23", "23rd"},     {"ordinal", "112", "112th"},     {"long-ordinal", "3", "third"},
      {"long-ordinal", "12", "12th"}, {"roman", "14", "xiv"},         {"numeric", "2-4", "2\u20134"},
      {"numeric", "second", "second"}, {"ordinal", "2, 5", "2nd, 5th"},
  };
  for (const Case& c : cases) {
    Style s = style_of("<number variable=\"edition\" form=\"" + std::string(c.form) + "\"/>");
    ItemData item;
    item.set("edition", std::string(c.value));
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), c.expected) << c.form << " " << c.value;
  }
  // The plural comes from the value: the page range 321-328 gives "pp.", while the volume is the
  // single number 12 and gives the singular "volume".
  Style label = style_of(R"(<label variable="page" form="short"/><text value=" "/><label variable="volume"/>)");
  ItemData item = article();
  EXPECT_EQ(render_item(label, Section::Citation, item, {}, en()).plain(), "pp. volume");
}

TEST(RenderElements, MakesOrdinalsAgreeWithTheNounsGender) {
  static const LocaleChain fr = resolve_locale(nullptr, builtin_locales(), "fr-FR");
  // French: edition is feminine, issue masculine, and only a whole 1 takes
  // the gendered suffix; other numbers take "e".
  struct Case {
    std::string_view variable, value;
    const LocaleChain* locale;
    std::string_view expected;
  };
  // The French 21 shows that the match is on the whole number, not on its last digit. English does
  // go by the ending, with two digits ahead of one: 101 takes "st", but 111 takes "th".
  const Case cases[] = {
      {"edition", "1", &fr, "1\u02b3\u1d49"}, {"issue", "1", &fr, "1\u1d49\u02b3"},
      {"edition", "21", &fr, "21\u1d49"},     {"edition", "2", &fr, "2\u1d49"},
      {"edition", "111", &en(), "111th"},      {"edition", "101", &en(), "101st"},
  };
  for (const Case& c : cases) {
    Style s = style_of("<number variable=\"" + std::string(c.variable) + "\" form=\"ordinal\"/>");
    ItemData item;
    item.set(std::string(c.variable), std::string(c.value));
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, *c.locale).plain(), c.expected) << c.variable << " " << c.value;
  }
  // Days agree with the month: French months are masculine.
  Style day = style_of(R"(<date variable="issued"><date-part name="day" form="ordinal" suffix=" "/><date-part name="month"/></date>)");
  ItemData item;
  Date d;
  d.start = {2020, 5, 1};
  item.set_date("issued", d);
  EXPECT_EQ(render_item(day, Section::Citation, item, {}, fr).plain(), "1\u1d49\u02b3 mai");
}

TEST(RenderElements, FormatsDates) {
  struct Case {
    std::string_view element;
    Date date;
    std::string expected;
  };
  auto date = [](DatePoint start, std::optional<DatePoint> end = std::nullopt) {
    Date d;
    d.start = start;
    d.end = end;
    return d;
  };
  // Years count from an astronomical zero, so -43 prints as 1 + 43 = 44 BC; 79 is short enough to
  // need its AD. Month 14 is a season, summer. A range repeats only the parts that differ: May 3
  // to May 7, 2019 shares its month and year, so the dash stands between the days.
  const Case cases[] = {
      {R"(<date variable="issued" form="text"/>)", date({2019, 5, 3}), "May 3, 2019"},
      {R"(<date variable="issued" form="text" date-parts="year-month"/>)", date({2019, 5, 3}), "May 2019"},
      {R"(<date variable="issued" form="numeric"/>)", date({2019, 5, 3}), "05/03/2019"},
      {R"(<date variable="issued" form="text"><date-part name="month" form="short"/></date>)", date({2019, 9, 1}), "Sep. 1, 2019"},
      {R"(<date variable="issued" delimiter="-"><date-part name="year"/><date-part name="month" form="numeric-leading-zeros"/></date>)",
       date({2019, 5, 3}), "2019-05"},
      {R"(<date variable="issued"><date-part name="year"/></date>)", date({-43}), "44BC"},
      {R"(<date variable="issued"><date-part name="year"/></date>)", date({79}), "79AD"},
      {R"(<date variable="issued"><date-part name="month" suffix=" "/><date-part name="year"/></date>)", date({2020, 14}), "Summer 2020"},
      {R"(<date variable="issued" form="text"/>)", date({2019, 5, 3}, DatePoint{2019, 5, 7}), "May 3\u20137, 2019"},
      {R"(<date variable="issued"><date-part name="year" range-delimiter="/"/></date>)", date({2019}, DatePoint{2020}), "2019/2020"},
      // A range cuts at the last part that shows, not at the day the date lacks.
      {R"(<date variable="issued" form="text"/>)", date({2019, 3}, DatePoint{2019, 5}), "March\u2013May 2019"},
      // Parts the element does not show leave no range delimiter behind.
      {R"x(<date variable="issued"><date-part name="month" prefix="(" suffix=")"/></date>)x", date({2018}, DatePoint{2020}), ""},
  };
  for (const Case& c : cases) {
    Style s = style_of(c.element);
    ItemData item;
    item.set_date("issued", c.date);
    EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), c.expected) << c.element;
  }
}

// The number of letters depends on the number of authors. One gives four (Knut), two give two each
// (SaLo), three give two and then one each (IvPS), and five give the initials of the first four
// (ABCD). With no author the title supplies four letters. The last two digits of the year follow,
// or 00 when there is no date.
TEST(RenderElements, MakesCitationLabels) {
  ItemData item = article();
  EXPECT_EQ(citation_label(item), "SaLo19");
  ItemData three = article();
  three.set_names("author", {person("M", "Ivanova"), person("D", "Petrov"), person("A", "Smirnov")});
  EXPECT_EQ(citation_label(three), "IvPS19");
  ItemData five = article();
  five.set_names("author", {person("A", "Ab"), person("B", "Bc"), person("C", "Cd"), person("D", "De"), person("E", "Ef")});
  EXPECT_EQ(citation_label(five), "ABCD19");
  ItemData untitled_bc;
  untitled_bc.set("title", "Annual survey");
  Date bc;
  // Year 0 is 1 BC, so -51 is 1 + 51 = 52 BC, and the label ends in 52.
  bc.start.year = -51;  // 52 BC
  untitled_bc.set_date("issued", bc);
  EXPECT_EQ(citation_label(untitled_bc), "Annu52");
  ItemData undated_item;
  undated_item.set_names("author", {person("O", "Brown")});
  EXPECT_EQ(citation_label(undated_item), "Brow00");
  item.set_names("author", {person("D", "Knuth")});
  EXPECT_EQ(citation_label(item), "Knut19");
  // Relies on the first style in the archive being one that cites by label, so a change in the
  // archive's order breaks this test. The two stars go from the decode result to the handle it
  // holds and on to the style, which is copied.
  Style alpha = **decode_archive_entry(0);
  EXPECT_EQ(render_item(alpha, Section::Citation, item, {}, en()).plain(), "Knut19");
  Rendered entry = render_item(alpha, Section::Bibliography, item, {}, en());
  // Plain text puts nothing between display blocks, so the label's bracket runs straight into the
  // author's name.
  EXPECT_EQ(entry.plain(), "[Knut19]Knuth, D. the DNA of mice and $x^2$ in them. Journal of Tests 12. 2019. 321\u2013328. https://doi.org/10.1000/xyz.");
}

TEST(RenderElements, QuotesTitles) {
  // Periods are removed from the value itself, and the quotation marks go around what is left.
  Style s = style_of(R"(<text variable="title" quotes="true" strip-periods="true"/>)");
  ItemData item;
  item.set("title", "A.B.C.");
  EXPECT_EQ(render_item(s, Section::Citation, item, {}, en()).plain(), "\u201cABC\u201d");
}

TEST(RenderText, SettlesPunctuationWhereAffixesAndQuotesMeet) {
  static const LocaleChain en_gb = resolve_locale(nullptr, builtin_locales(), "en-GB");
  struct Case {
    std::string_view layout;
    const LocaleChain* locale;
    std::string_view expected;
  };
  // Where two marks meet, one usually gives way: "Ed." absorbs the delimiter's period, "?" beats a
  // period, and a period replaces a comma. The period of "et al." is the exception and stands
  // before the comma. American English moves a comma or period inside the closing quotes, British
  // English leaves it outside, and quotes within quotes switch to the other kind.
  const Case cases[] = {
      {R"(<group delimiter=". "><text value="Ed."/><text value="Next"/></group>)", &en(), "Ed. Next"},
      {R"(<text value="Why?" suffix="."/>)", &en(), "Why?"},
      {R"(<text value="Listed," suffix="."/>)", &en(), "Listed."},
      {R"(<text value="et al." suffix=", 2019"/>)", &en(), "et al., 2019"},
      {R"(<text value="Title" quotes="true" suffix=", "/><text value="next"/>)", &en(), "\u201cTitle,\u201d next"},
      {R"(<text value="Title." quotes="true" suffix="."/>)", &en(), "\u201cTitle.\u201d"},
      {R"(<text value="Why?" quotes="true" suffix="."/>)", &en(), "\u201cWhy?\u201d"},
      {R"(<text value="Title" quotes="true" suffix=", "/><text value="next"/>)", &en_gb, "\u2018Title\u2019, next"},
      {R"(<group quotes="true"><text value="On "/><text value="Mice" quotes="true"/></group>)", &en(),
       "\u201cOn \u2018Mice\u2019\u201d"},
  };
  for (const Case& c : cases) {
    Style s = style_of(c.layout);
    EXPECT_EQ(render_item(s, Section::Citation, article(), {}, *c.locale).plain(), c.expected) << c.layout;
  }
}

}  // namespace
}  // namespace lw::csl

namespace lw::csl {
namespace {

// The views refer to string literals in the tables, but the item is a copy, so each case can have
// its own data. expected is compared with the HTML from cite(), not with plain text.
struct LayoutCase {
  std::string_view layout, macros;
  ItemData item;
  std::string expected;  // html
};

// Takes the item by value, so a shared item passed in keeps its own type.
ItemData of_type(ItemData item, std::string type) {
  item.type = std::move(type);
  return item;
}

// The sparse counterpart of article(): a type and a title, with no date and no names, for cases
// about missing data and substitutes.
ItemData undated() {
  ItemData item;
  item.type = "webpage";
  item.set("title", "T");
  return item;
}

// Builds a new style for each case and renders it as a citation in English with the default state.
// A table that needs another locale, a root attribute or the bibliography cannot go through here.
void expect_cites(std::span<const LayoutCase> cases) {
  for (const LayoutCase& c : cases)
    EXPECT_EQ(cite(style_of(c.layout, "", "", c.macros), c.item), c.expected) << c.layout;
}

TEST(RenderElements, JoinsAndKeepsGroupsAsStylesAreWritten) {
  // Has a publisher and a title, so the last case can show that the substitute stops after "Inst".
  // The title was not used there, so the element after it still writes "T".
  ItemData report = of_type(undated(), "report");
  report.set("publisher", "Inst");
  const LayoutCase cases[] = {
      // A taken branch's elements join with the delimiter around the choose.
      {R"(<group delimiter=", "><choose><if type="article-journal"><text variable="volume"/><text variable="container-title"/></if></choose><text value="end"/></group>)",
       "", article(), "12, Journal of Tests, end"},
      // A nested group that writes, even terms alone, keeps the group around it.
      {R"(<group delimiter=". "><group><text term="in"/><text variable="edition"/></group><group prefix="[" suffix="]"><text term="online"/></group></group>)",
       "", article(), "[online]"},
      // A macro vanishes like a group when its variables are all empty...
      {R"(<text macro="eds"/><text variable="volume"/>)", R"(<macro name="eds"><text term="in" suffix=" "/><names variable="editor"/></macro>)",
       article(), "12"},
      // ... and one that writes keeps its group.
      {R"(<group delimiter=" "><names variable="editor"/><text macro="y"/></group>)",
       R"(<macro name="y"><choose><if variable="issued"><date variable="issued"><date-part name="year"/></date></if><else><text term="no date" form="short"/></else></choose></macro>)",
       undated(), "n.d."},
      // An empty year suffix calls nothing.
      {R"x(<group prefix="(" suffix=")"><text term="no date" form="short"/><text variable="year-suffix" prefix="-"/></group>)x", "",
       undated(), "(n.d.)"},
      // Names written through their substitute count as rendered.
      {R"(<group delimiter=" "><names variable="editor"><substitute><text term="anonymous" form="short"/></substitute></names><text variable="edition"/></group>)",
       "", undated(), "anon."},
      // A list of types holds when the item has any of them, under "all" too.
      {R"(<choose><if type="book webpage"><text value="Y"/></if><else><text value="N"/></else></choose>)", "", undated(), "Y"},
      // In a substitute, a branch's first element that renders stands alone.
      {R"(<group delimiter=" | "><names variable="author"><substitute><choose><if type="report"><text variable="publisher"/><text variable="title"/></if></choose></substitute></names><text variable="title"/></group>)",
       "", report, "Inst | T"},
  };
  expect_cites(cases);
}

TEST(RenderNames, FormatsEachNameAndItsParts) {
  ItemData institution = undated();
  Name who;
  who.literal = "World Health Organization";
  institution.set_names("author", {who});
  // Both names have a lower-case part after a hyphen, but only the second has another given name,
  // which shows that the initials go on after the dropped part: "J. E.".
  ItemData korean = undated();
  korean.set_names("author", {person("Min-jun", "Park"), person("Jean-paul Ernest", "Roy")});
  ItemData edited = of_type(undated(), "book");
  edited.set_names("editor", {person("E", "Ed"), person("F", "Fe")});
  // In the first case the space inside a name is bold, as it belongs to that name, while " and "
  // between the names is not. An institution's literal name is treated as a family name, so the
  // family part's uppercase applies to it.
  const LayoutCase cases[] = {
      // The name element's formatting is each name's, not what joins them.
      {R"(<names variable="author"><name font-weight="bold" and="text"/></names>)", "", article(),
       "<b>Jean-Paul</b><b> </b><b>Sartre</b> and <b>Ada</b><b> </b><b>Lovelace</b>"},
      {R"(<names variable="author"><name form="short"><name-part name="family" text-case="uppercase"/></name></names>)", "",
       article(), "SARTRE, LOVELACE"},
      {R"(<names variable="author"><name><name-part name="family" text-case="uppercase"/></name></names>)", "", institution,
       "WORLD HEALTH ORGANIZATION"},
      // A lower-case part after a hyphen ends the initial before it; a
      // lower-case word elsewhere stays whole.
      {R"(<names variable="author"><name initialize-with=". "/></names>)", "", korean, "M. Park, J. E. Roy"},
      {R"x(<names variable="editor"><name/><label form="short" prefix=" (" suffix=")" strip-periods="true"/></names>)x", "",
       edited, "E Ed, F Fe (eds)"},
      // A bare names element in a substitute's choose takes the options of
      // the names it stands in for.
      {R"(<names variable="author"><name form="short"><name-part name="family" text-case="uppercase"/></name><substitute><choose><if type="book"><names variable="editor"/></if></choose></substitute></names>)",
       "", edited, "ED, FE"},
  };
  expect_cites(cases);
  // With the hyphen switched off the parts separate as words, so "jun" and "paul" are no longer
  // the tail of an initial. As lower-case words they are written whole instead of being dropped.
  Style no_hyphen = style_of(R"(<names variable="author"><name initialize-with=". "/></names>)", "",
                             " initialize-with-hyphen=\"false\"");
  EXPECT_EQ(cite(no_hyphen, korean), "M. jun Park, J. paul E. Roy");
}

TEST(RenderText, SettlesSpacesAndMarksWhereOutputMeets) {
  // The volume's own trailing space and the group's delimiter meet and leave one space. In the
  // second case the suffix's period goes inside the quotes first; the delimiter's period follows
  // it and merges, and just its space remains outside.
  const LayoutCase cases[] = {
      {R"(<group delimiter=" "><text variable="volume" suffix=" "/><text variable="page"/></group>)", "", article(),
       "12 321\u2013328"},
      // A mark moved into the quotes meets the one moved in before.
      {R"(<group delimiter=". "><text variable="title" quotes="true" suffix="."/><text value="x"/></group>)", "", undated(),
       "\u201cT.\u201d x"},
  };
  expect_cites(cases);
  // An entry neither opens nor closes with a space; the layout's formatting
  // covers its affixes, and its suffix goes inside a display block that
  // ends the entry.
  Style spaced = style_of(R"(<text variable="volume"/>)",
                          R"(<bibliography><layout><text variable="volume" prefix=" " suffix=" "/><text variable="edition" prefix=", "/></layout></bibliography>)");
  EXPECT_EQ(render_item(spaced, Section::Bibliography, article(), {}, en()).html(), "12");
  // Each affix stays a run of its own, so the output has three separate sup elements rather than
  // one around the whole text.
  Style raised = style_of(R"(<text variable="volume"/>)",
                          R"(<bibliography><layout prefix="[" suffix="]" vertical-align="sup"><text variable="volume"/></layout></bibliography>)");
  EXPECT_EQ(render_item(raised, Section::Bibliography, article(), {}, en()).html(), "<sup>[</sup><sup>12</sup><sup>]</sup>");
  Style block = style_of(R"(<text variable="volume"/>)",
                         R"(<bibliography><layout suffix="."><text variable="volume" display="block"/></layout></bibliography>)");
  EXPECT_EQ(render_item(block, Section::Bibliography, article(), {}, en()).html(), "<div class=\"csl-block\">12.</div>");
}

}  // namespace
}  // namespace lw::csl
