/*
 * Walks laid-out frames and turns the start and end tags in them into groups, the raw material of
 * the PDF structure tree. The builder carries the state from call to call: a stack of open
 * entries, the groups with their parent links, and a sequence that notes the current group after
 * each step. A start tag pushes an entry and an end tag removes it; if other entries lie above it,
 * the overlap is repaired by splitting groups. Content placed away from its parent is walked as a
 * logical child and tied to that parent at the end. finish_tag_tree_build has to run last, once
 * the frames are walked.
 */
#include "orvel-pdf/tags/build_groups.h"

#include <algorithm>
#include <string>

#include "orvel-library/foundations/context.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/repeat.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/model/title.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-utils/stack.h"
#include "orvel-utils/source_position.h"
#include "orvel-pdf/tags/table_input.h"

namespace orvel::pdf {

namespace {

using library::element_record;
using library::ElementRecord;
using library::Frame;
using library::FrameItem;
using library::Location;
using library::SourceResult;
using library::SpanBits;
using library::Str;
using library::Value;

// "tags weren't properly closed" and the other states a correct walk
// never reaches.
library::DiagList bug(std::string_view message, std::string where, SpanBits span = library::kDetachedSpan) {
  // internal_error gives a list, of which the first diagnostic is kept and given the caller's
  // span; without a span it stays detached.
  library::Diagnostic d = internal_error(message, where)[0];
  d.span = span;
  library::DiagList out;
  out.push_back(std::move(d));
  return out;
}

// The cast is unchecked, so callers first compare the value's element record with the one for E.
template <class E>
const E& elem_as(const Value& v) {
  return static_cast<const E&>(*v.as_content().header);
}

// The group of the top entry, the root on an empty stack.
TagGroupId top_group(const TagTreeBuilder& b) { return b.stack.empty() ? kRootGroup : b.stack.back().group; }

// The one byte field serves artifact types, list numberings and text attribute kinds alike; the
// kind of the group that holds the payload tells which enum to read it as.
TagPayload with_byte(std::uint8_t byte) {
  TagPayload p;
  p.byte = byte;
  return p;
}
TagPayload with_element(const Value& elem) {
  TagPayload p;
  p.element = elem;
  return p;
}
TagPayload artifact_payload(TagArtifactType type) { return with_byte(static_cast<std::uint8_t>(type)); }

// The payload stores the tag's index in b.tags, not the tag itself. breakability_of and
// continue_group look the tag up again through that index.
TagPayload prepared(TagTreeBuilder& b, PreparedTag tag) {
  TagPayload p;
  p.context = b.tags.push(std::move(tag));
  return p;
}
TagPayload prepared(TagTreeBuilder& b, StructureKind kind) {
  PreparedTag tag;
  tag.kind = kind;
  return prepared(b, std::move(tag));
}

// A list uses two payload fields at once: the byte for its numbering and the context for its slot
// in b.lists.
TagPayload list_payload(TagTreeBuilder& b, ListNumbering numbering) {
  TagPayload p = with_byte(static_cast<std::uint8_t>(numbering));
  p.context = b.lists.push({});
  return p;
}

// Strong and emphasis pass null and leave the element unset; the other attributes hand over their
// element so that it stays reachable from the group.
TagPayload text_attribute(TextAttributeKind kind, const Value* elem) {
  TagPayload p = with_byte(static_cast<std::uint8_t>(kind));
  if (elem) p.element = *elem;
  return p;
}

std::string ua1_message(std::string_view rest) { return std::string(kPdfUa1Name) + std::string(rest); }

// Builds the tag from the resolved level and the plain text of the body. An empty title under
// PDF/UA-1 is added to b.errors instead of being returned, so the tag still comes back and the
// walk goes on to collect further problems.
PreparedTag heading_tag(TagTreeBuilder& b, const Value& elem, SpanBits span) {
  const auto& heading = elem_as<library::HeadingElem>(elem);
  PreparedTag tag;
  tag.kind = StructureKind::Hn;
  const std::uint64_t level = library::heading_resolved_level(heading, library::StyleChain());
  // The level is capped because the tag gets it as 16 bits: 65536 would otherwise wrap round to 0.
  tag.heading_level = static_cast<std::uint16_t>(std::min<std::uint64_t>(level, 65535));
  library::content_plain_text(heading.body.v, tag.title);
  if (tag.title.empty() && b.ua1()) {
    // A context expression yields no plain text here, so a heading that looks full in the source
    // can end up with an empty title. That case gets its own message and hints.
    if (contains_context_expression(heading.body.v)) {
      library::HintedMessage m =
          library::hinted(Str(ua1_message(" error: heading title could not be determined")),
                          Str("this seems to be caused by a context expression within the heading"));
      m.push_back(Str("consider wrapping the entire heading in a context expression instead"));
      b.errors.push_back(library::hinted_error_at(span, std::move(m))[0]);
    } else {
      b.errors.push_back(library::error_at(span, Str(ua1_message(" error: heading title is empty")))[0]);
    }
  }
  return tag;
}

// The marker tags that the paged rules of lists, outlines, footnotes and
// bibliographies wrap their parts in.
TagGroupId open_marker_group(TagTreeBuilder& b, const Value& elem, SpanBits span) {
  using V = library::PdfMarkerTagKind::Variant;
  // Variants that need no data of their own pass an empty payload; the others first create their
  // outline context, list context or prepared tag and pass its index.
  const library::PdfMarkerTagKind kind = elem_as<library::PdfMarkerTag>(elem).kind;
  switch (kind.variant) {
    case V::OutlineBody: {
      TagPayload p;
      p.context = b.outlines.push({});
      return push_element_group(b, elem, span, TagGroupKind::Outline, std::move(p));
    }
    case V::Bibliography:
      return push_element_group(b, elem, span, TagGroupKind::List,
                                list_payload(b, kind.grid ? ListNumbering::Decimal : ListNumbering::None));
    case V::BibEntry: return push_element_group(b, elem, span, TagGroupKind::BibEntry, {});
    case V::ListItemLabel: return push_element_group(b, elem, span, TagGroupKind::ListItemLabel, {});
    case V::ListItemBody: return push_element_group(b, elem, span, TagGroupKind::ListItemBody, {});
    case V::TermsItemLabel: return push_element_group(b, elem, span, TagGroupKind::TermLabel, {});
    case V::TermsItemBody: return push_element_group(b, elem, span, TagGroupKind::TermItem, {});
    case V::Label:
      return push_element_group(b, elem, span, TagGroupKind::PreparedTag, prepared(b, StructureKind::Lbl));
  }
  // Reached when no case matches: no entry is pushed, and the caller records the current group
  // once more.
  return b.current();
}

// A table or grid with the context of its resolved grid. Without the grid
// (never so after layout) the internal error is collected and every cell
// fails to find its place.
TagGroupId open_grid_group(TagTreeBuilder& b, const Value& elem, SpanBits span, bool table) {
  // Stays default-constructed when the read fails, and the context below is then built from this
  // empty input. The group is opened all the same, so the matching end tag still finds its entry.
  TableGridInput input;
  if (auto read = table_grid_input(elem); read.ok()) {
    input = std::move(read).value();
  } else {
    for (const library::Diagnostic& d : read.error()) b.errors.push_back(d);
  }
  TagPayload p = with_element(elem);
  if (table) {
    // Group and context refer to each other: the payload needs the context's index, while the
    // context needs the group's id. So an empty slot is reserved first, the group pushed with its
    // index, and the slot filled afterwards.
    p.context = b.tables.push({});
    p.bbox = b.bboxes.push({});
  } else {
    p.context = b.grids.push({});
  }
  // Read out before the payload is moved into the group.
  const std::uint32_t context = p.context;
  const TagGroupId id = push_element_group(b, elem, span, table ? TagGroupKind::Table : TagGroupKind::Grid, std::move(p));
  if (table) {
    b.tables.get(context) = new_table_context(input, id, context);
  } else {
    b.grids.get(context) = new_grid_context(input, id);
  }
  return id;
}

// Cells of repeated headers and footers are pagination artifacts: their
// first occurrence carries the structure.
template <class CellE>
TagGroupId open_cell_group(TagTreeBuilder& b, const Value& elem, SpanBits span, TagGroupKind kind) {
  // Both branches use the located push, because a cell can be the parent of a logical child and
  // finish_tag_tree_build looks parents up by location.
  if (elem_as<CellE>(elem).is_repeated.value_or(false))
    return push_located_group(b, elem, span, TagGroupKind::Artifact,
                              artifact_payload(TagArtifactType::PaginationOther));
  TagPayload p = with_element(elem);
  // Table cells start out with a TD tag of their own in b.tags; grid cells get no prepared tag.
  if (kind == TagGroupKind::TableCell) p.context = prepared(b, StructureKind::TD).context;
  return push_located_group(b, elem, span, kind, std::move(p));
}

TagLang lang_of_locale(const library::Locale& locale) {
  TagLang lang;
  lang.lang = locale.lang;
  lang.region = locale.region;
  return lang;
}

// A figure collects its box and, through its context, the captions that
// close inside it; what it yields is settled once every page is drawn.
TagGroupId open_figure_group(TagTreeBuilder& b, const Value& elem, SpanBits span) {
  const auto& figure = elem_as<library::FigureElem>(elem);
  TagPayload p;
  p.bbox = b.bboxes.push({});
  FigureContext context;
  context.figure = elem;
  // Two checks, because the field can be unset, or set and still hold no text.
  if (figure.alt && figure.alt->v) context.alt = figure.alt->v->str();
  p.context = b.figures.push(std::move(context));
  // The same two-step link as for tables: the index is saved before the payload moves away, and
  // the context learns its group id after the push.
  const std::uint32_t at = p.context;
  const TagGroupId id = push_element_group(b, elem, span, TagGroupKind::Figure, std::move(p));
  b.figures.get(at).group = id;
  if (figure.locale) b.groups.get(id).lang = lang_of_locale(*figure.locale);
  return id;
}

// The element's group, or the current group when it opens none.
TagGroupId open_group(TagTreeBuilder& b, const Value& elem, SpanBits span) {
  namespace lib = library;
  // Element types are told apart by the address of their record. When no branch matches, or a
  // branch returns the current group, no stack entry exists for the element; close_element_group
  // later finds none for the end tag and just repeats the current group.
  const ElementRecord* r = elem.as_content().elem;
  if (r == &element_record<lib::HideElem>())
    return push_element_group(b, elem, span, TagGroupKind::Artifact, artifact_payload(TagArtifactType::Other));
  if (r == &element_record<lib::ArtifactElem>())
    return push_element_group(b, elem, span, TagGroupKind::Artifact,
                              artifact_payload(tag_artifact_type_of(elem_as<lib::ArtifactElem>(elem).kind)));
  if (r == &element_record<lib::RepeatElem>())
    return push_element_group(b, elem, span, TagGroupKind::Artifact, artifact_payload(TagArtifactType::Layout));
  if (r == &element_record<lib::PdfMarkerTag>()) return open_marker_group(b, elem, span);
  if (r == &element_record<lib::LinkMarker>())
    return push_element_group(b, elem, span, TagGroupKind::Link, with_element(elem));
  if (r == &element_record<lib::TitleElem>())
    return push_element_group(b, elem, span, TagGroupKind::PreparedTag, prepared(b, StructureKind::Title));
  if (r == &element_record<lib::OutlineEntry>())
    return push_element_group(b, elem, span, TagGroupKind::OutlineEntry, with_element(elem));
  if (r == &element_record<lib::ListElem>())
    return push_element_group(b, elem, span, TagGroupKind::List, list_payload(b, ListNumbering::Circle));
  if (r == &element_record<lib::EnumElem>())
    return push_element_group(b, elem, span, TagGroupKind::List, list_payload(b, ListNumbering::Decimal));
  if (r == &element_record<lib::TermsElem>())
    return push_element_group(b, elem, span, TagGroupKind::List, list_payload(b, ListNumbering::None));
  if (r == &element_record<lib::FigureElem>()) return open_figure_group(b, elem, span);
  if (r == &element_record<lib::FigureCaption>()) {
    TagPayload p;
    p.bbox = b.bboxes.push({});
    return push_element_group(b, elem, span, TagGroupKind::Caption, std::move(p));
  }
  if (r == &element_record<lib::EquationElem>()) {
    TagPayload p = with_element(elem);
    p.bbox = b.bboxes.push({});
    return push_element_group(b, elem, span, TagGroupKind::Equation, std::move(p));
  }
  if (r == &element_record<lib::ImageElem>()) {
    const auto& image = elem_as<lib::ImageElem>(elem);
    TagPayload p = with_element(elem);
    p.bbox = b.bboxes.push({});
    if (image.alt && image.alt->v) p.alt = image.alt->v->str();
    const TagGroupId id = push_element_group(b, elem, span, TagGroupKind::Image, std::move(p));
    if (image.locale) b.groups.get(id).lang = lang_of_locale(*image.locale);
    return id;
  }
  if (r == &element_record<lib::TableElem>()) return open_grid_group(b, elem, span, true);
  if (r == &element_record<lib::GridElem>()) return open_grid_group(b, elem, span, false);
  if (r == &element_record<lib::TableCell>())
    return open_cell_group<lib::TableCell>(b, elem, span, TagGroupKind::TableCell);
  // The group on top of the stack must itself be the grid. With any other group in between, such
  // as an artifact, the cell becomes a loose one and its is_repeated flag is not looked at.
  if (r == &element_record<lib::GridCell>()) {
    if (b.groups.get(top_group(b)).kind != TagGroupKind::Grid)
      return push_located_group(b, elem, span, TagGroupKind::LooseGridCell, with_element(elem));
    return open_cell_group<lib::GridCell>(b, elem, span, TagGroupKind::GridCell);
  }
  if (r == &element_record<lib::HeadingElem>())
    return push_element_group(b, elem, span, TagGroupKind::PreparedTag, prepared(b, heading_tag(b, elem, span)));
  if (r == &element_record<lib::RawElem>()) {
    if (elem_as<lib::RawElem>(elem).block.value_or(false))
      return push_element_group(b, elem, span, TagGroupKind::CodeBlock, {});
    return push_element_group(b, elem, span, TagGroupKind::PreparedTag, prepared(b, StructureKind::Code));
  }
  // Lines of inline raw text open no group, since the group above them is then a Code tag and not
  // a CodeBlock.
  if (r == &element_record<lib::RawLine>()) {
    if (b.groups.get(top_group(b)).kind != TagGroupKind::CodeBlock) return b.current();
    return push_element_group(b, elem, span, TagGroupKind::CodeLine, {});
  }
  if (r == &element_record<lib::QuoteElem>()) {
    const bool block = elem_as<lib::QuoteElem>(elem).block.value_or(false);
    return push_element_group(b, elem, span, TagGroupKind::PreparedTag,
                              prepared(b, block ? StructureKind::BlockQuote : StructureKind::Quote));
  }
  // The footnote mark is registered by location so that the note's text, met in another frame as a
  // logical child, can be attached to it when the build finishes.
  if (r == &element_record<lib::FootnoteElem>())
    return push_located_group(b, elem, span, TagGroupKind::LogicalParent, with_element(elem));
  if (r == &element_record<lib::FootnoteEntry>())
    return push_element_group(b, elem, span, TagGroupKind::PreparedTag, prepared(b, StructureKind::Note));
  // A placed element that does not float stays where it is in the structure and opens no group. A
  // floating one is registered as a logical parent, like a footnote mark.
  if (r == &element_record<lib::PlaceElem>()) {
    if (!elem_as<lib::PlaceElem>(elem).float_.value_or(false)) return b.current();
    return push_located_group(b, elem, span, TagGroupKind::LogicalParent, with_element(elem));
  }
  if (r == &element_record<lib::ParElem>())
    return push_paragraph_group(b, elem, span, TagGroupKind::Paragraph, {});
  if (r == &element_record<lib::StrongElem>())
    return push_element_group(b, elem, span, TagGroupKind::TextAttribute,
                              text_attribute(TextAttributeKind::Strong, nullptr));
  if (r == &element_record<lib::EmphElem>())
    return push_element_group(b, elem, span, TagGroupKind::TextAttribute,
                              text_attribute(TextAttributeKind::Emphasis, nullptr));
  struct Attribute {
    const ElementRecord* record;
    TextAttributeKind kind;
  };
  const Attribute attributes[] = {
      {&element_record<lib::SuperElem>(), TextAttributeKind::Superscript},
      {&element_record<lib::SubElem>(), TextAttributeKind::Subscript},
      {&element_record<lib::HighlightElem>(), TextAttributeKind::Highlight},
      {&element_record<lib::UnderlineElem>(), TextAttributeKind::Underline},
      {&element_record<lib::OverlineElem>(), TextAttributeKind::Overline},
      {&element_record<lib::StrikeElem>(), TextAttributeKind::Strike},
  };
  for (const Attribute& a : attributes)
    if (r == a.record)
      return push_element_group(b, elem, span, TagGroupKind::TextAttribute, text_attribute(a.kind, &elem));
  return b.current();
}

// Shared by the three public push functions. The new group hangs below the current group, and the
// stack entry remembers the present sequence length. As open_element_group appends the group's id
// right afterwards, that length is the index at which the group first shows up in the sequence,
// which lift_open_groups relies on.
TagGroupId push_group(TagTreeBuilder& b, const Value& elem, SpanBits span, TagGroupKind kind, TagPayload payload,
                      bool omit_when_empty) {
  const auto& location = elem.as_content().header->location;
  // The location is the key by which the end tag finds its entry again, so an element without one
  // could not be closed.
  support::expect(location.has_value(), "elem to have a location");
  TagGroup g;
  g.kind = kind;
  g.payload = std::move(payload);
  g.span = span;
  g.parent = b.current();
  g.omit_when_empty = omit_when_empty;
  const TagGroupId id = b.groups.push(std::move(g));
  b.stack.push_back({TagStackEntry::Kind::Element, *location, id, static_cast<std::uint32_t>(b.sequence.size())});
  return id;
}

// Weak groups may be split under any standard, Breakable ones only outside PDF/UA-1.
bool counts_as_breakable(Breakability k, bool ua1) {
  return k.cls == BreakClass::Weak || (!ua1 && k.cls == BreakClass::Breakable);
}

Breakability group_breakability(const TagTreeBuilder& b, TagGroupId id) {
  const TagGroup& g = b.groups.get(id);
  return breakability_of(g.kind, g.payload, b.tags);
}

library::DiagList split_error(const TagTreeBuilder& b, SpanBits span, bool by_standard) {
  // Two causes, two messages. With by_standard the split is refused because of PDF/UA-1, so the
  // text names the standards and hints at paragraph breaks; otherwise the group kinds themselves
  // rule the split out and the user is asked to report it.
  if (by_standard) {
    std::string message;
    write_standards_list(message, b.options->standards);
    message += " error: invalid document structure, this element's PDF tag would be split up";
    library::HintedMessage m =
        library::hinted(Str(message), Str("this is probably caused by paragraph grouping"));
    m.push_back(Str("maybe you've used a `parbreak`, `colbreak`, or `pagebreak`"));
    return library::hinted_error_at(span, std::move(m));
  }
  return library::hinted_error_at(span, library::hinted(Str("invalid document structure, this element's PDF tag "
                                                            "would be split up"),
                                                        Str("please report this as a bug")));
}

// The end of the entry at `index`, which is not on top of the stack.
SourceResult<TagGroupId> repair_overlap(TagTreeBuilder& b, std::size_t index) {
  // Two repairs are possible: split the groups still open above the ending one, or split the
  // ending one itself. The side with the higher level gives way. Say a Link (level 1) ends while a
  // text attribute (level 2) is open inside it: 2 >= 1, so the attribute is split. If the
  // attribute ends while the Link is open, 1 >= 2 fails and the attribute is split again, this
  // time by lifting the Link out of it.
  const bool ua1 = b.ua1();
  // Plain values rather than optionals: GCC's -O2 misreads the latter as
  // maybe uninitialized.
  constexpr int kNoLevel = -1;
  int min_level = kNoLevel;
  bool all_breakable = true;
  SpanBits blocking_span = library::kDetachedSpan;
  bool blocked = false;
  bool blocking_breakable = false;
  // Finds the lowest level among the entries above, and for the error message the span of the
  // outermost one that may not be split.
  for (std::size_t i = index + 1; i < b.stack.size(); ++i) {
    const Breakability k = group_breakability(b, b.stack[i].group);
    if (counts_as_breakable(k, ua1)) {
      min_level = min_level == kNoLevel ? k.level : std::min<int>(min_level, k.level);
      continue;
    }
    all_breakable = false;
    if (!blocked) blocking_span = b.groups.get(b.stack[i].group).span;
    blocked = true;
    blocking_breakable = blocking_breakable || k.cls == BreakClass::Breakable;
  }
  // A single entry that may not be split rules out breaking the open groups, because all of them
  // would have to be broken together. The level found so far is dropped.
  if (!all_breakable) min_level = kNoLevel;

  const TagGroup& ending = b.groups.get(b.stack[index].group);
  const std::optional<TagGroupId> parent = ending.parent;
  const Breakability own = breakability_of(ending.kind, ending.payload, b.tags);
  // A strict group cannot be split itself, so breaking the groups above it is its one way out; if
  // they cannot be broken either, the overlap is an error.
  const bool strict = own.cls == BreakClass::Unbreakable || (own.cls == BreakClass::Breakable && ua1);
  if (strict) {
    if (min_level == kNoLevel) {
      // The standard is to blame when a Breakable group is involved on either side, since outside
      // PDF/UA-1 that group could have been split.
      const bool by_standard = ua1 && (own.cls == BreakClass::Breakable || blocking_breakable);
      return support::err(split_error(b, blocked ? blocking_span : ending.span, by_standard));
    }
    return break_open_groups(b, parent, index);
  }
  // On equal levels the open groups are broken: two overlapping text attributes, both at level 2,
  // split the one that stays open.
  if (min_level != kNoLevel && min_level >= own.level) return break_open_groups(b, parent, index);
  return lift_open_groups(b, parent, index);
}

SourceResult<void> walk_frame(TagTreeBuilder& b, const Frame& frame);

// Frames nest as deeply as the document does, so the recursion goes through a stack that can grow.
// If it cannot, the walk ends with an error.
SourceResult<void> walk_frame_guarded(TagTreeBuilder& b, const Frame& frame) {
  auto grown = utils::maybe_grow_stack([&] { return walk_frame(b, frame); });
  if (!grown) return support::err(internal_error("no stack left for the frame tree", utils::source_position("orvel-pdf/")));
  return std::move(*grown);
}

// A group whose content logically belongs to another element (a footnote
// entry on a later page, a float placed elsewhere).
SourceResult<void> walk_logical_child(TagTreeBuilder& b, const library::GroupItem& group) {
  const library::FrameParent& fp = *group.parent;
  // Kept so that the sequence can return to the surrounding group once the child's frame is done.
  const TagGroupId before = b.current();
  TagGroup child;
  child.kind = TagGroupKind::LogicalChild;
  child.payload.inherit = fp.inherit;
  // An inheriting child sits where it was met. Any other child has no parent until
  // finish_tag_tree_build sets one.
  if (fp.inherit) child.parent = before;
  const TagGroupId id = b.groups.push(std::move(child));

  // The map gives a position in logical_children, so the children of one parent are gathered under
  // a single record, and the records keep the order in which the parents were first met. The size
  // passed in is the index that the push below fills.
  auto [index, fresh] = b.logical_children_index.try_emplace(fp.location.hash,
                                                             static_cast<std::uint32_t>(b.logical_children.size()));
  if (fresh) b.logical_children.push_back({fp.location, {}});
  b.logical_children[*index].second.push_back(id);

  // This entry has an empty location because no end tag closes it. It also marks how far down
  // close_element_group may search.
  b.stack.push_back({TagStackEntry::Kind::LogicalChild, {}, id, static_cast<std::uint32_t>(b.sequence.size())});
  // Takes up what an earlier child of the same parent left open. If a footnote's paragraph starts
  // in one frame and ends in the next, the first child suspends the paragraph's entry and the
  // second puts it back here, so the end tag finds it. suspended_count counts the parents with
  // waiting entries, hence one step down for the whole batch.
  if (auto* waiting = b.suspended.find(fp.location.hash); waiting && !waiting->empty()) {
    for (TagStackEntry& e : *waiting) b.stack.push_back(std::move(e));
    waiting->clear();
    --b.suspended_count;
  }
  // This is the resumed group if there was one, otherwise the child itself.
  b.sequence.push_back(top_group(b));

  LW_TRY_VOID(walk_frame_guarded(b, group.frame));

  // The logical child's own entry may have moved down through repairs
  // of entries below it; everything above it was opened inside.
  std::size_t at = b.stack.size();
  while (at > 0 && !(b.stack[at - 1].kind == TagStackEntry::Kind::LogicalChild && b.stack[at - 1].group == id))
    --at;
  support::expect(at > 0, "stack entry");
  // Entries above the child's own were left open by its frame. They are set aside under the
  // parent's location for the next child of that parent, and finish_tag_tree_build reports an
  // error if none comes.
  if (at < b.stack.size()) {
    std::vector<TagStackEntry> cut(b.stack.begin() + static_cast<std::ptrdiff_t>(at), b.stack.end());
    b.stack.resize(at);
    std::vector<TagStackEntry>* slot = b.suspended.try_emplace(fp.location.hash, {}).first;
    if (slot->empty()) ++b.suspended_count;
    *slot = std::move(cut);
    // The position noted is that of the sequence entry pushed just below, where the walk leaves
    // the child while groups inside it are still open.
    b.logical_child_splits.push_back({static_cast<std::uint32_t>(b.sequence.size()), id});
  }
  b.stack.pop_back();
  b.sequence.push_back(before);
  return {};
}

// Tags move the stack and the sequence, nested frames recurse, and drawn items are passed over
// because they open and close nothing.
SourceResult<void> walk_frame(TagTreeBuilder& b, const Frame& frame) {
  for (const library::FrameEntry& entry : frame.entries()) {
    const FrameItem& item = entry.item;
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const library::GroupItem& group = item.as_group();
        if (group.parent) {
          LW_TRY_VOID(walk_logical_child(b, group));
        } else {
          LW_TRY_VOID(walk_frame_guarded(b, group.frame));
        }
        break;
      }
      case FrameItem::Kind::Tag: {
        const library::Tag& tag = item.as_tag();
        // Skipped for start and end alike; neither leaves a trace in the stack or the sequence.
        if (!tag.tagged) break;
        if (tag.kind == library::Tag::Kind::Start) {
          open_element_group(b, tag.content, tag.content.span());
        } else {
          LW_TRY_VOID(close_element_group(b, tag.location));
        }
        break;
      }
      case FrameItem::Kind::Text:
      case FrameItem::Kind::Shape:
      case FrameItem::Kind::Image:
      case FrameItem::Kind::Link: break;
    }
  }
  return {};
}

