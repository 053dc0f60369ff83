// Links, outlines and bibliographies as their paged rules compose them: the
// link marker's text that reads a link aloud, the tagged body of an outline
// and the blocks or grid of a bibliography's references.
#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "../../src/rules/bibliography_references.h"
#include "orvel-layout/introspect/build.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/layout/paged_document.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/text/text_elem.h"
#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

TEST(LinkRules, AlternativeTextsOfAddressesAndPages) {
  struct Case {
    const char* markup;
    const char* set;
    const char* dest;  // the destination the body is styled with
    // The text depends on the kind of target and the language in force. A tel: address under
    // German loses its scheme and gets the word for it, giving \"Telefon +1 555\"; an https
    // address is read whole, and a position is read by its page alone. With nothing after the
    // scheme the word and its space remain.
    const char* alt;
    const char* body;
  };
  const Case cases[] = {
      {"#link(\"mailto:ann@x.org\")[M]", "", "Url(mailto:ann@x.org)", "Email ann@x.org", "M"},
      // The scheme is compared byte for byte.
      {"#link(\"MAILTO:ann@x.org\")[M]", "", "Url(MAILTO:ann@x.org)", "MAILTO:ann@x.org", "M"},
      {"#link(\"mailto:\")[M]", "", "Url(mailto:)", "Email ", "M"},
      {"#link(\"tel:\")[T]", "", "Url(tel:)", "Telephone ", "T"},
      {"#link(\"tel:+1 555\")[T]", "#set text(lang: \"de\")\nx", "Url(tel:+1 555)",
       "Telefon +1 555", "T"},
      {"#link(\"https://example.org\")[U]", "", "Url(https://example.org)",
       "https://example.org", "U"},
      {"#link((page: 3, x: 0pt, y: 0pt))[P]", "",
       "Position(page: 3, x: 0.000000pt, y: 0.000000pt)", "page 3", "P"},
  };
  for (const Case& c : cases) {
    Shown s = show(eval_markup(c.markup), *c.set ? set_rule(c.set) : lib::Styles{});
    EXPECT_EQ(s.errors, "") << c.markup;
    // The whole result is compared, so this also fixes the nesting: the destination is set as a
    // style around the marker, and the body stays unchanged inside it.
    EXPECT_EQ(s.debug, "#Set(link.internal: Some(" + std::string(c.dest) +
                           "))\nLinkMarker { alt: Some(" + c.alt + "), body: Text(" + c.body +
                           ") }")
        << c.markup;
  }
}

// An element at a location of its own.
lib::Value located(lib::Value v, uint64_t n) {
  // The number is one half of the hash and the other half is fixed, so elements that are used
  // together need different numbers to have different locations.
  lib::content_set_location(v, lib::Location{{n, 0x6c6f63}});
  return v;
}
lib::Value located(std::string_view markup, uint64_t n) { return located(eval_markup(markup), n); }

struct Placed {
  lib::Value elem;
  // Has to lie between 1 and the page count given to document_of, which subtracts one to index its
  // pages.
  size_t page;  // from 1
};

// A document of `pages` empty pages holding the start and end tags of each
// placed element on its page.
lib::Rc<lib::DocumentIntrospector> document_of(const std::vector<Placed>& placed, size_t pages) {
  std::vector<lib::Page> out(pages);
  for (lib::Page& p : out) {
    p.frame = lib::Frame(lib::Size{1000, 1000});
    p.supplement = lib::empty_content();
  }
  for (const Placed& e : placed) {
    // The element must already have a location, as located gives it, because the optional is read
    // without a check.
    lib::Location at = *e.elem.as_content().header->location;
    lib::Frame& frame = out[e.page - 1].frame;
    // Only the start tag carries the element. The end tag names it by location and hash, so it has
    // to follow its start tag and repeat the same location.
    lib::push_frame_item(frame, {}, lib::FrameItem::tag(lib::make_rc<lib::TagItem>(
                                        lib::Tag{lib::Tag::Kind::Start, true, true, e.elem, {}, {}})));
    lib::push_frame_item(frame, {}, lib::FrameItem::tag(lib::make_rc<lib::TagItem>(
                                        lib::Tag{lib::Tag::Kind::End, true, true, {}, at, at.hash})));
  }
  return build_document_introspector(out);
}

// Builds the link directly with a location as its destination, so the target needs no label. The
// target must already have a location, and it should be placed in the document that the link is
// shown with.
lib::Value link_to(const lib::Value& target) {
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = *target.as_content().header->location;
  lib::LinkElem link;
  link.dest = lib::LinkTarget{std::move(dest), 0};
  link.body = lib::ContentValue{lib::text_element_content(lib::Str("L"))};
  return lib::make_content(std::move(link));
}

