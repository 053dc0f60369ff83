/*
 * Follows the drawing of a document through its tag groups: it starts and ends marked runs on the
 * surface, hangs closed groups into the tag tree, and tracks the artifact, boxes and text
 * attributes in force. A recorded sequence of group ids drives it, and replaying an item or
 * entering or leaving a logical subtree moves one shared cursor along it, so these calls must come
 * in the recorded order. Groups find their place in the tree as they close, in close_group. A
 * logical subtree is drawn in a context of its own, rebuilt from the ancestors of its group, and
 * the outer context resumes afterwards.
 */
#include "orvel-pdf/tags/tag_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orvel-library/model/outline_entry.h"
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/lang_region_text.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-library/visualize/color.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/standards.h"
#include "orvel-utils/source_position.h"
#include "orvel-pdf/tags/table_input.h"

namespace orvel::pdf {

namespace {

using library::SourceResult;

library::DiagList drawing_bug(std::string_view message) { return internal_error(message, utils::source_position("orvel-pdf/")); }

// For these kinds the payload holds the id of a box. Opening pushes that id and closing pops it,
// so both sides have to share this test.
bool owns_bbox(TagGroupKind k) {
  return k == TagGroupKind::Table || k == TagGroupKind::Figure || k == TagGroupKind::Caption ||
         k == TagGroupKind::Image || k == TagGroupKind::Equation;
}

// Kinds that a closing group looks through for the list, table, grid,
// outline or figure it belongs to.
bool transparent(TagGroupKind k) {
  return k == TagGroupKind::LogicalParent || k == TagGroupKind::LogicalChild || k == TagGroupKind::Paragraph ||
         k == TagGroupKind::TextAttribute || k == TagGroupKind::LooseGridCell;
}

// Kinds whose language slot stays empty: their text carries its own.
bool has_lang_slot(TagGroupKind k) {
  return !(k == TagGroupKind::Artifact || k == TagGroupKind::LogicalParent || k == TagGroupKind::LogicalChild ||
           k == TagGroupKind::FigureWrapper || k == TagGroupKind::TextAttribute ||
           k == TagGroupKind::LooseGridCell);
}

library::ArtifactKind artifact_type(const TagGroup& g) {
  // The payload byte has two readings: the artifact type in an artifact group, the attribute kind
  // in a text attribute group. The group's kind must be checked before it is read.
  return writer_artifact_type(static_cast<TagArtifactType>(g.payload.byte));
}

// The writer type and box of an artifact group opened at `place`.
TagDrawContext::OpenArtifact open_artifact(TagGroupId id, const TagGroup& g, const ArtifactPlace& place) {
  TagDrawContext::OpenArtifact a;
  a.group = id;
  a.type = artifact_type(g);
  if (a.type == library::ArtifactKind::Background) {
    if (place.version != PdfVersion::Pdf17) {
      // Only PDF 1.7 knows the background type's box; later ones none.
    } else if (place.page_box) {
      a.bbox = place.page_box;
    } else {
      // A PDF 1.7 background without a page box is marked as Other rather than as a background
      // lacking its box.
      a.type = library::ArtifactKind::Other;
    }
  }
  return a;
}

void start_artifact_run(Surface& surface, const TagDrawContext::OpenArtifact& a) {
  surface.start_artifact(a.type, a.bbox);
}

// Adds only the link from parent to child. A caller that moves a group has to set its parent as
// well.
void attach(TagTreeBuilder& t, TagGroupId parent, TagGroupId child) {
  t.groups.get(parent).children.push_back(TagChild::of_group(child));
}

// Sets only the link from child to parent, so the caller still has to attach the result. The call
// grows the group and tag lists, which is why callers hold ids across it and not references into
// them.
TagGroupId make_prepared(TagTreeBuilder& t, StructureKind kind, TagGroupId parent) {
  PreparedTag tag;
  tag.kind = kind;
  TagGroup g;
  g.kind = TagGroupKind::PreparedTag;
  g.payload.context = t.tags.push(std::move(tag));
  g.parent = parent;
  return t.groups.push(std::move(g));
}

// Gives none if the chain ends before a group that is not transparent turns up.
std::optional<TagGroupId> effective_parent(const TagTreeBuilder& t, std::optional<TagGroupId> p) {
  while (p && transparent(t.groups.get(*p).kind)) p = t.groups.get(*p).parent;
  return p;
}

// An outline entry of `level` into its outline: empty TOC levels are made
// down to the entry's.
void place_outline_entry(TagTreeBuilder& t, TagGroupId outline, TagGroupId entry, std::size_t level) {
  OutlineContext& ctx = t.outlines.get(t.groups.get(outline).payload.context);
  // A first entry of level 3 wants two TOC levels: one is made in the outline, a second inside it,
  // and the entry goes into the second. A level 1 entry wants none and hangs directly in the
  // outline.
  const std::size_t want = level > 0 ? level - 1 : 0;
  while (ctx.levels.size() < want) {
    const TagGroupId target = ctx.levels.empty() ? outline : ctx.levels.back();
    const TagGroupId toc = make_prepared(t, StructureKind::Toc, target);
    attach(t, target, toc);
    t.outlines.get(t.groups.get(outline).payload.context).levels.push_back(toc);
  }
  OutlineContext& c = t.outlines.get(t.groups.get(outline).payload.context);
  // Drops levels deeper than this entry needs. After a level 3 entry, one of level 2 keeps just
  // the first TOC; a later level 3 entry then opens a new TOC after it instead of continuing the
  // old one.
  c.levels.resize(std::min(c.levels.size(), want));
  const TagGroupId target = c.levels.empty() ? outline : c.levels.back();
  t.groups.get(entry).parent = target;
  attach(t, target, entry);
}

// The pending item of the list, or a new one that starts with an empty
// label.
TagGroupId take_or_make_item(TagTreeBuilder& t, TagGroupId list) {
  ListContext& ctx = t.lists.get(t.groups.get(list).payload.context);
  if (ctx.pending_item) {
    const TagGroupId item = *ctx.pending_item;
    // Taking the item clears it, so a second body in a row gets an item of its own instead of
    // sharing this one.
    ctx.pending_item.reset();
    return item;
  }
  const TagGroupId item = make_prepared(t, StructureKind::LI, list);
  attach(t, list, item);
  const TagGroupId label = make_prepared(t, StructureKind::Lbl, item);
  attach(t, item, label);
  return item;
}

void place_list_label(TagTreeBuilder& t, TagGroupId list, TagGroupId label) {
  const std::uint32_t context = t.groups.get(list).payload.context;
  // A pending item is one whose label has come but not its body. When another label follows, the
  // item is completed with an empty body before it is replaced.
  if (std::optional<TagGroupId> pending = t.lists.get(context).pending_item) {
    attach(t, *pending, make_prepared(t, StructureKind::LBody, *pending));
  }
  const TagGroupId item = make_prepared(t, StructureKind::LI, list);
  attach(t, list, item);
  t.groups.get(label).parent = item;
  attach(t, item, label);
  // The item stays pending until place_list_body or a bibliography entry takes it.
  t.lists.get(context).pending_item = item;
}

void place_list_body(TagTreeBuilder& t, TagGroupId list, TagGroupId body) {
  const TagGroupId item = take_or_make_item(t, list);
  t.groups.get(body).parent = item;
  attach(t, item, body);
  // A nested list at the end of a body follows its item in the outer list.
  std::vector<TagChild>& kids = t.groups.get(body).children;
  // Looks at the last child alone, so a list followed by more text stays inside the body. The item
  // is already attached to the outer list at this point, so appending the nested list puts it
  // behind the item.
  if (!kids.empty() && kids.back().kind == TagChild::Kind::Group &&
      t.groups.get(kids.back().group).kind == TagGroupKind::List) {
    const TagGroupId nested = kids.back().group;
    kids.pop_back();
    t.groups.get(nested).parent = list;
    attach(t, list, nested);
  }
}

// The group passed in counts as well, not just those above it.
bool has_artifact_ancestor(const TagTreeBuilder& t, std::optional<TagGroupId> g) {
  for (; g; g = t.groups.get(*g).parent)
    if (t.groups.get(*g).kind == TagGroupKind::Artifact) return true;
  return false;
}

// Opens what a group entered while drawing brings: an artifact, a box to
// collect, a text attribute.
void open_group_effects(TagState& s, Surface& surface, TagGroupId id, const ArtifactPlace& place) {
  TagDrawContext& top = s.top();
  const TagGroup& g = s.tree.groups.get(id);
  // An artifact inside an open artifact starts no run. The context remembers the outer group's id,
  // so closing the inner one does not end the outer run.
  if (g.kind == TagGroupKind::Artifact && !top.artifact) {
    top.artifact = open_artifact(id, g, place);
    start_artifact_run(surface, *top.artifact);
  }
  if (owns_bbox(g.kind)) top.bboxes.push_back(g.payload.bbox);
  if (g.kind == TagGroupKind::TextAttribute) {
    top.text_attributes.emplace_back(id, static_cast<TextAttributeKind>(g.payload.byte));
    // The cache key covers only font and size, so a change in the attribute stack has to clear it
    // by hand; otherwise the next text would reuse outdated attributes.
    top.span_cache_key.reset();
  }
}

// Walks from `innermost` upwards through `count` groups (or to the root
// when `count` is none), inserting what each brings below what the context
// held before; an artifact found becomes the candidate, the outermost
// winning.
std::optional<TagDrawContext::OpenArtifact> collect_chain(TagState& s, TagGroupId innermost,
                                                         std::optional<std::size_t> count,
                                                         const ArtifactPlace& place) {
  TagDrawContext& top = s.top();
  // The walk goes from inner to outer, but both stacks need the innermost entry last. Inserting at
  // a fixed base reverses the order: with A held before and B enclosing C, adding C gives A, C and
  // adding B gives A, B, C.
  const std::size_t bbox_base = top.bboxes.size();
  const std::size_t attr_base = top.text_attributes.size();
  std::optional<TagDrawContext::OpenArtifact> artifact;
  std::optional<TagGroupId> g = innermost;
  for (std::size_t n = 0; g && (!count || n < *count); ++n) {
    const TagGroup& group = s.tree.groups.get(*g);
    if (group.kind == TagGroupKind::Artifact) artifact = open_artifact(*g, group, place);
    if (owns_bbox(group.kind))
      top.bboxes.insert(top.bboxes.begin() + static_cast<std::ptrdiff_t>(bbox_base), group.payload.bbox);
    if (group.kind == TagGroupKind::TextAttribute) {
      top.text_attributes.insert(top.text_attributes.begin() + static_cast<std::ptrdiff_t>(attr_base),
                                 {*g, static_cast<TextAttributeKind>(group.payload.byte)});
      top.span_cache_key.reset();
    }
    g = group.parent;
  }
  return artifact;
}

float tag_points(double raw) {
  return static_cast<float>(raw / library::kUnitsPerPt);
}

double resolve_length(const library::Length& l, double size_raw) {
  // A factor of 0 times an infinite size is not a number, so an em part that is not finite counts
  // as 0 and the absolute part survives.
  const double em = l.em * size_raw;
  return l.abs + (std::isfinite(em) ? em : 0.0);
}

template <class E>
const E& element_of(const TagTreeBuilder& t, TagGroupId id) {
  // Unchecked: the group's payload must hold an element of type E, which the callers infer from
  // the group or attribute kind.
  return static_cast<const E&>(*t.groups.get(id).payload.element.as_content().header);
}

// Carries the first decoration met from call to call, with the place it was set, so that a later
// conflict can be reported there.
struct DecorationMerge {
  std::optional<TextDecoration> record;
  library::SpanBits span = library::kDetachedSpan;
  bool reported = false;
};

void merge_text_decoration(DecorationMerge& state, bool ua1, double size_raw, library::SpanBits span,
                           TextDecorationKind kind, const std::optional<library::LengthStroke>& stroke,
                           library::DiagList& errors) {
  // The first call wins. As the attributes are visited from the innermost outwards, that is the
  // decoration closest to the text. Thickness and colour stay unset if the stroke does not give
  // them.
  if (!state.record) {
    TextDecoration d;
    d.kind = kind;
    if (stroke && stroke->thickness.custom) d.thickness = tag_points(resolve_length(*stroke->thickness.custom, size_raw));
    if (stroke && stroke->paint.custom) d.color = paint_srgb(*stroke->paint.custom);
    state.record = d;
    state.span = span;
    return;
  }
  // Another kind is dropped silently unless the output is to follow PDF/UA-1. There it is an
  // error, raised once per merge even if all three kinds are stacked.
  if (state.record->kind != kind && ua1 && !state.reported) {
    state.reported = true;
    errors.push_back(library::error_at(
        state.span, library::Str(std::string(kPdfUa1Name) + " error: cannot combine underline, overline, or strike"))[0]);
  }
}

}  // namespace

// Starts with one context for the export itself, so that there is a top to work on before any
// logical subtree is entered.
TagState::TagState(TagTreeBuilder built) : tree(std::move(built)) { contexts.emplace_back(); }

std::string tag_lang_text(const TagLang& lang) { return library::lang_region_text(lang.lang, lang.region); }

TagLang tag_lang_of(std::string_view lang, std::optional<std::string_view> region) {
  TagLang out;
  // Longer codes are cut to three bytes and shorter ones padded with spaces: "en" has length 2 and
  // is stored as "en" plus one space. A region that is not exactly two bytes long is ignored.
  out.lang.len = static_cast<std::uint8_t>(std::min<std::size_t>(lang.size(), 3));
  out.lang.code = {' ', ' ', ' '};
  std::copy_n(lang.begin(), out.lang.len, out.lang.code.begin());
  if (region && region->size() == 2) {
    library::Region r;
    std::copy_n(region->begin(), 2, r.code.begin());
    out.region = r;
  }
  return out;
}

// The font's own superscript or subscript offset and scale, in em, or the
// usual ones when it has no table that holds them. Plain values: GCC's -O2
// misreads an optional here as maybe uninitialized.
struct ScriptPlacement {
  double offset = 0;
  double scale = 0;
};
ScriptPlacement script_placement(const library::Font* font, bool super) {
  // At 10 pt the usual superscript is raised by 5 pt and set at 6 pt; the usual subscript is
  // lowered by 2 pt.
  ScriptPlacement out{super ? 0.5 : -0.2, 0.6};
  if (!font) return out;
  const library::Rc<const library::FontInstance> instance =
      library::font_instance_cached(*font, library::FontVariant{}, 0, library::FontVariations{});
  // The reference points into the font instance, which the local handle keeps alive until the
  // values are copied.
  const std::optional<library::ScriptMetrics>& m = super ? instance->metrics.superscript : instance->metrics.subscript;
  if (m) out = {m->vertical_offset, m->height};
  return out;
}

TextAttributes derive_text_attributes(const TagTreeBuilder& t,
                                      const std::vector<std::pair<TagGroupId, TextAttributeKind>>& stack,
                                      double size_pt, const library::Font* font, library::DiagList& errors) {
  TextAttributes out;
  const double size_raw = size_pt * library::kUnitsPerPt;
  bool script_seen = false, highlight_seen = false;
  bool deco_seen[3] = {false, false, false};
  DecorationMerge merge;
  const bool ua1 = t.ua1();
  // Runs from the innermost attribute outwards. The seen flags make the inner one win where two
  // would set the same value, while strong and emphasis simply add up.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const auto [id, kind] = *it;
    switch (kind) {
      case TextAttributeKind::Strong: out.strong = true; break;
      case TextAttributeKind::Emphasis: out.emphasis = true; break;
      case TextAttributeKind::Superscript:
      case TextAttributeKind::Subscript: {
        // Superscript and subscript share one flag, so a subscript inside a superscript yields the
        // subscript's values alone and the shifts are not summed.
        if (script_seen) break;
        script_seen = true;
        const bool super = kind == TextAttributeKind::Superscript;
        auto apply = [&](const auto& e) {
          const bool own_baseline = e.baseline && e.baseline->v;
          const bool own_size = e.size && e.size->custom;
          // The font is consulted only if the baseline or the size is left open. With both given,
          // the placeholder's zeros are never used.
          const ScriptPlacement usual =
              own_baseline && own_size ? ScriptPlacement{} : script_placement(font, super);
          // The element's baseline grows downwards, the shift upwards.
          if (own_baseline) {
            // A baseline of -0.5 em at 10 pt resolves to -5 pt and becomes a shift of +5 pt.
            out.baseline_shift = tag_points(-resolve_length(*e.baseline->v, size_raw));
          } else {
            out.baseline_shift = static_cast<float>(usual.offset * size_pt);
          }
          if (own_size) {
            out.size = tag_points(resolve_length(e.size->custom->v, size_raw));
          } else {
            out.size = static_cast<float>(usual.scale * size_pt);
          }
        };
        if (super) {
          apply(element_of<library::SuperElem>(t, id));
        } else {
          apply(element_of<library::SubElem>(t, id));
        }
        break;
      }
      case TextAttributeKind::Highlight: {
        if (highlight_seen) break;
        highlight_seen = true;
        const auto& e = element_of<library::HighlightElem>(t, id);
        // An unset fill means the default highlight colour, whereas a fill explicitly set to none
        // leaves the background empty. So does a paint that is not a plain colour.
        const library::OptionalPaint fill = e.fill ? *e.fill : library::OptionalPaint(library::default_highlight_fill());
        if (fill) out.background = paint_srgb(*fill);
        break;
      }
      case TextAttributeKind::Underline:
      case TextAttributeKind::Overline:
      case TextAttributeKind::Strike: {
        // Relies on underline, overline and strike following each other in the attribute enum, and
        // on the decoration enum having the same order, because the index is cast to it below.
        const int k = static_cast<int>(kind) - static_cast<int>(TextAttributeKind::Underline);
        // An outer repeat of the same kind stops here, so the merge sees one decoration of a kind
        // at most.
        if (deco_seen[k]) break;
        deco_seen[k] = true;
        std::optional<library::LengthStroke> stroke;
        const library::SpanBits span = t.groups.get(id).span;
        if (kind == TextAttributeKind::Underline) {
          const auto& e = element_of<library::UnderlineElem>(t, id);
          if (e.stroke) stroke = e.stroke->stroke;
        } else if (kind == TextAttributeKind::Overline) {
          const auto& e = element_of<library::OverlineElem>(t, id);
          if (e.stroke) stroke = e.stroke->stroke;
        } else {
          const auto& e = element_of<library::StrikeElem>(t, id);
          if (e.stroke) stroke = e.stroke->stroke;
        }
        merge_text_decoration(merge, ua1, size_raw, span, static_cast<TextDecorationKind>(k), stroke, errors);
        break;
      }
    }
  }
  out.decoration = merge.record;
  return out;
}

