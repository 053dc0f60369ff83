// The build pass of the tag tree over hand-built frames: which groups the
// tagged elements open, the repair of overlapping tags, logical children,
// heading titles and the checks after the walk.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/repeat.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/model/title.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/tags/build_groups.h"

using namespace orvel::pdf;
namespace lib = orvel::library;
using lib::Value;

namespace {

// Gives every element its own location, as realization would.
Value located_content(Value v) {
  // The counter lives for the whole test process, so no two elements made here share a location,
  // even across tests. Tests must therefore fetch a location with location_of and never write one
  // down as a number.
  static uint64_t next = 1;
  lib::make_content_unique(v)->location = lib::Location{{next++, 0x7a67}};
  return v;
}
// The span is set last, on the finished value, and stays detached unless a test wants to check
// which element an error points at.
template <class E>
Value located_elem(E elem, lib::SpanBits span = lib::kDetachedSpan) {
  Value v = located_content(lib::make_content(std::move(elem)));
  v.set_span(span);
  return v;
}

Value text() { return lib::text_element_content("x"); }

Value par(lib::SpanBits span = lib::kDetachedSpan) {
  lib::ParElem p;
  p.body.v = text();
  return located_elem(std::move(p), span);
}
Value strong() {
  lib::StrongElem s;
  s.body.v = text();
  return located_elem(std::move(s));
}
// The span has no default here because the link test checks that the error points at the link
// rather than at the paragraph around it.
Value link(lib::SpanBits span) {
  lib::LinkElem l;
  l.body.v = text();
  return located_elem(std::move(l), span);
}
Value artifact(std::optional<lib::ArtifactKind> kind) { return located_content(lib::artifact_content(kind, text())); }
Value marker(lib::PdfMarkerTagKind kind) { return located_content(lib::pdf_marker_tag(kind, text())); }
// Span 33 is fixed here and expected again by the "float opened twice" case in ErrorsAfterTheWalk,
// so both must change together.
Value floating(bool is_float) {
  lib::PlaceElem p;
  p.float_ = is_float;
  p.body.v = text();
  return located_elem(std::move(p), 33);
}
// Level 3 and the default span 21 come back as literals in HeadingLevelAndTitle, which reads them
// from the prepared tag and from the collected error.
Value heading_elem(Value body, lib::SpanBits span = 21) {
  lib::HeadingElem h;
  h.level = lib::Smart<lib::PositiveInt>::of({3});
  h.body.v = std::move(body);
  return located_elem(std::move(h), span);
}

// The empty text comes first so that the inner value is neither the whole body nor its first
// child; a search for it has to look inside the sequence.
Value nested(const Value& inner) {
  orvel::utils::EcoVec<Value> items;
  items.push_back(lib::text_element_content(""));
  items.push_back(inner);
  return lib::content_sequence(std::move(items));
}

// Reads the location without checking that there is one, so the element must have gone through
// located_content or located_elem first.
lib::Location location_of(const Value& elem) { return *elem.as_content().header->location; }

// A frame assembled item by item.
class Page {
 public:
  // A start tag carries the element itself, an end tag only its location. The two are paired by
  // that location, so pass the same Value to both.
  Page& start(const Value& elem, bool tagged = true) {
    lib::Tag t;
    t.kind = lib::Tag::Kind::Start;
    t.tagged = tagged;
    t.content = elem;
    return item(lib::FrameItem::tag(orvel::utils::make_rc<lib::TagItem>(std::move(t))));
  }
  // Nothing checks that the element is open or innermost. Tests rely on this to write ends in the
  // wrong order and so produce overlapping tags.
  Page& end(const Value& elem, bool tagged = true) {
    lib::Tag t;
    t.kind = lib::Tag::Kind::End;
    t.tagged = tagged;
    t.location = location_of(elem);
    return item(lib::FrameItem::tag(orvel::utils::make_rc<lib::TagItem>(std::move(t))));
  }
  // Leaves nothing drawn between the two tags, for tests that only care which group an element
  // opens.
  Page& wrap(const Value& elem) { return start(elem).end(elem); }
  Page& shape() { return item(lib::FrameItem::shape(orvel::utils::make_rc<lib::Shape>())); }
  // Takes the inner page by value and moves its frame into the item. Without a parent it is a
  // plain nested frame; with one, its content belongs logically to the element at that location,
  // which may lie on another page.
  Page& group(Page inner, std::optional<lib::FrameParent> parent = std::nullopt) {
    lib::GroupItem g(std::move(inner.frame));
    g.parent = parent;
    return item(lib::FrameItem::group(std::move(g)));
  }
  lib::Frame frame{lib::Size{100, 100}};

