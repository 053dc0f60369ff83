// Realization through the evaluator: the driver's kinds and filters, show
// rules, grouping, set-rule checks, regex show rules and space collapsing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-eval/eval.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/layout/locator.h"
#include "orvel-realize/realize.h"
#include "realize_run.h"

namespace orvel::realize::testing {
namespace {

namespace lib = library;
using lib::RealizationKind;
using lib::Value;
using lib::SourceResult;
using lib::StyleChain;
using Lines = std::vector<std::string>;

RealizeOptions fragment() {
  RealizeOptions o;
  o.kind = RealizationKind::Fragment;
  return o;
}

Value text(const char* t) { return lib::text_element_content(lib::Str(t)); }
Value space() { return lib::make_content(lib::SpaceElem()); }
Value seq(std::initializer_list<Value> items) {
  return lib::content_sequence(lib::EcoVec<Value>(items));
}

Value labelled(Value v, uint64_t label) {
  lib::make_content_unique(v)->label = label;
  return v;
}
Value attached_v() {
  lib::VElem v;
  v.amount = lib::Spacing::of_rel(lib::Rel{});
  v.attach = true;
  return lib::make_content(std::move(v));
}
Value styled(Value child, lib::Property p) { return lib::content_styled(std::move(child), std::move(p)); }
lib::Property page_property() {
  lib::Property p;
  p.element = &lib::element_record<lib::PageElem>();
  p.value = lib::Rc<lib::PropertyValue>(lib::make_rc<lib::TypedProperty<bool>>(true));
  return p;
}
lib::Property document_property() {
  lib::Property p = page_property();
  p.element = &lib::placeholder_element<"document">();
  return p;
}

TEST(Realize, KindsGroupLooseInlineMaterial) {
  Value words = seq({text("a"), space(), text("b")});
  EXPECT_EQ(realize_content(words).shape, "<par | par['a' _ 'b'] | >");

  Realized loose = realize_content(words, fragment());
  EXPECT_EQ(loose.shape, "'a' | _ | 'b'");
  EXPECT_EQ(loose.fragment, lib::FragmentKind::Inline);

  Realized broken = realize_content(seq({text("a"), lib::shared_parbreak_content(), text("b")}),
                                    fragment());
  EXPECT_EQ(broken.shape, "<par | par['a'] | > | <par | par['b'] | >");
  EXPECT_EQ(broken.fragment, lib::FragmentKind::Block);

  Realized tagged = realize_content(seq({labelled(text("a"), 7), text("b")}), fragment());
  EXPECT_EQ(tagged.shape, "<text | 'a' | > | 'b'");
  EXPECT_EQ(tagged.fragment, lib::FragmentKind::Inline);

  Realized empty = realize_content(lib::empty_content(), fragment());
  EXPECT_EQ(empty.shape, "");
  EXPECT_EQ(empty.fragment, lib::FragmentKind::Block);
}

TEST(Realize, FilterRulesDropSpacesBreaksAndDetachedSpacing) {
  Value par_then_v = seq({text("a"), attached_v()});
  EXPECT_EQ(realize_content(par_then_v).shape, "<par | par['a'] | > | v");
  Value break_then_v = seq({text("a"), lib::shared_parbreak_content(), attached_v()});
  EXPECT_EQ(realize_content(break_then_v).shape, "<par | par['a'] | >");
  Value block_then_v = seq({lib::make_content(lib::BlockElem()), space(), attached_v()});
  EXPECT_EQ(realize_content(block_then_v).shape, "block");
}

TEST(Realize, FinishingTooOftenIsAnError) {
  // Each paragraph shows as new text, which makes a new paragraph.
  Realized r = realize_markup("#show par: it => [x]\nhello");
  EXPECT_EQ(r.errors, "maximum grouping depth exceeded\n");
}

TEST(ShowRules, InnerRuleFirstThenOuterNeitherTwice) {
  Realized r = realize_markup(
      "#show strike: it => [A#it]\n#show strike: it => [B#it]\n#strike[x]", fragment());
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.shape, "<strike | <par | par['B' 'A'] | > | strike | >");
}

TEST(ShowRules, OwnElementReturnedDoesNotLoop) {
  Realized r = realize_markup("#show strike: it => [(#it)]\n#strike[x]", fragment());
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.shape, "<strike | <par | par['('] | > | strike | <par | par[')'] | > | >");
}

TEST(ShowRules, ElementsGroupingMadeKeepTheirBodiesThroughRulesReturningThem) {
  // Paragraphs and lists exist only once grouping makes them; a rule that
  // shows one as itself, or around itself, must see and keep the whole.
  const struct {
    const char* markup;
    const char* shape;
  } cases[] = {
      {"#show par: it => it\na b", "<par | par['a b'] | >"},
      {"#show list: it => block(it)\n- a", "<list | block | >"},
      {"#show list: it => it\n- a\n- b", "<list | list(tight)[item['a'] item['b']] | >"},
      {"#show enum: it => [#it#it]\n+ a", "<enum | enum(tight)[item['a']] | enum(tight)[item['a']] | >"},
  };
  for (const auto& c : cases) {
    Realized r = realize_markup(c.markup);
    EXPECT_EQ(r.errors, "") << c.markup;
    EXPECT_EQ(r.shape, c.shape) << c.markup;
  }
}

TEST(ShowRules, PreparedElementsNoRuleCanMatchAreVisitedAsWhatTheyAre) {
  // Preparation alone (a location, tags) leaves the element to the later
  // steps of a visit: a labelled sequence still gives up its children,
  // labelled styled content its styles, whatever rules other elements have.
  const struct {
    const char* markup;
    const char* shape;
  } cases[] = {
      {"#[a #strike[b]] <l>", "<sequence | <par | par['a'] | > | <strike | strike | > | >"},
      {"#show strike: it => [S]\n#[a #strong[b]] <l>",
       "<sequence | <par | par['a'] | > | <strong | strong | > | >"},
      {"#text(fill: red)[a] <l>", "<styled | 'a' | >"},
      {"#show strong: it => [S]\n#strike[b] <l>", "<strike | strike | >"},
  };
  for (const auto& c : cases) {
    Realized r = realize_markup(c.markup, fragment());
    EXPECT_EQ(r.errors, "") << c.markup;
    EXPECT_EQ(r.shape, c.shape) << c.markup;
  }
}

