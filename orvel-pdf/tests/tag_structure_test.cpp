// Structure kinds, the grouping of loose marked content and the checks
// PDF/UA-1 applies to the children of lists, tables and outlines.
#include <gtest/gtest.h>

#include "orvel-pdf/tags/structure.h"

using namespace orvel::pdf;
using orvel::library::kDetachedSpan;
using orvel::library::SpanBits;

namespace {

// Left at the default, the span is detached and a diagnostic about this child has to fall back on
// its parent's span; a test passes a real one to see the child itself blamed.
StructureChild elem(StructureKind kind, SpanBits span = kDetachedSpan) {
  StructureElement e;
  e.kind = kind;
  e.span = span;
  return StructureChild::element(std::move(e));
}
StructureChild mc(std::uint32_t id) { return StructureChild::content({0, id}); }

// "Span[0,1]+", "P", "Link+": a child's kind text, + for Placement Block,
// its marked content in brackets.
std::string shape(const std::vector<StructureChild>& children) {
  std::string out;
  for (const StructureChild& c : children) {
    if (!out.empty()) out += " ";
    if (c.is_content()) {
      out += std::to_string(c.content_id().mcid);
      continue;
    }
    const StructureElement& e = c.as_element();
    std::string_view text = structure_kind_text(e.kind);
    // Cuts out what stands between the brackets, so a kind with two tags prints both: Strong
    // appears as Strong/Span.
    out += text.substr(text.find('(') + 1, text.size() - text.find('(') - 2);
    if (!e.children.empty()) out += "[" + shape(e.children) + "]";
    if (e.attributes.placement_block) out += "+";
  }
  return out;
}

// Sends the children through the grouping one by one, as a caller building an element would. The
// finishing call matters when the list ends in marked content, since that run has no following
// element to close it.
std::vector<StructureChild> collect(StructureKind parent, std::vector<StructureChild> children) {
  StructureChildren c(parent);
  for (StructureChild& child : children) push_structure_child(c, std::move(child));
  return finish_structure_children(std::move(c));
}

// Children are moved in, in argument order. A braced initializer list would copy them, because its
// elements are const.
template <class... C>
std::vector<StructureChild> list(C... children) {
  std::vector<StructureChild> out;
  (out.push_back(std::move(children)), ...);
  return out;
}

}  // namespace

TEST(StructureKind, TextsAndCategories) {
  // The category belongs to the kind and not to the tag it is written as: Terms is written as P
  // yet counts as grouping, and Datetime is written as Span.
  struct Case {
    StructureKind kind;
    const char* text;
    StructureCategory category;
  } cases[] = {
      {StructureKind::Part, "part (Part)", StructureCategory::Grouping},
      {StructureKind::LI, "list item (LI)", StructureCategory::Block},
      {StructureKind::TFoot, "table footer (TFoot)", StructureCategory::TablePart},
      {StructureKind::NonStruct, "non structural element (NonStruct)", StructureCategory::Grouping},
      {StructureKind::Datetime, "date time (Span)", StructureCategory::Inline},
      {StructureKind::Terms, "terms (P)", StructureCategory::Grouping},
      {StructureKind::Emph, "emph (Em/Span)", StructureCategory::Inline},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(structure_kind_text(c.kind), c.text);
    EXPECT_EQ(structure_kind_category(c.kind), c.category) << c.text;
  }
}

TEST(StructureChildren, RunsOfMarkedContentInGroupingElementsBecomeBlockSpans) {
  using K = StructureKind;
  // Neighbouring content 0 and 1 share one Span, and an inline child such as Link gets block
  // placement too, while P stays as it is.
  EXPECT_EQ(shape(collect(K::Section, list(mc(0), mc(1), elem(K::P), elem(K::Link)))), "Span[0 1]+ P Link+");
  EXPECT_EQ(shape(collect(K::Section, list(elem(K::P), mc(2), mc(3)))), "P Span[2 3]+");
  // An element between two pieces of content ends the run, so 0 and 2 separate Spans result rather
  // than one holding both.
  EXPECT_EQ(shape(collect(K::Div, list(mc(0), elem(K::Strong), mc(1)))), "Span[0]+ Strong/Span+ Span[1]+");
  // P and TD are not grouping elements here, so their content stays loose and the link gets no
  // placement.
  EXPECT_EQ(shape(collect(K::P, list(mc(0), elem(K::Link)))), "0 Link");
  EXPECT_EQ(shape(collect(K::TD, list(mc(4)))), "4");

  // A node made of content ids gives one child per id, without a wrapping Span; a node that is an
  // element gives just that element.
  std::vector<ContentId> run{{1, 5}, {1, 6}};
  EXPECT_EQ(shape(node_into_children(StructureNode(run))), "5 6");
  StructureElement p;
  p.kind = K::P;
  EXPECT_EQ(shape(node_into_children(StructureNode(std::move(p)))), "P");
}