 private:
  // Every item lands at the origin, since these tests look at the order of items and not at their
  // positions.
  Page& item(lib::FrameItem i) {
    lib::push_frame_item(frame, {}, std::move(i));
    return *this;
  }
};

// Keeps the builder next to the result so that a test can read the groups, sequence, breaks and
// collected errors after the passes have run.
struct Built {
  PdfExportOptions options;
  std::unique_ptr<TagTreeBuilder> builder;
  lib::SourceResult<void> result;
};

// All pages go through one builder, so group ids and the sequence run on from page to page. The
// first page that fails ends the build, and its error is the one returned.
Built build(std::vector<Page> pages, bool ua1 = false) {
  Built out;
  out.options.standards.ua1 = ua1;
  out.builder = std::make_unique<TagTreeBuilder>(out.options);
  for (Page& p : pages) {
    out.result = build_groups_in_frame(*out.builder, p.frame);
    if (!out.result.ok()) return out;
  }
  // Runs only after every page was walked without error, because a logical child may precede or
  // follow its parent and an open group may still be closed on a later page.
  out.result = finish_tag_tree_build(*out.builder);
  return out;
}

// Gives an empty string on success, so it can also be streamed into an assertion message. Only the
// first diagnostic is read.
std::string first_build_message(const Built& b) {
  return b.result.ok() ? "" : std::string(b.result.error()[0].message.view());
}
// Joins the hints in order with " | " between them, so one string comparison checks their number,
// order and text; no hints give an empty string.
std::string hints(const lib::Diagnostic& d) {
  std::string out;
  for (const auto& h : d.hints) out += (out.empty() ? "" : " | ") + std::string(h.text.view());
  return out;
}

// The reference points into the builder that the Built owns and is valid only as long as that
// Built lives.
const TagGroup& group(const Built& b, TagGroupId id) { return b.builder->groups.get(id); }

}  // namespace

TEST(TagTreeBuild, UntaggedContentLeavesTheRootAlone) {
  lib::BoxElem box;
  const Value b1 = located_elem(box);
  const Value hidden = artifact(std::nullopt);
  Page page;
  // Four tags count here, two for each wrap of the box, which with the initial root makes the five
  // zeros expected below. The artifact would open a group, but its tags are marked as not tagged
  // and add neither a group nor an entry.
  page.shape().wrap(b1).start(hidden, false).shape().end(hidden, false).group(Page().wrap(b1));
  Built built = build({std::move(page)});
  ASSERT_TRUE(built.result.ok()) << first_build_message(built);
  EXPECT_EQ(built.builder->groups.size(), 1u);
  // The initial root and one entry per tagged tag item.
  EXPECT_EQ(built.builder->sequence, (std::vector<TagGroupId>{0, 0, 0, 0, 0}));
}

