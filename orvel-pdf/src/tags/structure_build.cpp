/*
 * Turns the tree of tag groups into the final structure tree with a depth-first walk over an
 * explicit stack of frames. open_frame decides whether a group becomes an element, convert_child
 * hands content to the nearest frame that has one, and close_frame completes the element and
 * passes it to its owner. The walk uses up prepared tags and annotation slots as it goes, so a
 * TagState is good for one conversion. Rule violations collect in the tree's error list and are
 * returned together at the end, while internal errors stop the walk at once.
 */
#include "orvel-pdf/tags/structure_build.h"

#include <cmath>
#include <memory>
#include <string>

#include "orvel-library/math/equation.h"
#include "orvel-library/model/table.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/standards.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

namespace {

using library::SourceResult;

library::DiagList structure_bug(std::string_view message) { return internal_error(message, utils::source_position("orvel-pdf/")); }

// One group being converted. A group that makes an element collects its
// children in its own list; one that makes none adds them to the list of
// the nearest frame that does.
struct GroupFrame {
  TagGroupId group = 0;
  // Index of the next child to visit; it lets the walk resume here after a nested group closes.
  std::size_t next = 0;
  bool makes_element = false;
  StructureElement element;
  // A pointer, not an optional: GCC misreads the latter as maybe
  // uninitialized when the frame moves.
  std::unique_ptr<StructureChildren> children;
  std::optional<TagLang> lang;
  // The value of below_alt before this frame opened, put back when the frame closes.
  bool saved_below_alt = false;
  std::optional<std::uint32_t> bbox;  // the group's own accumulator
};

struct Walk {
  TagState& state;
  std::vector<GroupFrame> frames;
  // True while an enclosing element has an alternative text. Groups below it make no elements
  // then, apart from links.
  bool below_alt = false;
  // Level of the latest heading, or 0 before the first one.
  std::uint16_t last_heading = 0;