TEST(ShowRules, SelectorsOnDerivedFieldsMatchUnpreparedElements) {
  // A figure's kind is derived from its body: the rule selecting it by that
  // kind must see it, a rule for another kind or another type must not.
  const struct {
    const char* markup;
    const char* shape;
  } cases[] = {
      {"#show figure.where(kind: table): it => [T]\n#figure(table[a])", "<figure | 'T' | >"},
      {"#show figure.where(kind: image): it => [T]\n#figure(table[a])", "<figure | figure | >"},
      {"#show strike: it => [T]\n#figure(table[a])", "<figure | figure | >"},
      {"#figure(table[a])", "<figure | figure | >"},
  };
  for (const auto& c : cases) {
    Realized r = realize_markup(c.markup, fragment());
    EXPECT_EQ(r.errors, "") << c.markup;
    EXPECT_EQ(r.shape, c.shape) << c.markup;
  }
}

TEST(ShowRules, PreparedElementsKeepHashesCoveringTheirMaterializedFields) {
  // A paragraph's start tag and the paragraph itself keep one hash filled
  // after its fields were materialized: each field a set rule changes
  // must still change it.
  const char* markups[] = {
      "a",
      "#set par(leading: 1em)\na",
      "#set par(spacing: 2em)\na",
      "#set par(justify: true)\na",
      "#set par(first-line-indent: 1em)\na",
      "#set par(hanging-indent: 2pt)\na",
  };
  std::vector<utils::Hash128> seen;
  for (const char* markup : markups) {
    SCOPED_TRACE(markup);
    Realized r = realize_markup(markup);
    ASSERT_EQ(r.shape, "<par | par['a'] | >");
    EXPECT_EQ(r.stale_hashes, std::vector<std::string>{});
    for (const utils::Hash128& h : seen) EXPECT_NE(r.hashes[1], h);
    seen.push_back(r.hashes[1]);
  }
}

TEST(ShowRules, ParagraphsSharingTheirFieldsKeepHashesOfTheirOwn) {
  // Paragraphs under one chain share the part of the hash stream their
  // fields make; each kept hash must still be the one computed afresh,
  // across set rules changing the fields and bodies of every kind.
  const char* markups[] = {
      "a\n\nb\n\nc *d* e\n\nb",
      "a\n\n#set par(leading: 1em, justify: true)\nb\n\nc\n\n"
      "#set par(first-line-indent: 1em)\nd\n\ne",
      "#set par(hanging-indent: 2pt)\na #text(size: 9pt)[b]\n\nc <l>\n\n#emph[d] e\n\n#[#set "
      "par(spacing: 5pt)\nf]\n\ng",
  };
  for (const char* markup : markups) {
    SCOPED_TRACE(markup);
    Realized r = realize_markup(markup);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.stale_hashes, std::vector<std::string>{});
  }
}

TEST(ShowRules, ManyStrongAndEmphasizedWordsKeepCopiesOfTheirOwn) {
  // Past a realization's first few, the two copies preparing strong and
  // emphasized text makes of each (its start tag's and the prepared one)
  // are made in runs: each must still be its own whole element, with a
  // kept hash that is the one computed afresh, under either set rule.
  const char* rules[] = {"", "#set strong(delta: 200)\n"};
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    std::string markup = rule;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      markup += "*s* _e_ ";
      expected += std::string(i ? " | " : "") + "<strong | strong | > | <emph | emph | >";
    }
    RealizeOptions keep;
    keep.keep = true;
    Realized r = realize_markup(markup, keep);
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(r.shape, expected);
    EXPECT_EQ(r.stale_hashes, std::vector<std::string>{});
    // Each element lies between its tags, located where its start tag's
    // copy is, and no two share a location.
    std::set<lib::Location> locations;
    for (size_t i = 1; i + 1 < r.kept.size(); i += 3) {
      const lib::ContentRef start = r.kept[i - 1].as_content();
      const lib::Tag& tag = static_cast<const lib::TagElem&>(*start.header).tag;
      const auto& elem = *r.kept[i].as_content().header;
      ASSERT_TRUE(elem.location.has_value()) << i;
      EXPECT_EQ(elem.location, tag.content.as_content().header->location) << i;
      EXPECT_NE(&elem, tag.content.as_content().header) << i;
      EXPECT_TRUE(locations.insert(*elem.location).second) << i;
    }
    EXPECT_EQ(locations.size(), 80u);
  }
}

TEST(ShowRules, GroupedParagraphsAreKeyedAsGroupingMadeThem) {
  // The key names a paragraph by what grouping made, before its fields were
  // materialized: the same under every chain, after regex cuts, around
  // labelled words, in both kinds.
  const char* const markups[] = {
      "a b\n\nc",
      "#set par(justify: true)\na #strong[b] c\n\n#set par(leading: 2pt)\nd",
      "#show regex(\"s[a-z]+t\"): \"SALT\"\nthe salt road\n\nsalt",
      "#show par: set text(size: 8pt)\n#text(fill: red)[a] b",
  };
  for (const char* markup : markups)
    for (RealizationKind kind : {RealizationKind::Document, RealizationKind::Fragment}) {
      RealizeOptions o;
      o.kind = kind;
      Realized r = realize_markup(markup, o);
      EXPECT_EQ(r.errors, "") << markup;
      if (kind == RealizationKind::Document) {
        EXPECT_NE(r.shape.find("<par"), std::string::npos) << markup;
      }
      EXPECT_EQ(r.stale_paragraph_keys, Lines{}) << markup;
    }
}

