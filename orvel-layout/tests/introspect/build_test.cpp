// The introspector built from finished pages: what is listed, in which
// order, and where.
#include <gtest/gtest.h>

#include <cmath>

#include "orvel-layout/introspect/build.h"
#include "orvel-layout/pages/tag_index.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-utils/parallel.h"

namespace orvel::layout {
namespace {

using namespace orvel::library;

Location loc(uint64_t n) { return Location{utils::Hash128{n, n}}; }

Value element(uint64_t n) {
  Value v = metadata_content(Value::integer(static_cast<int64_t>(n)));
  content_set_location(v, loc(n));
  return v;
}

FrameItem start(uint64_t n, bool introspect = true) {
  return FrameItem::tag(make_rc<TagItem>(Tag{Tag::Kind::Start, introspect, false, element(n), {}, {}}));
}
FrameItem end(uint64_t n, bool introspect = true) {
  return FrameItem::tag(
      make_rc<TagItem>(Tag{Tag::Kind::End, introspect, false, {}, loc(n), utils::Hash128{7, n}}));
}

Page page_of(Frame frame) {
  Page p;
  p.frame = std::move(frame);
  p.supplement = empty_content();
  return p;
}

Frame build_group(Frame inner, std::optional<uint64_t> parent, Transform t = {}) {
  inner.kind = FrameKind::Hard;
  GroupItem g(std::move(inner));
  g.transform = t;
  if (parent) g.parent = FrameParent{loc(*parent), false};
  Frame outer(Size{100, 100});
  push_frame_item(outer, Point{10, 20}, FrameItem::group(std::move(g)));
  return outer;
}

// Each listed element's number and page, in order.
std::string listed(const DocumentIntrospector& doc) {
  std::string out;
  for (const Value& v : doc.query(Selector::elem(&element_record<MetadataElem>()))) {
    Location at = *v.as_content().header->location;
    out += std::to_string(at.hash.lo) + "@" + std::to_string(*doc.page(at)) + " ";
  }
  return out;
}

TEST(IntrospectorBuild, ListsElementsOnceInTheirOrderWithInsertionsAfterTheirParent) {
  Frame first(Size{100, 100});
  push_frame_item(first, {}, start(1));
  push_frame_item(first, {}, end(1));
  // A float of element 2, laid out before element 2 itself appears.
  Frame floated(Size{10, 10});
  push_frame_item(floated, {}, start(3));
  push_frame_item(floated, {}, end(3));
  Frame with_float = build_group(floated, 2);
  first.items_mut().push_back(with_float.entries()[0]);
  push_frame_item(first, {}, start(2));
  push_frame_item(first, {}, end(2));
  // Content of an element that never starts is dropped.
  Frame orphan(Size{10, 10});
  push_frame_item(orphan, {}, start(5));
  first.items_mut().push_back(build_group(orphan, 9).entries()[0]);

  Frame second(Size{100, 100});
  push_frame_item(second, {}, start(1));  // a repeated header: not again
  push_frame_item(second, {}, start(4, false));
  push_frame_item(second, {}, end(4, false));
  push_frame_item(second, {}, start(6));
  push_frame_item(second, {}, end(6));

  std::vector<Page> pages{page_of(first), page_of(second)};
  auto doc = build_document_introspector(pages);
  EXPECT_EQ(listed(*doc), "1@1 2@1 3@1 6@2 ");
  EXPECT_EQ(doc->pages(), 2u);
  // Tags outside introspection leave nothing, not even a key.
  EXPECT_FALSE(doc->keyed_location(utils::Hash128{7, 4}, loc(4)));
  EXPECT_EQ(doc->keyed_location(utils::Hash128{7, 6}, loc(6)), loc(6));
}

TEST(IntrospectorBuild, PositionsPassThroughGroupTransforms) {
  Frame inner(Size{10, 10});
  push_frame_item(inner, Point{5, 5}, start(1));
  push_frame_item(inner, Point{5, 5}, end(1));
  Frame scaled = build_group(inner, std::nullopt, Transform::scale(2, 3));
  std::vector<Page> pages{page_of(scaled)};
  auto doc = build_document_introspector(pages);
  auto at = std::get<PagedPosition>(doc->position(loc(1)));
  EXPECT_EQ(at, (PagedPosition{1, 20, 35}));

  // An infinite scale counts as 0 rather than carrying the point away.
  std::vector<Page> alone{page_of(build_group([] {
    Frame f(Size{10, 10});
    push_frame_item(f, Point{5, 5}, start(2));
    return f;
  }(), std::nullopt, Transform::scale(INFINITY, 1)))};
  auto inf = build_document_introspector(alone);
  EXPECT_EQ(std::get<PagedPosition>(inf->position(loc(2))), (PagedPosition{1, 10, 25}));
}

TEST(IntrospectorBuild, LinkTargetsAndNoPages) {
  Frame f(Size{10, 10});
  auto link = make_rc<LinkItem>();
  link->dest.kind = Destination::Kind::Location;
  link->dest.location = loc(3);
  push_frame_item(f, {}, FrameItem::link(link));
  std::vector<Page> pages{page_of(f)};
  auto doc = build_document_introspector(pages);
  EXPECT_TRUE(doc->is_link_target(loc(3)));
  EXPECT_FALSE(doc->is_link_target(loc(4)));
  EXPECT_EQ(build_document_introspector({})->pages(), 1u);
}

// What spans pages: an insertion laid out pages before or after its
// element follows the element, an element met again counts once, with one
// worker or many.
TEST(IntrospectorBuild, InsertionsAndRepeatsAcrossManyPages) {
  auto insertion = [](uint64_t n, uint64_t parent) {
    Frame inner(Size{10, 10});
    push_frame_item(inner, {}, start(n));
    push_frame_item(inner, {}, end(n));
    return build_group(inner, parent).entries()[0];
  };
  std::vector<Page> pages;
  std::string expected;
  for (uint64_t n = 1; n <= 60; ++n) {
    Frame f(Size{100, 100});
    push_frame_item(f, {}, start(n));
    push_frame_item(f, {}, end(n));
    if (n == 10) f.items_mut().push_back(insertion(100, 30));  // its element comes later
    if (n == 40) f.items_mut().push_back(insertion(101, 2));   // its element came earlier
    if (n == 50) push_frame_item(f, {}, start(5));             // met again: not listed
    pages.push_back(page_of(std::move(f)));
    expected += std::to_string(n) + "@" + std::to_string(n) + " ";
    if (n == 2) expected += "101@40 ";
    if (n == 30) expected += "100@10 ";
  }
  EXPECT_EQ(listed(*build_document_introspector(pages)), expected);
  // Pages found on ahead of the build (here every third one, the insertions'
  // pages among them) give the same list.
  std::vector<PageFindings> ahead(pages.size());
  for (size_t i = 0; i < pages.size(); i += 3) ahead[i] = find_on_page(pages[i].frame, nullptr);
  EXPECT_EQ(listed(*build_document_introspector(pages, {}, ahead)), expected);
  utils::SerialJobs one_worker;
  EXPECT_EQ(listed(*build_document_introspector(pages)), expected);
}

// An element met twice counts where the walk met it first, page by page
// and item by item, whether that was inside a group laid out for another
// element or not; the pages between keep the two finds in different jobs.
TEST(IntrospectorBuild, AnElementMetAgainCountsWhereItWasFirstMet) {
  auto laid_out_for = [](uint64_t parent, uint64_t n) {
    Frame inner(Size{10, 10});
    push_frame_item(inner, {}, start(n));
    return build_group(inner, parent).entries()[0];
  };
  auto direct = [](uint64_t n) { return FrameEntry{Point{}, start(n)}; };
  struct Case {
    const char* name;
    std::vector<FrameEntry> first, later;  // page 1 and page 20
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"first in a group, then directly", {laid_out_for(2, 3), direct(2)}, {direct(3)}, "2@1 3@1 "},
      {"first directly, then in a group", {direct(3)}, {direct(2), laid_out_for(2, 3)}, "3@1 2@20 "},
      {"both on one page, direct first", {direct(3), laid_out_for(1, 3), direct(1)}, {}, "3@1 1@1 "},
      {"both on one page, group first", {laid_out_for(1, 3), direct(3), direct(1)}, {}, "1@1 3@1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages;
    for (size_t i = 0; i < 24; ++i) {
      Frame f(Size{100, 100});
      for (const FrameEntry& e : i == 0 ? c.first : i == 19 ? c.later : std::vector<FrameEntry>{})
        f.items_mut().push_back(e);
      pages.push_back(page_of(std::move(f)));
    }
    EXPECT_EQ(listed(*build_document_introspector(pages)), c.expected);
    utils::SerialJobs one_worker;
    EXPECT_EQ(listed(*build_document_introspector(pages)), c.expected);
  }
}

// Everything the tests above read from an introspector, for elements 1–9.
std::string everything(const DocumentIntrospector& doc) {
  std::string out = listed(doc);
  for (uint64_t n = 1; n <= 9; ++n) {
    PositionAnswer position = doc.position(loc(n));
    if (auto* at = std::get_if<PagedPosition>(&position))
      out += std::to_string(n) + ":" + std::to_string(at->page) + "," + std::to_string(at->x) +
             "," + std::to_string(at->y) + " ";
    if (doc.is_link_target(loc(n))) out += "link" + std::to_string(n) + " ";
    if (doc.keyed_location(utils::Hash128{7, n}, loc(n))) out += "key" + std::to_string(n) + " ";
  }
  return out;
}

TEST(IntrospectorBuild, IndexedBodiesListWhatTheWalkLists) {
  auto tagged = [](uint64_t n, Point at) {
    Frame f(Size{50, 50});
    push_frame_item(f, at, start(n));
    push_frame_item(f, at, end(n));
    return f;
  };
  Frame floated = build_group(tagged(3, Point{1, 1}), 2, Transform::scale(2, 3));
  push_frame_item(floated, Point{4, 4}, start(2));
  push_frame_item(floated, Point{4, 4}, end(2));
  Frame empty_parent = build_group(Frame(Size{1, 1}), 5);
  Frame orphan = build_group(tagged(6, Point{2, 2}), 9);
  Frame deep = tagged(7, Point{0.1, 0.2});
  for (int i = 0; i < 5; ++i) deep = build_group(deep, std::nullopt, Transform{0.8, 0.6, -0.6, 0.8, 0.7, 1.3});
  auto link = make_rc<LinkItem>();
  link->dest.kind = Destination::Kind::Location;
  link->dest.location = loc(8);
  push_frame_item(deep, Point{3, 3}, FrameItem::link(link));
  push_frame_item(deep, Point{3, 3}, start(1, false));

  for (const Frame& body : {floated, empty_parent, orphan, deep, tagged(4, Point{9, 9})}) {
    // The body as the page itself, and as a finished page holds it: one
    // group among the page's own tags.
    std::vector<Page> alone{page_of(body)};
    Frame page(Size{100, 100});
    push_frame_item(page, {}, start(1));
    Frame grouped = body;
    grouped.kind = FrameKind::Hard;
    push_child_frame(page, Point{7.3, 11.9}, grouped);
    push_frame_item(page, {}, end(1));
    std::vector<Page> within{page_of(page), page_of(body)};

    std::vector<std::shared_ptr<const FrameTagIndex>> indexes{index_frame_tags(body)};
    std::string walked = everything(*build_document_introspector(alone));
    EXPECT_EQ(everything(*build_document_introspector(alone, indexes)), walked);
    walked = everything(*build_document_introspector(within));
    EXPECT_EQ(everything(*build_document_introspector(within, indexes)), walked);
    // Made whole rather than grown: gcc -O2 misreads growing the list of one.
    indexes = {indexes.front(), index_frame_tags(body)};
    EXPECT_EQ(everything(*build_document_introspector(within, indexes)), walked);
  }
}

// A frame whose list others hold too (as the memo holds a page given
// again) is walked once and its findings are copied to each build: builds
// that number it differently, drop its repeated element or not, or read
// its list through an index list what a build walking every page lists;
// a list changed after the walk is walked again.
TEST(IntrospectorBuild, FindingsOfAFrameSeenAgainAreThoseOfItsWalk) {
  auto frame_of = [](std::vector<uint64_t> ns) {
    Frame f(Size{100, 100});
    for (uint64_t n : ns) {
      push_frame_item(f, Point{1, static_cast<double>(n)}, start(n));
      push_frame_item(f, {}, end(n));
    }
    return f;
  };
  const Frame a = frame_of({1, 2});
  const Frame b = frame_of({2, 3});  // 2 again: it counts where it was met first
  Frame changed = a;
  changed.items_mut().push_back(FrameEntry{Point{}, start(4)});
  struct Case {
    const char* name;
    std::vector<const Frame*> order;
    bool indexed;
  };
  const std::vector<Case> cases = {
      {"a, b", {&a, &b}, false},           {"b, a", {&b, &a}, false},
      {"a, b, indexed", {&a, &b}, true},   {"b, a, b, indexed", {&b, &a, &b}, true},
      {"changed after a", {&a, &changed}, false},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round ? ", again" : ""));
      std::vector<Page> pages;
      std::vector<std::shared_ptr<const FrameTagIndex>> bodies;
      for (const Frame* f : c.order) {
        pages.push_back(page_of(*f));
        bodies.push_back(c.indexed ? index_frame_tags(*f) : nullptr);
      }
      const std::string walked = listed(*build_document_introspector(pages));
      std::vector<PageFindings> ahead;
      for (size_t i = 0; i < pages.size(); ++i) ahead.push_back(find_on_shared_page(pages[i].frame, bodies[i]));
      auto doc = build_document_introspector(pages, bodies, ahead);
      EXPECT_EQ(listed(*doc), walked);
      EXPECT_EQ(std::get<PagedPosition>(doc->position(loc(2))).y, 2);
    }
}