TEST(TagTreeBuild, ElementsOpenTheirGroups) {
  using K = TagGroupKind;
  using A = lib::ArtifactKind;
  using V = lib::PdfMarkerTagKind::Variant;
  struct Case {
    const char* name;
    Value elem;
    K kind;
    // Tells apart elements that open the same kind of group: the watermark and the page artifact
    // are both Artifact and differ only in 2 and 9. The value can also coincide on purpose, as for
    // the numbered list and the bibliography grid, both 4.
    std::uint8_t byte;
  } cases[] = {
      {"artifact without kind", artifact(std::nullopt), K::Artifact, 11},
      {"watermark", artifact(A::Watermark), K::Artifact, 2},
      {"page", artifact(A::Page), K::Artifact, 9},
      {"pagination other", artifact(A::PaginationOther), K::Artifact, 7},
      {"hide", located_elem(lib::HideElem{}), K::Artifact, 11},
      {"repeat", located_elem(lib::RepeatElem{}), K::Artifact, 8},
      {"bullet list", located_elem(lib::ListElem{}), K::List, 2},
      {"numbered list", located_elem(lib::EnumElem{}), K::List, 4},
      {"term list", located_elem(lib::TermsElem{}), K::List, 0},
      {"bibliography grid", marker(lib::PdfMarkerTagKind::bibliography(true)), K::List, 4},
      {"bibliography", marker(lib::PdfMarkerTagKind::bibliography(false)), K::List, 0},
      {"outline body", marker(lib::PdfMarkerTagKind::of(V::OutlineBody)), K::Outline, 0},
      {"item body", marker(lib::PdfMarkerTagKind::of(V::ListItemBody)), K::ListItemBody, 0},
      {"term", marker(lib::PdfMarkerTagKind::of(V::TermsItemLabel)), K::TermLabel, 0},
      {"strong", strong(), K::TextAttribute, 0},
      {"highlight", located_elem(lib::HighlightElem{}), K::TextAttribute, 4},
      {"paragraph", par(), K::Paragraph, 0},
      {"float", floating(true), K::LogicalParent, 0},
      {"link marker", located_elem(lib::LinkMarker{}), K::Link, 0},
      {"image", located_elem(lib::ImageElem{}), K::Image, 0},
  };
  for (const Case& c : cases) {
    Built built = build({Page().start(c.elem).shape().end(c.elem)});
    ASSERT_TRUE(built.result.ok()) << c.name << ": " << first_build_message(built);
    // Has to stop the test on failure, because the checks after it read group 1. The root takes id
    // 0, so the first element opened gets id 1.
    ASSERT_EQ(built.builder->groups.size(), 2u) << c.name;
    EXPECT_EQ(group(built, 1).kind, c.kind) << c.name;
    EXPECT_EQ(group(built, 1).payload.byte, c.byte) << c.name;
    EXPECT_EQ(group(built, 1).parent, kRootGroup) << c.name;
    // One entry for the initial root, one for the start tag that enters group 1 and one for the
    // end tag that returns to the root. The shape between them adds none.
    EXPECT_EQ(built.builder->sequence, (std::vector<TagGroupId>{0, 1, 0})) << c.name;
  }
  // The temporary Built lives until the end of this statement, which is long enough to read the
  // flag. Storing the returned reference for later use would leave it dangling.
  EXPECT_TRUE(group(build({Page().wrap(par())}), 1).omit_when_empty);

  Built label = build({Page().wrap(marker(lib::PdfMarkerTagKind::of(V::Label)))});
  // For a prepared tag the payload's context is an index into the builder's tag table, where the
  // structure kind is kept.
  EXPECT_EQ(label.builder->tags.get(group(label, 1).payload.context).kind, StructureKind::Lbl);

  // An image keeps its alternative text and takes its language.
  lib::ImageElem image;
  image.alt = lib::OptionalStr{lib::Str("A lighthouse")};
  // The length 2 leaves the third byte, a space, out of the code, so the language reads back as
  // "de".
  image.locale = lib::Locale{lib::Lang{{'d', 'e', ' '}, 2}, std::nullopt};
  Built pictured = build({Page().wrap(located_elem(std::move(image)))});
  EXPECT_EQ(group(pictured, 1).payload.alt, "A lighthouse");
  ASSERT_TRUE(group(pictured, 1).lang.has_value());
  EXPECT_EQ(group(pictured, 1).lang->lang.text(), "de");

  // Elements whose group is a prepared structure element.
  lib::QuoteElem block_quote;
  // This flag is all that separates the block quote from the inline quote in the table below; the
  // two must give different structure kinds.
  block_quote.block = true;
  const struct Prepared {
    const char* name;
    Value elem;
    StructureKind kind;
  } prepared_cases[] = {
      {"title", located_elem(lib::TitleElem{}), StructureKind::Title},
      {"inline quote", located_elem(lib::QuoteElem{}), StructureKind::Quote},
      {"block quote", located_elem(std::move(block_quote)), StructureKind::BlockQuote},
      {"footnote entry", located_elem(lib::FootnoteEntry{}), StructureKind::Note},
      {"inline raw", located_elem(lib::RawElem{}), StructureKind::Code},
  };
  for (const Prepared& c : prepared_cases) {
    Built built = build({Page().wrap(c.elem)});
    ASSERT_TRUE(built.result.ok()) << c.name << ": " << first_build_message(built);
    // The kind is asserted before the context is used, since that index refers to the tag table
    // only for a prepared tag.
    ASSERT_EQ(group(built, 1).kind, K::PreparedTag) << c.name;
    EXPECT_EQ(built.builder->tags.get(group(built, 1).payload.context).kind, c.kind) << c.name;
  }

  // A placement that does not float opens nothing.
  Built fixed = build({Page().wrap(floating(false))});
  // Only the root is left, while the same element with the flag set opens a LogicalParent in the
  // table above.
  EXPECT_EQ(fixed.builder->groups.size(), 1u);
}

