// Lists and headings as realization shows them.
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/text_elem.h"
#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

// The realized pairs from the first one that starts with `from`.
std::string from(const std::string& realized, const std::string& start) {
  size_t at = realized.find(start);
  return at == std::string::npos ? realized : realized.substr(at);
}

TEST(ListRules, TightListsAttachTheLeadingInFront) {
  EXPECT_EQ(from(realize_markup("a\n- b\n- c"), "tag start list"),
            "tag start list\nv(amount: 0.65em, weak: true)\nblock(body: auto)\ntag end\n");
  EXPECT_EQ(from(realize_markup("a\n+ b\n\n+ c"), "tag start enum"),
            "tag start enum\nblock(body: auto)\ntag end\n");
  EXPECT_EQ(from(realize_markup("#set par(leading: 1em)\na\n- b"), "tag start list"),
            "tag start list\nv(amount: 1em, weak: true)\nblock(body: auto)\ntag end\n");
  // The spacing attaches the list to the paragraph before it.
  EXPECT_NE(show(lib::make_content(lib::ListElem())).debug.find("attach: Some(true)"),
            std::string::npos);
  // A tight list's own spacing wins over the leading.
  for (const char* markup :
       {"#list(spacing: 2pt)[a]", "#enum(spacing: 2pt)[a]", "#terms(spacing: 2pt, ([T], [d]))"})
    EXPECT_EQ(show(eval_markup(markup)).debug.rfind(
                  "Sequence [VElem { amount: Rel(2pt), weak: Some(true), attach: Some(true) }", 0),
              0u)
        << markup;
}

lib::Value terms_of(bool tight) {
  lib::TermItem item;
  item.term = lib::ContentValue{lib::text_element_content(lib::Str("T"))};
  item.description = lib::ContentValue{lib::text_element_content(lib::Str("d"))};
  lib::TermsElem terms;
  terms.tight = tight;
  terms.children.items.push_back(lib::make_content(std::move(item)));
  return lib::make_content(std::move(terms));
}

TEST(TermRules, PaddedStackOfTaggedItems) {
  // The padded stack carries the flag that marks content inside a term list;
  // the tight spacing in front of it does not.
  EXPECT_EQ(show(terms_of(true)).debug,
            "Sequence [VElem { amount: Rel(0.65em), weak: Some(true), attach: Some(true) }, "
            "#Set(terms.internal: true)\nPadElem { left: Some(2em), top: Some(0pt), right: Some(0pt), bottom: Some(0pt), body: "
            "StackElem { dir: None, spacing: Some(Some(Rel(0.65em))), children: [Block(PdfMarkerTag { "
            "body: Sequence [HElem { amount: Rel(-2em), weak: None }, PdfMarkerTag { body: "
            "StrongElem { delta: None, body: Text(T) }, kind: TermsItemLabel }, ArtifactElem { "
            "kind: Some(Other), body: HElem { amount: Rel(0.6em), weak: Some(true) } }, Text(d)], "
            "kind: TermsItemBody })] } }]");
  // Wide lists end their items with a paragraph break and space them apart
  // by the paragraph spacing.
  EXPECT_EQ(show(terms_of(false)).debug,
            "#Set(terms.internal: true)\nPadElem { left: Some(2em), top: Some(0pt), right: Some(0pt), bottom: Some(0pt), body: "
            "StackElem { dir: None, spacing: Some(Some(Rel(1.2em))), children: [Block(PdfMarkerTag { "
            "body: Sequence [HElem { amount: Rel(-2em), weak: None }, PdfMarkerTag { body: "
            "StrongElem { delta: None, body: Text(T) }, kind: TermsItemLabel }, ArtifactElem { "
            "kind: Some(Other), body: HElem { amount: Rel(0.6em), weak: Some(true) } }, Text(d), ParbreakElem], "
            "kind: TermsItemBody })] } }");
  EXPECT_EQ(show(terms_of(true), set_rule("#set text(dir: rtl)\nx")).debug,
            "Sequence [VElem { amount: Rel(0.65em), weak: Some(true), attach: Some(true) }, "
            "#Set(terms.internal: true)\nPadElem { left: Some(0pt), top: Some(0pt), right: Some(2em), bottom: Some(0pt), body: "
            "StackElem { dir: None, spacing: Some(Some(Rel(0.65em))), children: [Block(PdfMarkerTag { "
            "body: Sequence [HElem { amount: Rel(-2em), weak: None }, PdfMarkerTag { body: "
            "StrongElem { delta: None, body: Text(T) }, kind: TermsItemLabel }, ArtifactElem { "
            "kind: Some(Other), body: HElem { amount: Rel(0.6em), weak: Some(true) } }, Text(d)], "
            "kind: TermsItemBody })] } }]");
  // The tight spacing attaches the list to the paragraph before it.
  EXPECT_EQ(from(realize_markup("a\n/ T: d"), "tag start terms"),
            "tag start terms\nv(amount: 0.65em, weak: true)\nblock(body: auto)\ntag end\n");
}