  TagTreeBuilder& tree() { return state.tree; }
  // The frame whose list takes what the top frame yields.
  GroupFrame& owner(std::size_t from) {
    // Starts at index from - 1, so passing frames.size() includes the top frame. The root makes an
    // element, which means the search ends there at the latest.
    for (std::size_t i = from; i-- > 0;)
      if (frames[i].makes_element) return frames[i];
    return frames.front();
  }
};

StructureElement element_of_kind(StructureKind kind, library::SpanBits span) {
  StructureElement e;
  e.kind = kind;
  e.span = span;
  return e;
}

// The element a group yields, or none when its children join the parent.
SourceResult<std::optional<StructureElement>> element_for(Walk& w, TagGroupId id) {
  // Fills in what is known when the group opens; children, bounding box and language follow later.
  // It must run at most once per group, because a prepared tag is taken, not copied.
  TagTreeBuilder& t = w.tree();
  const TagGroup& g = t.groups.get(id);
  using K = TagGroupKind;
  auto fixed = [&](StructureKind k) { return std::optional<StructureElement>(element_of_kind(k, g.span)); };
  switch (g.kind) {
    case K::Outline: return fixed(StructureKind::Toc);
    case K::OutlineEntry: return fixed(StructureKind::Toci);
    case K::Grid:
    case K::GridCell: return fixed(StructureKind::Div);
    case K::List: {
      StructureElement e = element_of_kind(StructureKind::L, g.span);
      e.attributes.list_numbering = static_cast<ListNumbering>(g.payload.byte);
      return std::optional<StructureElement>(std::move(e));
    }
    case K::ListItemLabel:
    case K::TermLabel: return fixed(StructureKind::Lbl);
    case K::ListItemBody:
    case K::TermItem: return fixed(StructureKind::LBody);
    case K::BibEntry: return fixed(StructureKind::BibEntry);
    case K::Caption: return fixed(StructureKind::Caption);
    case K::Link: return fixed(StructureKind::Link);
    case K::CodeBlock: {
      StructureElement e = element_of_kind(StructureKind::Code, g.span);
      e.attributes.placement_block = true;
      return std::optional<StructureElement>(std::move(e));
    }
    case K::CodeLine:
    case K::Paragraph: return fixed(StructureKind::P);
    case K::Table: {
      StructureElement e = element_of_kind(StructureKind::Table, g.span);
      const TableContext& table = t.tables.get(g.payload.context);
      e.attributes.table_border_color = table.border_color;
      // The table states a thickness only when all strokes agree; otherwise the stroked cells
      // carry their own.
      if (table.uniform_thickness) e.attributes.table_border_thickness = table.thickness;
      if (const library::Value& elem = g.payload.element; elem.kind() == library::ValueKind::Content) {
        // The cast relies on the content of a Table group being a TableElem. The summary is
        // optional twice over: it may be unset, or set to no value.
        const auto& summary = static_cast<const library::TableElem&>(*elem.as_content().header).summary;
        if (summary && *summary) e.attributes.table_summary = std::string((*summary)->view());
      }
      return std::optional<StructureElement>(std::move(e));
    }
    case K::Image: {
      StructureElement e = element_of_kind(StructureKind::Figure, g.span);
      e.attributes.placement_block = true;
      e.attributes.alt = g.payload.alt;
      return std::optional<StructureElement>(std::move(e));
    }
    case K::Figure: {
      const FigureContext& f = t.figures.get(g.payload.context);
      // With no outcome the figure adds no level, and its children join the enclosing element.
      if (f.outcome == FigureContext::Outcome::None) return std::optional<StructureElement>();
      const bool div = f.outcome == FigureContext::Outcome::Div;
      StructureElement e = element_of_kind(div ? StructureKind::Div : StructureKind::Figure, g.span);
      e.attributes.placement_block = true;
      e.attributes.alt = f.alt;
      return std::optional<StructureElement>(std::move(e));
    }
    case K::FigureWrapper:
      // A wrapping Div is made only when there are captions; without them the figure goes straight
      // to the owner.
      if (t.figures.get(g.payload.context).captions.empty()) return std::optional<StructureElement>();
      return fixed(StructureKind::Div);
    case K::Equation: {
      StructureElement e = element_of_kind(StructureKind::Formula, g.span);
      const auto& eq = static_cast<const library::EquationElem&>(*g.payload.element.as_content().header);
      e.attributes.placement_block = eq.block.value_or(false);
      return std::optional<StructureElement>(std::move(e));
    }
    case K::TableCell:
    case K::PreparedTag: {
      // Taking the tag leaves nothing for a second visit, which is why open_frame reads a prepared
      // tag's kind before it calls this.
      LW_TRY(PreparedTag tag, t.tags.take(g.payload.context));
      StructureElement e = element_of_kind(tag.kind, g.span);
      e.attributes.heading_level = tag.heading_level;
      e.attributes.title = std::move(tag.title);
      e.attributes.id = std::move(tag.id);
      e.attributes.cell = std::move(tag.cell);
      return std::optional<StructureElement>(std::move(e));
    }
    // These kinds only pass their children on. With no default label, compilers can warn when a
    // new kind is not handled here.
    case K::Root:
    case K::Artifact:
    case K::LogicalParent:
    case K::LogicalChild:
    case K::TextAttribute:
    case K::LooseGridCell: return std::optional<StructureElement>();
  }
  return std::optional<StructureElement>();
}

void check_heading(Walk& w, const StructureElement& e) {
  const std::uint16_t level = e.attributes.heading_level.value_or(1);
  const std::uint16_t last = w.last_heading;
  // Updated even when an error follows, so one skip is reported once: levels 1, 3, 4 give an error
  // for 3 but not for 4.
  w.last_heading = level;
  // Repeating a level or returning to a higher one, as from 3 to 1, is allowed. Since last starts
  // at 0, a first heading of level 1 passes and one of level 2 fails.
  if (!w.tree().ua1() || level <= last || level - last <= 1) return;
  const std::string ua1(kPdfUa1Name);
  if (last == 0) {
    w.tree().errors.push_back(library::error_at(e.span, library::Str(ua1 + " error: the first heading must be of level 1"))[0]);
    return;
  }
  std::string message = ua1 + " error: skipped from heading level " + std::to_string(last) + " to " + std::to_string(level);
  w.tree().errors.push_back(library::hinted_error_at(
      e.span, library::hinted(library::Str(std::move(message)), library::Str("heading levels must be consecutive")))[0]);
}

// A text attribute run: a Span with the attributes beyond strong and
// emphasis, inside Strong, inside Em.
StructureChild text_run_child(const TextAttributeRun& run) {
  TextAttributes rest = run.attributes;
  rest.strong = false;
  rest.emphasis = false;
  // Each wrap moves the current contents into a new element and leaves that element as the single
  // entry. A strong and emphasised run with ids 4 and 5 and no other attributes becomes
  // Em(Strong(4, 5)).
  std::vector<StructureChild> inner;
  for (ContentId id : run.ids) inner.push_back(StructureChild::content(id));
  auto wrap = [&](StructureKind kind, std::optional<TextAttributes> attrs) {
    StructureElement e;
    e.kind = kind;
    e.attributes.text = std::move(attrs);
    e.children = std::move(inner);
    inner.clear();
    inner.push_back(StructureChild::element(std::move(e)));
  };
  if (!rest.is_default()) wrap(StructureKind::Span, rest);
  if (run.attributes.strong) wrap(StructureKind::Strong, std::nullopt);
  if (run.attributes.emphasis) wrap(StructureKind::Emph, std::nullopt);
  // A single entry that is an element shows that at least one wrap took place, so it is the
  // result.
  if (inner.size() == 1 && !inner.front().is_content()) return std::move(inner.front());
  // Strong and emphasis both unset with default attributes never make a
  // run; the span keeps the ids together anyway.
  StructureElement span;
  span.kind = StructureKind::Span;
  span.children = std::move(inner);
  return StructureChild::element(std::move(span));
}

// Pushes a finished element into its owner, settling the language.
void push_element(Walk& w, std::size_t owner_index, StructureElement e, std::optional<TagLang> lang) {
  GroupFrame& owner = w.owner(owner_index);
  // An owner with no language adopts the first one it is given, and only elements that differ
  // carry their own. Children in en, en and de under an unset owner make the owner en and mark
  // just the third. The owner goes through the same step when it closes, so a shared language
  // moves up the tree.
  if (lang) {
    if (!owner.lang || *owner.lang == *lang) {
      owner.lang = lang;
    } else {
      e.attributes.lang = tag_lang_text(*lang);
    }
  }
  push_structure_child(*owner.children, StructureChild::element(std::move(e)));
}

// Opens the frame for `id`; false when the group yields nothing at all.
SourceResult<bool> open_frame(Walk& w, TagGroupId id) {
  TagTreeBuilder& t = w.tree();
  const TagGroup& g = t.groups.get(id);
  // No frame is pushed for an artifact, so nothing inside it reaches the structure tree.
  if (g.kind == TagGroupKind::Artifact) return false;
  GroupFrame f;
  f.group = id;
  // Must be saved before this group's own alternative text can change it.
  f.saved_below_alt = w.below_alt;
  const TagGroupKind k = g.kind;
  if (k == TagGroupKind::Table || k == TagGroupKind::Figure || k == TagGroupKind::Caption ||
      k == TagGroupKind::Image || k == TagGroupKind::Equation) {
    f.bbox = g.payload.bbox;
  }
  // Links keep their element even below an alternative text, whether they come as a Link group or
  // as a prepared tag.
  const bool is_link = g.kind == TagGroupKind::Link ||
                       (g.kind == TagGroupKind::PreparedTag && t.tags.get(g.payload.context).kind == StructureKind::Link);
  if (!w.below_alt || is_link) {
    LW_TRY(std::optional<StructureElement> e, element_for(w, id));
    if (e) {
      if (e->kind == StructureKind::Hn) check_heading(w, *e);
      f.makes_element = true;
      f.lang = t.groups.get(id).lang;
      f.children = std::make_unique<StructureChildren>(e->kind);
      f.element = std::move(*e);
      // Set after this group's own element is made, so it affects only what lies inside.
      if (f.element.attributes.alt) w.below_alt = true;
    }
  } else if (g.kind == TagGroupKind::PreparedTag || g.kind == TagGroupKind::TableCell) {
    // Below an alternative text the prepared tag is dropped, but still
    // taken: every prepared tag is taken once.
    LW_TRY_VOID(t.tags.take(g.payload.context));
  }
  // A group without an element still gets a frame, since its children have to be visited and its
  // box may have to be merged.
  w.frames.push_back(std::move(f));
  return true;
}

SourceResult<void> close_frame(Walk& w) {
  // The frame is moved out and popped first, so the searches for an outer box and an owner start
  // at its parent.
  GroupFrame f = std::move(w.frames.back());
  w.frames.pop_back();
  w.below_alt = f.saved_below_alt;
  std::optional<StructureBBox> box;
  // The box is merged into the nearest enclosing frame that has one, and travels further up as
  // those frames close. This comes before the return for groups without an element, so their
  // extent still counts: a caption's box, for example, widens that of the figure around it.
  if (f.bbox && *f.bbox < w.tree().bboxes.size()) {
    const BBoxAccumulator& own = w.tree().bboxes.get(*f.bbox);
    for (std::size_t i = w.frames.size(); i-- > 0;) {
      if (w.frames[i].bbox && *w.frames[i].bbox < w.tree().bboxes.size()) {
        merge_bbox(w.tree().bboxes.get(*w.frames[i].bbox), own);
        break;
      }
    }
    box = bbox_to_writer_rect(w.tree().bboxes.get(*f.bbox));
  }
  if (!f.makes_element) return {};
  StructureElement e = std::move(f.element);
  if (e.kind == StructureKind::Table || e.kind == StructureKind::Figure || e.kind == StructureKind::Formula)
    e.attributes.bbox = box;
  e.children = finish_structure_children(std::move(*f.children));
  if (w.tree().ua1())
    check_structure_children(w.tree().options->standards, w.tree().errors, e.kind, e.span, e.children);
  // Emptiness can be tested only now that the children are complete. A dropped element also leaves
  // its owner's language untouched.
  if (w.tree().groups.get(f.group).omit_when_empty && e.children.empty()) return {};
  push_element(w, w.frames.size(), std::move(e), f.lang);
  return {};
}

SourceResult<void> convert_child(Walk& w, const TagChild& child) {
  GroupFrame& owner = w.owner(w.frames.size());
  switch (child.kind) {
    case TagChild::Kind::Content: push_structure_child(*owner.children, StructureChild::content(child.content)); break;
    case TagChild::Kind::Annotation: {
      auto& slots = w.state.annotation_slots;
      // A slot must be filled before the walk and is cleared after use, so a missing or repeated
      // annotation ends in an internal error instead of a wrong reference.
      if (child.index >= slots.size() || !slots[child.index]) return support::err(structure_bug("initialized annotation node"));
      const AnnotationRef ref = *slots[child.index];
      slots[child.index].reset();
      push_structure_child(*owner.children, StructureChild::annotation(ref));
      break;
    }
    case TagChild::Kind::TextRun:
      push_structure_child(*owner.children, text_run_child(w.tree().text_runs.get(child.index)));
      break;
    case TagChild::Kind::Group: {
      // Only the frame is opened here; the main loop visits the group's children on its next
      // turns.
      LW_TRY_VOID(open_frame(w, child.group));
      break;
    }
  }
  return {};
}

}  // namespace