SourceResult<TagGroupId> close_group(TagState& s, Surface& surface, TagGroupId id) {
  TagTreeBuilder& t = s.tree;
  if (id >= t.groups.size()) return support::err(drawing_bug("a group id outside the group list"));
  TagDrawContext& top = s.top();
  // The run ends only when the group that started it closes.
  if (top.artifact && top.artifact->group == id) {
    surface.end_content_run();
    top.artifact.reset();
  }
  const TagGroupKind kind = t.groups.get(id).kind;
  // The top box is popped only if it belongs to this group, since the group may have been entered
  // without pushing it on this context. The attribute stack below is guarded in the same way.
  if (owns_bbox(kind) && !top.bboxes.empty() && top.bboxes.back() == t.groups.get(id).payload.bbox)
    top.bboxes.pop_back();
  top.span_cache_key.reset();
  if (!top.text_attributes.empty() && top.text_attributes.back().first == id) top.text_attributes.pop_back();

  if (kind == TagGroupKind::Root) return support::err(drawing_bug("closing the root group"));
  if (kind == TagGroupKind::FigureWrapper) return support::err(drawing_bug("closing a figure wrapper"));
  const std::optional<TagGroupId> parent = t.groups.get(id).parent;
  if (!parent) {
    // A logical child that does not inherit its position: its logical
    // parent collects it.
    return kRootGroup;
  }
  const TagGroupId p = *parent;
  // The direct parent takes plain attachments. The nearest parent that is not transparent decides
  // whether a list, table, grid, outline, figure or term claims the group, so a paragraph in
  // between does not hide it.
  const std::optional<TagGroupId> e = effective_parent(t, parent);
  const TagGroupKind ek = e ? t.groups.get(*e).kind : TagGroupKind::Root;

  switch (kind) {
    case TagGroupKind::LogicalParent: {
      const library::Location& loc = *t.groups.get(id).payload.element.as_content().header->location;
      // If several groups share a location, only the one registered for it collects the logical
      // children, so they are not added again for the others. They come after the children the
      // group already has.
      if (const LocatedGroup* found = t.located.find(loc.hash); found && found->group == id) {
        if (const std::uint32_t* index = t.logical_children_index.find(loc.hash)) {
          for (TagGroupId child : t.logical_children[*index].second) {
            t.groups.get(id).children.push_back(TagChild::of_group(child));
          }
        }
      }
      attach(t, p, id);
      break;
    }
    case TagGroupKind::LogicalChild: {
      const TagGroup& g = t.groups.get(id);
      // Only a logical parent group collects its children as it closes;
      // the pieces of a cell join the cell like children that do not
      // inherit their position.
      const bool collected = g.payload.link && t.groups.get(*g.payload.link).kind == TagGroupKind::LogicalParent;
      if (!g.payload.inherit || !collected) {
        // A logical parent gathers its children by itself, so attaching here too would list the
        // child twice.
        if (t.groups.get(p).kind != TagGroupKind::LogicalParent) attach(t, p, id);
        break;
      }
      // The logical parent collects this child. If that parent lies in an artifact while the
      // drawing here does not, the child also joins the group it is drawn in.
      if (has_artifact_ancestor(t, g.payload.link) && !top.artifact) attach(t, p, id);
      break;
    }
    case TagGroupKind::OutlineEntry:
      if (ek == TagGroupKind::Outline) {
        const std::int64_t level = element_of<library::OutlineEntry>(t, id).level.v;
        // Levels below 1 are raised to 1 before the cast, as a negative level would wrap to a huge
        // unsigned one and demand as many TOC levels.
        place_outline_entry(t, *e, id, static_cast<std::size_t>(std::max<std::int64_t>(level, 1)));
      } else {
        attach(t, p, id);
      }
      break;
    case TagGroupKind::TableCell:
    case TagGroupKind::GridCell:
      // Cells wait in their table or grid until it is finished.
      if ((kind == TagGroupKind::TableCell && ek == TagGroupKind::Table) ||
          (kind == TagGroupKind::GridCell && ek == TagGroupKind::Grid)) {
        // Moves the cell directly under its owner, past transparent groups. It is not attached as
        // a child; the insert calls below hand its id to the table or grid context.
        t.groups.get(id).parent = *e;
        const TagGroup& owner = t.groups.get(*e);
        LW_TRY(TableCellInput cell, table_cell_input(owner.payload.element, t.groups.get(id).payload.element));
        if (kind == TagGroupKind::TableCell) {
          LW_TRY_VOID(insert_table_cell(t.tables.get(owner.payload.context), cell, t.groups.get(id).payload.context, id));
        } else {
          LW_TRY_VOID(insert_grid_cell(t.grids.get(owner.payload.context), cell, id));
        }
      } else {
        attach(t, p, id);
      }
      break;
    case TagGroupKind::ListItemLabel:
    case TagGroupKind::ListItemBody:
    case TagGroupKind::TermItem:
    case TagGroupKind::BibEntry:
      if (ek != TagGroupKind::List) {
        attach(t, p, id);
      } else if (kind == TagGroupKind::ListItemLabel) {
        place_list_label(t, *e, id);
      } else if (kind == TagGroupKind::ListItemBody) {
        place_list_body(t, *e, id);
      } else if (kind == TagGroupKind::TermItem) {
        // The label closed before its item and left its id in the link. Placing it first makes the
        // pending item that the body then takes; without a label, the body goes through the usual
        // path for unlabelled items.
        if (std::optional<TagGroupId> label = t.groups.get(id).payload.link) {
          t.groups.get(*label).parent = *e;
          place_list_label(t, *e, *label);
        }
        place_list_body(t, *e, id);
      } else {
        // A bibliography entry becomes content of a body made here, not the body itself. Its item
        // is the pending one, or a new one with an empty label.
        const TagGroupId item = take_or_make_item(t, *e);
        const TagGroupId body = make_prepared(t, StructureKind::LBody, item);
        attach(t, item, body);
        t.groups.get(id).parent = body;
        attach(t, body, id);
      }
      break;
    case TagGroupKind::TermLabel:
      if (ek == TagGroupKind::TermItem) {
        // Not attached yet: the label waits in the link until the term item closes and both can be
        // put into one list item.
        t.groups.get(*e).payload.link = id;
      } else {
        attach(t, p, id);
      }
      break;
    case TagGroupKind::Figure: {
      TagGroup wrapper;
      wrapper.kind = TagGroupKind::FigureWrapper;
      // The wrapper shares the figure's context, and so can reach the captions stored there. It is
      // slipped in between figure and parent once the figure closes, so drawing never enters it,
      // and closing one is an error.
      wrapper.payload.context = t.groups.get(id).payload.context;
      wrapper.span = t.groups.get(id).span;
      wrapper.parent = p;
      const TagGroupId w = t.groups.push(std::move(wrapper));
      attach(t, p, w);
      t.groups.get(id).parent = w;
      attach(t, w, id);
      break;
    }
    case TagGroupKind::Caption:
      if (ek == TagGroupKind::Figure) {
        // The caption is kept in the figure's context and not among its children.
        t.figures.get(t.groups.get(*e).payload.context).captions.push_back(id);
      } else {
        attach(t, p, id);
      }
      break;
    case TagGroupKind::Link:
      // Tests the direct parent, so a link deeper inside an outline entry gets no Reference around
      // it.
      if (t.groups.get(p).kind == TagGroupKind::OutlineEntry) {
        const TagGroupId ref = make_prepared(t, StructureKind::Reference, p);
        attach(t, p, ref);
        t.groups.get(id).parent = ref;
        attach(t, ref, id);
      } else {
        attach(t, p, id);
      }
      break;
    default: attach(t, p, id); break;
  }
  // This is the parent from before any move above. Callers climb the groups as they were opened,
  // so a new wrapper or list item must not show up in their path.
  return p;
}