TEST(LinkRules, AlternativeTextsOfElements) {
  // Supplements set as realization leaves them.
  lib::Value numbered = located("#heading(numbering: \"1.\", supplement: [Section])[A]", 1);
  lib::Value plain = located("#heading(supplement: [Section])[B]", 2);
  lib::Value note = located("#metadata(1)", 3);
  // The pages differ from the order of the list: the second element is on page 3 and the third on
  // page 2. A page number in the expected texts therefore has to come from where the tags are.
  auto doc = document_of({{numbered, 1}, {plain, 3}, {note, 2}}, 3);
  struct Case {
    const lib::Value* target;
    const char* alt;
  };
  const Case cases[] = {
      // The numbering's trailing period is trimmed.
      {&numbered, "Section 1"},
      {&plain, "Section, page 3"},
      // Not referenceable: the page alone.
      {&note, "page 2"},
  };
  for (const Case& c : cases) {
    Shown s = show_in(link_to(*c.target), *doc);
    EXPECT_EQ(s.errors, "") << c.alt;
    // Only the alternative text matters here, so the rest of the output is not compared. The
    // closing parenthesis in the pattern fixes where the text ends, so \"Section 1.\" with its
    // period would not match.
    EXPECT_NE(s.debug.find("LinkMarker { alt: Some(" + std::string(c.alt) + "), "),
              std::string::npos)
        << s.debug;
  }
}

// The element should be one that is placed in the document, since the entry reads its number and
// its page from there.
lib::Value outline_entry(const lib::Value& element) {
  lib::OutlineEntry entry;
  entry.level = lib::PositiveInt{1};
  entry.element = lib::ContentValue{element};
  return lib::make_content(std::move(entry));
}

TEST(OutlineRules, EntriesReadTheirNumberQuotedBodyAndPage) {
  lib::Value numbered =
      located("#heading(numbering: \"1.\", supplement: [Section], outlined: true)[Intro]", 1);
  lib::Value plain = located("#heading(supplement: [Section], outlined: true)[Later]", 2);
  // The equation is built in code with its supplement already set, so no other step has to fill it
  // in before the entry is shown.
  lib::EquationElem eq;
  eq.block = true;
  eq.numbering = std::optional<lib::Numbering>(
      lib::Numbering::pattern(*lib::parse_numbering_pattern("(1)")));
  eq.supplement = lib::SmartSupplement{lib::text_element_content(lib::Str("Equation"))};
  eq.body = lib::ContentValue{lib::text_element_content(lib::Str("x"))};
  lib::Value equation = located(lib::make_content(std::move(eq)), 3);
  auto doc = document_of({{numbered, 1}, {plain, 2}, {equation, 2}}, 2);
  lib::Styles in_outline;
  // The entries are shown alone, not by an outline, so the property that tells them their outline
  // is put in the styles by hand. Location 9 keeps that outline apart from the placed elements,
  // which use 1 to 3.
  in_outline.push_back(lib::Style(lib::outline_context_property(located("#outline()", 9))));
  Shown n = show_in(outline_entry(numbered), *doc, in_outline);
  Shown p = show_in(outline_entry(plain), *doc, in_outline);
  Shown e = show_in(outline_entry(equation), *doc, in_outline);
  EXPECT_EQ(n.errors + p.errors + e.errors, "");
  auto alt_of = [](const Shown& s) {
    // The 10 is the length of \"alt: Some(\", so the result starts right after the parenthesis.
    // The end is searched for from there, up to the start of the body field.
    size_t from = s.debug.find("alt: Some(") + 10;
    return s.debug.substr(from, s.debug.find("), body: ", from) - from);
  };
  // The period of the numbering is kept here, while a link to a numbered heading drops it.
  EXPECT_EQ(alt_of(n), "1. \u201cIntro\u201d page 1");
  // Without a number the text starts with the space before the body.
  EXPECT_EQ(alt_of(p), " \u201cLater\u201d page 2");
  // A no-break space joins the supplement to the number. The body of the equation adds no text, so
  // the quotes stand empty although its body is x.
  EXPECT_EQ(alt_of(e), "Equation\u00a0(1) \u201c\u201d page 2");
  // Headings hang their number in the start inset; an equation's line is a
  // plain block of its number and the rest.
  EXPECT_NE(n.debug.find("inset: Some(Sides { left: Some(13.2pt), top: None, right: None, "
                         "bottom: None }), outset: None, above: None, below: None, clip: None, "
                         "sticky: None, body: Some(Some(Content(Sequence [PrefixInfo"),
            std::string::npos)
      << n.debug;
  EXPECT_NE(e.debug.find("inset: None, outset: None, above: None, below: None, clip: None, "
                         "sticky: None, body: Some(Some(Content(Sequence [Text(Equation), "
                         "Text(\u00a0), Text((1)), Sequence [], SpaceElem"),
            std::string::npos)
      << e.debug;
  // No horizontal spacing may appear anywhere in the line, as the number of an equation is not
  // moved into an inset.
  EXPECT_EQ(e.debug.find("HElem"), std::string::npos) << e.debug;
}

TEST(OutlineRules, NoMatchesAndNoTitleLeaveAnEmptyTaggedBody) {
  // The tag has to remain around an empty sequence, so that an outline without entries still has a
  // body of its own.
  Shown s = show(eval_markup("#outline(title: none)"));
  EXPECT_EQ(s.errors, "");
  EXPECT_EQ(s.debug, "PdfMarkerTag { body: Sequence [], kind: OutlineBody }");
}