TEST(TagTreeBuild, FiguresCaptionsOutlineEntriesAndCodeLines) {
  using K = TagGroupKind;
  lib::FigureElem described;
  described.alt = lib::OptionalStr{lib::Str("A chart")};
  described.locale = lib::Locale{lib::Lang{{'f', 'r', ' '}, 2}, std::nullopt};
  const Value figure = located_elem(std::move(described)), caption = located_elem(lib::FigureCaption{});
  // Groups are numbered as their start tags come: the figure is 1 and the caption, opened while
  // the figure is still open, is 2 with parent 1.
  Built figured = build({Page().start(figure).shape().wrap(caption).end(figure)});
  ASSERT_TRUE(figured.result.ok()) << first_build_message(figured);
  const TagGroup& f = group(figured, 1);
  ASSERT_EQ(f.kind, K::Figure);
  const FigureContext& context = figured.builder->figures.get(f.payload.context);
  // The figure's context refers back to its group, so the link between group and context has to
  // hold in both directions.
  EXPECT_EQ(context.group, 1u);
  EXPECT_EQ(context.alt, "A chart");
  ASSERT_TRUE(f.lang.has_value());
  EXPECT_EQ(f.lang->lang.text(), "fr");
  EXPECT_NE(f.payload.bbox, kNoId);
  EXPECT_EQ(group(figured, 2).kind, K::Caption);
  EXPECT_EQ(group(figured, 2).parent, 1u);
  // Figure and caption each collect a bounding box of their own; with a shared one the caption's
  // extent would count towards the figure's.
  EXPECT_NE(group(figured, 2).payload.bbox, f.payload.bbox);

  lib::OutlineEntry entry;
  entry.level.v = 2;
  Built outlined = build({Page().wrap(located_elem(std::move(entry)))});
  ASSERT_EQ(group(outlined, 1).kind, K::OutlineEntry);
  // The group keeps the entry's content itself.
  EXPECT_EQ(group(outlined, 1).payload.element.kind(), lib::ValueKind::Content);

  // A raw line is a code line only directly inside a code block.
  lib::RawElem block;
  block.block = true;
  const Value code = located_elem(std::move(block)), line = located_elem(lib::RawLine{}), loose = located_elem(lib::RawLine{});
  // The same kind of element appears once inside the block and once after it. Three groups, the
  // root, the block and one line, show that the loose line opened nothing.
  Built coded = build({Page().start(code).wrap(line).end(code).wrap(loose)});
  ASSERT_TRUE(coded.result.ok()) << first_build_message(coded);
  ASSERT_EQ(coded.builder->groups.size(), 3u);
  EXPECT_EQ(group(coded, 1).kind, K::CodeBlock);
  EXPECT_EQ(group(coded, 2).kind, K::CodeLine);
  EXPECT_EQ(group(coded, 2).parent, 1u);
}

TEST(TagTreeBuild, AFootnoteEntryOnTheNextPageJoinsItsFootnote) {
  const Value note = located_elem(lib::FootnoteElem{}), entry = located_elem(lib::FootnoteEntry{});
  Page closed;
  const Value p = par();
  // The paragraph becomes group 1 and the footnote inside it group 2, the id that the checks on
  // the child expect.
  closed.start(p).start(note).shape().end(note).end(p);
  Page next;
  next.group(Page().start(entry).shape().end(entry), lib::FrameParent{location_of(note), false});
  Built built = build({std::move(closed), std::move(next)});
  ASSERT_TRUE(built.result.ok()) << first_build_message(built);
  const TagTreeBuilder& b = *built.builder;
  ASSERT_EQ(group(built, 2).kind, TagGroupKind::LogicalParent);
  TagGroupId child = kNoId, prepared_entry = kNoId;
  // The ids of the child and the entry are searched for, so the test does not depend on the order
  // in which these groups are made.
  for (TagGroupId id = 0; id < b.groups.size(); ++id) {
    if (b.groups.get(id).kind == TagGroupKind::LogicalChild) child = id;
    if (b.groups.get(id).kind == TagGroupKind::PreparedTag) prepared_entry = id;
  }
  ASSERT_NE(child, kNoId);
  // The link names the logical parent, and after the walk the tree parent is the same group,
  // although the footnote was closed a page earlier.
  EXPECT_EQ(b.groups.get(child).payload.link, 2u);
  EXPECT_EQ(b.groups.get(child).parent, 2u);
  ASSERT_NE(prepared_entry, kNoId);
  EXPECT_EQ(b.groups.get(prepared_entry).parent, child);
  EXPECT_EQ(b.tags.get(b.groups.get(prepared_entry).payload.context).kind, StructureKind::Note);
}