// The style list of the first styled content in `v`, depth first.
const lib::Styles* first_styles(const Value& v) {
  const lib::ContentRef c = v.as_content();
  if (c.elem == &lib::element_record<lib::StyledElem>())
    return &static_cast<const lib::StyledElem&>(*c.header).styles.v.as_styles();
  if (c.elem != &lib::element_record<lib::SequenceElem>()) return nullptr;
  for (const Value& child : static_cast<const lib::SequenceElem&>(*c.header).children.items)
    if (const lib::Styles* found = first_styles(child)) return found;
  return nullptr;
}

TEST(ShowRules, ParagraphsRealizedAgainKeepTheHashesOfAFirstRealization) {
  // A thread remembers the hashes it made preparing paragraphs; the same
  // content realized again there, under paragraph settings that changed in
  // between, must keep the hashes, keys and locations a fresh thread gives.
  const Value content = eval_markup("a *b* c\n\nd e\n\n#par(leading: 1em)[f]\n\ng <l>");
  const Value set = eval_markup("#set par(justify: true)\nx");
  const lib::Styles* justified = first_styles(set);
  ASSERT_NE(justified, nullptr);
  auto under = [&](const lib::Styles& base) {
    RealizeOptions o;
    o.base = base;
    return realize_content(content, o);
  };
  Realized plain_fresh, justified_fresh;
  std::thread([&] { plain_fresh = under({}); }).join();
  std::thread([&] { justified_fresh = under(*justified); }).join();
  ASSERT_EQ(plain_fresh.errors, "");
  EXPECT_NE(plain_fresh.hashes, justified_fresh.hashes);
  // Only the paragraph given its own field is keyed apart from grouping's.
  EXPECT_EQ(plain_fresh.stale_paragraph_keys, Lines{"14"});
  std::thread([&] {
    for (int round = 0; round < 2; ++round)
      for (const auto& [base, fresh] :
           {std::pair{lib::Styles(), &plain_fresh}, std::pair{*justified, &justified_fresh}}) {
        SCOPED_TRACE(round);
        Realized again = under(base);
        EXPECT_EQ(again.shape, fresh->shape);
        EXPECT_EQ(again.hashes, fresh->hashes);
        EXPECT_EQ(again.stale_hashes, Lines{});
        EXPECT_EQ(again.stale_paragraph_keys, fresh->stale_paragraph_keys);
      }
  }).join();
}

TEST(ShowRules, NewElementEachTimeHitsTheDepthLimit) {
  Realized r = realize_markup("#show strike: it => strike[again]\n#strike[x]");
  EXPECT_EQ(r.errors,
            "maximum show rule depth exceeded | maybe a show rule matches its own output | maybe "
            "there are too deeply nested elements\n");
}

TEST(ShowRules, FailingFunctionShowsNothingAndDelaysItsError) {
  Realized r = realize_markup("#show strike: it => 1 + \"a\"\na #strike[x] b", fragment());
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.delayed, "cannot add integer and string\n");
  EXPECT_EQ(r.shape, "'a' | _ | <strike | > | 'b'");
}

TEST(ShowRules, ShowSetStylesApplyToTheTransformedOutput) {
  Realized r = realize_markup(
      "#show strike: set text(size: 20pt)\n#show strike: it => [y]\n#strike[x]", fragment());
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.shape, "<strike | 'y' | >");
}

TEST(ShowRules, EachScopeKeepsItsOwnRulesAcrossManyAlternatingScopes) {
  // Six scopes, more than realization keeps recipe lists for, each with its
  // own rule, alternating with the outer scope that has none.
  std::string markup;
  // Appended piece by piece: gcc's -O1 flow analysis misreads a chain of
  // `+` on temporaries here as a copy past the first string's buffer.
  for (char letter : std::string("abcdef")) {
    markup += "#strike[o]#[#show strike: it => [";
    markup += letter;
    markup += "]\n#strike[x]]";
  }
  markup += "#strike[o]#[#show strike: it => [a]\n#strike[x]]";
  Realized r = realize_markup(markup, fragment());
  EXPECT_EQ(r.errors, "");
  std::string expected;
  for (char letter : std::string("abcdefa")) {
    expected += "<strike | strike | > | <par | par[<strike '";
    expected += letter;
    expected += "' >] | > | ";
  }
  expected.resize(expected.size() - 3);
  EXPECT_EQ(r.shape, expected);
}

TEST(ShowRules, OneScopeWithRulesForManyTypesShowsEachElementByItsOwn) {
  // More element types than realization keeps walks for under one chain,
  // alternating, each shown by the rule naming its type.
  Realized r = realize_markup(
      "#show strike: it => [a]\n#show underline: it => [b]\n#show overline: it => [c]\n"
      "#show highlight: it => [d]\n#show smallcaps: it => [e]\n"
      "#show strike: set text(size: 20pt)\n"
      "#strike[x]#underline[x]#overline[x]#highlight[x]#smallcaps[x]"
      "#strike[x]#overline[x]#smallcaps[x]#underline[x]",
      fragment());
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.shape,
            "<strike | 'a' | > | <underline | 'b' | > | <overline | 'c' | > | <highlight | 'd' | > | "
            "'e' | <strike | 'a' | > | <overline | 'c' | > | 'e' | <underline | 'b' | >");
}

TEST(Grouping, Lists) {
  EXPECT_EQ(realize_markup("- a\n- b").shape,
            "<list | list(tight)[item['a'] item['b']] | >");
  EXPECT_EQ(realize_markup("- a\n\n- b").shape,
            "<list | list(loose)[item['a'] item['b']] | >");
  EXPECT_EQ(realize_markup("- a\n+ b").shape,
            "<list | list(tight)[item['a']] | > | <enum | enum(tight)[item['b']] | >");
  EXPECT_EQ(realize_markup("a\n- b\n\nc").shape,
            "<par | par['a'] | > | <list | list(tight)[item['b']] | > | <par | par['c'] | >");
}

// The interim library with `rules` as its native show rules.
lib::Library library_with(const lib::NativeShowRules& rules) {
  lib::Library l = eval::interim_library();
  l.show_rules = &rules;
  return l;
}