// The number appears both in the location and in the text, so \"Ref 2\" in the output shows which
// entry it came from. Without a prefix the reference has no label.
lib::ReferenceEntry reference(uint64_t n, std::optional<const char*> prefix) {
  lib::ReferenceEntry e;
  e.location = lib::Location{{n, 0x626962}};
  e.reference = lib::text_element_content(lib::Str("Ref " + std::to_string(n)));
  if (prefix) e.prefix = lib::text_element_content(lib::Str(*prefix));
  return e;
}

// Passes hand-made references straight to the function that composes them, so no bibliography
// source or citation style is needed. On failure the messages are returned in place of the output
// and show up in the failed comparison.
std::string shown_references(lib::BibliographyReferences refs, const lib::Styles& styles = {}) {
  lib::Value elem = lib::make_content(lib::BibliographyElem());
  Shown s = show_made([&](lib::EngineContext& engine) {
    return show_bibliography_references(elem, engine, lib::StyleChain(styles), refs);
  });
  return s.errors.empty() ? s.debug : s.errors;
}

// A block with a hanging indent of 1.5em at the given side.
std::string hanging_block(const std::string& sides, int n) {
  // The inset of 1.5em moves every line in, and the leading space of -1.5em takes the first line
  // back out. The side is a parameter because it depends on the text direction.
  return "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, "
         "radius: None, inset: Some(Sides { " + sides + " }), outset: None, above: None, below: "
         "None, clip: None, sticky: None, body: Some(Some(Content(Sequence [HElem { amount: "
         "Rel(-1.5em), weak: None }, PdfMarkerTag { body: Text(Ref " + std::to_string(n) +
         "), kind: BibEntry }]))) }";
}

TEST(BibliographyRules, HangingBlocksOrAGridOfLabels) {
  lib::BibliographyReferences hanging;
  hanging.entries = {reference(1, std::nullopt), reference(2, std::nullopt)};
  // With no prefixes to line up, this flag alone decides between hanging blocks and the plain
  // block tested further down.
  hanging.hanging_indent = true;
  const std::string ltr = "left: Some(1.5em), top: None, right: None, bottom: None";
  EXPECT_EQ(shown_references(hanging), "PdfMarkerTag { body: Sequence [" + hanging_block(ltr, 1) +
                                           ", " + hanging_block(ltr, 2) +
                                           "], kind: Bibliography(false) }");
  // In right-to-left text the start of the line is on the right, so the inset changes sides while
  // the negative space stays as it is.
  const std::string rtl = "left: None, top: None, right: Some(1.5em), bottom: None";
  EXPECT_EQ(shown_references(hanging, set_rule("#set text(dir: rtl)\nx")),
            "PdfMarkerTag { body: Sequence [" + hanging_block(rtl, 1) + ", " +
                hanging_block(rtl, 2) + "], kind: Bibliography(false) }");

  // A single entry is not wrapped in a sequence, so its block is directly the body of the
  // bibliography tag.
  lib::BibliographyReferences plain;
  plain.entries = {reference(1, std::nullopt)};
  EXPECT_EQ(shown_references(plain),
            "PdfMarkerTag { body: BlockElem { width: None, height: None, breakable: None, fill: "
            "None, stroke: None, radius: None, inset: None, outset: None, above: None, below: "
            "None, clip: None, sticky: None, body: Some(Some(Content(PdfMarkerTag { body: "
            "Text(Ref 1), kind: BibEntry }))) }, kind: Bibliography(false) }");

  // One labelled reference: a grid of two auto columns and one row, laid
  // out by the grid layouter.
  lib::BibliographyReferences labelled;
  // The label is what leads to the grid, and the outer tag then holds true instead of false.
  labelled.entries = {reference(1, "[1]")};
  const std::string grid = shown_references(labelled);
  // Only the parts that matter are searched for in the long output. The cells count columns
  // without the gutter, so the label is at x 0 and the reference at x 1, while the resolved tracks
  // list the 0.65em gutter between the two auto columns. With one row the row gutter of 1.2em adds
  // no track.
  for (const char* part :
       {"MultiLayouter(BlockMultiCallback { captured: GridElem { columns: "
        "Some(TrackSizings([Auto, Auto])), rows: None, column_gutter: "
        "Some(TrackSizings([Rel(0.65em)])), row_gutter: Some(TrackSizings([Rel(1.2em)]))",
        "GridCell { body: PdfMarkerTag { body: Text([1]), kind: ListItemLabel }, x: Some(Custom(0)), "
        "y: Some(Custom(0))",
        "GridCell { body: PdfMarkerTag { body: Text(Ref 1), kind: BibEntry }, x: Some(Custom(1)), "
        "y: Some(Custom(0))",
        "cols: [Auto, Rel(0.65em), Auto], rows: [Auto]", "kind: Bibliography(true) }"})
    EXPECT_NE(grid.find(part), std::string::npos) << part << "\n" << grid;
}

}  // namespace
}  // namespace orvel::layout::testing
