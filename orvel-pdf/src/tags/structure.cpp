/*
 * Holds the rules for PDF structure elements: the label and category of each kind, how a parent's
 * children are gathered, and which children a parent may have under PDF/UA-1. Children pass
 * through push_structure_child one at a time, where the parent's category decides whether loose
 * content is buffered for a Span. finish_structure_children must end the sequence, or the last
 * buffer is lost. The finished list can then go to check_structure_children, which adds
 * diagnostics to a list and leaves the children as they are.
 */
#include "orvel-pdf/tags/structure.h"

#include <array>
#include <string>

namespace orvel::pdf {

namespace {

using library::Diagnostic;
using library::SpanBits;
using library::Str;

struct KindRow {
  std::string_view text;
  StructureCategory category;
};

constexpr StructureCategory G = StructureCategory::Grouping, B = StructureCategory::Block,
                            T = StructureCategory::TablePart, I = StructureCategory::Inline;

// Indexed by the numeric value of StructureKind, so the rows must follow the enum's order exactly.
// A row forgotten at the end would still compile and leave an entry with empty text.
constexpr std::array<KindRow, kStructureKindCount> kKinds{{
    {"part (Part)", G},
    {"article (Art)", G},
    {"section (Section)", G},
    {"division (Div)", G},
    {"block quote (BlockQuote)", G},
    {"caption (Caption)", G},
    {"outline (TOC)", G},
    {"outline entry (TOCI)", G},
    {"index (Index)", G},
    {"paragraph (P)", B},
    {"heading (Hn)", B},
    {"list (L)", B},
    {"list item (LI)", B},
    {"label (Lbl)", B},
    {"list body (LBody)", B},
    {"table (Table)", B},
    {"table row (TR)", T},
    {"table header cell (TH)", T},
    {"table data cell (TD)", T},
    {"table header (THead)", T},
    {"table body (TBody)", T},
    {"table footer (TFoot)", T},
    {"span (Span)", I},
    {"inline quote (Quote)", I},
    {"note (Note)", I},
    {"reference (Reference)", I},
    {"bibliography entry (BibEntry)", I},
    {"raw text (Code)", I},
    {"link (Link)", I},
    {"annotation (Annot)", I},
    {"figure (Figure)", I},
    {"equation (Formula)", I},
    {"form field (Form)", I},
    {"non structural element (NonStruct)", G},
    {"date time (Span)", I},
    {"terms (P)", G},
    {"title (Title)", B},
    {"strong (Strong/Span)", I},
    {"emph (Em/Span)", I},
}};

// The children a checked parent may hold, and whether it checks captions.
struct ParentRule {
  // A view, not a copy: it must point at arrays with static lifetime, such as the constants below.
  std::span<const StructureKind> allowed;
  bool captions = false;
};

using SK = StructureKind;
constexpr SK kTocKids[] = {SK::Toc, SK::Toci};
constexpr SK kTociKids[] = {SK::Toc, SK::P, SK::Lbl, SK::Reference, SK::NonStruct};
constexpr SK kListKids[] = {SK::L, SK::LI};
constexpr SK kItemKids[] = {SK::Lbl, SK::LBody};
constexpr SK kTableKids[] = {SK::TR, SK::THead, SK::TBody, SK::TFoot};
constexpr SK kRowKids[] = {SK::TH, SK::TD};
constexpr SK kRowGroupKids[] = {SK::TR};

// An empty result means the parent's children are not checked. Caption is in none of the lists.
// Lists and tables accept it through the captions flag, so under another checked parent, such as
// TR, it is reported as a wrong child.
std::optional<ParentRule> rule_for(StructureKind parent) {
  switch (parent) {
    case SK::Toc: return ParentRule{kTocKids};
    case SK::Toci: return ParentRule{kTociKids};
    case SK::L: return ParentRule{kListKids, true};
    case SK::LI: return ParentRule{kItemKids};
    case SK::Table: return ParentRule{kTableKids, true};
    case SK::TR: return ParentRule{kRowKids};
    case SK::THead:
    case SK::TBody:
    case SK::TFoot: return ParentRule{kRowGroupKids};
    default: return std::nullopt;
  }
}

std::string invalid_structure_message(const PdfStandards& standards, std::string_view parent_text) {
  std::string message;
  write_standards_list(message, standards);
  message += " error: invalid ";
  message += parent_text;
  message += " structure";
  return message;
}

Diagnostic structure_error(const PdfStandards& standards, std::string_view parent_text, SpanBits span,
                           std::string first_hint) {
  library::HintedMessage m = library::hinted(Str(invalid_structure_message(standards, parent_text)),
                                             Str(std::move(first_hint)));
  m.push_back(Str("this is probably caused by a show rule"));
  // The library call returns a list of diagnostics; this error is its first entry.
  return library::hinted_error_at(span, std::move(m))[0];
}

}  // namespace

std::string_view structure_kind_text(StructureKind kind) { return kKinds[static_cast<size_t>(kind)].text; }

StructureCategory structure_kind_category(StructureKind kind) {
  return kKinds[static_cast<size_t>(kind)].category;
}

StructureChild StructureChild::element(StructureElement e) {
  StructureChild c;
  c.element_ = std::make_unique<StructureElement>(std::move(e));
  return c;
}

StructureChild StructureChild::content(ContentId id) {
  StructureChild c;
  c.content_ = id;
  return c;
}

StructureChild StructureChild::annotation(AnnotationRef ref) {
  StructureChild c;
  c.annotation_ = ref;
  return c;
}

// Takes the tree apart with a loop instead of letting nested destructors recurse, so a very deep
// document can't exhaust the call stack. Each element is emptied into pending before it dies, so
// its own destructor finds no children left. For P holding Strong holding Em, pending never has
// more than one entry.
StructureElement::~StructureElement() {
  std::vector<std::unique_ptr<StructureElement>> pending;
  auto detach = [&pending](std::vector<StructureChild>& children) {
    for (StructureChild& c : children)
      if (c.element_) pending.push_back(std::move(c.element_));
    children.clear();
  };
  detach(children);
  while (!pending.empty()) {
    std::unique_ptr<StructureElement> e = std::move(pending.back());
    pending.pop_back();
    detach(e->children);
  }
}

StructureChildren::StructureChildren(StructureKind parent) : category_(structure_kind_category(parent)) {}

// Wraps the buffered content in one block-placed Span. An empty buffer adds nothing, so calling
// this before each element leaves no empty Spans behind.
void StructureChildren::flush_run() {
  if (run_.empty()) return;
  StructureElement span;
  span.kind = StructureKind::Span;
  span.attributes.placement_block = true;
  span.children = std::move(run_);
  // A moved-from vector has no promised contents, so it is emptied before the next run starts.
  run_.clear();
  children_.push_back(StructureChild::element(std::move(span)));
}

void push_structure_child(StructureChildren& children, StructureChild child) {
  if (children.category_ != StructureCategory::Grouping) {
    children.children_.push_back(std::move(child));
    return;
  }
  // Content waits in the run so that neighbours share a Span. In a Div, content 1, content 2, a P
  // and content 3 become Span(1, 2), P, Span(3).
  if (child.is_content()) {
    children.run_.push_back(std::move(child));
    return;
  }
  // The buffered run came before this element, so it has to be written first to keep the reading
  // order.
  children.flush_run();
  StructureElement& e = child.as_element();
  // An inline kind such as Figure or Link stands among blocks here, so it is marked as
  // block-placed.
  if (structure_kind_category(e.kind) == StructureCategory::Inline) e.attributes.placement_block = true;
  children.children_.push_back(std::move(child));
}

std::vector<StructureChild> finish_structure_children(StructureChildren children) {
  children.flush_run();
  return std::move(children.children_);
}

std::vector<StructureChild> node_into_children(StructureNode node) {
  std::vector<StructureChild> out;
  if (auto* e = std::get_if<StructureElement>(&node)) {
    out.push_back(StructureChild::element(std::move(*e)));
    return out;
  }
  // Each id becomes a child of its own; an empty list gives no children.
  for (ContentId id : std::get<std::vector<ContentId>>(node)) out.push_back(StructureChild::content(id));
  return out;
}

void check_structure_children(const PdfStandards& standards, library::DiagList& errors, StructureKind parent,
                              SpanBits parent_span, std::span<const StructureChild> children) {
  if (!standards.ua1) return;
  const auto rule = rule_for(parent);
  if (!rule) return;
  const std::string_view parent_text = structure_kind_text(parent);
  // Direct content is only noted here, so a parent gets a single error for it however many pieces
  // it holds.
  bool any_content = false;
  std::vector<SpanBits> captions;
  for (const StructureChild& child : children) {
    if (child.is_content()) {
      any_content = true;
      continue;
    }
    const StructureElement& e = child.as_element();
    if (rule->captions && e.kind == StructureKind::Caption) {
      captions.push_back(e.span);
      continue;
    }
    bool allowed = false;
    for (StructureKind k : rule->allowed) allowed = allowed || k == e.kind;
    if (allowed) continue;
    // A child without a source position is reported at its parent, so the message can still point
    // into the source.
    const SpanBits at = e.span != library::kDetachedSpan ? e.span : parent_span;
    errors.push_back(structure_error(standards, parent_text, at,
                                     std::string(parent_text) + " may not contain " +
                                         std::string(structure_kind_text(e.kind))));
  }
  // One caption is accepted. With more, each is reported at its own span, unless one of them lacks
  // a position; then there is a single error at the parent. Three captions thus give three errors,
  // or one if any is detached.
  if (captions.size() >= 2) {
    const std::string_view caption_text = structure_kind_text(StructureKind::Caption);
    bool any_detached = false;
    for (SpanBits s : captions) any_detached = any_detached || s == library::kDetachedSpan;
    if (any_detached) {
      errors.push_back(multiple_captions_diagnostic(standards, parent_text, caption_text, parent_span));
    } else {
      for (SpanBits s : captions)
        errors.push_back(multiple_captions_diagnostic(standards, parent_text, caption_text, s));
    }
  }
  if (any_content)
    errors.push_back(structure_error(standards, parent_text, parent_span,
                                     std::string(parent_text) + " may not contain marked content directly"));
}

Diagnostic multiple_captions_diagnostic(const PdfStandards& standards, std::string_view parent_text,
                                        std::string_view child_text, SpanBits span) {
  library::HintedMessage m =
      library::hinted(Str(invalid_structure_message(standards, parent_text)),
                      Str(std::string(parent_text) + " may not contain multiple " + std::string(child_text) + " tags"));
  m.push_back(Str("avoid manually calling `figure.caption`"));
  return library::hinted_error_at(span, std::move(m))[0];
}

}  // namespace orvel::pdf