// Calls contains_context_expression for content and itself for arrays and dicts, so an expression
// nested in a field's list of children is found as well. Other kinds of value cannot hold content
// and count as free of it.
bool value_contains_context(const Value& v) {
  switch (v.kind()) {
    case library::ValueKind::Content: return contains_context_expression(v);
    case library::ValueKind::Array:
      for (const Value& item : v.as_array())
        if (value_contains_context(item)) return true;
      return false;
    case library::ValueKind::Dict:
      for (const auto& e : v.as_dict()->map)
        if (value_contains_context(e.value)) return true;
      return false;
    default: return false;
  }
}

}  // namespace

// The sequence grows by one even if the element opened no group. One entry per handled start or
// end tag keeps positions in step with the tags, which the recorded break positions depend on.
TagGroupId open_element_group(TagTreeBuilder& b, const Value& elem, SpanBits span) {
  const TagGroupId id = open_group(b, elem, span);
  b.sequence.push_back(id);
  return id;
}

SourceResult<void> close_element_group(TagTreeBuilder& b, const Location& location) {
  auto is_entry = [&](const TagStackEntry& e) {
    return e.kind == TagStackEntry::Kind::Element && e.location == location;
  };
  // The usual, properly nested case: the ending element is on top and nothing needs repair.
  if (!b.stack.empty() && is_entry(b.stack.back())) {
    b.stack.pop_back();
    // With the stack empty, the walk is back at the group the sequence began with, so the sequence
    // must hold its initial entry before the first tag arrives.
    b.sequence.push_back(b.stack.empty() ? b.sequence.front() : b.stack.back().group);
    return {};
  }
  // Inside a logical child only what it opened, or what was resumed into
  // it, can end here: an element opened outside stays open and is carried
  // on past the child's end like any other element it leaves open. Ending
  // it across the child's entry would move that entry, which the drawing
  // pass cannot replay.
  std::size_t floor = b.stack.size();
  while (floor > 0 && b.stack[floor - 1].kind != TagStackEntry::Kind::LogicalChild) --floor;
  // Searches from the top down to the floor and leaves index one past the match. For a stack of
  // Link, logical child, Strong the floor is 2, so Strong can be found here but the Link cannot.
  std::size_t index = b.stack.size();
  while (index > floor && !is_entry(b.stack[index - 1])) --index;
  // No entry to end: the element opened no group, or it was opened outside the current logical
  // child.
  if (index == floor) {
    b.sequence.push_back(b.current());
    return {};
  }
  LW_TRY(const TagGroupId now, repair_overlap(b, index - 1));
  b.sequence.push_back(now);
  return {};
}

