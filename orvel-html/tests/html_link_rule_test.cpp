/*
 * Runs the HTML show rules for links, lists, terms and raw text on hand-built elements and
 * inspects the HTML elements they return, together with the rounding of natural image sizes. The
 * link test feeds a stub introspector with paths and anchors, hands it to the rule through the
 * engine context, and compares either the href or the error. The list and terms tests first unwrap
 * the block that those rules put around their element. The helpers cast without checking, so a
 * test has to confirm that the rule succeeded before it looks inside.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/model/link.h"
#include "text.h"
#include "body_of.h"

using namespace orvel::library;
using namespace orvel::html;
using orvel::utils::pico_constant;

namespace {

constexpr SpanBits kLinkSpan = 0x4321;
// The two locations differ in their low hash word, which is the sole key Documents uses, so their
// entries cannot collide.
const Location kOwn{Hash128{1, 1}};
const Location kDest{Hash128{2, 2}};

// Answers only which document holds a location and which anchor it has.
class Documents final : public EmptyIntrospector {
 public:
  std::map<uint64_t, Str> paths;
  std::map<uint64_t, Str> anchors;
  std::optional<Str> document_of_location(Location l) const override { return find(paths, l); }
  std::optional<Str> location_anchor(Location l) const override { return find(anchors, l); }

 private:
  static std::optional<Str> find(const std::map<uint64_t, Str>& m, Location l) {
    auto it = m.find(l.hash.lo);
    // A location without an entry yields nullopt, which is how a case says "in no document" or
    // "has no anchor".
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
  // The link needs its own location as well as its destination, because a relative href depends on
  // the document the link itself sits in.
  link.location = kOwn;
  Value v = make_content(std::move(link));
  v.set_span(kLinkSpan);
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
  // Two ends in the same document, or both in none, need just the fragment. From /a/b/page.html to
  // /a/c/other.html the path climbs out of b and enters c, giving "../c/other.html#x". Having just
  // one end in a document is an error, with a different message for each side.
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
    // The engine keeps the address of the local, so tracked has to stay alive until the rule has
    // returned.
    engine.introspector = &tracked;
    auto out = html_show_rule_link(link_to_location(), engine, {});
    ASSERT_EQ(out.ok(), c.ok);
    if (!c.ok) {
      ASSERT_EQ(out.error().size(), 1u);
      EXPECT_EQ(out.error()[0].message.view(), c.href_or_error);
      // The error carries the span set on the link, so the message points at the link in the
      // source.
      EXPECT_EQ(out.error()[0].span, kLinkSpan);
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

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.4999 drops to 2. NaN
// becomes 0, and values beyond the int64 range clamp to its nearer end instead of overflowing.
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

namespace {

using orvel::html::testing::text;

// Wraps the bodies as Item contents in one ListElem, in the given order; no bodies give a list
// without children.
template <class Item>
Value list_of(std::initializer_list<const char*> bodies) {
  orvel::library::ListElem list;
  for (const char* b : bodies) {
    Item item;
    item.body = ContentValue{text(b)};
    list.children.items.push_back(make_content(std::move(item)));
  }
  return make_content(std::move(list));
}

// The HTML element inside the block wrapper a rule returned.
const Value& wrapped(const Value& out) {
  // The cast is unchecked and the body is dereferenced directly, so the value must be a block with
  // a body. The result refers into that block, so out must outlive it.
  const auto& block = static_cast<const BlockElem&>(*out.as_content().header);
  return block_contents_content(**block.body).v;
}

using orvel::html::testing::body_of;

TEST(HtmlListRules, ItemsAreOneElementASequenceOrNothing) {
  EngineContext engine;
  struct Case {
    std::initializer_list<const char*> items;
    bool sequence;
    bool empty;
  };
  // Three items are joined into a sequence, a single item stands directly as the body, and no
  // items leave the shared empty content.
  for (const Case& c : {Case{{"a", "b", "c"}, true, false}, Case{{"only"}, false, false},
                        Case{{}, false, true}}) {
    auto out = html_show_rule_list(list_of<ListItem>(c.items), engine, {});
    ASSERT_TRUE(out.ok());
    const Value& ul = wrapped(*out);
    EXPECT_EQ(html_elem_of(ul).tag, pico_constant("ul"));
    const Value& body = body_of(ul);
    if (c.empty) {
      // Comparing headers asks for the very same empty content, not merely something that looks
      // empty.
      EXPECT_EQ(body.as_content().header, empty_content().as_content().header);
    } else {
      EXPECT_EQ(is_sequence(body), c.sequence);
      if (!c.sequence) {
        EXPECT_EQ(html_elem_of(body).tag, pico_constant("li"));
      }
    }
  }
}

// A one-item list has no sequence, but one term produces two elements, so its body is still a
// sequence.
TEST(HtmlListRules, OneTermIsStillASequenceOfTermAndDetails) {
  TermsElem terms;
  TermItem item;
  item.term = ContentValue{text("t")};
  item.description = ContentValue{text("d")};
  terms.children.items.push_back(make_content(std::move(item)));
  EngineContext engine;
  auto out = html_show_rule_terms(make_content(std::move(terms)), engine, {});
  ASSERT_TRUE(out.ok());
  const Value& body = body_of(wrapped(*out));
  ASSERT_TRUE(is_sequence(body));
}

TEST(HtmlRawRule, NoLinesGiveAnEmptyCode) {
  EngineContext engine;
  auto out = html_show_rule_raw(make_content(RawElem()), engine, {});
  ASSERT_TRUE(out.ok());
  // The element is read straight from the result, without wrapped(), because here the rule returns
  // the code element without a block around it.
  EXPECT_EQ(html_elem_of(*out).tag, pico_constant("code"));
  EXPECT_FALSE(html_elem_of(*out).attrs.has_value());
  EXPECT_EQ(body_of(*out).as_content().header, empty_content().as_content().header);
}

}  // namespace