SourceResult<StructureTree> build_structure_tree(TagState& state) {
  Walk w{state, {}, false, 0};
  GroupFrame root;
  root.group = kRootGroup;
  root.makes_element = true;
  root.lang = state.tree.groups.get(kRootGroup).lang;
  // The root collects like a grouping element: loose content in Spans.
  root.children = std::make_unique<StructureChildren>(StructureKind::Div);
  w.frames.push_back(std::move(root));
  while (!w.frames.empty()) {
    GroupFrame& top = w.frames.back();
    const std::vector<TagChild>& kids = state.tree.groups.get(top.group).children;
    if (top.next < kids.size()) {
      // The child is copied and next is advanced before the call, because opening a frame can
      // reallocate frames and leave top dangling.
      const TagChild child = kids[top.next++];
      LW_TRY_VOID(convert_child(w, child));
      continue;
    }
    // The root has no owner to be pushed into, so it stays on the stack and is finished after the
    // loop.
    if (w.frames.size() == 1) break;
    LW_TRY_VOID(close_frame(w));
  }
  // The check waits until the walk is over so that one run reports all violations; even a single
  // one discards the tree.
  if (!state.tree.errors.empty()) return support::err(std::move(state.tree.errors));
  StructureTree out;
  out.lang = w.frames.front().lang;
  out.top = finish_structure_children(std::move(*w.frames.front().children));
  return out;
}

}  // namespace orvel::pdf
