/*
 * Tests the bibliography from its readers up to the element that scripts construct. The YAML
 * reader is called directly, while the loader runs through a fixture whose world holds the files.
 * Most outcomes are reduced to one string, either an entry count or an error with its position, so
 * that a table of cases can pin the exact wording. Later tests cover key handling, the decode
 * cache, the element's fields and derived values, and the two small CSL elements.
 */
#include "orvel-library/bib/bibliography.h"

#include <gtest/gtest.h>

#include "../loading/loading_fixture.h"
#include "lw-csl/entry.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/bibliography_readers.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-utils/pico.h"

namespace orvel::library {
namespace {

using testing::bytes_of;

// Both constants describe the same book under the key `knuth`, one in each format, so a test can
// switch formats and still expect one entry.
constexpr std::string_view kBib = "@book{knuth, title = {The {\\TeX}book}, author = {Knuth, Donald}, year = 1984}\n";
constexpr std::string_view kYaml = "knuth:\n  type: book\n  title: The TeXbook\n  author: Knuth, Donald\n  date: 1984\n";

// The reader's positions count from zero; one is added to line and column so that the expected
// strings below read as an editor shows them.
std::string yaml_outcome(std::string_view text) {
  auto r = read_yaml_bibliography(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (!r) {
    const DataReadError& e = r.error();
    return "error: " + e.detail + " @" + std::to_string(e.pos.line + 1) + ":" + std::to_string(e.pos.column + 1);
  }
  return std::to_string(r->entries.size()) + " entries";
}

// Loads go through load_bibliography() with the span of argument 0, which is why errors that have
// no file to point into end in "@arg0" in the expected strings.
class BibliographyLoad : public ::testing::Test {
 protected:
  // Loads the sources, each a path string or bytes, at argument 0.
  SourceResult<BibliographySources> load(std::vector<LoadSource> sources) {
    return load_bibliography(l.engine, Spanned<OneOrMultiple>{std::move(sources), l.value_span(0)});
  }
  std::string outcome(std::vector<LoadSource> sources) {
    auto r = load(std::move(sources));
    if (r) return std::to_string(r->derived->entries().size()) + " entries";
    // Reports the first error alone; any others in the list are not compared.
    return "error: " + r.error()[0].message.str() + " " + l.where(r.error()[0]);
  }
  static LoadSource path(std::string_view p) { return LoadSource(PathOrStr(Str(p))); }
  static LoadSource bytes(std::string_view b) { return LoadSource(bytes_of(b)); }
  testing::Loader l;
};

}  // namespace

// Each malformed case pins both the wording and the place. A wrong value is reported where the
// value starts, so `a: 5` gives 1:4, whereas an unknown field is reported at its key, so `colour`
// gives 2:3.
TEST(YamlBibliography, ReadsEntriesAndNamesEachWrongShape) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {kYaml, "1 entries"},
      {"", "0 entries"},
      {"a:\n  title: A\n  author:\n    - Doe, Jane\n    - {family: Berg, given: Anna, prefix: van der}\n"
       "  editor: World Health Organization\n  date: 2024-03/2024-05\n  url: {value: https://x.org, date: 2024-01-02}\n"
       "  parent:\n    - {type: book, title: Container, publisher: P}\n    - {title: Series}\n",
       "1 entries"},
      {"just prose", "error: a bibliography must be a mapping from citation keys to entries @1:1"},
      {"a: 5", "error: entry `a` must be a mapping @1:4"},
      {"a:\n  date: March", "error: `date` must be a date such as 2024-03-05 @2:9"},
      {"a:\n  date: 2024-13", "error: `date` must be a date such as 2024-03-05 @2:9"},
      {"a:\n  type: essay", "error: `type` must be an entry type such as book or article-journal @2:9"},
      {"a:\n  title: [x]", "error: `title` must be a text @2:10"},
      {"a:\n  author: [[x]]", "error: `author` must be a name or a list of names @2:12"},
      {"a:\n  author: {surname: x}", "error: a name has only `family`, `given`, `prefix` and `suffix` @2:12"},
      {"a:\n  url: {href: x}", "error: `url` must be a text or a mapping with `value` and `date` @2:8"},
      {"a:\n  parent: x", "error: `parent` must be an entry or a list of entries @2:11"},
      {"a:\n  colour: red", "error: unknown field `colour` @2:3"},
  };
  for (const Case& c : cases) EXPECT_EQ(yaml_outcome(c.text), c.expected) << c.text;

