/*
 * Runs citation requests through the engine and compares the rendered text, marks and reference
 * lists with exact expected values. Most tests parse a small style from XML or fetch a built-in
 * one, describe their citations as nested lists of Cite, and pass both to run_cites, which builds
 * a RunInput, calls run and returns its RunOutput. Small readers then flatten that output into
 * strings. Items hold plain pointers to entries, styles and locators, so these must stay alive
 * until run returns. All requests of a test go into a single run, because numbers, year suffixes
 * and positions depend on the whole sequence.
 */
#include "lw-csl/run.h"

#include <gtest/gtest.h>

#include <map>

#include "fixtures/run_library.h"
#include "lw-csl/archive.h"

namespace lw::csl {
namespace {

// The function-local static is built on first use and kept until the program ends, so pointers to
// its entries stay valid in every test.
const std::vector<fixtures::Entry>& library() {
  static const auto lib = fixtures::run_library();
  return lib;
}

// A linear search by key. An unknown key records a test failure but still returns the first entry,
// so the caller has a real object to refer to and the test can go on to report.
const ItemData& entry(std::string_view key) {
  for (const auto& e : library())
    if (e.key == key) return e.data;
  ADD_FAILURE() << "no entry " << key;
  return library()[0].data;
}

// A style can have several names, so each name of each archive entry is compared. An unknown name
// records a failure and falls back to entry 0.
const Style& builtin(std::string_view name) {
  for (std::size_t i = 0; i < kArchiveSize; ++i)
    for (std::string_view n : archive()[i].names)
      if (n == name) return **decode_archive_entry(i);
  ADD_FAILURE() << "no style " << name;
  return **decode_archive_entry(0);
}

// Wraps the fragments in a style element, citation first and rest straight after it, so a
// bibliography section goes into rest. Options that belong on the style element itself, other than
// the class, cannot be passed this way.
[[maybe_unused]] Style run_style_of(std::string_view citation, std::string_view rest = "", std::string_view class_ = "in-text") {
  std::string xml = std::string(R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class=")") +
                    std::string(class_) + "\">" + std::string(citation) + std::string(rest) + "</style>";
  auto style = parse_style(xml);
  EXPECT_TRUE(style.ok()) << style.error();
  return std::move(style).value();
}

// Locators are strings; the engine's equality compares their contents and
// counts its calls.
int equality_calls = 0;
// The engine hands locators back as untyped pointers, so every locator given this function must
// point to a std::string; any other type would make the casts undefined.
bool same_text(const void* a, const void* b) {
  ++equality_calls;
  return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
}

struct Cite {
  std::string_view key;
  // Not owned. Null means the cite has no locator; otherwise the string must outlive the call to
  // run_cites.
  const std::string* locator = nullptr;
  bool hidden = false;
  Purpose purpose = Purpose::None;
};

// Each inner vector becomes one request, and thus one citation in the output, in the same order.
// The offset is added to the citation numbers: with 5, the first work gets number 6. Without a
// separate bibliography style, the list is rendered with the citations' own style.
RunOutput run_cites(const Style& style, const std::vector<std::vector<Cite>>& requests, std::uint32_t offset = 0,
                    const Style* bibliography_style = nullptr) {
  RunInput input;
  for (const auto& cites : requests) {
    CitationRequest r;
    r.style = &style;
    r.locale = "en-US";
    for (std::size_t i = 0; i < cites.size(); ++i) {
      CitationItem item;
      item.key = cites[i].key;
      item.entry = &entry(cites[i].key);
      if (cites[i].locator) item.locator = Locator{cites[i].locator, &same_text};
      item.hidden = cites[i].hidden;
      item.purpose = cites[i].purpose;
      // The index within its own request, starting again at 0 for each one. It comes back as the
      // value of the entry mark, which lets a test trace a rendered cite to its input even after
      // the engine has reordered the cites.
      item.position = static_cast<std::uint32_t>(i);
      r.items.push_back(item);
    }
    input.requests.push_back(std::move(r));
  }
  input.citation_number_offset = offset;
  input.bibliography = {bibliography_style ? bibliography_style : &style, "en-US"};
  return run(input);
}

std::vector<std::string> citations(const RunOutput& out) {
  std::vector<std::string> texts;
  for (const Rendered& r : out.citations) texts.push_back(r.plain());
  return texts;
}

// Gives one "key: text" string per list item in list order, and an empty vector when the run
// produced no bibliography.
std::vector<std::string> references(const RunOutput& out) {
  std::vector<std::string> texts;
  if (out.bibliography)
    for (const BibliographyItem& item : out.bibliography->items) texts.push_back(item.key + ": " + item.content.plain());
  return texts;
}

// The marks of a tree, in order: "E<i>" for an entry mark, "N<n>" for a
// citation number.
[[maybe_unused]] std::string marks(const Rendered& r) {
  std::string out;
  // An explicit stack replaces recursion. Node links are indices into r.nodes, so the walk can
  // start from any root, including the first field of a bibliography item.
  std::vector<std::uint32_t> stack{r.root};
  while (!stack.empty()) {
    std::uint32_t i = stack.back();
    stack.pop_back();
    const auto* e = std::get_if<RElem>(&r.nodes[i]);
    // Nodes that are not elements carry no mark and no children, so the walk ends there.
    if (!e) continue;
    if (e->mark == RElem::Mark::Entry) out += "E" + std::to_string(e->mark_value) + " ";
    if (e->mark == RElem::Mark::CitationNumber) out += "N" + std::to_string(e->mark_value) + " ";
    // The stack pops the last push first, so children go on in reverse to be visited left to
    // right. A parent's mark is written before its children's, which gives "E0 N6 " for a number
    // inside an entry.
    for (auto c = e->children.rbegin(); c != e->children.rend(); ++c) stack.push_back(*c);
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(RunNumbers, StartAfterTheOffsetCountHiddenItemsAndCollapseRuns) {
  const Style& ieee = builtin("ieee");
  // With offset 5 the works are numbered in order of first citation: doe2020a 6, doe2020b 7,
  // doe2021 8, smith-anna 9, smith-bob 10. The hidden cite uses up 9 although no citation prints
  // it.
  RunOutput out = run_cites(ieee,
                            {{{"doe2020a"}, {"doe2020b"}, {"doe2021"}},
                             {{"doe2020a"}, {"smith-anna", nullptr, true}},
                             {{"smith-bob"}, {"doe2020a"}},
                             {{"smith-anna", nullptr, true}}},
                            5);
  // Numbers 6, 7 and 8 collapse into a range. The third request cites 10 before 6 but prints them
  // in ascending order, and a request with nothing but a hidden item still yields an empty
  // citation.
  EXPECT_EQ(citations(out), (Texts{"[6]–[8]", "[6]", "[6], [10]", ""}));
  Texts refs = references(out);
  // A fatal check, because the lines below index into the list and its items.
  ASSERT_EQ(refs.size(), 5u);
  // The number is the first field; the hidden entry is numbered and listed.
  auto field = [&](std::size_t i) {
    const BibliographyItem& item = out.bibliography->items[i];
    // Uses the same nodes with the first field as root, so plain() prints just that part of the
    // item.
    return item.key + " " + Rendered{item.content.nodes, item.first_field.value_or(0)}.plain();
  };
  EXPECT_EQ(field(0), "doe2020a [6]");
  EXPECT_EQ(field(3), "smith-anna [9]");
  // The prefix of 18 characters covers the key and the start of the content, which shows that the
  // content begins with the name and not with "[9]".
  EXPECT_EQ(refs[3].substr(0, 18), "smith-anna: A. Smi");
  EXPECT_FALSE(out.is_note_style);
  EXPECT_TRUE(out.citations[3].nodes.size() == 1);  // nothing but the empty root
  // Marks: each item an entry element of its position, the number inside.
  EXPECT_EQ(marks(out.citations[0]), "E0 N6 E2 N8 ");
  // The entry marks keep the input positions: smith-bob was item 0 and doe2020a item 1, so after
  // sorting E1 comes first. In the range above, the swallowed middle cite leaves no mark at all.
  EXPECT_EQ(marks(out.citations[2]), "E1 N6 E0 N10 ");
}

TEST(RunNumbers, FollowTheListWhenItSortsByOtherKeys) {
  // Numbers by author in the list, by first citation when the list is unsorted.
  const std::string_view numeric = R"(<citation><layout delimiter=","><text variable="citation-number"/></layout></citation>)";
  Style by_author = run_style_of(numeric, R"(<bibliography><sort><key variable="author"/></sort><layout><text variable="citation-number" suffix=". "/><names variable="author"/></layout></bibliography>)");
  Style unsorted = run_style_of(numeric, R"(<bibliography><layout><text variable="citation-number" suffix=". "/><names variable="author"/></layout></bibliography>)");
  // Smith is cited first but sorts last by author. The sorted list therefore gives Adams 1, Doe 2,
  // Smith 3 and the first citation prints "3"; the unsorted list gives Smith 1, Adams 2, Doe 3.
  std::vector<std::vector<Cite>> cites = {{{"smith-anna"}}, {{"adams-web"}, {"doe2020a"}}};
  EXPECT_EQ(citations(run_cites(by_author, cites)), (Texts{"3", "1,2"}));
  EXPECT_EQ(references(run_cites(by_author, cites)),
            (Texts{"adams-web: 1. Zoe Adams", "doe2020a: 2. John Doe", "smith-anna: 3. Anna Smith"}));
  EXPECT_EQ(citations(run_cites(unsorted, cites)), (Texts{"1", "2,3"}));
}

TEST(RunCollapse, JoinsRunsOfThreeNumbersOnly) {
  const Style& ieee = builtin("ieee");
  // The text of the locator never shows up in the expected strings: plain() writes "{L}" in its
  // place, whatever the payload says.
  std::string page = "5";
  struct Case {
    std::vector<Cite> cites;
    std::string_view expected;
  };
  // The numbers are 1 to 5 in the order of the first request. In the fourth case the cites arrive
  // as 3, 1, 2, 5 and are sorted before runs are looked for, which leaves "[1]–[3], [5]". Two
  // neighbours such as 1 and 2 stay separate.
  const Case cases[] = {
      {{{"doe2020a"}, {"doe2020b"}, {"doe2021"}, {"smith-anna"}}, "[1]–[4]"},
      {{{"doe2020a"}, {"doe2021"}}, "[1], [3]"},
      {{{"doe2020a"}, {"doe2020b"}}, "[1], [2]"},
      {{{"doe2021"}, {"doe2020a"}, {"doe2020b"}, {"smith-bob"}}, "[1]–[3], [5]"},
      {{{"doe2020a"}, {"doe2020b", &page}, {"doe2021"}}, "[1], [2, {L}], [3]"},  // a locator breaks the run
  };
  for (const Case& c : cases) {
    // Numbers come from a first request that cites all five in order.
    RunOutput out = run_cites(ieee, {{{"doe2020a"}, {"doe2020b"}, {"doe2021"}, {"smith-anna"}, {"smith-bob"}}, c.cites});
    EXPECT_EQ(out.citations[1].plain(), c.expected);
  }
}

TEST(RunDisambiguation, AddsYearSuffixesNamesAndInitials) {
  const Style& apa = builtin("apa");
  // doe2020b is cited before doe2020a, and the first citation must already print its suffix. This
  // works only if the engine knows all requests before it renders any of them.
  RunOutput out = run_cites(apa, {{{"doe2020b"}}, {{"doe2020a"}, {"doe2021"}},
                                  {{"smith-anna"}, {"smith-bob"}},
                                  {{"roe-moe"}, {"roe-lowe"}},
                                  {{"beethoven"}, {"who"}}});
  // Within a citation, cites of one author share the name, as in "Doe, 2020a, 2021". The two Roe
  // works differ only in their third author, so all three names are printed, and Lowe sorts ahead
  // of Moe against the cited order.
  EXPECT_EQ(citations(out), (Texts{"(Doe, 2020b)", "(Doe, 2020a, 2021)", "(A. Smith, 2018; B. Smith, 2018)",
                                   "(Roe, Poe, & Lowe, 2015; Roe, Poe, & Moe, 2015)",
                                   "(van Beethoven, 1810; World Health Organization, 2017)"}));
  Texts refs = references(out);
  // Suffixes follow the list's order (by date within the author), not the citations'.
  EXPECT_EQ(refs[0].substr(0, 28), "doe2020a: Doe, J. (2020a). A");
  EXPECT_EQ(refs[1].substr(0, 28), "doe2020b: Doe, J. (2020b). B");
  EXPECT_EQ(refs[5], "smith-anna: Smith, A. (2018). Counting sheep. Journal of Tests, 12(3), 101–118.");
}

TEST(RunDisambiguation, UsesTheConditionWhenNothingElseSetsEntriesApart) {
  // The two Doe works of 2020 have the same single author, so adding names cannot separate them,
  // and the style allows no year suffix. Only then does the disambiguate condition hold and print
  // the title. Doe 2021 is already unique by its year and shows none.
  Style s = run_style_of(R"~(<citation disambiguate-add-names="true" et-al-min="2" et-al-use-first="1"><layout delimiter="; "><group delimiter=" "><names variable="author"><name form="short"/></names><date variable="issued"><date-part name="year"/></date><choose><if disambiguate="true"><text variable="title" prefix="(" suffix=")"/></if></choose></group></layout></citation>)~");
  RunOutput out = run_cites(s, {{{"doe2020a"}, {"doe2020b"}, {"doe2021"}, {"roe-moe"}, {"brown-data"}}});
  EXPECT_EQ(out.citations[0].plain(),
            "Doe 2020 (Alpha rising); Doe 2020 (Beta falling); Doe 2021; Roe et al. 2015; Brown et al. 2023");
}

TEST(RunDisambiguation, ExpandsNamesUnderEachGivenNameRule) {
  auto style_with = [](std::string_view rule) {
    return run_style_of("<citation disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"" +
                    std::string(rule) +
                    R"("><layout delimiter="; "><group delimiter=" "><names variable="author"><name form="short" initialize-with=". " and="text"/></names><date variable="issued"><date-part name="year"/></date></group></layout></citation>)");
  };
  struct Case {
    std::string_view rule;
    std::string_view expected;
  };
  // Anna and Bob Smith share a family name (and a year); Beethoven does not.
  const Case cases[] = {
      {"by-cite", "A. Smith 2018; B. Smith 2018; van Beethoven 1810"},
      {"all-names", "A. Smith 2018; B. Smith 2018; van Beethoven 1810"},
      {"primary-name-with-initials", "A. Smith 2018; B. Smith 2018; van Beethoven 1810"},
  };
  for (const Case& c : cases) {
    Style s = style_with(c.rule);
    // Each rule runs on a fresh style. The Smith cites would both read "Smith 2018" without
    // initials, so all three rules have to expand them.
    EXPECT_EQ(run_cites(s, {{{"smith-anna"}, {"smith-bob"}, {"beethoven"}}}).citations[0].plain(), c.expected)
        << c.rule;
  }
  // By cite, names are expanded only where the cites collide; under a global
  // rule two people are set apart even in cites that differ.
  auto titled_style = [](std::string_view rule) {
    return run_style_of("<citation disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"" +
                    std::string(rule) +
                    R"("><layout delimiter="; "><group delimiter=" "><names variable="author"><name form="short" initialize-with=". "/></names><text variable="title"/></group></layout></citation>)");
  };
  // The titles already make every cite in this request different, so the outcome depends on
  // whether the rule looks at cites or at people.
  std::vector<std::vector<Cite>> apart = {{{"smith-anna"}, {"smith-bob"}, {"doe2020a"}}};
  EXPECT_EQ(run_cites(titled_style("by-cite"), apart).citations[0].plain(),
            "Smith Counting sheep; Smith Counting goats; Doe Alpha rising");
  // Both Smiths get an initial here, while Doe stays bare because no second person cited has that
  // family name.
  EXPECT_EQ(run_cites(titled_style("all-names-with-initials"), apart).citations[0].plain(),
            "A. Smith Counting sheep; B. Smith Counting goats; Doe Alpha rising");
  // The name element has no initialize-with, so expansion has no initials to use and writes the
  // given names in full.
  Style full = run_style_of(R"(<citation disambiguate-add-givenname="true" givenname-disambiguation-rule="all-names"><layout delimiter="; "><names variable="author"><name form="short"/></names></layout></citation>)");
  // Without initials the full given names set two people apart.
  EXPECT_EQ(run_cites(full, {{{"smith-anna"}, {"smith-bob"}}}).citations[0].plain(), "Anna Smith; Bob Smith");
}

TEST(RunCollapse, RaisesTheLayoutsAffixesAndDelimiterWithItsCites) {
  Style s = run_style_of(R"~(<citation><layout prefix="[" suffix="]" delimiter="," vertical-align="sup"><text variable="citation-number"/></layout></citation>)~");
  // Reads html() because plain() would not show the superscript. Prefix, delimiter, suffix and
  // each number are raised in elements of their own.
  EXPECT_EQ(run_cites(s, {{{"doe2020a"}, {"smith-bob"}}}).citations[0].html(),
            "<sup>[</sup><sup>1</sup><sup>,</sup><sup>2</sup><sup>]</sup>");
}

TEST(RunCollapse, GroupsCitesByAuthorAndCollapsesYearsAndSuffixes) {
  auto style_with = [](std::string_view options) {
    // All cases share this layout and differ just in the attributes put on the citation element.
    // There is no bibliography section, so the suffixes a, b and c follow the order of citation.
    return run_style_of("<citation disambiguate-add-year-suffix=\"true\" " + std::string(options) +
                    R"~(><layout prefix="(" suffix=")" delimiter="; "><group delimiter=" "><names variable="author"><name form="short"/></names><date variable="issued"><date-part name="year"/></date></group></layout></citation>)~");
  };
  struct Case {
    std::string_view options;
    std::vector<Cite> cites;
    std::string_view expected;
  };
  // Grouping moves a later Doe cite up to the first one, past Smith. A cite-group-delimiter is
  // enough to group but keeps the repeated names; collapse drops them. A suffix range needs three
  // in a row, a–c; with only a and b the cites are listed, joined by the layout's "; ".
  const Case cases[] = {
      {R"(collapse="year")", {{"doe2020a"}, {"smith-anna"}, {"doe2021"}}, "(Doe 2020a, 2021; Smith 2018)"},
      {R"(collapse="year" after-collapse-delimiter=" | ")", {{"doe2020a"}, {"doe2021"}, {"smith-anna"}},
       "(Doe 2020a, 2021 | Smith 2018)"},
      {R"(cite-group-delimiter=" + ")", {{"doe2020a"}, {"smith-anna"}, {"doe2021"}},
       "(Doe 2020a + Doe 2021; Smith 2018)"},
      {R"(collapse="year-suffix" year-suffix-delimiter=",")", {{"doe2020a"}, {"doe2020b"}, {"doe2020c"}, {"doe2021"}},
       "(Doe 2020a,b,c, 2021)"},
      {R"(collapse="year-suffix-ranged")", {{"doe2020a"}, {"doe2020b"}, {"doe2020c"}, {"doe2021"}},
       "(Doe 2020a–c, 2021)"},
      {R"(collapse="year-suffix-ranged")", {{"doe2020a"}, {"doe2020b"}}, "(Doe 2020a; b)"},
  };
  for (const Case& c : cases) {
    Style s = style_with(c.options);
    // The first request makes the three works of 2020 ambiguous.
    RunOutput out = run_cites(s, {{{"doe2020a"}, {"doe2020b"}, {"doe2020c"}}, c.cites});
    // Citation 0 serves only to set up the suffixes, so the case under test is always citation 1.
    EXPECT_EQ(out.citations[1].plain(), c.expected) << c.options;
  }
}

TEST(RunBibliography, SubstitutesARepeatedAuthorByEachRule) {
  struct Case {
    std::string_view rule;
    Texts expected;
  };
  // The two Roe lists share their first two names and differ in the third. The complete rules need
  // the whole list to match, so they change nothing there; partial-each replaces both leading
  // matches and partial-first just the first name. Doe matches completely, so each rule gives
  // "---".
  const Case cases[] = {
      {"complete-all", {"Rita Roe, Paul Poe, and Mia Moe. Three hands", "Rita Roe, Paul Poe, and Lea Lowe. Three feet",
                        "John Doe. Alpha rising", "---. Beta falling"}},
      {"complete-each", {"Rita Roe, Paul Poe, and Mia Moe. Three hands", "Rita Roe, Paul Poe, and Lea Lowe. Three feet",
                         "John Doe. Alpha rising", "---. Beta falling"}},
      {"partial-each", {"Rita Roe, Paul Poe, and Mia Moe. Three hands", "---, ---, and Lea Lowe. Three feet",
                        "John Doe. Alpha rising", "---. Beta falling"}},
      {"partial-first", {"Rita Roe, Paul Poe, and Mia Moe. Three hands", "---, Paul Poe, and Lea Lowe. Three feet",
                         "John Doe. Alpha rising", "---. Beta falling"}},
  };
  for (const Case& c : cases) {
    Style s = run_style_of(R"(<citation><layout><text variable="title"/></layout></citation>)",
                       "<bibliography subsequent-author-substitute=\"---\" subsequent-author-substitute-rule=\"" +
                           std::string(c.rule) +
                           R"("><layout><group delimiter=". "><names variable="author"><name and="text" delimiter=", "/></names><text variable="title"/></group></layout></bibliography>)");
    // The bibliography has no sort, so the list keeps this order and works with shared authors
    // stand next to each other, where the substitute compares them.
    RunOutput out = run_cites(s, {{{"roe-moe"}, {"roe-lowe"}, {"doe2020a"}, {"doe2020b"}}});
    Texts got;
    for (const auto& item : out.bibliography->items) got.push_back(item.content.plain());
    EXPECT_EQ(got, c.expected) << c.rule;
  }
  // With the whole list replaced, a complete-all substitute keeps the names' affixes.
  Style s = run_style_of(R"(<citation><layout><text variable="title"/></layout></citation>)",
                     R"(<bibliography subsequent-author-substitute="———"><layout><names variable="author" prefix="[" suffix="]"><name and="text" delimiter=", "/></names></layout></bibliography>)");
  // No rule is set on this style, so the default, complete-all, applies.
  RunOutput out = run_cites(s, {{{"doe2020a"}, {"doe2020b"}}});
  EXPECT_EQ(out.bibliography->items[1].content.plain(), "[———]");
}

// A style that writes each position's name, to read positions off.
Style position_style() {
  // The branches run from the narrowest position to the widest, since an ibid cite also counts as
  // subsequent and would be caught by a wider test placed earlier. Nearness has its own choose
  // element, so it is printed in addition to the position; a previous cite counts as near up to a
  // distance of 2.
  return run_style_of(R"(<citation near-note-distance="2"><layout delimiter="; "><group delimiter=" "><text variable="title"/><choose><if position="ibid-with-locator"><text value="ibid-with-locator"/></if><else-if position="ibid"><text value="ibid"/></else-if><else-if position="subsequent"><text value="subsequent"/></else-if><else><text value="first"/></else></choose><choose><if position="subsequent near-note" match="all"><text value="near"/></if></choose><text variable="locator"/></group></layout></citation>)");
}

TEST(RunPositions, FollowCitesAndCompareLocatorsByTheirEquality) {
  Style s = position_style();
  // p12 and other12 are separate strings with equal text. Comparing addresses would call them
  // different locators; same_text calls them equal.
  std::string p12 = "12", other12 = "12", p14 = "14";
  // The counter is shared by the whole program, so it is reset before the run whose calls are
  // counted.
  equality_calls = 0;
  RunOutput out = run_cites(s, {{{"doe2020a"}},
                                {{"doe2020a"}},
                                {{"doe2020a", &p12}},
                                {{"doe2020a", &other12}},
                                {{"doe2020a", &p14}},
                                {{"doe2020a"}},
                                {{"doe2021"}, {"doe2021"}},
                                {{"smith-anna", nullptr, true}},
                                {{"doe2020b"}},
                                {{"doe2020a"}, {"doe2020b"}},
                                {{"doe2020b"}}});
  // In the tenth citation doe2020a was last cited four requests earlier, beyond the distance of 2,
  // so it lacks "near"; doe2020b was cited in the request just before and has it. Cites within one
  // request can be ibid too, as the pair of doe2021 shows.
  EXPECT_EQ(citations(out), (Texts{"Alpha rising first",
                                   "Alpha rising ibid near",
                                   "Alpha rising ibid-with-locator near {L}",
                                   "Alpha rising ibid near {L}",  // equal payloads are the same locator
                                   "Alpha rising ibid-with-locator near {L}",
                                   "Alpha rising subsequent near",  // a locator before, none now
                                   "Gamma and the long road first; Gamma and the long road ibid near",
                                   "",
                                   "Beta falling first",
                                   "Alpha rising subsequent; Beta falling subsequent near",
                                   "Beta falling subsequent near"}));  // the request before has two items
  // At least the pairs 12 and 12, then 12 and 14, need a comparison of contents. The bound is a
  // minimum, so extra calls by the engine do no harm.
  EXPECT_GE(equality_calls, 2);
  // Far from the previous cite: not near.
  out = run_cites(s, {{{"doe2020a"}}, {{"doe2020b"}}, {{"doe2021"}}, {{"smith-bob"}}, {{"doe2020a"}}});
  EXPECT_EQ(out.citations[4].plain(), "Alpha rising subsequent");
}

TEST(RunPositions, GiveChicagoNotesTheirIbidAndShortForms) {
  const Style& chicago = builtin("chicago-notes");
  std::string page = "12";
  // The second and third notes repeat the note before them and shrink to the name. The note on
  // doe2021 breaks that chain, so the last one needs the short title to tell which Doe work it
  // means.
  RunOutput out = run_cites(chicago, {{{"doe2020a"}}, {{"doe2020a"}}, {{"doe2020a", &page}}, {{"doe2021"}}, {{"doe2020a"}}});
  EXPECT_EQ(citations(out), (Texts{"John Doe, “Alpha Rising,” Journal of Tests 12, no. 3 (March 2020): 101–18.", "Doe.",
                                   "Doe, {L}.", "John Doe, Gamma and the Long Road (Boston: Test Press, 2021).",
                                   "Doe, “Alpha Rising.”"}));
  EXPECT_TRUE(out.is_note_style);
  // This looks the style up by its index in the archive and not by name, so reordering the archive
  // can break the check.
  EXPECT_EQ(decode_archive_entry(26).value()->info().style_class, StyleClass::Note);
  // The second work of an author in the list takes the substitute.
  EXPECT_EQ(references(out),
            (Texts{"doe2020a: Doe, John. “Alpha Rising.” Journal of Tests 12, no. 3 (March 2020): 101–18.",
                   "doe2021: ———. Gamma and the Long Road. Boston: Test Press, 2021."}));
}

TEST(RunPurposes, RenderAuthorsYearsProseAndFullEntries) {
  const Style& ieee = builtin("ieee");
  const Style& apa = builtin("apa");
  struct Case {
    const Style* style;
    Purpose purpose;
    std::string_view expected;
  };
  // Prose puts the author in the running text and leaves the rest in the citation's brackets. Full
  // prints the same form as a list entry.
  const Case cases[] = {
      {&ieee, Purpose::Prose, "Doe [1]"},
      {&apa, Purpose::Prose, "Doe (2020)"},
      {&apa, Purpose::AuthorOnly, "Doe"},
      {&apa, Purpose::YearOnly, "2020"},
      {&ieee, Purpose::AuthorOnly, "Doe"},  // a layout without names: the authors' family names
      {&apa, Purpose::Full, "Doe, J. (2020). Alpha rising. Journal of Tests, 12(3), 101–118."},
  };
  for (const Case& c : cases) {
    RunOutput out = run_cites(*c.style, {{{"doe2020a", nullptr, false, c.purpose}}});
    EXPECT_EQ(out.citations[0].plain(), c.expected) << static_cast<int>(c.purpose);
    // Whatever the purpose, the output is wrapped in the mark of its entry.
    EXPECT_EQ(marks(out.citations[0]).substr(0, 3), "E0 ");
  }
  // A year shows its suffix.
  RunOutput out = run_cites(apa, {{{"doe2020a", nullptr, false, Purpose::YearOnly}}, {{"doe2020b"}}});
  EXPECT_EQ(out.citations[0].plain(), "2020a");
}

TEST(RunBibliography, IsAbsentWithoutItsSectionAndCarriesTheFirstField) {
  Style no_bib = run_style_of(R"(<citation><layout><text variable="title"/></layout></citation>)");
  RunOutput out = run_cites(no_bib, {{{"doe2020a"}}});
  EXPECT_FALSE(out.bibliography.has_value());
  EXPECT_EQ(citations(out), (Texts{"Alpha rising"}));
  EXPECT_EQ(marks(out.citations[0]), "E0 ");  // no citation number shown, no number mark

  const Style& ieee = builtin("ieee");
  out = run_cites(ieee, {{{"doe2021"}}});
  ASSERT_TRUE(out.bibliography.has_value());
  const BibliographyItem& item = out.bibliography->items[0];
  ASSERT_TRUE(item.first_field.has_value());
  // The first field lies in the same node array as the content but under another root. That is why
  // "[1]" appears here and is missing from the content's own text below.
  Rendered field{item.content.nodes, *item.first_field};
  EXPECT_EQ(field.plain(), "[1]");
  EXPECT_EQ(marks(field), "N1 ");
  EXPECT_EQ(item.content.plain(), "J. Doe, Gamma and the long road. Boston: Test Press, 2021.");
  EXPECT_FALSE(out.bibliography->hanging_indent);
  EXPECT_TRUE(run_cites(builtin("apa"), {{{"doe2021"}}}).bibliography->hanging_indent);
}

TEST(RunBibliography, SortsNamesDatesAndNumbersWithMissingValuesLast) {
  Style s = run_style_of(R"(<citation><layout><text variable="title"/></layout></citation>)",
                     R"(<bibliography><sort><key variable="issued" sort="descending"/><key variable="author"/></sort><layout><text variable="title"/></layout></bibliography>)");
  // Dates run newest first, and adams-web still ends up last despite the descending order. The
  // Smiths tie on their year and fall back to the ascending author key, which puts Anna ahead of
  // Bob although Bob is cited first.
  RunOutput out = run_cites(s, {{{"adams-web"}, {"beethoven"}, {"smith-bob"}, {"doe2020b"}, {"doe2020a"}, {"smith-anna"}}});
  Texts keys;
  for (const auto& item : out.bibliography->items) keys.push_back(item.key);
  EXPECT_EQ(keys, (Texts{"doe2020b", "doe2020a", "smith-anna", "smith-bob", "beethoven", "adams-web"}));
}

// The list's order of items made here, each with a title naming it.
Texts list_order(const Style& style, const std::vector<ItemData>& items) {
  std::vector<std::string> keys;
  // All keys are built before any item takes one, so the vector no longer grows while items are
  // being filled. Both keys and items have to outlive the call to run.
  for (std::size_t i = 0; i < items.size(); ++i) keys.push_back("k" + std::to_string(i));
  RunInput input;
  CitationRequest r;
  r.style = &style;
  for (std::size_t i = 0; i < items.size(); ++i) {
    CitationItem item;
    item.key = keys[i];
    item.entry = &items[i];
    item.position = static_cast<std::uint32_t>(i);
    r.items.push_back(item);
  }
  input.requests.push_back(std::move(r));
  input.bibliography = {&style, "en-US"};
  RunOutput out = run(input);
  Texts titles;
  for (const auto& item : out.bibliography->items) titles.push_back(item.content.plain());
  return titles;
}

ItemData titled(std::string title) {
  ItemData item;
  item.set("title", std::move(title));
  return item;
}

TEST(RunBibliography, SortsNumbersDatesAndNamesByTheirKinds) {
  auto sorted_by = [](std::string_view keys, std::string_view extra = "") {
    return run_style_of(std::string(extra) + R"(<citation><layout><text variable="title"/></layout></citation>)",
                    "<bibliography><sort>" + std::string(keys) +
                        R"(</sort><layout><text variable="title"/></layout></bibliography>)");
  };
  {
    std::vector<ItemData> items;
    for (std::string_view v : {"10", "x", "", "9", "9-12"}) {
      // The empty string stands for an item without a volume: it gets the title "none" and the
      // variable is never set.
      items.push_back(titled(v.empty() ? "none" : std::string(v)));
      if (!v.empty()) items.back().set("volume", std::string(v));
    }
    // Volumes compare as numbers, since as text "10" would come before "9". Values that are not
    // numeric follow the numbers.
    EXPECT_EQ(list_order(sorted_by(R"(<key variable="volume"/>)"), items), (Texts{"9", "9-12", "10", "x", "none"}));
    // Descending order reverses the values but not the missing one, which stays last. "9" still
    // precedes "9-12": the two tie on 9 and keep the order in which they were cited.
    EXPECT_EQ(list_order(sorted_by(R"(<key variable="volume" sort="descending"/>)"), items),
              (Texts{"x", "10", "9", "9-12", "none"}));
  }
  {
    struct D {
      std::string_view title;
      DatePoint start;
      std::optional<DatePoint> end;
    };
    // The fields are year, month and day, with 0 for a part that is not given. Years count through
    // zero, so 1 BC is 0 and 50 BC is -49.
    const D dates[] = {{"2000-05", {2000, 5, 0}, {}},     {"2000", {2000, 0, 0}, {}},
                       {"2000-2002", {2000, 0, 0}, DatePoint{2002, 0, 0}}, {"50 BC", {-49, 0, 0}, {}},
                       {"2000-05-01", {2000, 5, 1}, {}},  {"none", {}, {}}};
    std::vector<ItemData> items;
    for (const D& d : dates) {
      items.push_back(titled(std::string(d.title)));
      if (d.title == "none") continue;
      Date date;
      date.start = d.start;
      date.end = d.end;
      items.back().set_date("issued", date);
    }
    // With the same year, the less precise date comes first: 2000, then 2000-05, then 2000-05-01.
    // The range 2000-2002 sorts by its start, ahead of 2000-05.
    EXPECT_EQ(list_order(sorted_by(R"(<key variable="issued"/>)"), items),
              (Texts{"50 BC", "2000", "2000-2002", "2000-05", "2000-05-01", "none"}));
  }
  {
    // Names family first; a particle demoted for sorting files under the family name.
    std::vector<ItemData> items;
    // These are copies, so replacing the titles below leaves the shared library as it was for
    // other tests.
    for (const auto& key : {"doe2020a", "beethoven", "adams-web"}) items.push_back(entry(key));
    // The title becomes the first author's family name without its particle, so list_order returns
    // names that can be read directly.
    for (ItemData& item : items) item.set("title", item.names(*find_variable("author"))->front().family);
    EXPECT_EQ(list_order(sorted_by(R"(<key variable="author"/>)"), items), (Texts{"Adams", "Beethoven", "Doe"}));
    auto with_demote = [](std::string_view demote) {
      // Builds its own XML because the demote option sits on the style element, which run_style_of
      // does not open to callers. The sort key is a macro, so these cases sort by the names as the
      // macro renders them.
      auto st = parse_style(
          std::string(R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text" demote-non-dropping-particle=")") +
          std::string(demote) +
          R"("><macro name="author"><names variable="author"/></macro><citation><layout><text variable="title"/></layout></citation><bibliography><sort><key macro="author"/></sort><layout><text variable="title"/></layout></bibliography></style>)");
      return std::move(st).value();
    };
    EXPECT_EQ(list_order(with_demote("never"), items), (Texts{"Adams", "Doe", "Beethoven"}));  // under "van"
    EXPECT_EQ(list_order(with_demote("sort-only"), items), (Texts{"Adams", "Beethoven", "Doe"}));
  }
}

// Each built-in style over the twelve requests: one citation per request,
// each entry once in the list, no crash.
TEST(RunStyles, EveryBuiltinStyleRendersTheFixedSequence) {
  std::string p3 = "3", p3b = "3", p9 = "9";
  // Covers repeats, equal and absent locators, groups, a hidden cite and three purposes. Together
  // the requests name 13 different entries, the count checked below.
  std::vector<std::vector<Cite>> sequence = {
      {{"doe2020a"}}, {{"doe2020a"}}, {{"doe2020a", &p3}}, {{"doe2020a", &p3b}}, {{"doe2020b"}},
      {{"smith-anna"}, {"smith-bob"}}, {{"roe-moe"}, {"roe-lowe"}, {"beethoven"}},
      {{"who"}, {"lee-chapter"}, {"ruiz-thesis"}, {"adams-web"}},
      {{"brown-data", &p9}}, {{"doe2021", nullptr, true}}, {{"doe2020a", nullptr, false, Purpose::Prose}},
      {{"doe2020b", nullptr, false, Purpose::AuthorOnly}, {"doe2021", nullptr, false, Purpose::YearOnly}}};
  for (std::size_t i = 0; i < kArchiveSize; ++i) {
    const auto& decoded = decode_archive_entry(i);
    // Stops the test on a style that fails to decode, since the next line dereferences the result.
    ASSERT_TRUE(decoded.ok()) << i;
    const Style& style = **decoded;
    RunOutput out = run_cites(style, sequence);
    ASSERT_EQ(out.citations.size(), sequence.size()) << style.info().title;
    // Request 9 holds just the hidden doe2021, so its citation must be empty in every style, while
    // the entry still counts in the list.
    EXPECT_EQ(out.citations[9].plain(), "") << style.info().title;
    EXPECT_NE(out.citations[0].plain(), "") << style.info().title;
    EXPECT_EQ(out.bibliography.has_value(), style.bibliography().has_value()) << style.info().title;
    if (!out.bibliography) continue;
    std::map<std::string, int> seen;
    for (const auto& item : out.bibliography->items) ++seen[item.key];
    EXPECT_EQ(seen.size(), 13u) << style.info().title;
    // The size of the map shows that every entry is listed; the counts show that none is listed
    // twice, which the size alone would not reveal.
    for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key;
  }
}

}  // namespace
}  // namespace lw::csl