SourceResult<void> enter_group_chain(TagState& s, Surface& surface, TagGroupId from, TagGroupId to,
                                     const BreakRecord& record, const ArtifactPlace& place) {
  TagGroupId g = from;
  // Closing comes first, so that the stacks hold just what both sides share before the new groups
  // are added. With close 2 and open 1, the old group and its parent close, and then the new group
  // alone is collected.
  for (std::uint16_t i = 0; i < record.close; ++i) {
    LW_TRY(const TagGroupId parent, close_group(s, surface, g));
    g = parent;
  }
  std::optional<TagDrawContext::OpenArtifact> artifact = collect_chain(s, to, record.open, place);
  TagDrawContext& top = s.top();
  // An artifact still open from further out covers the new groups, so no second run starts.
  if (artifact && !top.artifact) {
    top.artifact = artifact;
    start_artifact_run(surface, *artifact);
  }
  return {};
}

SourceResult<void> replay_tag_item(TagState& s, Surface& surface, bool start, const ArtifactPlace& place) {
  const std::vector<TagGroupId>& seq = s.tree.sequence;
  // A step needs the entry at the cursor and the one after it.
  if (s.cursor + 1 >= seq.size()) return support::err(drawing_bug("the group sequence ended early"));
  const TagGroupId old = seq[s.cursor];
  const TagGroupId now = seq[s.cursor + 1];
  ++s.cursor;
  // The cursor has moved on even though the group stays the same, which keeps it in step with the
  // drawn items.
  if (old == now) return {};
  // Break records are used up in order, so their positions must ascend. A record replaces the
  // plain step of one group, because a break can close and open several at once.
  if (s.break_cursor < s.tree.breaks.size() && s.tree.breaks[s.break_cursor].position == s.cursor) {
    const BreakRecord record = s.tree.breaks[s.break_cursor++];
    return enter_group_chain(s, surface, old, now, record, place);
  }
  // The end of an item closes the old group; the start opens the new one, which is expected to sit
  // directly inside the old.
  if (!start) {
    LW_TRY_VOID(close_group(s, surface, old));
    return {};
  }
  open_group_effects(s, surface, now, place);
  return {};
}