  // The richest case, third in the table, is read again to look at the fields themselves. The
  // index is fixed, so a row added before it would shift this to another case.
  auto r = read_yaml_bibliography(std::span(reinterpret_cast<const uint8_t*>(cases[2].text.data()), cases[2].text.size()));
  ASSERT_TRUE(r.ok());
  const lw::csl::Entry& e = *r->entries[0];
  auto var = [](std::string_view n) { return *lw::csl::find_variable(n); };
  // The entry names no type of its own and reads as a document.
  EXPECT_EQ(e.type(), "document");
  // The author list mixes both notations: "Doe, Jane" is split at the comma and the mapping names
  // its parts. Index 1 is the mapping, whose `prefix` ends up as the non-dropping particle.
  EXPECT_EQ(e.names(var("author"))->names[1].non_dropping_particle, "van der");
  // A name without a comma is kept whole as a literal, which suits an organization.
  EXPECT_EQ(e.names(var("editor"))->names[0].literal, "World Health Organization");
  // A slash makes a range: 2024-03/2024-05 starts in March and ends in month 5.
  EXPECT_EQ(e.date(var("issued"))->end->month, 5);
  // One `url` mapping fills two variables, its value going to URL and its date to the accessed
  // date.
  EXPECT_EQ(e.text(var("URL"))->text, "https://x.org");
  EXPECT_EQ(e.date(var("accessed"))->start.day, 2);
  // The two parents land in different variables: the book gives the container title and publisher,
  // the untyped one the collection title.
  EXPECT_EQ(e.text(var("container-title"))->text, "Container");
  EXPECT_EQ(e.text(var("publisher"))->text, "P");
  EXPECT_EQ(e.text(var("collection-title"))->text, "Series");
}

TEST(YamlBibliography, AliasesAndNestingKeepTheirLimits) {
  // Each of the nine keys from b to j repeats the one before it four times. Starting from ten
  // scalars, j would expand to 10 * 4^9 = 2,621,440 of them from a few hundred bytes of text, so
  // the reader has to stop on repetition.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'j'; ++c)
    bomb += std::string(1, c) + ": &" + c + " [*" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) +
            ", *" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + "]\n";
  EXPECT_TRUE(yaml_outcome(bomb).starts_with("error: repetition limit exceeded")) << yaml_outcome(bomb);
  // Two hundred nested lists test the other limit, that on depth, which needs no aliases.
  std::string deep = "a: " + std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(yaml_outcome(deep).starts_with("error: recursion limit exceeded")) << yaml_outcome(deep);
}

TEST(BibLoadError, WordsTheFirstErrorOrNone) {
  // An empty error list still has to give a usable message, with no position attached.
  BibLoadError none = bib_load_error({});
  EXPECT_EQ(none.message.str(), "failed to parse BibLaTeX (something went wrong)");
  EXPECT_EQ(none.position.kind, LoadErrorPosition::Kind::NoPosition);
  // With two errors, the first supplies both the message and the range; nothing of the second, at
  // 9 to 9, shows up.
  BibLoadError first = bib_load_error({{lw::csl::BibErrorKind::DuplicateKey, "a", 3, 4},
                                       {lw::csl::BibErrorKind::UnexpectedEof, "", 9, 9}});
  EXPECT_EQ(first.message.str(), "failed to parse BibLaTeX (duplicate key a)");
  EXPECT_EQ(first.position.start, 3u);
  EXPECT_EQ(first.position.end, 4u);
}