TEST(TagTreeBuild, StrongAcrossAParagraphEndIsBrokenAndContinues) {
  for (bool ua1 : {false, true}) {
    const Value p1 = par(), p2 = par(), s = strong();
    Page page;
    // Both ends overlap: p1 ends while the strong text is open, then the strong text ends while p2
    // is open. The first end makes continuation 3 in the root, and the second lifts p2 out of it.
    page.start(p1).start(s).shape().end(p1).start(p2).shape().end(s).shape().end(p2);
    Built built = build({std::move(page)}, ua1);
    ASSERT_TRUE(built.result.ok()) << first_build_message(built);
    const TagTreeBuilder& b = *built.builder;
    // root, p1, strong, its continuation after p1, p2, the piece inside p2
    ASSERT_EQ(b.groups.size(), 6u) << ua1;
    EXPECT_EQ(group(built, 3).kind, TagGroupKind::TextAttribute);
    EXPECT_EQ(group(built, 3).parent, kRootGroup);
    EXPECT_EQ(group(built, 4).kind, TagGroupKind::Paragraph);
    EXPECT_EQ(group(built, 4).parent, kRootGroup) << "the paragraph moves out of the strong text";
    EXPECT_EQ(group(built, 5).kind, TagGroupKind::TextAttribute);
    EXPECT_EQ(group(built, 5).parent, 4u);
    EXPECT_TRUE(group(built, 5).omit_when_empty);
    // Drawing inside p2 before the strong text ends belongs to its piece.
    EXPECT_EQ(b.sequence, (std::vector<TagGroupId>{0, 1, 2, 3, 5, 4, 0}));
    // A record holds a sequence index, then how many groups close and how many open there. At
    // index 3, the end of p1, groups 2 and 1 close and 3 opens: {3, 2, 1}. At index 4, the start
    // of p2, 3 closes and 4 and 5 open: {4, 1, 2}.
    EXPECT_EQ(b.breaks, (std::vector<BreakRecord>{{3, 2, 1}, {4, 1, 2}}));
  }
}

// Ends that repair overlaps one after another, each moving groups an
// earlier repair made: at every place where the chain of open groups
// changes, the drawing closes and opens exactly the groups between the two
// chains and their shared group, and the export draws the page (counting
// merged repairs by hand closed the root, or the label before its end).
TEST(TagTreeBuild, RepairsOneAfterAnotherCloseAndOpenUpToTheSharedGroup) {
  const Value p1 = par(), p2 = par(), s0 = strong(), s1 = strong();
  lib::LinkMarker marker_elem;
  marker_elem.body.v = text();
  const Value a = artifact(std::nullopt), l = located_elem(std::move(marker_elem)),
              label = marker(lib::PdfMarkerTagKind::of(lib::PdfMarkerTagKind::Variant::Label));
  struct Case {
    const char* name;
    Page page;
    // Successive repairs may share one record. In the first case p1 ends at index 4 with p1, s1
    // and p2 open, so three close. The end of s1 then rearranges what was reopened into paragraph
    // 5 with text 6 inside, so two open: {4, 3, 2}.
    std::vector<BreakRecord> breaks;
  } cases[] = {
      {"a paragraph break reopened the strong text that ends next",
       Page().start(p1).start(s1).start(p2).shape().end(p1).shape().end(s1).shape().end(p2),
       {{4, 3, 2}}},
      {"a paragraph break reopened two groups above the strong text that ends next",
       Page().start(s0).start(p1).start(s1).start(p2).shape().end(p1).shape().end(s0).shape().end(s1).end(p2),
       {{5, 4, 2}}},
      {"a link and then an artifact lifted out of a label and a strong text",
       Page().start(a).start(l).start(label).start(s0).shape().end(l).end(a).end(label).end(s0),
       {{3, 2, 2}, {4, 1, 2}, {7, 2, 1}}},
  };
  for (Case& c : cases) {
    // The page is copied into the build, because the export below and the rebuild after the loop
    // need the same frame again.
    Built built = build({c.page});
    ASSERT_TRUE(built.result.ok()) << c.name << ": " << first_build_message(built);
    EXPECT_EQ(built.builder->breaks, c.breaks) << c.name;

    ExportDocument doc;
    ExportPage page;
    // Matches the 100 by 100 frame that every Page starts with.
    page.width = page.height = 100;
    page.frame = c.page.frame;
    doc.pages.push_back(std::move(page));
    PdfExportOptions options;
    options.tagged = true;
    auto pdf = document_to_pdf(doc, options, 1);
    // Only success is checked, not the bytes written. Breaks that do not match the open groups are
    // expected to show up as a failed export.
    EXPECT_TRUE(pdf.ok()) << c.name << ": " << (pdf.ok() ? "" : std::string(pdf.error()[0].message.view()));
  }
  // The continuation of the first case's strong text lies in the second
  // paragraph's continuation, which lies in the root.
  Built built = build({cases[0].page});
  // Ids 1 to 3 belong to p1, s1 and p2 as they start, so groups 5 and 6 can only come from the
  // repairs.
  EXPECT_EQ(group(built, 6).kind, TagGroupKind::TextAttribute);
  EXPECT_EQ(group(built, 6).parent, 5u);
  EXPECT_EQ(group(built, 5).kind, TagGroupKind::Paragraph);
  EXPECT_EQ(group(built, 5).parent, kRootGroup);
}

