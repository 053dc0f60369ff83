// The tagged structure of one export: the groups opened for tagged elements
// (one node each, referring to one another by id), the prepared structure
// elements, the contexts of lists, outlines, tables, grids and figures,
// and what the build pass leaves for the drawing pass.
//
// Contract: group 0 is the root, has no parent and is never closed. Every
// item lives in its own `IdVec` and is named by its id; groups never point
// at one another directly. Only artifact, link, paragraph, text attribute
// and prepared-tag groups are ever split. A prepared tag is taken exactly
// once; a second take is an internal error. Everything lives for one
// export on its thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/text/lang.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/export_options.h"
#include "orvel-pdf/tags/id_vec.h"
#include "orvel-pdf/tags/structure.h"
#include "orvel-pdf/tags/table_context.h"
#include "orvel-utils/hash128_map.h"

namespace orvel::pdf {

using TagGroupId = std::uint32_t;
inline constexpr TagGroupId kRootGroup = 0;
inline constexpr std::uint32_t kNoId = UINT32_MAX;

// The numbering of artifact groups (not the writer's own order).
enum class TagArtifactType : std::uint8_t {
  Header, Footer, Watermark, PageNumber, LineNumber, Redaction, Bates,
  PaginationOther, Layout, Page, Background, Other,
};
// An unset kind is read as "other".
TagArtifactType tag_artifact_type_of(std::optional<library::ArtifactKind> kind);
library::ArtifactKind writer_artifact_type(TagArtifactType type);

enum class TextAttributeKind : std::uint8_t {
  Strong, Emphasis, Superscript, Subscript, Highlight, Underline, Overline, Strike,
};

enum class TagGroupKind : std::uint8_t {
  Root, Artifact, LogicalParent, LogicalChild, Outline, OutlineEntry, Table, TableCell, Grid,
  GridCell, List, ListItemLabel, ListItemBody, TermLabel, TermItem, BibEntry, FigureWrapper,
  Figure, Caption, Image, Equation, Link, CodeBlock, CodeLine, Paragraph, TextAttribute,
  LooseGridCell, PreparedTag,
};

// What a group's kind carries besides the kind itself.
struct TagPayload {
  // The element, for logical parents, outline entries, cells, images,
  // equations, links, loose grid cells and text attributes but strong
  // and emphasis. Holding it keeps the element alive.
  library::Value element;
  // Outline, list, table, grid, figure, figure wrapper: the context;
  // table cell and prepared tag: the prepared tag.
  std::uint32_t context = kNoId;
  // Table, figure, caption, image, equation.
  std::uint32_t bbox = kNoId;
  // Logical child: its logical parent, once resolved; term item: its label.
  std::optional<TagGroupId> link;
  // Artifact: a TagArtifactType; list: a ListNumbering; text attribute: a
  // TextAttributeKind.
  std::uint8_t byte = 0;
  bool inherit = false;  // logical child: the frame inherits its position
  // Image: its alternative text, from the element or, when drawn, from
  // the set rule in force.
  std::optional<std::string> alt;
};

struct TagGroup;

// One child of a group.
struct TagChild {
  enum class Kind : std::uint8_t { Group, Content, Annotation, TextRun };
  Kind kind = Kind::Group;
  TagGroupId group = 0;       // Group
  ContentId content;          // Content
  // Annotation: an index into the export's annotation slots; text run: an
  // index into the tree's text runs.
  std::uint32_t index = 0;

  static TagChild of_group(TagGroupId id) { return {Kind::Group, id, {}, 0}; }
  static TagChild of_content(ContentId id) { return {Kind::Content, 0, id, 0}; }
  static TagChild of_annotation(std::uint32_t slot) { return {Kind::Annotation, 0, {}, slot}; }
  static TagChild of_text_run(std::uint32_t run) { return {Kind::TextRun, 0, {}, run}; }
};

// Content drawn under one set of text attributes, in one group.
struct TextAttributeRun {
  TextAttributes attributes;
  std::vector<ContentId> ids;
};

// A language code with an optional region, packed.
struct TagLang {
  library::Lang lang;
  std::optional<library::Region> region;
  friend bool operator==(const TagLang&, const TagLang&) = default;
};

struct TagGroup {
  std::vector<TagChild> children;
  TagGroupKind kind = TagGroupKind::Root;
  TagPayload payload;
  std::optional<TagLang> lang;
  library::SpanBits span = library::kDetachedSpan;
  std::optional<TagGroupId> parent;
  // Yields no structure element when it ends up without children.
  bool omit_when_empty = false;
};

// A structure element decided when its group opened.
struct PreparedTag {
  StructureKind kind = StructureKind::Span;
  std::optional<std::uint16_t> heading_level;
  std::string title;  // headings
  // Table cells, once their table is finished.
  std::optional<std::string> id;
  std::optional<TableCellAttributes> cell;
};

// The tag table: each prepared tag is taken once.
class TagTable {
 public:
  std::uint32_t push(PreparedTag tag) { return tags_.push(std::move(tag)); }
  const PreparedTag& get(std::uint32_t id) const;
  // To complete a tag before it is taken (table cells).
  PreparedTag& get_mut(std::uint32_t id);
  // A second take of the same id is the internal error "tag".
  library::SourceResult<PreparedTag> take(std::uint32_t id);
  std::uint32_t size() const { return tags_.size(); }

