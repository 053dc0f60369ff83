// Links, outlines and bibliographies as their paged rules compose them: the
// link marker's text that reads a link aloud, the tagged body of an outline
// and the blocks or grid of a bibliography's references.
#include <gtest/gtest.h>

#include <string>

#include "../../src/rules/bibliography_references.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/text/text_elem.h"
#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

TEST(LinkRules, AlternativeTextsOfAddressesAndPages) {
  struct Case {
    const char* markup;
    const char* set;
    const char* dest;  // the destination the body is styled with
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
    EXPECT_EQ(s.debug, "#Set(link.internal: Some(" + std::string(c.dest) +
                           "))\nLinkMarker { alt: Some(" + c.alt + "), body: Text(" + c.body +
                           ") }")
        << c.markup;
  }
}

TEST(OutlineRules, NoMatchesAndNoTitleLeaveAnEmptyTaggedBody) {
  Shown s = show(eval_markup("#outline(title: none)"));
  EXPECT_EQ(s.errors, "");
  EXPECT_EQ(s.debug, "PdfMarkerTag { body: Sequence [], kind: OutlineBody }");
}

lib::ReferenceEntry reference(uint64_t n, std::optional<const char*> prefix) {
  lib::ReferenceEntry e;
  e.location = lib::Location{{n, 0x626962}};
  e.reference = lib::text_element_content(lib::Str("Ref " + std::to_string(n)));
  if (prefix) e.prefix = lib::text_element_content(lib::Str(*prefix));
  return e;
}

std::string shown_references(lib::BibliographyReferences refs, const lib::Styles& styles = {}) {
  lib::Value elem = lib::make_content(lib::BibliographyElem());
  Shown s = show_made([&](lib::EngineContext& engine) {
    return show_bibliography_references(elem, engine, lib::StyleChain(styles), refs);
  });
  return s.errors.empty() ? s.debug : s.errors;
}

// A block with a hanging indent of 1.5em at the given side.
std::string hanging_block(const std::string& sides, int n) {
  return "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, "
         "radius: None, inset: Some(Sides { " + sides + " }), outset: None, above: None, below: "
         "None, clip: None, sticky: None, body: Some(Some(Content(Sequence [HElem { amount: "
         "Rel(-1.5em), weak: None }, PdfMarkerTag { body: Text(Ref " + std::to_string(n) +
         "), kind: BibEntry }]))) }";
}

TEST(BibliographyRules, HangingBlocksOrAGridOfLabels) {
  lib::BibliographyReferences hanging;
  hanging.entries = {reference(1, std::nullopt), reference(2, std::nullopt)};
  hanging.hanging_indent = true;
  const std::string ltr = "left: Some(1.5em), top: None, right: None, bottom: None";
  EXPECT_EQ(shown_references(hanging), "PdfMarkerTag { body: Sequence [" + hanging_block(ltr, 1) +
                                           ", " + hanging_block(ltr, 2) +
                                           "], kind: Bibliography(false) }");
  const std::string rtl = "left: None, top: None, right: Some(1.5em), bottom: None";
  EXPECT_EQ(shown_references(hanging, set_rule("#set text(dir: rtl)\nx")),
            "PdfMarkerTag { body: Sequence [" + hanging_block(rtl, 1) + ", " +
                hanging_block(rtl, 2) + "], kind: Bibliography(false) }");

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
  labelled.entries = {reference(1, "[1]")};
  const std::string grid = shown_references(labelled);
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