void enter_logical_subtree(TagState& s, Surface& surface, const ArtifactPlace& place) {
  const std::vector<TagGroupId>& seq = s.tree.sequence;
  support::expect(s.cursor + 1 < seq.size(), "a group sequence entry for the logical child");
  const TagGroupId old = seq[s.cursor];
  const TagGroupId now = seq[s.cursor + 1];
  ++s.cursor;
  // No context is pushed if the group does not change. Leaving makes the same test on its own pair
  // of entries, so the recorded pairs have to agree or the context stack gets out of step.
  if (old == now) return;
  // Ends the outer artifact's run on the surface but keeps it in the outer context, from which
  // leave_logical_subtree starts it again.
  if (s.top().artifact) surface.end_content_run();
  s.contexts.emplace_back();
  // The new context is empty, so the walk goes all the way to the root to restore the boxes,
  // attributes and artifact that apply to this group.
  std::optional<TagDrawContext::OpenArtifact> artifact = collect_chain(s, now, std::nullopt, place);
  if (artifact) {
    s.top().artifact = artifact;
    start_artifact_run(surface, *artifact);
  }
}

SourceResult<void> leave_logical_subtree(TagState& s, Surface& surface) {
  const std::vector<TagGroupId>& seq = s.tree.sequence;
  if (s.cursor + 1 >= seq.size()) return support::err(drawing_bug("the group sequence ended early"));
  TagGroupId old = seq[s.cursor];
  const TagGroupId now = seq[s.cursor + 1];
  ++s.cursor;
  if (old == now) return {};
  // A split record for this position names the child group to close in place of the one in the
  // sequence. Like breaks, splits are used up in order.
  if (s.split_cursor < s.tree.logical_child_splits.size() &&
      s.tree.logical_child_splits[s.split_cursor].position == s.cursor) {
    old = s.tree.logical_child_splits[s.split_cursor++].child;
  }
  LW_TRY_VOID(close_group(s, surface, old));
  // An artifact still open after the close belongs to an ancestor found on entry. Its run must end
  // before the context that knows of it is dropped.
  if (s.top().artifact) surface.end_content_run();
  s.contexts.pop_back();
  support::expect(!s.contexts.empty(), "the export's own tag context stays");
  if (s.top().artifact) start_artifact_run(surface, *s.top().artifact);
  return {};
}