TEST(FootnoteRules, MarkerIsATaggedSuperscriptAfterTheHole) {
  // The hole, then the marker tag and the superscript around the number,
  // which links to the note's entry (the link's own tags around it).
  std::string realized = realize_markup("a#footnote[b]");
  EXPECT_NE(realized.find("[a], tag(), h(amount: 0pt, weak: true), tag(), tag(), "
                          "styled(child: sequence(tag(), [0], tag()), ..)"),
            std::string::npos)
      << realized;
}

TEST(FootnoteRules, EntryStartsWithItsIndentBeforeTheTaggedNumber) {
  lib::Value note = eval_markup("#footnote[n]");
  lib::make_content_unique(note)->location = lib::Location{{5, 5}};
  lib::Value entry = lib::footnote_entry_for(note);
  lib::make_content_unique(entry)->location = lib::Location{{6, 6}};
  // Without an introspector the note counts as number 0; the number links
  // back to the note.
  auto shown = [](const std::string& indent) {
    return "Sequence [HElem { amount: Rel(" + indent +
           "), weak: None }, PdfMarkerTag { body: SuperElem { typographic: None, baseline: None, "
           "size: None, body: DirectLinkElem { loc: Location(92233720368547758085), body: Text(0), "
           "alt: Some(0) } }, kind: Label }, HElem { amount: Rel(0.05em), weak: Some(true) }, Text(n)]";
  };
  EXPECT_EQ(show(entry).debug, shown("1em"));
  EXPECT_EQ(show(entry, set_rule("#set footnote.entry(indent: 2pt)\nx")).debug, shown("2pt"));
}

TEST(HeadingRules, NumberSpacingAndHangingIndent) {
  struct Case {
    const char* markup;
    double number_width;  // what the number measures, in 1/127 pt
    const char* block;
  };
  const Case cases[] = {
      {"= A", 0, "block(body: [A])"},
      // The number's width plus 0.3em of the heading's 15.4pt text.
      {"#set heading(numbering: \"1.\")\n= A", 1000,
       "block(inset: (left: 0% + 12.49pt), body: sequence(h(amount: -12.49pt), [0.], h(amount: "
       "0.3em, weak: true), [A]))"},
      {"#set heading(numbering: \"1.\")\n#set text(dir: rtl)\n= A", 1000,
       "block(inset: (right: 0% + 12.49pt), body: sequence(h(amount: -12.49pt), [0.], "
       "h(amount: 0.3em, weak: true), [A]))"},
      {"#set heading(numbering: \"1.\")\n#set align(center)\n= A", 1000,
       "block(body: sequence([0.], h(amount: 0.3em, weak: true), [A]))"},
      {"#set heading(hanging-indent: 1em)\n= A", 0,
       "block(inset: (left: 0% + 15.4pt), body: sequence(h(amount: -15.4pt), [A]))"},
      {"#set heading(numbering: \"1.\", hanging-indent: 1em)\n= A", 1000,
       "block(inset: (left: 0% + 15.4pt), body: sequence(h(amount: -15.4pt), [0.], h(amount: "
       "0.3em, weak: true), [A]))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(from(realize_markup(c.markup, c.number_width), "tag start heading"),
              "tag start heading\n" + std::string(c.block) + "\ntag end\n")
        << c.markup;
}

TEST(HeadingRules, NumberingErrorsPassThrough) {
  std::string realized =
      realize_markup("#set heading(numbering: n => 1 + \"a\")\n= A");
  EXPECT_NE(realized.find("cannot add integer and string"), std::string::npos) << realized;
  EXPECT_EQ(realized.find("block("), std::string::npos) << realized;
}

}  // namespace
}  // namespace orvel::layout::testing
