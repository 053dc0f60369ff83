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
#include <array>
#include <memory>
#include <optional>
#include <string>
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

// Written as the list-numbering attribute.
enum class ListNumbering : std::uint8_t { None = 0, Circle = 2, Decimal = 4 };

enum class TextDecorationKind : std::uint8_t { Underline, Overline, Strike };
struct TextDecoration {
  TextDecorationKind kind = TextDecorationKind::Underline;
  std::optional<std::array<std::uint8_t, 3>> color;  // sRGB
  std::optional<float> thickness;                    // points
  friend bool operator==(const TextDecoration&, const TextDecoration&) = default;
};

// The attribute set of one span of text; all absent is the default.
struct TextAttributes {
  bool strong = false;
  bool emphasis = false;
  std::optional<float> baseline_shift;  // points, upwards
  std::optional<float> size;            // points
  std::optional<std::array<std::uint8_t, 3>> background;  // sRGB
  std::optional<TextDecoration> decoration;
  bool is_default() const { return *this == TextAttributes{}; }
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

enum class TableHeaderScope : std::uint8_t { Row, Column, Both };

// One side of a cell's border: whether it is stroked and dashed, and its
// colour (sRGB) and thickness in points where they are written.
struct CellBorderSide {
  bool stroked = false;
  bool dashed = false;
  std::optional<std::array<std::uint8_t, 3>> color;
  std::optional<float> thickness;
  friend bool operator==(const CellBorderSide&, const CellBorderSide&) = default;
};

struct TableCellAttributes {
  std::optional<TableHeaderScope> scope;  // header cells
  std::vector<std::string> headers;       // identifiers of the header cells above and before
  std::uint32_t row_span = 1, col_span = 1;
  // Left, top, right, bottom; none: no border attributes.
  std::optional<std::array<CellBorderSide, 4>> border;
  std::optional<std::array<std::uint8_t, 3>> background;
};

// A box on one page, top-down points.
struct StructureBBox {
  std::uint32_t page = 0;
  Rect rect;
};

struct StructureAttributes {
  bool placement_block = false;
  std::optional<std::string> lang;
  std::optional<std::string> alt;
  std::optional<StructureBBox> bbox;
  std::optional<std::uint16_t> heading_level;
  std::string title;  // headings
  std::optional<ListNumbering> list_numbering;
  std::optional<std::string> id;  // header cells, through the identifier tree
  std::optional<TableCellAttributes> cell;
  // Tables: the colour and, when every stroke is the same, the thickness
  // of their most frequent border stroke.
  std::optional<std::array<std::uint8_t, 3>> table_border_color;
  std::optional<float> table_border_thickness;
  std::optional<std::string> table_summary;  // tables, written by the Table owner
  std::optional<TextAttributes> text;
};

struct StructureElement;

// A structure element, one run of marked content, or an annotation.
class StructureChild {
 public:
  static StructureChild element(StructureElement e);
  static StructureChild content(ContentId id);
  static StructureChild annotation(AnnotationRef ref);

  bool is_content() const { return !element_ && !annotation_; }
  bool is_annotation() const { return annotation_.has_value(); }
  ContentId content_id() const { return content_; }
  AnnotationRef annotation_ref() const { return *annotation_; }
  const StructureElement& as_element() const { return *element_; }
  StructureElement& as_element() { return *element_; }

 private:
  friend struct StructureElement;
  std::unique_ptr<StructureElement> element_;
  ContentId content_;
  std::optional<AnnotationRef> annotation_;
};

struct StructureElement {
  StructureElement() = default;
  StructureElement(StructureElement&&) = default;
  StructureElement& operator=(StructureElement&&) = default;
  // Frees nested children with a worklist, so that a deep tree does not
  // recurse once per level.
  ~StructureElement();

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