std::optional<ContentId> start_text_span(TagState& s, Surface& surface, const library::TextItem& text,
                                         const utils::Hash128& font_key) {
  TagDrawContext& top = s.top();
  // Text in an artifact is already covered by the artifact's run, so it gets no content id and no
  // place in the tree.
  if (top.artifact) return std::nullopt;
  utils::Hasher h;
  h.write_hash(font_key);
  h.write_f64(text.size);
  const utils::Hash128 key = h.finish();
  // The attributes are derived again for a new font or size, or after a change in the stack
  // cleared the key.
  if (!top.span_cache_key || *top.span_cache_key != key) {
    top.span_cache = derive_text_attributes(s.tree, top.text_attributes, text.size / library::kUnitsPerPt,
                                            &text.font, s.tree.errors);
    top.span_cache_key = key;
  }
  const TextAttributes attributes = top.span_cache;

  const TagGroupId g = s.current();
  std::optional<std::string> span_lang;
  const std::optional<std::string_view> region =
      text.region ? std::optional<std::string_view>(std::string_view(*text.region)) : std::nullopt;
  const TagLang lang = tag_lang_of(std::string_view(text.lang), region);
  TagGroup& group = s.tree.groups.get(g);
  // The first text gives the group its language and later text names one only where it differs.
  // For "en", "en", "de", the group takes "en", the second span says nothing and the third carries
  // "de".
  if (!has_lang_slot(group.kind)) {
    span_lang = tag_lang_text(lang);
  } else if (!group.lang) {
    group.lang = lang;
  } else if (!(*group.lang == lang)) {
    span_lang = tag_lang_text(lang);
  }
  const ContentId id = surface.start_span(span_lang);
  std::vector<TagChild>& kids = s.tree.groups.get(g).children;
  if (attributes.is_default()) {
    kids.push_back(TagChild::of_content(id));
  } else if (!kids.empty() && kids.back().kind == TagChild::Kind::TextRun &&
             s.tree.text_runs.get(kids.back().index).attributes == attributes) {
    s.tree.text_runs.get(kids.back().index).ids.push_back(id);
  } else {
    kids.push_back(TagChild::of_text_run(s.tree.text_runs.push({attributes, {id}})));
  }
  return id;
}