 private:
  IdVec<std::optional<PreparedTag>> tags_;
};

// The union of what was drawn inside a group, in absolute units; a second
// page means no box is written.
struct BBoxAccumulator {
  struct Box {
    std::uint32_t page = 0;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  };
  std::optional<Box> box;
  bool multi_page = false;
};

struct ListContext {
  std::optional<TagGroupId> pending_item;  // has its label, waits for its body
};
struct OutlineContext {
  std::vector<TagGroupId> levels;  // one nested outline per level below the first
};
struct FigureContext {
  library::Value figure;
  // The figure element's alternative description.
  std::optional<std::string> alt;
  TagGroupId group = 0;
  std::vector<TagGroupId> captions;  // in the order they closed
  // What the figure yields, settled before the tree is built.
  enum class Outcome : std::uint8_t { Figure, Div, None } outcome = Outcome::Figure;
};

// One overlap repair: where in the group sequence it happened and how many
// groups close and open there.
struct BreakRecord {
  std::uint32_t position = 0;
  std::uint16_t close = 0;
  std::uint16_t open = 0;
  friend bool operator==(const BreakRecord&, const BreakRecord&) = default;
};

struct TagStackEntry {
  enum class Kind : std::uint8_t { Element, LogicalChild };
  Kind kind = Kind::Element;
  library::Location location;  // Element
  TagGroupId group = 0;
  std::uint32_t sequence_length = 0;  // of the group sequence when it opened
};

struct LocatedGroup {
  TagGroupId group = 0;
  bool seen_twice = false;
};

struct LogicalChildSplit {
  std::uint32_t position = 0;
  TagGroupId child = 0;
};

// The state of the build pass, handed on to drawing afterwards.
struct TagTreeBuilder {
  explicit TagTreeBuilder(const PdfExportOptions& options, std::optional<TagLang> document_lang = {});

  // The group current after each tagged tag item; starts with the root.
  std::vector<TagGroupId> sequence;
  std::vector<BreakRecord> breaks;  // sorted by position
  std::vector<LogicalChildSplit> logical_child_splits;
  IdVec<TagGroup> groups;
  TagTable tags;
  IdVec<BBoxAccumulator> bboxes;
  IdVec<TableContext> tables;
  IdVec<GridContext> grids;
  IdVec<FigureContext> figures;
  IdVec<ListContext> lists;
  IdVec<OutlineContext> outlines;
  IdVec<TextAttributeRun> text_runs;
  utils::Hash128Map<LocatedGroup> located;
  std::vector<TagStackEntry> stack;
  const PdfExportOptions* options;
  // Per parent location, in the order the parents were first named.
  utils::Hash128Map<std::uint32_t> logical_children_index;
  std::vector<std::pair<library::Location, std::vector<TagGroupId>>> logical_children;
  utils::Hash128Map<std::vector<TagStackEntry>> suspended;
  std::size_t suspended_count = 0;  // parents with entries waiting
  library::DiagList errors;  // collected without stopping the walk

  bool ua1() const { return options->standards.ua1; }
  TagGroupId current() const { return sequence.back(); }
};

// The drawing-time context of one logical subtree.
struct TagDrawContext {
  struct OpenArtifact {
    TagGroupId group = 0;
    library::ArtifactKind type = library::ArtifactKind::Other;
    std::optional<Rect> bbox;  // points
  };
  std::optional<OpenArtifact> artifact;
  std::vector<std::uint32_t> bboxes;  // innermost last
  std::vector<std::pair<TagGroupId, TextAttributeKind>> text_attributes;  // innermost last
  // The font and size last used for a span and the attributes derived for
  // them; invalid after any change of the text-attribute stack.
  std::optional<utils::Hash128> span_cache_key;
  TextAttributes span_cache;
};

// Before the structure tree is built: whether each figure stands as a
// Figure, a Div or not at all (its single element standing for it), a
// table taking the figure's captions first, and the captions left put
// before the figure in its wrapper.
void settle_figures(TagTreeBuilder& tree);

}  // namespace orvel::pdf