// The level matters when two groups overlap and both could be split: the one with the higher level
// gives way. Any kind that gets a splittable class here must also be accepted by continue_group,
// which fails on kinds it does not list.
Breakability breakability_of(TagGroupKind kind, const TagPayload& payload, const TagTable& tags) {
  switch (kind) {
    case TagGroupKind::Artifact: return {BreakClass::Weak, 1};
    case TagGroupKind::Link: return {BreakClass::Breakable, 1};
    case TagGroupKind::Paragraph: return {BreakClass::Breakable, 0};
    case TagGroupKind::TextAttribute: return {BreakClass::Weak, 2};
    case TagGroupKind::PreparedTag:
      switch (tags.get(payload.context).kind) {
        case StructureKind::P: return {BreakClass::Breakable, 0};
        case StructureKind::Reference:
        case StructureKind::Code:
        case StructureKind::Link: return {BreakClass::Breakable, 1};
        case StructureKind::Span:
        case StructureKind::Strong:
        case StructureKind::Emph: return {BreakClass::Weak, 1};
        default: return {};
      }
    default: return {};
  }
}

TagGroupId push_element_group(TagTreeBuilder& b, const Value& elem, SpanBits span, TagGroupKind kind,
                              TagPayload payload) {
  return push_group(b, elem, span, kind, std::move(payload), false);
}

