// Styled content: chaining local styles onto the outer chain, and what set
// rules of the document, text and page elements do or are refused for.
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/text/text_elem.h"
#include "state.h"

namespace orvel::realize {

using library::Property;
using library::Style;

namespace {

// What a style entry is about: a property's element, an element selector's
// element, or nothing.
const ElementRecord* element_of(const Style& s) {
  // A recipe counts only when its selector is a plain element selector. One with no selector, or
  // with a selector of another kind, gives null, and callers skip such entries.
  if (const Property* p = s.property()) return p->element;
  if (const library::Recipe* r = s.recipe(); r && r->selector) {
    const auto* sel = library::dyn_cast<library::SelectorValue>(*r->selector);
    if (sel && sel->selector.kind() == library::SelectorKind::Elem) return sel->selector.element();
  }
  return nullptr;
}

bool is_document(const ElementRecord* e) { return e && e->name == "document"; }
bool is_page(const ElementRecord* e) { return e == record_of<library::PageElem>(); }

// The field index is checked against the element's field table before it is used, so an index past
// the end counts as no match.
bool sets_document_format(const Styles& local) {
  for (const Style& s : local)
    if (const Property* p = s.property(); p && is_document(p->element) &&
                                          p->field < p->element->fields.size() &&
                                          p->element->fields[p->field].name == "format")
      return true;
  return false;
}

// A chain that holds no target value counts as paged.
library::Target target_in(const StyleChain& chain) {
  auto t = library::element_detail::lookup<library::TargetElem, 0>(chain);
  return t ? *t : library::Target::Paged;
}

// Checks the set rules of the list; true when a page set rule asks for
// page breaks around the content.
SourceResult<bool> check_set_rules(RealizeState& state, const Styles& local,
                                   const StyleChain& outer) {
  bool pagebreak = false;
  for (const Style& s : local) {
    const ElementRecord* e = element_of(s);
    if (!e) continue;
    // A non-null element came from a property or a recipe, so when there is no property the recipe
    // pointer can be followed.
    SpanBits span = s.property() ? s.property()->span : s.recipe()->span;
    if (is_document(e)) {
      if (state.kind != RealizationKind::Document)
        return support::err(library::error_at(
            span, library::Str("document set rules are not allowed inside of containers")));
      // The payload may be null, and then only the recording is skipped, not the format check
      // below. The cast relies on the kind having just been checked as Document.
      if (state.payload)
        library::document_info_from_styles(*static_cast<library::DocumentInfo*>(state.payload),
                                           StyleChain(local));
      if (sets_document_format(local))
        return support::err(library::error_at(
            span,
            library::Str("setting the document format is only supported in the bundle target")));
    } else if (e == record_of<library::TextElem>()) {
      if (state.kind == RealizationKind::Document && state.payload)
        library::document_info_fill_locale(*static_cast<library::DocumentInfo*>(state.payload),
                                           StyleChain(local));
    } else if (is_page(e)) {
      if (state.kind != RealizationKind::Document)
        return support::err(library::error_at(
            span, library::Str("page configuration is not allowed inside of containers")));
      // The target is read from the outer chain, so a target set in this same list has no say
      // here.
      switch (target_in(outer)) {
        case library::Target::Html: {
          library::Diagnostic w;
          w.severity = library::Severity::Warning;
          w.span = span;
          w.message = library::Str("page set rule was ignored during HTML export");
          library::sink_warn_tracked(state.engine, std::move(w));
          break;
        }
        case library::Target::Bundle:
          break;
        case library::Target::Paged:
          // The caller reads this flag right after the checks, so the list that holds the page
          // rule is already marked as outside styles itself.
          state.top_level = true;
          pagebreak = true;
          break;
      }
    }
  }
  return pagebreak;
}

Done interrupt_for(RealizeState& state, const Styles& local) {
  const ElementRecord* last = nullptr;
  for (const Style& s : local) {
    const ElementRecord* e = element_of(s);
    // Only neighbouring repeats are skipped: entries for text, text, page, text lead to three
    // calls, not two.
    if (!e || e == last) continue;
    last = e;
    LW_TRY_VOID(interrupt_groupings(state, e));
  }
  return ok();
}

const StyleChain* stored_outer(RealizeState& state, const StyleChain& outer) {
  // Siblings styled one after another under the same outer chain share one stored copy. Only the
  // latest chain is remembered, so alternating between two chains stores a new copy each time.
  if (state.last_stored_outer && library::same_chain(*state.last_stored_outer, outer))
    return state.last_stored_outer;
  state.last_stored_outer = state.arena.store_chain(outer);
  return state.last_stored_outer;
}

// The visit of styled content's child, or of a show rule's output: mostly
// text or content styled once more, which no rule of the chain concerns.
Done visit_child(RealizeState& state, const Value& child, const StyleChain& chain) {
  if (UnshownUnder(chain).leaves_alone(state, child)) return visit_unhandled(state, child, chain);
  return realize_visit(state, child, chain);
}

}  // namespace

Done realize_styled(RealizeState& state, const Value& child, const Styles& local,
                    const StyleChain& outer) {
  // An empty list adds no link to the chain and needs no checks, interruptions or page breaks.
  if (local.empty()) return visit_child(state, child, outer);
  // This has to come before the test of top_level below, which it may set.
  LW_TRY(bool pagebreak, check_set_rules(state, local, outer));

  const Styles* list = &local;
  if (state.top_level) {
    // The caller's list is const, so the marks go onto a copy.
    Styles marked = local;
    library::mark_styles_outside(marked);
    list = &state.arena.store_styles(std::move(marked));
  }
  const StyleChain* o = stored_outer(state, outer);

  if (pagebreak) {
    // The list's size stands for "no page rule found"; the scan runs backwards to find the last
    // one.
    size_t last_page = list->size();
    for (size_t i = list->size(); i-- > 0;)
      if (is_page(element_of((*list)[i]))) {
        last_page = i;
        break;
      }
    StyleChain before = *o;
    if (last_page < list->size()) {
      // The entries up to and including the last page rule, as a slice of
      // the same list.
      library::EcoVec<Style> head;
      // With entries text, page, text, page, par, last_page is 3 and the slice holds the first
      // four; the break is visited without the par entry.
      for (size_t i = 0; i <= last_page; ++i) head.push_back((*list)[i]);
      before = StyleChain(state.arena.store_styles(std::move(head)), o);
    }
    LW_TRY_VOID(realize_visit(state, library::shared_weak_pagebreak(), before));
  }
  // Groupings are interrupted on both sides of the child, so that content before and after it is
  // not grouped across the change of styles. An error on the way returns at once, skipping the
  // later steps.
  LW_TRY_VOID(interrupt_for(state, *list));
  LW_TRY_VOID(visit_child(state, child, StyleChain(*list, o)));
  LW_TRY_VOID(interrupt_for(state, *list));
  if (pagebreak) {
    // The closing break is visited under the outer chain alone, without the local styles.
    LW_TRY_VOID(realize_visit(state, library::shared_boundary_pagebreak(), *o));
  }
  return ok();
}

}  // namespace orvel::realize
