/*
 * Checks how lists of styles are linked into chains, cut, compared and searched, and how styling
 * and show rules change content. The test entries differ mainly in their span, and spans() prints
 * a list as those numbers, so an expected text such as "3 4 1 2" states both which entries are
 * present and their order. Outer entries come first in a flattened chain and in the list of a
 * styled element. Later tests rely on content being shared between values until one of them
 * changes it, and compare headers or cached hashes to see this.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lambdas.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/model/par.h"

namespace orvel::library::testing {
namespace {

// A property entry of the target element told apart by its span.
Style show_rule_entry(SpanBits span, uint8_t field = 0) {
  Property p;
  p.element = &element_record<TargetElem>();
  p.field = field;
  // The value is the same for each entry, so a lookup can be judged only by the span it returns.
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Target>>(Target::Paged));
  p.span = span;
  return Style(std::move(p));
}
// A rule without a selector and with an empty list of styles as its transform. It serves only as
// an entry that is not a property.
Style recipe_entry(SpanBits span) {
  Recipe r;
  r.transform = Value::styles(Styles());
  r.span = span;
  return Style(std::move(r));
}
Styles style_chain_show_rule_list(std::initializer_list<SpanBits> spans) {
  Styles out;
  for (SpanBits s : spans) out.push_back(show_rule_entry(s));
  return out;
}

// The spans of a list's entries, "1 2 3".
std::string spans(const Styles& styles) {
  std::string out;
  for (const Style& s : styles) {
    // An entry that is not a property is read as a recipe without a check, so lists passed here
    // must hold only these two kinds.
    SpanBits span = s.property() ? s.property()->span : s.recipe()->span;
    out += (out.empty() ? "" : " ") + std::to_string(span);
  }
  return out;
}

TEST(StyleChain, FlattenAndSuffixKeepOuterEntriesFirst) {
  Styles outer = style_chain_show_rule_list({3, 4});
  Styles inner = style_chain_show_rule_list({1, 2});
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  EXPECT_EQ(spans(flatten_style_chain(chain)), "3 4 1 2");
  // The number says how many links to drop from the outer end. Dropping 1 of 2 leaves the inner
  // list, and dropping 2 or more leaves an empty chain rather than failing.
  EXPECT_EQ(spans(style_chain_suffix(chain, 0)), "3 4 1 2");
  EXPECT_EQ(spans(style_chain_suffix(chain, 1)), "1 2");
  EXPECT_EQ(spans(style_chain_suffix(chain, 2)), "");
  EXPECT_EQ(spans(style_chain_suffix(chain, 5)), "");
  EXPECT_EQ(spans(flatten_style_chain(StyleChain())), "");
}

TEST(StyleChain, TheTrunkIsSharedByIdentityNotByContents) {
  Styles root = style_chain_show_rule_list({1});
  Styles mid = style_chain_show_rule_list({2});
  Styles left = style_chain_show_rule_list({3});
  Styles right = style_chain_show_rule_list({3});
  // The chains form a tree: r holds root, m hangs on r, and a and b both hang on m with lists that
  // are equal but separate.
  StyleChain r(root);
  StyleChain m = r.chain(mid);
  StyleChain a = m.chain(left);
  StyleChain b = m.chain(right);
  Value text = text_element_content(Str("x"));
  Value tag = tag_content(Tag{});
  // The pairs point at the contents and do not copy them, so text and tag have to outlive each
  // call.
  auto trunk = [&](std::vector<std::pair<const Value*, StyleChain>> items) {
    std::vector<ContentStylePair> pairs;
    for (auto& [c, s] : items) pairs.push_back(ContentStylePair{c, s});
    return common_style_chain(pairs);
  };
  // Equal inner lists made apart share only the links they both hang on.
  auto t = trunk({{&text, a}, {&text, b}});
  ASSERT_TRUE(t);
  EXPECT_TRUE(same_chain(*t, m));
  // Later items that hang on the trunk, one link or two below it, keep it;
  // one that hangs on an outer link shortens it.
  StyleChain deep = a.chain(left);
  t = trunk({{&text, a}, {&text, b}, {&text, a}, {&text, deep}});
  ASSERT_TRUE(t);
  EXPECT_TRUE(same_chain(*t, m));
  // The list right is the very one used in b, but this link hangs on r instead of m. Sharing a
  // list is not enough, and the trunk shrinks to r.
  t = trunk({{&text, a}, {&text, b}, {&text, r.chain(right)}});
  ASSERT_TRUE(t);
  EXPECT_TRUE(same_chain(*t, r));
  // A single item's trunk is its chain; tags neither count nor shorten it.
  t = trunk({{&tag, r}, {&text, a}, {&tag, r}});
  ASSERT_TRUE(t);
  EXPECT_TRUE(same_chain(*t, a));
  // With nothing but tags, or no items at all, there is no trunk, which is not the same as an
  // empty one.
  EXPECT_FALSE(trunk({{&tag, a}, {&tag, b}}));
  EXPECT_FALSE(trunk({}));
  // A shallower item pops the trunk down to its depth first.
  t = trunk({{&text, a}, {&text, r}});
  ASSERT_TRUE(t);
  EXPECT_TRUE(same_chain(*t, r));
  // Two chains built separately from equal lists share nothing.
  Styles root2 = style_chain_show_rule_list({1});
  StyleChain r2(root2);
  t = trunk({{&text, r}, {&text, r2}});
  ASSERT_TRUE(t);
  // The trunk exists here but has no links, because both items count and have nothing in common.
  EXPECT_EQ(style_chain_depth(*t), 0u);
}

TEST(StyleChain, AnUnstyledItemLeavesAnEmptyTrunkNotNone) {
  Styles root = style_chain_show_rule_list({1});
  StyleChain r(root);
  Value text = text_element_content(Str("x"));
  Value tag = tag_content(Tag{});
  // The empty chain first or later: the trunk is there and has no link.
  const std::vector<std::vector<ContentStylePair>> runs = {
      {{&text, StyleChain()}},
      {{&tag, r}, {&text, StyleChain()}, {&text, r}},
      {{&text, r}, {&text, StyleChain()}},
  };
  for (const auto& run : runs) {
    auto t = common_style_chain(run);
    // This tells an empty trunk from a missing one. The two checks after it would be meaningless
    // without a trunk to look at.
    ASSERT_TRUE(t);
    EXPECT_EQ(style_chain_depth(*t), 0u);
    EXPECT_EQ(flatten_style_chain(*t).size(), 0u);
  }
}

TEST(StyleChain, FindsTheInnermostSettingAndSkipsRecipes) {
  Styles outer = style_chain_show_rule_list({1, 2});
  Styles inner;
  inner.push_back(show_rule_entry(3));
  inner.push_back(show_rule_entry(4));
  // This entry sets field 1, so it must not hide entry 4 when field 0 is looked up, although it
  // comes later.
  inner.push_back(show_rule_entry(5, 1));
  inner.push_back(recipe_entry(6));
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  const ElementRecord& target = element_record<TargetElem>();
  const Style* found = find_style_property(chain, target, 0);
  ASSERT_NE(found, nullptr);
  // Within a list the later entry wins, 4 over 3, and an inner list wins over an outer one, 4 over
  // 2. The recipe behind them is passed over.
  EXPECT_EQ(found->property()->span, 4u);
  EXPECT_EQ(find_style_property(chain, target, 1)->property()->span, 5u);
  // Searched from base, the inner list does not exist, and the later of the two outer entries is
  // found.
  EXPECT_EQ(find_style_property(base, target, 0)->property()->span, 2u);
  EXPECT_EQ(find_style_property(chain, target, 2), nullptr);
  // Field 0 is set in this chain, but for another element. Element and field must both match.
  EXPECT_EQ(find_style_property(chain, element_record<ParElem>(), 0), nullptr);
}

TEST(ShowRules, StylingExtendsOneWrapperOuterFirst) {
  Value c = text_element_content(Str("x"));
  // An empty list adds no wrapper, so the content is still the bare text element.
  style_content_in_place(c, Styles());
  EXPECT_EQ(c.as_content().elem, &element_record<TextElem>());
  style_content_in_place(c, style_chain_show_rule_list({1}));
  // Styles applied later lie outside those already there, so 2 and 3 go in front of 1, in their
  // own order.
  style_content_in_place(c, style_chain_show_rule_list({2, 3}));
  ASSERT_TRUE(is_styled(c));
  // The cast is valid only because is_styled was asserted just before.
  const auto& styled = static_cast<const StyledElem&>(*c.as_content().header);
  // The child is the text itself. A second wrapper would show up here as another styled element.
  EXPECT_EQ(styled.child.v.as_content().elem, &element_record<TextElem>());
  EXPECT_EQ(spans(styled.styles.v.as_styles()), "2 3 1");
}

// The element's own list is extended where it lies only when nothing else
// holds it; a list another value holds, or the one being applied, is left as
// it was.
TEST(ShowRules, StylingInPlaceChangesOnlyListsItOwns) {
  const Styles kept = style_chain_show_rule_list({1, 2});
  const Styles outer = style_chain_show_rule_list({3, 4});
  struct Case {
    const char* name;
    bool share_held;  // the element's list is also held here
    bool apply_own;   // the list applied is the element's own
    const char* result;
  };
  for (const Case& c : {Case{"unshared", false, false, "3 4 1 2"},
                        Case{"shared", true, false, "3 4 1 2"},
                        Case{"own list", false, true, "1 2 1 2"}}) {
    Value content = text_element_content(Str("x"));
    // Passing kept gives the list a second holder that lasts beyond the loop, while the temporary
    // list is left to the element alone.
    style_content_in_place(content, c.share_held ? kept : style_chain_show_rule_list({1, 2}));
    // This refers into the wrapper held by content and is read again after the second styling, so
    // that call has to change the wrapper in place rather than put a new one there.
    const auto& e = static_cast<const StyledElem&>(*content.as_content().header);
    // In the last case the list applied is also the one being extended. Its entries must be read
    // as they were before the change, giving "1 2 1 2" and leaving applied at "1 2".
    Styles applied = c.apply_own ? e.styles.v.as_styles() : outer;
    style_content_in_place(content, applied);
    EXPECT_EQ(spans(e.styles.v.as_styles()), c.result) << c.name;
    EXPECT_EQ(spans(applied), c.apply_own ? "1 2" : "3 4") << c.name;
  }
  // Checked after all the cases, because the shared one could have written through to this list.
  EXPECT_EQ(spans(kept), "1 2");
}

TEST(ShowRules, ARuleWithoutSelectorTransformsTheRestAtOnce) {
  EngineContext engine = lambda_engine();
  CallContext context;
  Recipe now;
  // The function returns a plain string, and the result must still arrive as text content.
  now.transform = fn1([](const Value&) { return vstr("shown"); });
  now.span = 60;
  auto r = apply_show_to_rest(text_element_content(Str("rest")), now, engine, context);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->as_content().elem, &element_record<TextElem>());
  // A result made without a position takes the rule's.
  EXPECT_EQ(r->span(), 60u);

  // The copy keeps the function and span 60. With a selector the rule cannot run yet, so it is
  // stored as a style on the rest, where it waits for matching content.
  Recipe later = now;
  later.selector = selector_value(Selector::elem(&element_record<ParElem>()));
  Value styled = text_element_content(Str("rest"));
  style_content_in_place(styled, style_chain_show_rule_list({1}));
  r = apply_show_to_rest(styled, later, engine, context);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(is_styled(*r));
  const auto& e = static_cast<const StyledElem&>(*r->as_content().header);
  // The rule goes in front of the style already there, as the outer one, inside the same wrapper.
  EXPECT_EQ(spans(e.styles.v.as_styles()), "60 1");
  EXPECT_NE(e.styles.v.as_styles()[0].recipe(), nullptr);
  // The holder of the original keeps its single entry.
  EXPECT_EQ(spans(static_cast<const StyledElem&>(*styled.as_content().header).styles.v.as_styles()),
            "1");
}

TEST(ShowRules, FailuresOfARuleWithoutSelectorPassUnchanged) {
  EngineContext engine = lambda_engine();
  CallContext context;
  Recipe failing;
  failing.transform = lambda([](Args&) -> SourceResult<Value> { return support::err(error_at(5, "boom")); });
  auto r = apply_transformation(failing, engine, context, text_element_content(Str("x")));
  ASSERT_FALSE(r.ok());
  // The error comes back as it was raised, with no note added about the rule it passed through.
  EXPECT_TRUE(r.error()[0].trace.empty());
  // Replacement content stands in for the match.
  Recipe replace;
  // A transform need not be a function: content is used as the result without any call.
  replace.transform = text_element_content(Str("instead"));
  r = apply_transformation(replace, engine, context, text_element_content(Str("x")));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->as_content().elem, &element_record<TextElem>());
}

TEST(ShowRules, AcceptedSelectors) {
  // The cases use this ParElem selector wherever they need an element.
  Selector heading = Selector::elem(&element_record<ParElem>());
  Selector regex = Selector::regex(*compile_regex("a+"));
  // Messages after the first are joined with a bar, so the last case below checks the hint along
  // with the error.
  auto check = [](const Selector& s) {
    auto r = check_show_selector(s);
    if (r) return std::string("ok");
    std::string out;
    for (const Str& m : r.error()) out += (out.empty() ? "" : " | ") + m.str();
    return out;
  };
  // What a selector contains matters as well as its kind. A regular expression is accepted alone
  // but not inside an alternative, whereas an element and a label may be combined in one.
  const std::pair<Selector, const char*> cases[] = {
      {heading, "ok"},
      {Selector::label(7), "ok"},
      {regex, "ok"},
      {Selector::or_({heading, Selector::label(7)}), "ok"},
      {Selector::or_({regex, heading}), "this selector cannot be used with show"},
      {Selector::and_({heading, regex}), "this selector cannot be used with show"},
      {Selector::location(Location{}), "this selector cannot be used with show"},
      {Selector::can(Capability::Locatable), "this selector cannot be used with show"},
      {Selector::before(heading, heading, false), "this selector cannot be used with show"},
      {Selector::after(heading, heading, true), "this selector cannot be used with show"},
      {Selector::within(heading, heading),
       "this selector cannot currently be used with show | support for this is planned for the "
       "future"},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(check(s), want) << repr_selector(s);
}

TEST(ShowRules, ParagraphBreaksJoinOneFlatSequence) {
  Value c = text_element_content(Str("a"));
  // The first call turns the text into a sequence of two. The second must add to that sequence; if
  // it wrapped it again, the outer one would have two children instead of three.
  append_parbreak(c);
  ASSERT_TRUE(is_sequence(c));
  append_parbreak(c);
  // Taken only after both calls, since the first replaces the text element that c held.
  const auto& seq = static_cast<const SequenceElem&>(*c.as_content().header);
  ASSERT_EQ(seq.children.items.size(), 3u);
  EXPECT_EQ(seq.children.items[0].as_content().elem, &element_record<TextElem>());
  // Equal headers mean that both breaks are the one shared piece of content and not copies of it.
  for (size_t i : {1u, 2u})
    EXPECT_EQ(seq.children.items[i].as_content().header,
              shared_parbreak_content().as_content().header);
}

TEST(ShowRules, ChangesToSharedContentStayWithTheChanger) {
  Value original = text_element_content(Str("a"));
  // Both values now share one header, so setting a location through one must first give it a
  // header of its own.
  Value other = original;
  Location where{utils::Hash128{3, 4}};
  content_set_location(original, where);
  EXPECT_EQ(original.as_content().header->location, where);
  EXPECT_FALSE(other.as_content().header->location);

  // Eight threads style their own share of one content value.
  Value shared = text_element_content(Str("shared"));
  style_content_in_place(shared, style_chain_show_rule_list({1}));
  // Sized before the threads start. Each writes only its own slot and the vector never grows, so
  // no lock is needed.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      Value mine = shared;
      // The first round has to part from the shared content. Later rounds add to the thread's own
      // list, always at the front.
      for (int i = 0; i < 50; ++i) style_content_in_place(mine, style_chain_show_rule_list({SpanBits(10 + t)}));
      // Five characters hold the two newest entries, such as "10 10". This works because the spans
      // run from 10 to 17 and have two digits each; more threads must not push them past 99.
      seen[t] = spans(static_cast<const StyledElem&>(*mine.as_content().header).styles.v.as_styles())
                    .substr(0, 5);
    });
  // The results and the shared value may be read only after all threads have finished.
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < 8; ++t)
    EXPECT_EQ(seen[t], std::to_string(10 + t) + " " + std::to_string(10 + t));
  EXPECT_EQ(spans(static_cast<const StyledElem&>(*shared.as_content().header).styles.v.as_styles()),
            "1");
}

TEST(ShowRules, ALocationSetKeepsTheDataHashAndChangesTheContentHash) {
  ParElem par;
  par.body = ContentValue{text_element_content(Str("b"))};
  // The loop variable is a copy, since elements of an initializer list are constant and the
  // location is set on it below.
  for (Value v : {text_element_content(Str("a")), make_content(std::move(par))}) {
    SCOPED_TRACE(v.as_content().elem->name);
    // Computed before the location is set, to have a value that the hash cached in the header can
    // be compared with afterwards.
    const utils::Hash128 data = content_data_hash(v.as_content());
    // Hashes the content as a whole, not just the element's data, so the location can make a
    // difference.
    auto whole = [](const Value& c) {
      utils::Hasher h;
      hash_content(h, c.as_content());
      return h.finish();
    };
    const utils::Hash128 unlocated = whole(v);
    content_set_location(v, Location{utils::Hash128{5, 6}});
    // The cached hash must still be there after the change, or reading it on the next line would
    // be invalid.
    ASSERT_TRUE(v.as_content().header->hash.get());
    EXPECT_EQ(*v.as_content().header->hash.get(), data);
    // What a copy computing its data hash afresh finds.
    ContentRef c = v.as_content();
    Value fresh = Value::content(Rc<ContentHeader>(c.elem->clone(*c.header)), c.elem, c.span);
    // The clone may bring the cached hash along. Without clearing it, the next check could compare
    // the stored value with itself and prove nothing.
    fresh.as_content().header->hash.clear();
    EXPECT_EQ(content_data_hash(fresh.as_content()), data);
    // Two pieces of content that differ only in location must not hash alike as wholes, although
    // their data hashes are equal.
    EXPECT_NE(whole(v), unlocated);
  }
}

}  // namespace
}  // namespace orvel::library::testing