TEST(StructureChecks, ListsTablesAndOutlinesUnderPdfUa1) {
  using K = StructureKind;
  const PdfStandards ua{true, std::nullopt};
  const PdfStandards none{};
  struct Case {
    const char* name;
    K parent;
    std::vector<StructureChild> children;
    // (span, message, hints joined by " | ") per diagnostic
    std::vector<std::tuple<SpanBits, std::string, std::string>> expected;
  };
  const std::string kShowRule = "this is probably caused by a show rule";
  const std::string kCaptions = "list (L) may not contain multiple caption (Caption) tags | "
                                "avoid manually calling `figure.caption`";
  // The parent's span is 9 in each case, so a 9 in the expectations means the diagnostic fell back
  // on the parent.
  std::vector<Case> cases;
  cases.push_back({"item holding a paragraph", K::LI, list(elem(K::Lbl), elem(K::P, 40)),
                   {{40, "PDF/UA-1 error: invalid list item (LI) structure",
                     "list item (LI) may not contain paragraph (P) | " + kShowRule}}});
  cases.push_back({"detached child at the parent", K::LI, list(elem(K::P)),
                   {{9, "PDF/UA-1 error: invalid list item (LI) structure",
                     "list item (LI) may not contain paragraph (P) | " + kShowRule}}});
  // Two pieces of content in the row still give a single diagnostic, placed at the parent because
  // content has no span.
  cases.push_back({"row with marked content", K::TR, list(elem(K::TD), mc(0), mc(1)),
                   {{9, "PDF/UA-1 error: invalid table row (TR) structure",
                     "table row (TR) may not contain marked content directly | " + kShowRule}}});
  // When each caption has a span, each gets its own diagnostic with the same text.
  cases.push_back({"two captions with spans", K::L, list(elem(K::Caption, 11), elem(K::LI), elem(K::Caption, 12)),
                   {{11, "PDF/UA-1 error: invalid list (L) structure", kCaptions},
                    {12, "PDF/UA-1 error: invalid list (L) structure", kCaptions}}});
  // One detached caption is enough to replace these with a single diagnostic at the parent, even
  // though the other caption has span 11.
  cases.push_back({"a detached caption", K::L, list(elem(K::Caption, 11), elem(K::Caption)),
                   {{9, "PDF/UA-1 error: invalid list (L) structure", kCaptions}}});
  // Diagnostics do not follow child order: the content comes first among the children but is
  // reported last, and the misplaced P comes before the captions. The empty texts mean that only
  // the spans are compared.
  cases.push_back({"order: kinds, captions, content", K::L,
                   list(mc(0), elem(K::Caption, 11), elem(K::Caption, 12), elem(K::P, 13)),
                   {{13, "", ""}, {11, "", ""}, {12, "", ""}, {9, "", ""}}});
  cases.push_back({"one caption", K::Table, list(elem(K::Caption, 11), elem(K::TR)), {}});
  cases.push_back({"outline entry", K::Toci, list(elem(K::Lbl), elem(K::Reference), elem(K::Toc)), {}});
  // A Section is not checked at all, so even a stray TD passes.
  cases.push_back({"unchecked parent", K::Section, list(mc(0), elem(K::TD)), {}});

  for (Case& c : cases) {
    orvel::library::DiagList errors;
    check_structure_children(ua, errors, c.parent, 9, c.children);
    // Stops the test on a wrong count, as the loop below indexes expected by the position of each
    // error.
    ASSERT_EQ(errors.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < errors.size(); ++i) {
      const auto& [span, message, hints] = c.expected[i];
      EXPECT_EQ(errors[i].span, span) << c.name << " " << i;
      if (message.empty()) continue;
      EXPECT_EQ(errors[i].message.view(), message) << c.name;
      std::string got;
      for (const auto& h : errors[i].hints) got += (got.empty() ? "" : " | ") + std::string(h.text.view());
      EXPECT_EQ(got, hints) << c.name;
    }
    // The same children without PDF/UA-1 must give nothing, including those that have just failed.
    orvel::library::DiagList without;
    check_structure_children(none, without, c.parent, 9, c.children);
    EXPECT_TRUE(without.empty()) << c.name;
  }

  // With two standards in force the message names both, PDF/A first.
  const PdfStandards both{true, PdfAStandard::A2a};
  EXPECT_EQ(multiple_captions_diagnostic(both, "table (Table)", "caption (Caption)", 3).message.view(),
            "PDF/A-2a, PDF/UA-1 error: invalid table (Table) structure");
}