TEST(TagTreeBuild, ALinkAcrossAParagraphEndSplitsOnlyWithoutPdfUa1) {
  for (bool ua1 : {false, true}) {
    PdfExportOptions options;
    options.standards.ua1 = ua1;
    // Works on the builder directly, without a frame, so that the stack can be examined right
    // after the one close that causes the overlap.
    TagTreeBuilder b(options);
    // The two spans differ so that the last check can tell which element the error blames.
    const Value p = par(5), l = link(6);
    open_element_group(b, p, p.span());
    // The pushed group's id is added to the sequence by hand, as no start tag is walked here that
    // would do it.
    b.sequence.push_back(push_element_group(b, l, l.span(), TagGroupKind::Link, {}));
    auto closed = close_element_group(b, location_of(p));
    if (!ua1) {
      ASSERT_TRUE(closed.ok());
      // The paragraph is gone from the stack and one link group remains, now a child of the root:
      // the continuation of the link that was cut.
      EXPECT_EQ(b.stack.size(), 1u);
      EXPECT_EQ(b.groups.get(b.stack.back().group).kind, TagGroupKind::Link);
      EXPECT_EQ(b.groups.get(b.stack.back().group).parent, kRootGroup);
      continue;
    }
    ASSERT_FALSE(closed.ok());
    const lib::Diagnostic& d = closed.error()[0];
    EXPECT_EQ(d.message.view(),
              "PDF/UA-1 error: invalid document structure, this element's PDF tag would be split up");
    EXPECT_EQ(hints(d), "this is probably caused by paragraph grouping | "
                        "maybe you've used a `parbreak`, `colbreak`, or `pagebreak`");
    // The error points at the link, which would be split, and not at the paragraph with span 5,
    // whose end brought it up.
    EXPECT_EQ(d.span, 6u);
  }
}

TEST(TagTreeBuild, StructuralGroupsThatWouldBeCutAreRefused) {
  const Value list = located_elem(lib::ListElem{}, 7);
  const Value body = marker(lib::PdfMarkerTagKind::of(lib::PdfMarkerTagKind::Variant::ListItemBody));
  Page page;
  // The list ends before its item body does. Unlike strong text or a link, an item body cannot go
  // on outside its list, so there is no repair to make.
  page.start(list).start(body).shape().end(list).end(body);
  for (bool ua1 : {false, true}) {
    Built built = build({page}, ua1);
    ASSERT_FALSE(built.result.ok());
    // The message has no PDF/UA-1 prefix in either mode, since this refusal does not depend on the
    // standard.
    EXPECT_EQ(first_build_message(built), "invalid document structure, this element's PDF tag would be split up");
    EXPECT_EQ(hints(built.result.error()[0]), "please report this as a bug");
  }
}