TagGroupId push_located_group(TagTreeBuilder& b, const Value& elem, SpanBits span, TagGroupKind kind,
                              TagPayload payload) {
  const TagGroupId id = push_group(b, elem, span, kind, std::move(payload), false);
  // The first group at a location stays the registered one. A later group with the same location
  // just sets seen_twice, which finish_tag_tree_build turns into an error under PDF/UA-1.
  auto [entry, fresh] = b.located.try_emplace(elem.as_content().header->location->hash, {id, false});
  if (!fresh) entry->seen_twice = true;
  return id;
}

// Differs from the plain push in marking the group as one to leave out if it stays empty.
TagGroupId push_paragraph_group(TagTreeBuilder& b, const Value& elem, SpanBits span, TagGroupKind kind,
                                TagPayload payload) {
  return push_group(b, elem, span, kind, std::move(payload), true);
}

// Makes a second piece of a split group, with the same kind, payload, language and span but under
// a parent of the caller's choice. It leaves the stack and the sequence alone; the two repair
// functions update those. Since a split may fall where no content follows, the piece is marked to
// be left out when empty.
TagGroupId continue_group(TagTreeBuilder& b, TagGroupId group, std::optional<TagGroupId> parent) {
  const TagGroup& from = b.groups.get(group);
  switch (from.kind) {
    case TagGroupKind::Artifact:
    case TagGroupKind::Link:
    case TagGroupKind::Paragraph:
    case TagGroupKind::TextAttribute:
    case TagGroupKind::PreparedTag: break;
    default: support::fail("a splittable group");
  }
  TagGroup next;
  next.kind = from.kind;
  next.payload = from.payload;
  next.lang = from.lang;
  next.span = from.span;
  next.parent = parent;
  next.omit_when_empty = true;
  // The prepared tag is copied to a new slot, so that a change to one piece's tag does not reach
  // the other.
  if (next.kind == TagGroupKind::PreparedTag) next.payload.context = b.tags.push(b.tags.get(from.payload.context));
  return b.groups.push(std::move(next));
}

