// The index of a frame's tags and links: which entries it keeps, in which
// order, and for which list it may be trusted.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orvel-layout/pages/tag_index.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::layout {
namespace {

using namespace orvel::library;

// An end tag without location or key, enough for the tests that look only at the order of the
// steps.
FrameItem tag() { return FrameItem::tag(make_rc<TagItem>(Tag{Tag::Kind::End, false, false, {}, {}, {}})); }
FrameItem link() { return FrameItem::link(make_rc<LinkItem>()); }
FrameItem tag_index_shape() { return FrameItem::shape(make_rc<Shape>()); }

// All items are placed at the origin, as these tests tell entries apart by kind or address and not
// by position.
Frame frame_of(std::initializer_list<FrameItem> items) {
  Frame f(Size{10, 10});
  for (const FrameItem& item : items) push_frame_item(f, {}, item);
  return f;
}
FrameItem tag_index_group(Frame inner) { return FrameItem::group(GroupItem(std::move(inner))); }

// One letter per step: O and C for a group's opening and closing, T, L.
std::string steps(const FrameTagIndex& index) {
  std::string out;
  // The step's number picks the letter, so the letters have to stay in the order of the enum's
  // values.
  for (const FrameTagIndex::Entry& e : index.steps)
    out += "OCTL"[static_cast<int>(e.step)];
  return out;
}

// A group leaves its two steps only if a tag or link lies somewhere inside it, at any depth. In
// "siblings" the first group gives OTC, the second holds just a shape and gives nothing, and the
// third gives OLTC, which makes OTCOLTC.
TEST(FrameTagIndex, KeepsTagsLinksAndTheGroupsAroundThem) {
  struct Case {
    const char* name;
    std::function<Frame()> frame;
    const char* steps;
  } cases[] = {
      {"empty", [] { return Frame(Size{1, 1}); }, ""},
      {"flat", [] { return frame_of({tag_index_shape(), tag(), tag_index_shape(), link(), tag()}); }, "TLT"},
      {"tagless group", [] { return frame_of({tag(), tag_index_group(frame_of({tag_index_shape(), tag_index_shape()}))}); }, "T"},
      {"tag in a group", [] { return frame_of({tag_index_shape(), tag_index_group(frame_of({tag_index_shape(), tag()}))}); },
       "OTC"},
      {"deepest only",
       [] { return frame_of({tag_index_group(frame_of({tag_index_shape(), tag_index_group(frame_of({link()}))}))}); }, "OOLCC"},
      {"tagless inside tagged",
       [] { return frame_of({tag_index_group(frame_of({tag_index_group(frame_of({tag_index_shape()})), tag()}))}); }, "OTC"},
      {"siblings",
       [] {
         return frame_of({tag_index_group(frame_of({tag()})), tag_index_group(frame_of({tag_index_shape()})),
                          tag_index_group(frame_of({link(), tag()}))});
       },
       "OTCOLTC"},
  };
  for (const Case& c : cases) {
    Frame f = c.frame();
    auto index = index_frame_tags(f);
    EXPECT_EQ(steps(*index), c.steps) << c.name;
    // An index describes the list it was made from, except that the index of an empty frame
    // describes nothing, not even that frame.
    EXPECT_EQ(index->describes(f), !f.empty()) << c.name;
  }
}

TEST(FrameTagIndex, StepsPointAtTheirEntriesInItemOrder) {
  Frame inner = frame_of({tag()});
  Frame f(Size{10, 10});
  push_frame_item(f, Point{1, 2}, tag());
  push_frame_item(f, Point{3, 4}, tag_index_group(inner));
  auto index = index_frame_tags(f);
  ASSERT_EQ(steps(*index), "TOTC");
  EXPECT_EQ(index->steps[0].entry, &f.entries()[0]);
  EXPECT_EQ(index->steps[1].entry, &f.entries()[1]);
  // The step points into the list of the group inside f, so the address is read through f. The
  // opening and closing steps both point at the group's own entry in the outer list.
  EXPECT_EQ(index->steps[2].entry, &f.entries()[1].item.as_group().frame.entries()[0]);
  EXPECT_EQ(index->steps[3].entry, &f.entries()[1]);
}

TEST(FrameTagIndex, AWriteAfterIndexingLeavesTheIndexedListAsItWas) {
  Frame f = frame_of({tag(), tag_index_shape()});
  auto index = index_frame_tags(f);
  // The copy shares the item list with f, and the index holds on to the same list.
  Frame copy = f;
  EXPECT_TRUE(index->describes(copy));
  const FrameEntry* first = &f.entries()[0];
  // The index shares the list, so even its one frame holder copies it first.
  f.items_mut().push_back({Point{}, tag()});
  // The write gave f a list of its own. The copy and the index keep the old one, with its 2 items
  // at their old address, so the pointers in the steps stay valid.
  EXPECT_FALSE(index->describes(f));
  EXPECT_TRUE(index->describes(copy));
  EXPECT_EQ(index->steps[0].entry, first);
  EXPECT_EQ(copy.entries().data(), first);
  EXPECT_EQ(copy.item_count(), 2u);
}

TEST(FrameTagIndex, TagStepsCarryWhatTheWalksRead) {
  const utils::Hash128 at{3, 4}, key{5, 6};
  auto located = [&](Value v) {
    content_set_location(v, Location{at});
    return v;
  };
  // The content is made unique before the label is written, so that the label does not reach other
  // values sharing it.
  auto labelled = [&](Value v) {
    v = located(std::move(v));
    make_content_unique(v)->label = 9;
    return v;
  };
  auto update = [](CounterKey k) {
    return counter_update_content(std::move(k), CounterUpdate::of_set(CounterState{2}),
                                  kDetachedSpan);
  };
  // A step counts as located only if its tag is introspectable and has a location; an end tag
  // brings its own, a start tag takes it from its content. Whether it updates the page counter
  // does not depend on either: the "page update" case is neither introspectable nor located.
  struct Case {
    const char* name;
    Tag tag;
    bool located, page_update;
  } cases[] = {
      {"end", Tag{Tag::Kind::End, true, false, {}, Location{at}, key}, true, false},
      {"end outside introspection", Tag{Tag::Kind::End, false, false, {}, Location{at}, key},
       false, false},
      {"start", Tag{Tag::Kind::Start, true, false, located(metadata_content(Value::integer(1))), {}, {}},
       true, false},
      {"start without a location",
       Tag{Tag::Kind::Start, true, false, metadata_content(Value::integer(1)), {}, {}}, false, false},
      {"page update", Tag{Tag::Kind::Start, false, false, update(CounterKey::page()), {}, {}}, false,
       true},
      {"located page update",
       Tag{Tag::Kind::Start, true, false, located(update(CounterKey::page())), {}, {}}, true, true},
      {"other counter", Tag{Tag::Kind::Start, false, false, update(CounterKey::str("x")), {}, {}},
       false, false},
      {"labelled start", Tag{Tag::Kind::Start, true, false, labelled(metadata_content(Value::integer(1))), {}, {}},
       true, false},
  };
  for (const Case& c : cases) {
    Frame f(Size{1, 1});
    push_frame_item(f, {}, FrameItem::tag(make_rc<TagItem>(c.tag)));
    auto index = index_frame_tags(f);
    ASSERT_EQ(index->steps.size(), 1u) << c.name;
    const FrameTagIndex::Entry& step = index->steps[0];
    EXPECT_EQ(step.kind, c.tag.kind) << c.name;
    EXPECT_EQ(step.introspectable, c.tag.introspectable) << c.name;
    EXPECT_EQ(step.located, c.located) << c.name;
    EXPECT_EQ(step.page_update, c.page_update) << c.name;
    // Holds the positions of the updating steps within the index, so the frame's single step
    // appears as 0.
    EXPECT_EQ(index->page_updates, c.page_update ? std::vector<uint32_t>{0} : std::vector<uint32_t>{})
        << c.name;
    // Location, key, content and label are checked only for located steps; nothing is expected of
    // them otherwise.
    if (!c.located) continue;
    EXPECT_EQ(step.location, at) << c.name;
    if (c.tag.kind == Tag::Kind::End) {
      EXPECT_EQ(step.key, key) << c.name;
    } else {
      // Compares the headers by address: the step refers to the tag's own content and not to an
      // equal copy.
      EXPECT_EQ(step.content.as_content().header, c.tag.content.as_content().header) << c.name;
      EXPECT_EQ(step.label, c.tag.content.as_content().header->label) << c.name;
    }
  }
}

TEST(FrameTagIndex, GroupsNestedAnyDepth) {
  Frame nested = frame_of({tag()});
  for (int depth = 0; depth < 100'000; ++depth) nested = frame_of({tag_index_group(std::move(nested))});
  auto index = index_frame_tags(nested);
  // Each of the 100,000 groups gives an opening and a closing step, and the tag gives one more: 2
  // * 100,000 + 1.
  EXPECT_EQ(index->steps.size(), 200'001u);
  // Released first because it shares the lists. While it held them, items_mut below would work on
  // copies and the original chain would still be whole when the index let go of it.
  index.reset();
  // Taken apart from the outside in, so that dropping it does not recurse
  // once per level.
  while (!nested.empty()) {
    Frame inner;
    for (FrameEntry& e : nested.items_mut())
      if (e.item.kind() == FrameItem::Kind::Group) inner = std::move(e.item.group_mut().frame);
    nested = std::move(inner);
  }
}

}  // namespace
}  // namespace orvel::layout