TEST(TagTreeBuild, AnEndTagOfAnElementWithoutGroupRepeatsTheCurrentGroup) {
  const Value box = located_elem(lib::BoxElem{}), s = strong();
  Built built = build({Page().start(s).start(box).shape().end(box).end(s)});
  ASSERT_TRUE(built.result.ok());
  // The box opens no group, so its start and its end both repeat the strong text's id 1. The
  // entries are still needed to keep one per tag.
  EXPECT_EQ(built.builder->sequence, (std::vector<TagGroupId>{0, 1, 1, 1, 0}));
  EXPECT_TRUE(built.builder->breaks.empty());
}

TEST(TagTreeBuild, LogicalChildrenJoinTheirParentAfterTheWalk) {
  const Value fl = floating(true), p = par();
  Page first;
  first.start(fl).shape().end(fl);
  Page second;
  // The paragraph starts in one piece of the float and ends in the next.
  second.group(Page().shape().start(p).shape(), lib::FrameParent{location_of(fl), false})
      .group(Page().shape().end(p), lib::FrameParent{location_of(fl), false})
      .group(Page().shape(), lib::FrameParent{location_of(fl), true});
  Built built = build({std::move(first), std::move(second)});
  ASSERT_TRUE(built.result.ok()) << first_build_message(built);
  const TagTreeBuilder& b = *built.builder;
  // Collected in id order, which is the order the pieces are walked in, so the third child is the
  // one whose parent is marked as inheriting.
  std::vector<TagGroupId> children;
  for (TagGroupId id = 0; id < b.groups.size(); ++id)
    if (b.groups.get(id).kind == TagGroupKind::LogicalChild) children.push_back(id);
  ASSERT_EQ(children.size(), 3u);
  for (TagGroupId id : children) EXPECT_EQ(b.groups.get(id).payload.link, 1u);
  EXPECT_EQ(b.groups.get(children[0]).parent, 1u);
  EXPECT_EQ(b.groups.get(children[1]).parent, 1u);
  EXPECT_EQ(b.groups.get(children[2]).parent, kRootGroup) << "an inheriting child keeps its position";
  // Only the paragraph runs from one piece into another, which gives a single split although there
  // are three pieces.
  EXPECT_EQ(b.logical_child_splits.size(), 1u);
  EXPECT_EQ(b.sequence.back(), kRootGroup);
}

TEST(TagTreeBuild, ErrorsAfterTheWalk) {
  const Value fl = floating(true), p = par(44);
  struct Case {
    const char* name;
    std::vector<Page> pages;
    bool ua1;
    // Null means that the build must succeed, and the span is then not looked at.
    const char* message;  // prefix
    lib::SpanBits span;
  };
  std::vector<Case> cases;
  // An element left open is reported at its own span, here 44, while the next case, left open
  // inside a logical child, is reported without one.
  cases.push_back({"unclosed", {Page().start(p)}, false, "internal error: tags weren't properly closed", 44});
  cases.push_back({"unresumed",
                   {Page().wrap(fl).group(Page().start(p), lib::FrameParent{location_of(fl), false})},
                   false, "internal error: tags weren't properly closed", lib::kDetachedSpan});
  cases.push_back({"parent never opened",
                   {Page().group(Page().shape(), lib::FrameParent{location_of(p), false})},
                   false, "internal error: parent group", lib::kDetachedSpan});
  // A parent whose tags lie inside its own logical child: joining them
  // would make the child its own ancestor.
  lib::GridCell cell_elem;
  cell_elem.body.v = text();
  const Value cell = located_elem(std::move(cell_elem));
  // Float and grid cell, each with and without inheriting, give four cases. All must fail, so the
  // check does not depend on the kind of parent or on whether the child would move.
  for (const Value* parent : {&fl, &cell})
    for (bool inherit : {false, true})
      cases.push_back({"parent opened inside its own child",
                       {Page().group(Page().wrap(*parent).shape(), lib::FrameParent{location_of(*parent), inherit})},
                       false, "internal error: parent group", lib::kDetachedSpan});
  Page twice;
  // Two wraps of one float open two groups for the same location, so the child's parent is no
  // longer unique. PDF/UA-1 refuses this, and the case after next shows that it passes otherwise.
  twice.wrap(fl).wrap(fl).group(Page().shape(), lib::FrameParent{location_of(fl), false});
  cases.push_back({"float opened twice", {twice}, true, "PDF/UA-1 error: ambiguous logical parent", 33});
  cases.push_back({"float opened twice without PDF/UA-1", {twice}, false, nullptr, 0});
  for (Case& c : cases) {
    Built built = build(c.pages, c.ua1);
    if (!c.message) {
      EXPECT_TRUE(built.result.ok()) << c.name << ": " << first_build_message(built);
      continue;
    }
    ASSERT_FALSE(built.result.ok()) << c.name;
    // Finding the text at position 0 means that the message starts with it; whatever follows the
    // prefix is left open.
    EXPECT_EQ(first_build_message(built).rfind(c.message, 0), 0u) << c.name << ": " << first_build_message(built);
    EXPECT_EQ(built.result.error()[0].span, c.span) << c.name;
  }
}