TEST_F(BibliographyLoad, ChoosesTheReaderByExtensionOrContent) {
  // The mixed-case extensions show that case is ignored when the reader is chosen.
  l.world.add("/refs.YAML", kYaml);
  l.world.add("/refs.Bib", kBib);
  // These files hold valid YAML and are refused all the same: for a path the extension decides,
  // and the content is not tried as a substitute.
  for (std::string_view other : {"/refs.json", "/refs.txt", "/refs"}) l.world.add(other, kYaml);
  l.world.add("/bad.bib", "@book{a, title = undef}");
  l.world.add("/bad.yml", "a: 5");
  struct Case {
    std::vector<LoadSource> sources;
    std::string expected;
  };
  const std::string unknown = "error: unknown bibliography format (must be .yaml/.yml or .bib) @arg0";
  // An error in a file points into that file by byte offsets: `undef` occupies 17..22 of its line.
  // Raw bytes have no file, so the position moves into the message and the span is the argument's;
  // 1:21 is just past the end of the 20 characters given. In the last two cases the counts decide
  // which error is shown: two braces against one colon give the BibLaTeX error, one brace against
  // three colons the YAML one.
  const Case cases[] = {
      {{path("refs.YAML")}, "1 entries"},
      {{path("refs.Bib")}, "1 entries"},
      {{path("refs.json")}, unknown},
      {{path("refs.txt")}, unknown},
      {{path("refs")}, unknown},
      {{}, "0 entries"},
      {{path("bad.bib")}, "error: failed to parse BibLaTeX (unknown abbreviation undef) @/bad.bib:17..22"},
      {{path("bad.yml")}, "error: failed to parse YAML (entry `a` must be a mapping) @/bad.yml:3..3"},
      {{bytes(kBib)}, "1 entries"},
      // Valid both ways: YAML wins (one scalar key holding the whole text fails as YAML here,
      // so the case is a mapping that is also a comment to BibLaTeX).
      {{bytes("a:\n  title: \"@book{b, title = {x}}\"\n")}, "1 entries"},
      {{bytes("plain prose, nothing else")},
       "error: failed to parse YAML (a bibliography must be a mapping from citation keys to entries at 1:1) @arg0"},
      {{bytes("@book{a, title = {x}")}, "error: failed to parse BibLaTeX (unexpected end of file at 1:21) @arg0"},
      // Invalid both ways: as many braces as colons or more give the BibLaTeX error.
      {{bytes("@book{a: {x")}, "error: failed to parse BibLaTeX (expected comma at 1:10) @arg0"},
      {{bytes("@book{a: b: c:")}, "error: failed to parse YAML (found character that cannot start any token at line 1 column 1, while "
       "scanning for the next token at line 1 column 1 at 1:1) @arg0"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.sources), c.expected);
}

TEST_F(BibliographyLoad, RefusesEmptyAndRepeatedKeys) {
  // Every repeat after the first use of a key is listed, so three sources with the key `a` name it
  // twice. The check also spans formats, as the third source is YAML.
  EXPECT_EQ(outcome({bytes("@book{a,}"), bytes("@book{a,}")}), "error: duplicate bibliography keys: a @arg0");
  EXPECT_EQ(outcome({bytes("@book{a,}"), bytes("@book{a,}"), bytes("a:\n  title: x")}),
            "error: duplicate bibliography keys: a, a @arg0");
  EXPECT_EQ(outcome({bytes("@book{b,}\n@book{,}")}), "error: bibliography contains entry with empty key @arg0");
  // The keys are out of alphabetical order on purpose. The labels come out as z, a, m, so `a` at
  // index 1 shows that source order is kept; sorting would put it at 0.
  auto r = load({bytes("@book{z,}\n@book{a,}"), bytes("m:\n  title: M")});
  ASSERT_TRUE(r.ok());
  const Bibliography& b = *r->derived;
  uint64_t a = utils::intern_pico_string("a").id();
  ASSERT_EQ(b.labels().size(), 3u);
  EXPECT_EQ(b.labels()[1], a);  // sources' order, then each reader's
  EXPECT_TRUE(b.contains(a));
  EXPECT_FALSE(b.contains(utils::intern_pico_string("q").id()));
  // The key comes from the second source, so lookup has to reach entries beyond the first one.
  EXPECT_EQ(b.find(utils::intern_pico_string("m").id())->key(), "m");
}