std::optional<ContentId> start_image_run(TagState& s, Surface& surface, const std::optional<std::string>& alt) {
  if (s.top().artifact) return std::nullopt;
  TagGroup& group = s.tree.groups.get(s.current());
  // Alternative text already set on the image group takes precedence over the one passed in.
  if (group.kind == TagGroupKind::Image && !group.payload.alt) group.payload.alt = alt;
  const ContentId id = surface.start_figure();
  s.tree.groups.get(s.current()).children.push_back(TagChild::of_content(id));
  return id;
}

void widen_bbox(TagState& s, std::uint32_t page, std::span<const library::Point> points) {
  TagDrawContext& top = s.top();
  // Boxes are gathered only for PDF/UA-1, and only the innermost one grows here.
  if (top.bboxes.empty() || !s.tree.ua1()) return;
  BBoxAccumulator& acc = s.tree.bboxes.get(top.bboxes.back());
  if (acc.multi_page) return;
  // A box that meets a second page is given up for good: the flag stays set and later points are
  // ignored.
  if (acc.box && acc.box->page != page) {
    acc.multi_page = true;
    acc.box.reset();
    return;
  }
  if (!acc.box) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The box starts inside out, so the first point sets both corners without a special case.
    acc.box = BBoxAccumulator::Box{page, inf, inf, -inf, -inf};
  }
  for (const library::Point& p : points) {
    acc.box->min_x = std::min(acc.box->min_x, p.x);
    acc.box->min_y = std::min(acc.box->min_y, p.y);
    acc.box->max_x = std::max(acc.box->max_x, p.x);
    acc.box->max_y = std::max(acc.box->max_y, p.y);
  }
}

