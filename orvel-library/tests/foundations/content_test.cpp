#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::text;

const EcoVec<Value>& children(const Value& seq) {
  return static_cast<const SequenceElem&>(*seq.as_content().header).children.items;
}

Styles one_property(double ratio) {
  Property p;
  p.element = &element_record<SequenceElem>();
  p.field = 0;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Rel>>(Rel{{}, {ratio}}));
  Styles s;
  s.push_back(Style(std::move(p)));
  return s;
}

}  // namespace

TEST(Content, SequencesAndJoins) {
  EXPECT_EQ(content_sequence({}).as_content().header, empty_content().as_content().header);
  Value a = Value::content(text("a").content_header(), &element_record<TextElem>(), 77);
  EcoVec<Value> one;
  one.push_back(a);
  Value single = content_sequence(one);
  EXPECT_EQ(single.as_content().header, a.as_content().header);
  EXPECT_EQ(single.as_content().span, 77u);
  EcoVec<Value> two;
  two.push_back(text("a"));
  two.push_back(text("b"));
  Value pair = content_sequence(two);
  EXPECT_EQ(pair.as_content().span, kDetachedSpan);
  EXPECT_EQ(repr_string(pair), "sequence([a], [b])");

  // Joining the empty content with a text gives a one-child sequence.
  Value joined = join_content(empty_content(), text("t"));
  EXPECT_TRUE(is_sequence(joined));
  EXPECT_EQ(children(joined).size(), 1u);
  EXPECT_TRUE(children(empty_content()).empty());  // the shared empty content is untouched

  Value two_texts = join_content(text("a"), text("b"));
  EXPECT_EQ(children(two_texts).size(), 2u);
  Value flat = join_content(two_texts, join_content(text("c"), text("d")));
  EXPECT_EQ(repr_string(flat), "sequence([a], [b], [c], [d])");
  Value front = join_content(text("z"), flat);
  EXPECT_EQ(repr_string(children(front)[0]), "[z]");

  // A shared sequence is copied before the join; its holder sees no change.
  Value shared = join_content(text("a"), text("b"));
  Value keep = shared;
  Hash128 before = content_data_hash(shared.as_content());
  Value grown = join_content(shared, text("c"));
  EXPECT_EQ(children(keep).size(), 2u);
  EXPECT_EQ(children(grown).size(), 3u);
  EXPECT_NE(content_data_hash(grown.as_content()), before);

  // Appending to a uniquely held sequence happens in place; the hash is
  // cleared and computed anew.
  Value held = join_content(text("a"), text("b"));
  Hash128 h1 = content_data_hash(held.as_content());
  const ContentHeader* where = held.as_content().header;
  append_content(held, text("c"));
  EXPECT_EQ(held.as_content().header, where);
  EXPECT_FALSE(held.as_content().header->hash.get().has_value());
  EXPECT_NE(content_data_hash(held.as_content()), h1);

  EXPECT_EQ(repr_string(empty_content()), "[]");
  std::vector<Value> many;
  for (int i = 0; i < 12; ++i) many.push_back(text("word"));
  EcoVec<Value> list(many.begin(), many.end());
  std::string vertical = repr_string(content_sequence(list));
  EXPECT_EQ(vertical.substr(0, 18), "sequence(\n  [word]");
}

// One property styled onto content whose style list someone else holds:
// the entry goes in front, the other entries follow in their order, and
// the other holders keep theirs. Both the element and only its list can be
// the shared part.
TEST(Content, StylingContentWhoseListIsShared) {
  Styles two = one_property(0.1);
  merge_styles(two, one_property(0.2));  // [20%, 10%]
  auto entries = [](const Value& v) {
    std::string out;
    for (const Style& s :
         static_cast<const StyledElem&>(*v.as_content().header).styles.v.as_styles())
      out += s.property()->value->debug() + " ";
    return out;
  };
  const Property p = *one_property(0.3)[0].property();

  // The element is shared: it is copied.
  Value held = style_content(text("x"), two);
  Value copy = held;
  Value styled = content_styled(copy, p);
  EXPECT_NE(styled.as_content().header, held.as_content().header);
  EXPECT_EQ(entries(styled), "30% 20% 10% ");
  EXPECT_EQ(entries(held), "20% 10% ");

  // The element is held once but its list is not: the element changes in
  // place, the list does not.
  Value alone = style_content(text("y"), two);
  const ContentHeader* header = alone.as_content().header;
  Hash128 before = content_data_hash(alone.as_content());
  Value restyled = content_styled(std::move(alone), p);
  EXPECT_EQ(restyled.as_content().header, header);
  EXPECT_NE(content_data_hash(restyled.as_content()), before);
  EXPECT_EQ(entries(restyled), "30% 20% 10% ");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].property()->value->debug(), "20%");
  EXPECT_EQ(two[1].property()->value->debug(), "10%");
}