// The interim library with `Rule` as its one native show rule, for `elem`
// on the paged target, made once and kept: a library outlives the
// realizations over it.
template <lib::NativeShowRuleFn Rule>
const lib::Library& library_with_paged_rule(const lib::ElementRecord& elem) {
  static const lib::NativeShowRules rules = [&] {
    lib::NativeShowRules r;
    r.add(elem, lib::Target::Paged, Rule);
    return r;
  }();
  static const lib::Library with_rules = library_with(rules);
  return with_rules;
}

// The group as its child count: citations and the spaces between them.
SourceResult<Value> cite_group_as_text(const Value& group, lib::EngineContext&, StyleChain) {
  const auto& g = static_cast<const lib::CiteGroup&>(*group.as_content().header);
  return text(("[" + std::to_string(g.children.items.size()) + "]").c_str());
}

TEST(Grouping, CiteGroupNestsInsideAParagraph) {
  RealizeOptions o;
  o.lib = &library_with_paged_rule<&cite_group_as_text>(lib::element_record<lib::CiteGroup>());
  Value cite = lib::make_content(lib::CiteElem());
  Realized r = realize_content(seq({text("a"), space(), cite, space(), cite, text("b")}), o);
  EXPECT_EQ(r.shape,
            "<par | par['a' _ <cite <cite-group '[3]' > > <cite > 'b'] | >");
  // Three citations apart by spaces are one group of five children.
  Realized three = realize_content(seq({cite, space(), cite, space(), cite, text("b")}), o);
  EXPECT_EQ(three.shape, "<par | par[<cite <cite-group '[5]' > > <cite > <cite > 'b'] | >");
}

SourceResult<Value> show_paged_strong(const Value&, lib::EngineContext&, StyleChain) { return text("P"); }
SourceResult<Value> show_html_strong(const Value&, lib::EngineContext&, StyleChain) { return text("H"); }
SourceResult<Value> show_paged_emph(const Value&, lib::EngineContext&, StyleChain) { return text("E"); }

TEST(ShowRules, NativeRulesAreTheElementsOwnForTheTargetInForce) {
  static const lib::NativeShowRules rules = [] {
    lib::NativeShowRules r;
    r.add(lib::element_record<lib::StrongElem>(), lib::Target::Paged, &show_paged_strong);
    r.add(lib::element_record<lib::StrongElem>(), lib::Target::Html, &show_html_strong);
    r.add(lib::element_record<lib::EmphElem>(), lib::Target::Paged, &show_paged_emph);
    return r;
  }();
  static const lib::Library with_rules = library_with(rules);
  lib::Property html;
  html.element = &lib::element_record<lib::TargetElem>();
  html.value = lib::Rc<lib::PropertyValue>(lib::make_rc<lib::TypedProperty<lib::Target>>(lib::Target::Html));
  RealizeOptions o;
  o.lib = &with_rules;
  lib::StrongElem s;
  s.body = lib::ContentValue{text("s")};
  lib::EmphElem e;
  e.body = lib::ContentValue{text("e")};
  Value strong = lib::make_content(std::move(s));
  Value emph = lib::make_content(std::move(e));
  // Each answer is asked again after the others: a rule remembered for the
  // wrong element or target would show here.
  Realized r =
      realize_content(seq({strong, emph, styled(seq({strong, emph}), html), strong, emph}), o);
  EXPECT_EQ(r.errors, "");
  // Under HTML the emphasis has no rule: it stays itself and splits the paragraph.
  EXPECT_EQ(r.shape,
            "<par | par[<strong 'P' > <emph 'E' > {<strong 'H' >}] | > | <emph | emph | > | "
            "<par | par[<strong 'P' > <emph 'E' >] | >");
}

TEST(ShowRules, NativeRulesAreTheRegistrysOwnAsItIsNow) {
  lib::StrongElem s;
  s.body = lib::ContentValue{text("s")};
  const Value strong = lib::make_content(std::move(s));
  // The registries of one loop's rounds mostly lie at one address: answers
  // kept from an earlier round, or from before a rule was added, would show.
  for (int round = 0; round < 3; ++round) {
    lib::NativeShowRules rules;
    const lib::ElementRecord& elem = lib::element_record<lib::StrongElem>();
    if (round == 1) rules.add(elem, lib::Target::Paged, &show_paged_strong);
    const lib::Library with_rules = library_with(rules);
    RealizeOptions o;
    o.lib = &with_rules;
    EXPECT_EQ(realize_content(strong, o).shape,
              round == 1 ? "<par | par[<strong 'P' >] | >" : "<strong | strong | >")
        << round;
    if (round == 1) continue;
    rules.add(elem, lib::Target::Paged, &show_html_strong);
    EXPECT_EQ(realize_content(strong, o).shape, "<par | par[<strong 'H' >] | >") << round;
  }
}

Value strong_of(const char* body) {
  lib::StrongElem s;
  s.body = lib::ContentValue{text(body)};
  return lib::make_content(std::move(s));
}

TEST(ShowRules, LocatedElementsTakeTheKeysOfTheirOwnWords) {
  // Bodies, a label and a span tell them apart; the first comes twice.
  Value spanned = strong_of("a");
  spanned.set_span(lib::SpanBits{77});
  const std::vector<Value> located = {strong_of("a"), strong_of("b"), labelled(strong_of("a"), 7),
                                      spanned};
  std::vector<utils::Hash128> want;
  for (const Value& v : {located[0], located[1], located[2], located[3], located[0]}) {
    utils::Hasher h;
    lib::hash_content(h, v.as_content());
    want.push_back(h.finish());
  }
  RealizeOptions o;
  o.keep = true;
  // The second round finds the keys the first made.
  for (int round = 0; round < 2; ++round) {
    Realized r =
        realize_content(seq({located[0], located[1], located[2], located[3], located[0]}), o);
    std::vector<utils::Hash128> keys;
    for (const Value& v : r.kept)
      if (v.as_content().elem == &lib::element_record<lib::TagElem>()) {
        const lib::Tag& t = static_cast<const lib::TagElem&>(*v.as_content().header).tag;
        if (t.kind == lib::Tag::Kind::End) keys.push_back(t.key);
      }
    EXPECT_EQ(keys, want) << round;
  }
}