namespace {

// Repairs only say where the chain of open groups changes by more than one
// step; how many groups close and open there is settled once the tree's
// parents are final, since later repairs still move groups around.
void mark_chain_change(TagTreeBuilder& b, std::uint32_t position) {
  // Keeps breaks sorted by position with one record per position, so several repairs at the same
  // place share a record. The zero counts are filled in by settle_chain_changes.
  auto at = std::lower_bound(b.breaks.begin(), b.breaks.end(), position,
                             [](const BreakRecord& r, std::uint32_t pos) { return r.position < pos; });
  if (at == b.breaks.end() || at->position != position) b.breaks.insert(at, {position, 0, 0});
}

}  // namespace

// Ends the group at index and continues the ones above it as new pieces. Suppose group 5 ends
// below open group 6, with parent 0 and nine sequence entries: 5 leaves the stack, 6 is continued
// as group 7 under 0, and the caller appends 7 at position 9. There the chain goes from 6, 5, 0 to
// 7, 0, which settles to two closes and one open.
TagGroupId break_open_groups(TagTreeBuilder& b, std::optional<TagGroupId> parent, std::size_t index) {
  mark_chain_change(b, static_cast<std::uint32_t>(b.sequence.size()));
  b.stack.erase(b.stack.begin() + static_cast<std::ptrdiff_t>(index));
  std::optional<TagGroupId> above = parent;
  // Runs from the outermost entry inwards, because each new piece becomes the parent of the next.
  for (std::size_t i = index; i < b.stack.size(); ++i) {
    TagStackEntry& e = b.stack[i];
    e.group = continue_group(b, e.group, above);
    e.sequence_length = static_cast<std::uint32_t>(b.sequence.size());
    above = e.group;
  }
  return top_group(b);
}