// The introspector files its elements where the walks found them, so it
// must keep what they live in: pages, their indices and the findings made
// ahead all go before it is asked. Labels are read there too.
TEST(IntrospectorBuild, TheIntrospectorKeepsWhatItsElementsLiveIn) {
  enum class Way { Walked, Indexed, FoundAhead, PagesShared };
  for (Way way : {Way::Walked, Way::Indexed, Way::FoundAhead, Way::PagesShared}) {
    SCOPED_TRACE(static_cast<int>(way));
    Rc<DocumentIntrospector> doc;
    {
      Value labelled = element(2);
      make_content_unique(labelled)->label = 42;
      Frame f(Size{100, 100});
      push_frame_item(f, {}, start(1));
      push_frame_item(f, {}, end(1));
      push_frame_item(f, Point{3, 4},
                      FrameItem::tag(make_rc<TagItem>(Tag{Tag::Kind::Start, true, false, labelled, {}, {}})));
      push_frame_item(f, {}, end(2));
      std::vector<Page> pages{page_of(std::move(f))};
      std::vector<std::shared_ptr<const FrameTagIndex>> bodies{
          way == Way::Walked ? nullptr : index_frame_tags(pages[0].frame)};
      std::vector<PageFindings> ahead;
      if (way == Way::FoundAhead || way == Way::PagesShared) ahead.push_back(find_on_shared_page(pages[0].frame, bodies[0]));
      if (way == Way::PagesShared)
        doc = build_document_introspector(std::make_shared<const std::vector<Page>>(std::move(pages)),
                                          std::move(bodies), ahead);
      else
        doc = build_document_introspector(pages, bodies, ahead);
    }
    EXPECT_EQ(listed(*doc), "1@1 2@1 ");
    auto found = doc->query_label(42);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found->as_content().header->location, loc(2));
    EXPECT_EQ(doc->label_count(42), 1u);
    EXPECT_EQ(doc->query_labelled().size(), 1u);
  }
}

}  // namespace
}  // namespace orvel::layout