// Each paragraph's leading, spacing and hanging indent, as "leading/spacing/indent".
std::vector<std::string> paragraph_settings(const Realized& r) {
  auto field = [](const std::string& pair, const std::string& name) {
    size_t at = pair.find(name + ": ");
    if (at == std::string::npos) return std::string("?");
    at += name.size() + 2;
    return pair.substr(at, pair.find(',', at) - at);
  };
  std::vector<std::string> out;
  for (const std::string& pair : r.pairs)
    if (pair.starts_with("par("))
      out.push_back(field(pair, "leading") + "/" + field(pair, "spacing") + "/" +
                    field(pair, "hanging-indent"));
  return out;
}

TEST(Styled, ParagraphsTakeTheirFieldsFromTheirOwnChain) {
  // Around a given field, a scoped set rule and a show-set rule, the
  // paragraphs under one chain share its values and no other's.
  Realized r = realize_markup(
      "a\n\n#set par(leading: 2em)\nb\n\n#par(leading: 1em)[c]\n\nd\n\n"
      "#[#set par(spacing: 5pt)\ne]\n\nf\n\n#show par: set par(hanging-indent: 3pt)\ng\n\nh");
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(paragraph_settings(r),
            (std::vector<std::string>{"0.65em/1.2em/0pt", "2em/1.2em/0pt", "1em/1.2em/0pt",
                                      "2em/1.2em/0pt", "2em/5pt/0pt", "2em/1.2em/0pt",
                                      "2em/1.2em/3pt", "2em/1.2em/3pt"}));
  // Show-set styles of one paragraph are never taken for the next one's,
  // nor are those of one rule over two chains, which the same recipe's
  // styles and the same frame could make look alike.
  Realized shown = realize_markup(
      "#show par: set par(hanging-indent: 3pt)\n"
      "#[#set par(leading: 2em)\na]\n\n#[#set par(leading: 3em)\nb]\n\n"
      "#[#show par: set par(hanging-indent: 4pt)\nc]");
  EXPECT_EQ(paragraph_settings(shown),
            (std::vector<std::string>{"2em/1.2em/3pt", "3em/1.2em/3pt", "0.65em/1.2em/4pt"}));
}

TEST(Styled, ParagraphsUnderChainsSettingNoParagraphFieldTakeTheDefaults) {
  // Only a chain with no paragraph property anywhere gives the defaults: one
  // set in an outer link, beneath links of other properties, still counts,
  // and the kept hashes are the ones computed afresh either way.
  struct Case {
    const char* markup;
    std::vector<std::string> settings;
  };
  const Case cases[] = {
      {"a\n\nb", {"0.65em/1.2em/0pt", "0.65em/1.2em/0pt"}},
      {"#set text(size: 9pt)\na\n\n#set text(fill: red)\nb",
       {"0.65em/1.2em/0pt", "0.65em/1.2em/0pt"}},
      {"#set par(leading: 2em)\n#set text(size: 9pt)\na\n\n#set text(fill: red)\nb",
       {"2em/1.2em/0pt", "2em/1.2em/0pt"}},
      {"#set text(size: 9pt)\na\n\n#set par(hanging-indent: 2pt)\nb\n\n#set text(fill: red)\nc",
       {"0.65em/1.2em/0pt", "0.65em/1.2em/2pt", "0.65em/1.2em/2pt"}},
      {"#[#set par(spacing: 5pt)\na]\n\n#set text(size: 9pt)\nb",
       {"0.65em/5pt/0pt", "0.65em/1.2em/0pt"}},
      // Back and forth between the defaults and fields of a chain's own.
      {"a\n\n#[#set par(leading: 2em)\nb\n\nc]\n\nd\n\n#[#set par(leading: 3em)\ne]\n\nf",
       {"0.65em/1.2em/0pt", "2em/1.2em/0pt", "2em/1.2em/0pt", "0.65em/1.2em/0pt", "3em/1.2em/0pt",
        "0.65em/1.2em/0pt"}},
  };
  for (const Case& c : cases)
    for (RealizationKind kind : {RealizationKind::Document, RealizationKind::Fragment}) {
      SCOPED_TRACE(c.markup);
      RealizeOptions o;
      o.kind = kind;
      Realized r = realize_markup(c.markup, o);
      EXPECT_EQ(r.errors, "");
      EXPECT_EQ(paragraph_settings(r), c.settings);
      EXPECT_EQ(r.stale_hashes, std::vector<std::string>{});
    }
}

SourceResult<Value> space_as_tilde(const Value&, lib::EngineContext&, StyleChain) { return text("~"); }

TEST(ShowRules, WordsAndSpacesOfASequenceMeetEveryRuleThatCanShowThem) {
  // A native rule for spaces, words under a rule naming text, labelled
  // and bare words side by side, and words under a rule for another
  // element: each as when every child goes through the verdict.
  RealizeOptions native;
  native.lib = &library_with_paged_rule<&space_as_tilde>(lib::element_record<lib::SpaceElem>());
  EXPECT_EQ(realize_content(seq({text("a"), space(), text("b")}), native).shape, "<par | par['a' '~' 'b'] | >");
  EXPECT_EQ(realize_markup("#show text: it => emph(it)\na #h(1pt) b").shape,
            "<emph | emph | > | <par | par[h] | > | <emph | emph | >");
  EXPECT_EQ(realize_markup("a #[b <l>] c").shape, "<par | par['a' _ <text 'b' > _ 'c'] | >");
  EXPECT_EQ(realize_markup("#show strong: set text(fill: red)\na *b* c").shape,
            "<par | par['a'] | > | <strong | strong | > | <par | par['c'] | >");
}