TEST(Content, ValueToContent) {
  EXPECT_TRUE(value_to_content(Value::none()).ok());
  EXPECT_EQ(repr_string(*value_to_content(Value::str("hi"))), "[hi]");
  EXPECT_EQ(repr_string(*value_to_content(Value::symbol_single("\xe2\x86\x92"))), "[\xe2\x86\x92]");
  auto bad = value_to_content(Value::integer(1));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()[0], "expected content, found integer");

  Args args(1, {});
  args.push_positional(Value::integer(1), 10);
  args.push_named("k", Value::none(), 11);
  args.push_positional(Value::str("ok"), 12);
  args.push_positional(Value::integer(2), 13);
  auto all = args.take_all_positional<ContentValue>();
  ASSERT_FALSE(all.ok());
  ASSERT_EQ(all.error().size(), 2u);
  EXPECT_EQ(all.error()[1].span, 13u);
  ASSERT_EQ(args.items.size(), 1u);
  EXPECT_EQ(args.items[0].name->view(), "k");
}

TEST(Content, Styling) {
  Value t = text("x");
  EXPECT_EQ(style_content(t, {}).as_content().header, t.as_content().header);

  Value once = style_content(t, one_property(0.1));
  Value twice = style_content(once, one_property(0.2));
  ASSERT_TRUE(is_styled(twice));
  const Styles& list =
      static_cast<const StyledElem&>(*twice.as_content().header).styles.v.as_styles();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].property()->value->debug(), "20%");  // the later list first
  EXPECT_EQ(repr_string(twice), "styled(child: [x], ..)");
  // The first styled content is untouched (copy on write).
  EXPECT_EQ(static_cast<const StyledElem&>(*once.as_content().header).styles.v.as_styles().size(),
            1u);
  // Styled contents with equal children and different lists are equal.
  EXPECT_TRUE(value_equal(once, twice));

  Property p;
  p.element = &element_record<SequenceElem>();
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(true));
  Value styled = content_styled(once, p);
  EXPECT_EQ(static_cast<const StyledElem&>(*styled.as_content().header)
                .styles.v.as_styles()[0]
                .property()
                ->value->debug(),
            "true");
  // `once` is still held, so it is copied and keeps its one entry; content
  // held once changes in place, the new entry in front and the hash
  // computed again.
  EXPECT_EQ(static_cast<const StyledElem&>(*once.as_content().header).styles.v.as_styles().size(),
            1u);
  const ContentHeader* held_once = styled.as_content().header;
  Hash128 hash_before = content_data_hash(styled.as_content());
  Property q = p;
  q.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(false));
  Value restyled = content_styled(std::move(styled), q);
  EXPECT_EQ(restyled.as_content().header, held_once);
  EXPECT_NE(content_data_hash(restyled.as_content()), hash_before);
  const Styles& grown =
      static_cast<const StyledElem&>(*restyled.as_content().header).styles.v.as_styles();
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[0].property()->value->debug(), "false");
  EXPECT_EQ(grown[1].property()->value->debug(), "true");
  EXPECT_EQ(grown[2].property()->value->debug(), "10%");

  // Merging: outer entries first; merging an empty outer list changes nothing.
  Styles held = one_property(0.5);
  Styles shared = held;
  merge_styles(held, one_property(0.7));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].property()->value->debug(), "70%");
  EXPECT_EQ(held[1].hash(), shared[0].hash());
  EXPECT_EQ(shared.size(), 1u);
  Styles empty;
  merge_styles(empty, one_property(0.3));
  EXPECT_EQ(empty.size(), 1u);

  Styles marked = one_property(0.4);
  Styles unmarked = marked;
  Hash128 plain = marked[0].hash();
  mark_styles_outside(marked);
  EXPECT_TRUE(marked[0].property()->outside);
  EXPECT_FALSE(unmarked[0].property()->outside);
  EXPECT_NE(marked[0].hash(), plain);

  // Style chains hash by their links.
  Styles a = one_property(0.1), b = one_property(0.2);
  StyleChain outer(a);
  StyleChain chain = outer.chain(b);
  StyleChain same_outer(a);
  StyleChain same = same_outer.chain(b);
  Styles ab = a;
  merge_styles(ab, Styles());
  Styles both = b;
  merge_styles(both, a);
  StyleChain moved(both);
  auto hash_of = [](const StyleChain& c) {
    Hasher h;
    hash_style_chain(c, h);
    return h.finish();
  };
  EXPECT_EQ(hash_of(chain), hash_of(same));
  EXPECT_NE(hash_of(chain), hash_of(moved));

  // The styled element's construct glue.
  EngineContext e;
  Args args(3, {});
  args.push_positional(text("c"), 4);
  args.push_positional(Value::integer(1), 5);
  auto r = element_record<StyledElem>().construct(e, args);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message, "expected styles, found integer");
  EXPECT_EQ(r.error()[0].span, 5u);
}

