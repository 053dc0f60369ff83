#include <gtest/gtest.h>

#include <map>
#include <string>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/link.h"

using namespace orvel::library;
using namespace orvel::html;
using orvel::utils::pico_constant;

namespace {

constexpr SpanBits kSpan = 0x4321;
const Location kOwn{Hash128{1, 1}};
const Location kDest{Hash128{2, 2}};

// Answers only which document holds a location and which anchor it has.
class Documents final : public Introspector {
 public:
  std::map<uint64_t, Str> paths;
  std::map<uint64_t, Str> anchors;
  ContentMatches query(const Selector&) const override { return {}; }
  std::optional<Value> query_first(const Selector&) const override { return std::nullopt; }
  IntrospectResult<Value> query_unique(const Selector&) const override {
    return support::err(Str(""));
  }
  IntrospectResult<Value> query_label(uint64_t) const override {
    return support::err(Str(""));
  }
  ContentMatches query_labelled() const override { return {}; }
  uint64_t query_count_before(const Selector&, Location) const override { return 0; }
  uint64_t label_count(uint64_t) const override { return 0; }
  std::optional<Location> keyed_location(Hash128, Location) const override { return std::nullopt; }
  uint64_t pages() const override { return 0; }
  std::optional<uint64_t> page(Location) const override { return std::nullopt; }
  PositionAnswer position(Location) const override { return std::monostate{}; }
  const Numbering* page_numbering(Location) const override { return nullptr; }
  const Value* page_supplement(Location) const override { return nullptr; }
  std::optional<Str> document_of_location(Location l) const override { return find(paths, l); }
  std::optional<Location> location_detail(Location) const override { return std::nullopt; }
  std::optional<Str> location_anchor(Location l) const override { return find(anchors, l); }

 private:
  static std::optional<Str> find(const std::map<uint64_t, Str>& m, Location l) {
    auto it = m.find(l.hash.lo);
    return it == m.end() ? std::nullopt : std::optional<Str>(it->second);
  }
};

Value link_to_location() {
  LinkElem link;
  Destination d;
  d.kind = Destination::Kind::Location;
  d.location = kDest;
  link.dest.dest = d;
  link.body = ContentValue{text_element_content(Str("go"))};
  link.location = kOwn;
  Value v = make_content(std::move(link));
  v.set_span(kSpan);
  return v;
}

TEST(HtmlLinkRule, LocationLinksFollowTheDocumentsOfBothEnds) {
  struct Case {
    const char* own;   // nullptr: in no document
    const char* dest;
    const char* anchor;
    const char* href_or_error;
    bool ok;
  };
  const Case cases[] = {
      {nullptr, nullptr, "x", "#x", true},
      {"/a/b/page.html", "/a/b/page.html", "x", "#x", true},
      {"/a/b/page.html", "/a/c/other.html", "x", "../c/other.html#x", true},
      {"/a/b/page.html", nullptr, "x", "link destination is not within a document", false},
      {nullptr, "/a/c/other.html", "x", "failed to resolve cross-link", false},
      {nullptr, nullptr, nullptr, "failed to determine link anchor", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href_or_error);
    Documents docs;
    if (c.own) docs.paths[kOwn.hash.lo] = Str(c.own);
    if (c.dest) docs.paths[kDest.hash.lo] = Str(c.dest);
    if (c.anchor) docs.anchors[kDest.hash.lo] = Str(c.anchor);
    const TrackedIntrospector tracked(docs);
    EngineContext engine;
    engine.introspector = &tracked;
    auto out = html_show_rule_link(link_to_location(), engine, {});
    ASSERT_EQ(out.ok(), c.ok);
    if (!c.ok) {
      ASSERT_EQ(out.error().size(), 1u);
      EXPECT_EQ(out.error()[0].message.view(), c.href_or_error);
      EXPECT_EQ(out.error()[0].span, kSpan);
      continue;
    }
    const HtmlElem& a = html_elem_of(*out);
    EXPECT_EQ(a.tag, pico_constant("a"));
    ASSERT_TRUE(a.attrs.has_value());
    ASSERT_EQ(a.attrs->list.size(), 1u);
    EXPECT_EQ(a.attrs->list[0].name, pico_constant("href"));
    EXPECT_EQ(a.attrs->list[0].value.view(), c.href_or_error);
  }
}

TEST(HtmlImageRule, NaturalSizesRoundHalvesAwayAndSaturate) {
  EXPECT_EQ(html_natural_size(640), 640);
  EXPECT_EQ(html_natural_size(2.5), 3);
  EXPECT_EQ(html_natural_size(-2.5), -3);
  EXPECT_EQ(html_natural_size(2.4999), 2);
  EXPECT_EQ(html_natural_size(std::nan("")), 0);
  EXPECT_EQ(html_natural_size(1e300), INT64_MAX);
  EXPECT_EQ(html_natural_size(-1e300), INT64_MIN);
  EXPECT_EQ(html_natural_size(INFINITY), INT64_MAX);
}

}  // namespace