// Strong text shown as the number of pairs its body realizes to on its own,
// a realization inside the running one.
SourceResult<Value> strong_as_inner_pair_count(const Value& strong, lib::EngineContext& engine,
                                               StyleChain styles) {
  const auto& s = static_cast<const lib::StrongElem&>(*strong.as_content().header);
  lib::FragmentKind kind = lib::FragmentKind::Block;
  lib::SplitLocator locator;
  lib::RealizationArena arena;
  LW_TRY(auto pairs,
         realize(RealizationKind::Fragment, &kind, engine, locator, arena, s.body, styles));
  return text(("[" + std::to_string(pairs.size()) + "]").c_str());
}

TEST(Realize, NestedAndLongRealizationsLeaveLaterOnesAsAFreshThreadsWould) {
  RealizeOptions o;
  o.lib = &library_with_paged_rule<&strong_as_inner_pair_count>(
      lib::element_record<lib::StrongElem>());
  const std::string markup = "a *b _c_ d\\ e* f\n\n- g *h*\n- i\n\n#emph[j] *k*\n";
  std::string fresh;
  std::thread([&] { fresh = realize_markup(markup, o).shape; }).join();
  EXPECT_EQ(fresh,
            "<par | par['a' _ <strong '[9]' > _ 'f'] | > | "
            "<list | list(tight)[item['g' _ strong] item['i']] | > | "
            "<emph | emph | > | <par | par[<strong '[1]' >] | >");
  // A long document between, whose stretches are far longer than the rest.
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "w *x* y\n\n";
  Realized long_one = realize_markup(words, o);
  EXPECT_EQ(long_one.errors, "");
  for (int round = 0; round < 2; ++round) {
    Realized again = realize_markup(markup, o);
    EXPECT_EQ(again.shape, fresh);
    // The long document's room is not taken for every later one.
    if (round == 1) {
      EXPECT_LE(again.room, std::max<size_t>(16, 2 * again.pairs.size()));
    }
  }
}

TEST(Grouping, LabelledFirstWordKeepsBothTagsInsideTheParagraph) {
  Realized r = realize_content(seq({labelled(text("a"), 3), space(), text("b")}));
  EXPECT_EQ(r.shape, "<par | par[<text 'a' > _ 'b'] | >");
}

TEST(Grouping, SetRulesInterruptWhatTheyMustNotCross) {
  EXPECT_EQ(realize_markup("a #set par(justify: true)\nb").shape,
            "<par | par['a'] | > | <par | par['b'] | >");
  EXPECT_EQ(realize_markup("a #set text(size: 12pt)\nb").shape, "<par | par['a' _ {'b'}] | >");
}

// A text set rule ends the textual run before and after what it styles;
// the spaces and tags after the run's last word stay in the paragraph, in
// their place, unless a regex rule, a fragment left inline or a broken
// paragraph has them go elsewhere.
TEST(Grouping, TextSetRulesEndTheRunWhereItLies) {
  const RealizeOptions document;
  for (auto [markup, kind, shape] : {
           std::tuple{"a #text(size: 9pt)[b] c", document, "<par | par['a' _ {'b'} _ 'c'] | >"},
           std::tuple{"#show \"c\": [X]\na #text(size: 9pt)[b] c", document,
                      "<par | par['a' _ {'b'} _ {'X'}] | >"},
           std::tuple{"#show \"a \": [X]\na #text(size: 9pt)[b] a c", document,
                      "<par | par['a' _ {'b'} _ {'X'} 'c'] | >"},
           std::tuple{"#show regex(\"a$\"): [X]\nb a #text(size: 9pt)[b]", document,
                      "<par | par['b ' {'X'} _ {'b'}] | >"},
           std::tuple{"#show strike: [S]\na #text(size: 9pt)[b #strike[c]] d", document,
                      "<par | par['a' _ {'b' _ <strike 'S' >} _ 'd'] | >"},
           std::tuple{"a <x> #text(size: 9pt)[b] <y> c", document,
                      "<par | par[<text 'a' > _ <styled {'b'} > _ 'c'] | >"},
           std::tuple{"a #text(size: 9pt)[b] c", fragment(), "'a' | _ | 'b' | _ | 'c'"},
           std::tuple{"a #text(size: 9pt)[b]\n\nc #text(size: 9pt)[d] ", fragment(),
                      "<par | par['a' _ {'b'}] | > | <par | par['c' _ {'d'}] | >"},
           std::tuple{"a #set par(justify: true)\nb #text(size: 9pt)[c] d", fragment(),
                      "<par | par['a'] | > | <par | par['b' _ {'c'} _ 'd'] | >"},
       })
    EXPECT_EQ(realize_markup(markup, kind).shape, shape) << markup;
}

Value html(const char* tag) {
  lib::HtmlElem e;
  e.tag = utils::intern_pico_string(tag);
  return lib::make_content(std::move(e));
}

TEST(Grouping, HtmlElementsJoinOrSplitAParagraphByTheirOwnTag) {
  // One element type, two classes: a span stays in the paragraph, a div
  // splits it, whichever of them comes first.
  EXPECT_EQ(realize_content(seq({text("a"), html("span"), html("div"), text("b")})).shape,
            "<par | par['a' elem] | > | elem | <par | par['b'] | >");
  EXPECT_EQ(realize_content(seq({text("a"), html("div"), html("span"), text("b")})).shape,
            "<par | par['a'] | > | elem | <par | par[elem 'b'] | >");
}

TEST(SetRules, RefusedInsideContainers) {
  EXPECT_EQ(realize_content(styled(text("a"), page_property()), fragment()).errors,
            "page configuration is not allowed inside of containers\n");
  EXPECT_EQ(realize_content(styled(text("a"), document_property()), fragment()).errors,
            "document set rules are not allowed inside of containers\n");
  Realized top = realize_content(styled(text("a"), document_property()));
  EXPECT_EQ(top.errors, "");
}