TEST_F(BibliographyLoad, DecodesOncePerSourceSpanAndBytes) {
  l.world.add("/refs.bib", kBib);
  // The counter may already have moved in other tests, so every expectation is relative to this
  // reading.
  uint64_t before = bibliography_decode_runs();
  auto first = load({path("refs.bib")});
  auto again = load({path("refs.bib")});
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ(bibliography_decode_runs(), before + 1);
  // The second load returns the very same object, not an equal copy.
  EXPECT_EQ(first->derived.get(), again->derived.get());
  // The same file loaded from another argument's span is decoded afresh and hashes differently, so
  // the span is part of the cache key.
  auto elsewhere = load_bibliography(l.engine, Spanned<OneOrMultiple>{{path("refs.bib")}, l.value_span(1)});
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_EQ(bibliography_decode_runs(), before + 2);
  EXPECT_EQ(elsewhere->derived->hash, elsewhere->derived->hash);
  EXPECT_NE(elsewhere->derived->hash, first->derived->hash);
  std::string changed(kBib);
  // Turns 1984 into 2984. Path, span and length stay the same, so a new decode can come only from
  // the changed bytes.
  changed[changed.find("1984")] = '2';
  l.world.add("/refs.bib", changed);
  ASSERT_TRUE(load({path("refs.bib")}).ok());
  EXPECT_EQ(bibliography_decode_runs(), before + 3);
  // A failure is cached like a success.
  EXPECT_FALSE(load({bytes("@book{a,")}).ok());
  EXPECT_FALSE(load({bytes("@book{a,")}).ok());
  // The four runs are the first load, the other span, the changed bytes and the first failing
  // load; the repeated failure adds none.
  EXPECT_EQ(bibliography_decode_runs(), before + 4);
}

TEST_F(BibliographyLoad, ElementTakesItsFieldsInOrder) {
  l.world.add("/refs.bib", kBib);
  auto construct = [&](std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = l.args(items);
    return BibliographyElem::construct(l.engine, args);
  };
  auto missing = construct({});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].message.str(), "missing argument: sources");
  // Sources are accepted by position alone; giving them by name is an error that carries a hint.
  auto named = construct({{"sources", Value::str(Str("refs.bib"))}});
  ASSERT_FALSE(named.ok());
  EXPECT_NE(named.error()[0].message.str().find("positional"), std::string::npos) << named.error()[0].message.str();
  EXPECT_FALSE(named.error()[0].hints.empty());

  // A null name marks a positional argument, here placed between two named ones. The title is
  // given as none, which still counts as set, while `full` and `style`, not given at all, stay
  // unset below.
  auto made = construct({{"title", Value::none()}, {nullptr, Value::str(Str("refs.bib"))}, {"group", Value::str(Str("g"))}});
  ASSERT_TRUE(made.ok()) << made.error()[0].message.str();
  const auto& e = static_cast<const BibliographyElem&>(*made->as_content().header);
  EXPECT_EQ(e.sources.derived->entries().size(), 1u);
  ASSERT_TRUE(e.title.has_value());
  EXPECT_FALSE(e.full.has_value());
  EXPECT_FALSE(e.style.has_value());
  EXPECT_EQ(e.group->name.str(), "g");
  EXPECT_TRUE(bibliography_contains_key(*made, utils::intern_pico_string("knuth").id()));
  const ElementRecord& r = element_record<BibliographyElem>();
  // Field ids follow the order sources, title, full, style, target, group, so group is 5. `lang`
  // has no id and cannot be looked up by name, though the debug text below lists it.
  EXPECT_EQ(r.field_id("group"), std::optional<uint8_t>(5));
  EXPECT_FALSE(r.field_id("lang").has_value());
  std::string debug = BibliographyElem::debug(*made->as_content().header);
  for (std::string_view name : {"sources", "title", "full", "style", "target", "group", "lang", "region"})
    EXPECT_NE(debug.find(std::string(name) + ": "), std::string::npos) << name << " in " << debug;

  // The wrong type is reported with all the alternatives that `group` accepts.
  auto wrong_group = construct({{nullptr, Value::str(Str("refs.bib"))}, {"group", Value::integer(1)}});
  ASSERT_FALSE(wrong_group.ok());
  EXPECT_EQ(wrong_group.error()[0].message.str(), "expected auto, none, or string, found integer");
}