// Lifts the open groups out of the ending one and puts a piece of the ending group inside each.
// Suppose group 5 ends below open group 6, with parent 0: 6 moves up to 0, and group 7 continues 5
// inside 6, taking over what 6 has held so far. Later content goes straight into 6. Where 6 was
// opened, the chain now goes from 5, 0 to 7, 6, 0, which settles to one close and two opens.
TagGroupId lift_open_groups(TagTreeBuilder& b, std::optional<TagGroupId> parent, std::size_t index) {
  const TagGroupId ending = b.stack[index].group;
  b.stack.erase(b.stack.begin() + static_cast<std::ptrdiff_t>(index));
  // After the erase, index points at the entry that was directly above the ending one. It exists
  // because the ending entry was not on top.
  b.groups.get(b.stack[index].group).parent = parent;
  for (std::size_t i = index; i < b.stack.size(); ++i) {
    const TagStackEntry& e = b.stack[i];
    const TagGroupId g = continue_group(b, ending, e.group);
    const TagGroupId next_inner = i + 1 < b.stack.size() ? b.stack[i + 1].group : kNoId;
    // What was drawn inside this entry so far now lies inside the
    // continuation of the ending group.
    for (TagGroupId id = ending + 1; id < b.groups.size(); ++id) {
      // The continuation itself must stay below the entry's group, or it would become its own
      // parent. The next open entry also stays put, as it receives a continuation of its own in
      // the next round.
      if (id == g || id == next_inner) continue;
      TagGroup& other = b.groups.get(id);
      if (other.parent == e.group) other.parent = g;
    }
    // Read from the sequence and not from e.group, because an earlier repair may already have
    // replaced the id at this position. The steps drawn directly in that group now belong to the
    // continuation.
    const TagGroupId opened = b.sequence[e.sequence_length];
    for (std::size_t s = e.sequence_length; s < b.sequence.size(); ++s)
      if (b.sequence[s] == opened) b.sequence[s] = g;
    mark_chain_change(b, e.sequence_length);
  }
  return top_group(b);
}