TEST(SetRules, PageRulesAtTheTopAreFencedByPageBreaks) {
  // The weak break carries the new page styles; the boundary break after
  // the content ends the run of pages that use them.
  Realized r = realize_content(styled(text("a"), page_property()));
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.shape, "pagebreak | <par | par['a'] | > | pagebreak");
  ASSERT_EQ(r.pairs.size(), 5u);
  EXPECT_EQ(r.pairs.front(), "pagebreak(weak: true)");
  EXPECT_EQ(r.pairs.back(), "pagebreak(weak: true)");
}

TEST(SetRules, TextRulesAtTheTopGiveTheDocumentItsLanguage) {
  Realized r = realize_markup("#set text(lang: \"de\")\nHallo #set text(lang: \"fr\")\nsalut");
  ASSERT_TRUE(r.info.locale.has_value());
  EXPECT_EQ(r.info.locale->lang.text(), "de");
}

TEST(TextRules, RegexMatchesCutTheRunAroundTheOutput) {
  Realized r = realize_markup("#show \"o b\": [X]\nfoo bar");
  EXPECT_EQ(r.shape, "<par | par['fo' {'X'} 'ar'] | >");
  // A function or a style list gets the matched piece: cut from one text,
  // or made from the match across several.
  for (auto [markup, shape] :
       {std::pair{"#show \"ar\": it => [(#it)]\nfoo bar", "<par | par['foo b' {'(' 'ar' ')'}] | >"},
        std::pair{"#show \"o b\": it => [(#it)]\nfoo bar",
                  "<par | par['fo' {'(' 'o b' ')'} 'ar'] | >"},
        std::pair{"#show \"ar\": set text(size: 9pt)\nfoo bar", "<par | par['foo b' {'ar'}] | >"}})
    EXPECT_EQ(realize_markup(markup).shape, shape) << markup;
  EXPECT_EQ(realize_markup("#show \"o b\": [X]\nfoo #text(size: 12pt)[bar]").shape,
            "<par | par['foo' _ {'bar'}] | >");
  EXPECT_EQ(realize_markup("#show \"ab\": [1]\n#show \"a\": [2]\nab").shape,
            "<par | par[{'2'} 'b'] | >");
  EXPECT_EQ(realize_markup("#show \"b\": [1]\n#show \"ab\": [2]\nab").shape,
            "<par | par['2'] | >");
  EXPECT_EQ(realize_markup("#show regex(\"\\\\b\"): [X]\nab").shape, "<par | par['ab'] | >");
  EXPECT_EQ(realize_markup("#show \"a\": [a]\na").shape, "<par | par['a'] | >");
  // A rule's output is searched by the other rules, never by the rule itself.
  EXPECT_EQ(realize_markup("#show \"x\": [Y]\n#show \"a\": [xa]\na").shape,
            "<par | par[{'Y'} 'a'] | >");
  // A rule scoped to the run's last piece is found though the first has none.
  EXPECT_EQ(realize_markup("xy #[#show \"c\": [X]\ncd]").shape,
            "<par | par['xy' _ {'X'} {'d'}] | >");
  // Each output passes to the next rule: the last is searched under five
  // revocations and no rule applies twice.
  EXPECT_EQ(realize_markup("#show \"f\": [x]\n#show \"e\": [f]\n#show \"d\": [e]\n"
                           "#show \"c\": [d]\n#show \"b\": [c]\n#show \"a\": [b]\na")
                .shape,
            "<par | par['x'] | >");
  // After a cut the text before the match is searched again only when a
  // rule may hang on what follows a match: here `b$` now matches at its end.
  for (const char* rule : {"regex(\"b$\")", "regex(\"b\\\\b\")"})
    EXPECT_EQ(realize_markup(std::string("#show \"c\": [Z]\n#show ") + rule + ": [Y]\nabc").shape,
              "<par | par['a' {'Y'} {'Z'}] | >")
        << rule;
  // Several matches in one run, each cut leaving the text before it; one
  // text under two chains, only the inner one with a rule for it.
  EXPECT_EQ(realize_markup("#show regex(\"s[a-z]+t\"): [X]\nsalt a sat b silt c").shape,
            "<par | par[{'X'} ' a ' {'X'} ' b ' {'X'} ' c'] | >");
  EXPECT_EQ(
      realize_markup("#show regex(\"a+\"): [X]\n#show \"b\": [Y]\nab ab #text(size: 9pt)[ab] ab")
          .shape,
      "<par | par[{'X'} {'Y'} ' ' {'X'} {'Y'} _ {'X'} {'Y'} _ {'X'} {'Y'}] | >");
  EXPECT_EQ(realize_markup("#show \"c\": [Z]\nab c#[#show \"b\": [Y]\nab ]c").shape,
            "<par | par['ab ' {'Z'} {'a'} {'Y'} {_} {'Z'}] | >");
  // Outputs of one rule side by side each keep a chain of their own.
  EXPECT_EQ(realize_markup("#show \"a\": [X]\naa").shape, "<par | par[{'X'} {'X'}] | >");
  // An output meets the element rules in force where its match was, and
  // text of its own passes on untouched.
  for (auto [markup, shape] :
       {std::pair{"#show strike: it => [(#it)]\n#show \"a\": strike[X]\nbab",
                  "<par | par['b' {<strike '('}] | > | strike | <par | par[{')' >} 'b'] | >"},
        std::pair{"#show strike: it => [(#it)]\n#show \"a\": [X #strike[Y]]\nbab",
                  "<par | par['b' {'X' _ <strike '('}] | > | strike | <par | par[{')' >} 'b'] | >"},
        std::pair{"#show strike: set text(size: 9pt)\n#show \"a\": [X]\nba #strike[ab]",
                  "<par | par['b' {'X'}] | > | <strike | strike | >"}})
    EXPECT_EQ(realize_markup(markup).shape, shape) << markup;
  // More chains in one run than the few whose rules are kept at once, each
  // with a rule of its own: every one still finds its own rules.
  EXPECT_EQ(realize_markup("#show \"a\": [X]\na #[#show \"b\": [Y]\nab] #text(size: 9pt)[ab] "
                           "#[#show \"c\": [Z]\nac] #text(size: 10pt)[ab] #[#show \"d\": [W]\nad] ab")
                .shape,
            "<par | par[{'X'} _ {'X'} {'Y'} _ {'X'} {'b'} _ {'X'} {'Z'} _ {'X'} {'b'} _ {'X'} {'W'} _ "
            "{'X'} 'b'] | >");
}