TEST(TagTreeBuild, HeadingLevelAndTitle) {
  // A context expression has no text of its own that could serve as a title, which is what three
  // of the cases below rely on.
  const Value context = lib::context_elem(Value());
  struct Case {
    const char* name;
    Value body;
    bool ua1;
    const char* title;
    const char* error;  // collected, or null
    // Null skips the check, as in the nested case, while an empty string demands that there are no
    // hints at all.
    const char* hints;
  } cases[] = {
      {"text", lib::text_element_content("Intro"), true, "Intro", nullptr, ""},
      {"context", context, true, "", "PDF/UA-1 error: heading title could not be determined",
       "this seems to be caused by a context expression within the heading | "
       "consider wrapping the entire heading in a context expression instead"},
      {"nested context", nested(context), true, "",
       "PDF/UA-1 error: heading title could not be determined", nullptr},
      {"context without PDF/UA-1", context, false, "", nullptr, ""},
      {"empty", lib::empty_content(), true, "", "PDF/UA-1 error: heading title is empty", ""},
  };
  for (const Case& c : cases) {
    Built built = build({Page().wrap(heading_elem(c.body))}, c.ua1);
    // The build succeeds even in the cases with an error: title problems are collected in the
    // builder and do not stop the walk.
    ASSERT_TRUE(built.result.ok()) << c.name << ": " << first_build_message(built);
    const TagGroup& g = group(built, 1);
    ASSERT_EQ(g.kind, TagGroupKind::PreparedTag);
    const PreparedTag& tag = built.builder->tags.get(g.payload.context);
    EXPECT_EQ(tag.kind, StructureKind::Hn);
    EXPECT_EQ(tag.heading_level, 3);
    EXPECT_EQ(tag.title, c.title) << c.name;
    if (!c.error) {
      EXPECT_TRUE(built.builder->errors.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(built.builder->errors.size(), 1u) << c.name;
    EXPECT_EQ(built.builder->errors[0].message.view(), c.error) << c.name;
    EXPECT_EQ(built.builder->errors[0].span, 21u);
    if (c.hints) {
      EXPECT_EQ(hints(built.builder->errors[0]), c.hints) << c.name;
    }
  }
}

TEST(TagTreeBuild, PreparedTagsAreTakenOnce) {
  Built built = build({Page().wrap(heading_elem(lib::text_element_content("A")))});
  // Bound as a mutable reference because take changes the table.
  TagTable& tags = built.builder->tags;
  const std::uint32_t id = group(built, 1).payload.context;
  ASSERT_TRUE(tags.take(id).ok());
  auto again = tags.take(id);
  ASSERT_FALSE(again.ok());
  // Compared as a prefix that ends inside the source path, so moving the code within the library
  // does not break the test.
  EXPECT_EQ(std::string(again.error()[0].message.view()).rfind("internal error: tag (occurred at orvel-pdf/", 0), 0u);
}

TEST(TagTreeBuild, DeeplyNestedFramesAreWalked) {
  const Value s = strong();
  Page inner;
  inner.start(s).end(s);
  for (int i = 0; i < 3000; ++i) {
    Page outer;
    // Each round puts the previous page one level deeper, with the start and end tags at the
    // bottom. Plain groups add no sequence entries, so the result must equal that of a flat page,
    // whatever the depth.
    outer.group(std::move(inner));
    inner = std::move(outer);
  }
  Built built = build({std::move(inner)});
  ASSERT_TRUE(built.result.ok());
  EXPECT_EQ(built.builder->sequence, (std::vector<TagGroupId>{0, 1, 0}));
}