// A link remembers its hash and hands it to the inner links hashed over it.
// Whatever the order of the reads, through copies, fresh inner links, a
// chain deeper than the room kept inline or several threads at once, every
// link hashes as a never-read chain of the same lists does, read from its
// outermost link inwards.
TEST(StyleChainHash, RememberedHashesAreEachLinksOwnWalk) {
  constexpr size_t n = 40;
  std::vector<Styles> lists(n);
  for (size_t i = 0; i < n; ++i)
    if (i % 3 != 1) lists[i] = one_property(0.01 * double(i));  // every third list empty
  auto build = [&](std::vector<StyleChain>& chains) {
    chains.clear();
    chains.reserve(n);
    for (size_t i = 0; i < n; ++i)
      chains.push_back(StyleChain(lists[i], i ? &chains[i - 1] : nullptr));
  };
  std::vector<StyleChain> reference;
  build(reference);
  std::vector<Hash128> want(n);
  for (size_t i = 0; i < n; ++i) want[i] = reference[i].hash();
  // Every link adds to the walk, an empty list too.
  EXPECT_EQ(std::set<Hash128>(want.begin(), want.end()).size(), n);

  std::vector<size_t> inner_first(n), scattered(n);
  for (size_t i = 0; i < n; ++i) {
    inner_first[i] = n - 1 - i;
    scattered[i] = (i * 17) % n;
  }
  for (const std::vector<size_t>& order : {inner_first, scattered}) {
    std::vector<StyleChain> chains;
    build(chains);
    const StyleChain early_copy = chains[n - 2];  // copied before anything was hashed
    for (size_t round = 0; round < 2; ++round)
      for (size_t i : order) EXPECT_EQ(chains[i].hash(), want[i]) << i;
    EXPECT_EQ(early_copy.hash(), want[n - 2]);
    const StyleChain late_copy = chains[5];
    EXPECT_EQ(late_copy.hash(), want[5]);
    EXPECT_EQ(chains[20].chain(lists[21]).hash(), want[21]);
    EXPECT_NE(chains[20].chain(lists[22]).hash(), want[21]);
    Hasher fed;
    hash_style_chain(chains[n - 1], fed);
    Hasher direct;
    direct.write_hash(want[n - 1]);
    EXPECT_EQ(fed.finish(), direct.finish());
  }

  std::vector<StyleChain> chains;
  build(chains);
  std::vector<Hash128> read(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < read.size(); ++t)
    threads.emplace_back([&, t] { read[t] = chains[n - 1 - (t % 3) * 7].hash(); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < read.size(); ++t) EXPECT_EQ(read[t], want[n - 1 - (t % 3) * 7]) << t;
}
