// The standard structure types of tagged PDF as the export uses them, how
// children are appended to a structure element, and the checks PDF/UA-1
// applies to lists, tables and outlines.
//
// Contract: inside a grouping element, marked content never stands beside
// structure elements: runs of it are wrapped in a Span with Placement
// Block, and inline children of a grouping element get Placement Block.
// The checks only report: the tree is written as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/standards.h"

namespace orvel::pdf {

// The position is the kind's number.
enum class StructureKind : std::uint8_t {
  Part, Art, Section, Div, BlockQuote, Caption, Toc, Toci, Index,
  P, Hn, L, LI, Lbl, LBody, Table,
  TR, TH, TD, THead, TBody, TFoot,
  Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure, Formula, Form,
  NonStruct, Datetime, Terms, Title, Strong, Emph,
};
inline constexpr std::size_t kStructureKindCount = 39;

enum class StructureCategory : std::uint8_t { Grouping, Block, TablePart, Inline };

// "list item (LI)", for messages only.
std::string_view structure_kind_text(StructureKind kind);
StructureCategory structure_kind_category(StructureKind kind);

struct StructureAttributes {
  bool placement_block = false;
};

struct StructureElement;

// A structure element or one run of marked content.
class StructureChild {
 public:
  static StructureChild element(StructureElement e);
  static StructureChild content(ContentId id);

  bool is_content() const { return !element_; }
  ContentId content_id() const { return content_; }
  const StructureElement& as_element() const { return *element_; }
  StructureElement& as_element() { return *element_; }

 private:
  std::unique_ptr<StructureElement> element_;
  ContentId content_;
};

struct StructureElement {
  StructureKind kind = StructureKind::Span;
  library::SpanBits span = library::kDetachedSpan;
  StructureAttributes attributes;
  std::vector<StructureChild> children;
};

// The children of one structure element while they are collected.
class StructureChildren {
 public:
  explicit StructureChildren(StructureKind parent);

 private:
  friend void push_structure_child(StructureChildren& children, StructureChild child);
  friend std::vector<StructureChild> finish_structure_children(StructureChildren children);
  void flush_run();

  StructureCategory category_;
  std::vector<StructureChild> children_;
  std::vector<StructureChild> run_;  // pending marked content
};

void push_structure_child(StructureChildren& children, StructureChild child);
std::vector<StructureChild> finish_structure_children(StructureChildren children);

// A finished node of the tag tree: one structure element, or a run of
// marked content.
using StructureNode = std::variant<StructureElement, std::vector<ContentId>>;
std::vector<StructureChild> node_into_children(StructureNode node);

// Under PDF/UA-1, appends to `errors` what the children of a TOC, TOCI, L,
// LI, Table, TR, THead, TBody or TFoot break; other parents, and every
// parent without PDF/UA-1, pass.
void check_structure_children(const PdfStandards& standards, library::DiagList& errors,
                              StructureKind parent, library::SpanBits parent_span,
                              std::span<const StructureChild> children);

library::Diagnostic multiple_captions_diagnostic(const PdfStandards& standards,
                                                 std::string_view parent_text,
                                                 std::string_view child_text, library::SpanBits span);

}  // namespace orvel::pdf