// Can be called for one frame after another: stack, sequence and suspended entries stay in the
// builder, so a group opened in one frame may end in a later one.
SourceResult<void> build_groups_in_frame(TagTreeBuilder& builder, const Frame& frame) {
  return walk_frame_guarded(builder, frame);
}

namespace {

// `id` and the groups above it, innermost first; bounded by the group
// count, so a loop made elsewhere cannot hang the walk.
std::vector<TagGroupId> group_chain(const TagTreeBuilder& b, TagGroupId id) {
  std::vector<TagGroupId> chain;
  for (std::optional<TagGroupId> g = id; g && chain.size() <= b.groups.size(); g = b.groups.get(*g).parent)
    chain.push_back(*g);
  return chain;
}

// At each chain change the drawing closes the groups open before it up to
// the lowest group both chains share, and opens the new chain's groups
// below that one.
void settle_chain_changes(TagTreeBuilder& b) {
  for (BreakRecord& r : b.breaks) {
    // Compares the steps just before and at the change. Looking one step back is possible because
    // the sequence already holds its initial entry when the first group opens.
    const std::vector<TagGroupId> before = group_chain(b, b.sequence[r.position - 1]);
    const std::vector<TagGroupId> after = group_chain(b, b.sequence[r.position]);
    // If the chains share no group, these starting values lead to closing all of the old chain and
    // opening all of the new one.
    std::size_t close = 0, open = after.size();
    for (; close < before.size(); ++close) {
      const auto shared = std::find(after.begin(), after.end(), before[close]);
      if (shared != after.end()) {
        open = static_cast<std::size_t>(shared - after.begin());
        break;
      }
    }
    r.close = static_cast<std::uint16_t>(close);
    r.open = static_cast<std::uint16_t>(open);
  }
}

// Whether `ancestor` is `id` or one of the groups above it.
bool group_lies_within(const TagTreeBuilder& b, TagGroupId id, TagGroupId ancestor) {
  const std::vector<TagGroupId> chain = group_chain(b, id);
  return std::find(chain.begin(), chain.end(), ancestor) != chain.end();
}

}  // namespace