TEST(TextRules, AllMatchesOfARunAreRealized) {
  // Far more matches in one run than groupings may be finished in a row.
  std::string many = "#show \"salt\": [X]\n";
  for (int i = 0; i < 600; ++i) many += "salt ";
  Realized r = realize_markup(many);
  EXPECT_EQ(r.errors, "");
  ASSERT_EQ(r.pairs.size(), 3u);
  size_t outputs = 0;
  for (size_t at = r.shape.find("{'X'}"); at != std::string::npos;
       at = r.shape.find("{'X'}", at + 1))
    ++outputs;
  EXPECT_EQ(outputs, 600u);
  // Outputs after which the rest of the run reads otherwise than before:
  // nothing between the pieces, a trailing space, a paragraph break (also
  // after a run of several items, rebuilt below the output), a match ending
  // in a space, an output another rule matches, a labelled output, an
  // output that is not text.
  for (auto [markup, shape] :
       {std::pair{"#show \"a\": []\nbanana band", "<par | par['b' 'n' 'n' ' b' 'nd'] | >"},
        std::pair{"#show \"a\": [x ]\nbanana b",
                  "<par | par['b' {'x' _} 'n' {'x' _} 'n' {'x' _} ' b'] | >"},
        std::pair{"#show \"a\": [X\n\nY]\nban ab",
                  "<par | par['b' {'X'}] | > | <par | par[{'Y'} 'n ' {'X'}] | > | "
                  "<par | par[{'Y'} 'b'] | >"},
        std::pair{"#show \"a\": [X\n\nY Z ]\nb \\ c \\ d \\ e an a",
                  "<par | par['b' linebreak 'c' linebreak 'd' linebreak 'e ' {'X'}] | > | "
                  "<par | par[{'Y Z' _} 'n ' {'X'}] | > | <par | par['Y Z'] | >"},
        std::pair{"#show \"a \": [X]\na a a b a", "<par | par[{'X'} {'X'} {'X'} 'b a'] | >"},
        std::pair{"#show \"a\": [b]\n#show \"b\": [c]\na x a b",
                  "<par | par[{'c'} ' x ' {'c'} ' ' {'c'}] | >"},
        std::pair{"#show \"a\": [X <q>]\nbanana",
                  "<par | par['b' {<text 'X' > _} 'n' {<text 'X' > _} 'n' {<text 'X' >}] | >"},
        std::pair{"#show \"a\": strong[X]\nbana",
                  "<par | par['b'] | > | <strong | strong | > | <par | par['n'] | > | "
                  "<strong | strong | >"}})
    EXPECT_EQ(realize_markup(markup).shape, shape) << markup;
}

TEST(Spaces, CollapseAtEdgesDoubledAndNextToDestructiveElements) {
  lib::HElem weak;
  weak.amount = lib::Spacing::of_rel(lib::Rel{});
  weak.weak = true;
  lib::HElem fr;
  fr.amount = lib::Spacing::of_fr(lib::Fr{1});
  Value lb = lib::make_content(lib::LinebreakElem());
  RealizeOptions par;
  par.kind = RealizationKind::Paragraph;
  EXPECT_EQ(realize_content(seq({space(), text("a"), space(), space(), text("b"), space()}), par)
                .shape,
            "'a' | _ | 'b'");
  EXPECT_EQ(realize_content(seq({text("a"), space(), lb, text("b")}), par).shape,
            "'a' | linebreak | 'b'");
  EXPECT_EQ(realize_content(seq({text("a"), space(), lib::make_content(weak), text("b")}), par)
                .shape,
            "'a' | h | 'b'");
  EXPECT_EQ(realize_content(seq({text("a"), space(), lib::make_content(fr), text("b")}), par)
                .shape,
            "'a' | h | 'b'");
}

}  // namespace
}  // namespace orvel::realize::testing

namespace orvel::realize::testing {
namespace {

// Tags, paragraphs, their bodies and the pieces regex rules cut are made
// a few dozen to an allocation: whatever a caller keeps of them outlives
// the arena, on any thread, and so does a copy of one made after it went.
TEST(Realize, ContentKeptPastTheRealizationStaysWholeOnAnyThread) {
  std::string markup = "#show \"a\": [X]\n";
  for (int i = 0; i < 40; ++i) markup += "banana _b_ *c*\n\n";
  RealizeOptions keep;
  keep.keep = true;
  Realized r = realize_markup(markup, keep);
  ASSERT_EQ(r.kept.size(), r.pairs.size());
  ASSERT_GT(r.kept.size(), 200u);
  Value copy = r.kept[0];
  ASSERT_EQ(copy.as_content().elem, &lib::element_record<lib::TagElem>());
  lib::make_content_unique(copy);
  std::string again;
  std::thread([&] {
    for (const Value& v : r.kept) again += (again.empty() ? "" : " | ") + shape(v);
    r.kept.clear();
  }).join();
  EXPECT_EQ(again, r.shape);
  EXPECT_EQ(shape(copy), "<par");
}

TEST(Realize, SharedContentOnEightThreadsWithSeparateArenas) {
  Value doc = eval_markup(
      "#show \"o b\": [X]\n#show strike: it => [(#it)]\nfoo bar #strike[x]\n\n- a\n- b\n");
  std::string alone = realize_content(doc).shape;
  std::vector<std::string> shapes(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < shapes.size(); ++i)
    threads.emplace_back([&, i] { shapes[i] = realize_content(doc).shape; });
  for (std::thread& t : threads) t.join();
  for (const std::string& s : shapes) EXPECT_EQ(s, alone);
}

}  // namespace
}  // namespace orvel::realize::testing