void merge_bbox(BBoxAccumulator& into, const BBoxAccumulator& from) {
  if (into.multi_page) return;
  // A box spread over pages spoils the merged one too, as do two boxes on different pages. An
  // empty side does not: the other side's box stands.
  if (from.multi_page || (from.box && into.box && from.box->page != into.box->page)) {
    into.multi_page = true;
    into.box.reset();
    return;
  }
  if (!from.box) return;
  if (!into.box) {
    into.box = from.box;
    return;
  }
  into.box->min_x = std::min(into.box->min_x, from.box->min_x);
  into.box->min_y = std::min(into.box->min_y, from.box->min_y);
  into.box->max_x = std::max(into.box->max_x, from.box->max_x);
  into.box->max_y = std::max(into.box->max_y, from.box->max_y);
}

std::optional<StructureBBox> bbox_to_writer_rect(const BBoxAccumulator& acc) {
  // Nothing was drawn, or it spans several pages, so there is no single rectangle to write.
  if (acc.multi_page || !acc.box) return std::nullopt;
  const auto& b = *acc.box;
  const Rect r{tag_points(b.min_x), tag_points(b.min_y), tag_points(b.max_x), tag_points(b.max_y)};
  // A box that was started but never given a point is still infinite and fails this check.
  support::expect(std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1),
                  "a finite bounding box");
  return StructureBBox{b.page, r};
}

std::optional<TagGroupId> enclosing_link_group(const TagState& s) {
  // Starts at the current group itself and goes upwards, so the innermost link wins. A prepared
  // tag counts too if its structure kind is Link.
  for (std::optional<TagGroupId> g = s.current(); g; g = s.tree.groups.get(*g).parent) {
    const TagGroup& group = s.tree.groups.get(*g);
    if (group.kind == TagGroupKind::Link) return *g;
    if (group.kind == TagGroupKind::PreparedTag && s.tree.tags.get(group.payload.context).kind == StructureKind::Link)
      return *g;
  }
  return std::nullopt;
}

}  // namespace orvel::pdf