// The checks come first, as the later steps assume that all groups are closed. Then each logical
// child gets its parent, and the break counts are worked out at the very end.
SourceResult<void> finish_tag_tree_build(TagTreeBuilder& b) {
  constexpr std::string_view kUnclosed = "tags weren't properly closed";
  if (!b.stack.empty()) return support::err(bug(kUnclosed, utils::source_position("orvel-pdf/"), b.groups.get(b.stack.back().group).span));
  // Some logical child left elements open and no further child of the same parent came to end
  // them.
  if (b.suspended_count > 0) return support::err(bug(kUnclosed, utils::source_position("orvel-pdf/")));
  // The walk has to come back to the group it started from.
  if (b.sequence.front() != b.sequence.back()) return support::err(bug(kUnclosed, utils::source_position("orvel-pdf/")));
  for (const auto& [location, children] : b.logical_children) {
    // The parent is looked up by location, so it must have been opened through push_located_group
    // somewhere in the walk, before or after its children.
    const LocatedGroup* found = b.located.find(location.hash);
    if (!found) return support::err(bug("parent group", utils::source_position("orvel-pdf/")));
    // Outside PDF/UA-1 a location seen twice is accepted, and the children go to the group that
    // was registered first.
    if (found->seen_twice && b.ua1())
      return support::err(library::hinted_error_at(
          b.groups.get(found->group).span,
          library::hinted(Str(ua1_message(" error: ambiguous logical parent")), Str("please report this as a bug"))));
    for (TagGroupId id : children) {
      // A parent opened inside its own logical child would make the child
      // its own ancestor: the drawing pass would walk that loop forever.
      if (group_lies_within(b, found->group, id)) return support::err(bug("parent group", utils::source_position("orvel-pdf/")));
      TagGroup& child = b.groups.get(id);
      support::expect(child.kind == TagGroupKind::LogicalChild, "a logical child group");
      child.payload.link = found->group;
      // A cell collects nothing when it closes: its pieces go into it
      // whether or not they inherit their position.
      const bool collects = b.groups.get(found->group).kind == TagGroupKind::LogicalParent;
      // So an inheriting child of a footnote mark or float keeps the position where it was met and
      // is tied to its parent through link alone.
      if (!child.payload.inherit || !collects) child.parent = found->group;
    }
  }
  // Has to follow the loop above, because the counts are read from parent links that the loop may
  // still change.
  settle_chain_changes(b);
  return {};
}

// Tests the element itself, then its fields in depth, and stops at the first match. The value must
// be content. Fields without a getter, and getters that return nothing, are passed over.
bool contains_context_expression(const Value& content) {
  const library::ContentRef c = content.as_content();
  if (c.elem == &element_record<library::ContextElem>()) return true;
  for (const library::FieldRecord& f : c.elem->fields) {
    if (!f.get) continue;
    if (auto v = f.get(*c.header); v && value_contains_context(*v)) return true;
  }
  return false;
}

}  // namespace orvel::pdf