TEST_F(BibliographyLoad, SetRulesAndDerivedFields) {
  Args args = l.args({{"title", Value::none()}, {"full", Value::boolean(true)}});
  auto styles = BibliographyElem::set(l.engine, args);
  ASSERT_TRUE(styles.ok());
  ASSERT_EQ(styles->size(), 2u);
  // Title has three states: an empty chain gives auto, while the set rule gives a custom value
  // that is itself none. The style was not set by the rule, so it reads as its default even inside
  // the chain.
  EXPECT_FALSE(bibliography_title_in(StyleChain()).custom);
  StyleChain inside(*styles);
  ASSERT_TRUE(bibliography_title_in(inside).custom);
  EXPECT_FALSE(bibliography_title_in(inside).custom->has_value());  // none
  EXPECT_EQ(csl_style_to_value(bibliography_style_in(inside)).as_str().str(), "ieee");

  l.world.add("/refs.yml", kYaml);
  Args make = l.args({{nullptr, Value::str(Str("refs.yml"))}});
  auto elem = BibliographyElem::construct(l.engine, make);
  ASSERT_TRUE(elem.ok());
  // Keeps a second reference to the element, so that derive_fields() works on a shared value and
  // the check below can see whether the original was altered.
  Value shared = *elem;
  ASSERT_TRUE(BibliographyElem::derive_fields(*elem, l.engine, StyleChain()).ok());
  const auto& derived = static_cast<const BibliographyElem&>(*elem->as_content().header);
  EXPECT_EQ(derived.lang->text(), "en");
  // The outer optional says that region was derived, the inner one that the derived region is
  // none.
  ASSERT_TRUE(derived.region.has_value());
  EXPECT_FALSE(derived.region->has_value());
  EXPECT_FALSE(static_cast<const BibliographyElem&>(*shared.as_content().header).lang.has_value());  // copied first
  EXPECT_EQ(BibliographyElem::show_styles(elem->as_content(), StyleChain()).size(), 2u);
}

TEST_F(BibliographyLoad, CslElementsCarryTheirBodyAlone) {
  // Both elements are reached through their records, so one loop holds them to the same rules:
  // body is required, positional and field 0.
  for (const ElementRecord* r : {&element_record<CslIndentElem>(), &element_record<CslLightElem>()}) {
    Args none = l.args({});
    auto missing = r->construct(l.engine, none);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error()[0].message.str(), "missing argument: body");
    Args named = l.args({{"body", Value::str(Str("x"))}});
    auto positional = r->construct(l.engine, named);
    ASSERT_FALSE(positional.ok());
    EXPECT_NE(positional.error()[0].message.str().find("positional"), std::string::npos);
    EXPECT_EQ(r->field_id("body"), std::optional<uint8_t>(0));
    EXPECT_FALSE(r->field_id("x").has_value());
  }
  EXPECT_EQ(element_record<CslLightElem>().name, "csl-light");
  EXPECT_EQ(element_record<CslIndentElem>().title, "Csl Indent");
}

}  // namespace orvel::library
