// The driver: the entry, the visitor with its fixed order of steps, the
// filter rules and the finishing pass.
#include "orvel-realize/realize.h"

#include <algorithm>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/par.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "state.h"

namespace orvel::realize {

using library::ContentRef;
using library::EquationElem;
using library::ParbreakElem;
using library::ParElem;
using library::SequenceElem;
using library::SpaceElem;
using library::StyledElem;
using library::SymbolElem;
using library::TextElem;

namespace {

struct ThreadScratch {
  Scratch scratch;
  bool taken = false;
};

ThreadScratch& thread_scratch() {
  thread_local ThreadScratch scratch;
  return scratch;
}

}  // namespace

RealizeState::RealizeState(RealizationKind k, void* p, EngineContext& e, library::SplitLocator& l,
                           RealizationArena& a)
    : kind(k), payload(p), engine(e), locator(l), arena(a), classes(thread_element_classes()) {
  ThreadScratch& t = thread_scratch();
  if (t.taken) {
    own = std::make_unique<Scratch>();
    scratch = own.get();
    return;
  }
  t.taken = true;
  scratch = &t.scratch;
  // The lists name chains of the last realization's arena: never compared.
  for (ChainRecipes& list : scratch->recipe_lists) list.valid = false;
  scratch->next_recipe_list = 0;
  for (Scratch::MatchlessText& m : scratch->matchless) m.valid = false;
  scratch->next_matchless = 0;
  for (ChainRegexRules& list : scratch->regex_rules) list.valid = false;
  scratch->next_regex_rules = 0;
  scratch->last_regex_rules = 0;
}

RealizeState::~RealizeState() {
  if (own) return;
  // Every loan was handed back empty; only the room is kept, and not a
  // long document's, which would stay taken for the thread's life.
  constexpr size_t kKeptRoom = 4096;
  std::erase_if(scratch->spare_sinks, [](const Sink& s) { return s.capacity() > kKeptRoom; });
  if (scratch->run_text.capacity() > kKeptRoom) std::string().swap(scratch->run_text);
  std::erase_if(scratch->spare_texts,
                [](const std::string& s) { return s.capacity() > kKeptRoom; });
  for (Scratch::MatchlessText& m : scratch->matchless)
    if (m.text.capacity() > kKeptRoom) std::string().swap(m.text);
  thread_scratch().taken = false;
}

const Value& store(RealizeState& state, Value&& content) { return state.arena.store(std::move(content)); }

DiagList grouping_depth_error(SpanBits span) {
  return library::error_at(span, library::Str("maximum grouping depth exceeded"));
}

namespace {

// Only the document and fragment kinds drop elements here.
bool apply_filter_rules(RealizeState& state, const Value& content, const StyleChain& styles) {
  if (state.kind != RealizationKind::Document && state.kind != RealizationKind::Fragment)
    return false;
  if (is<SpaceElem>(content)) return true;
  if (is<ParbreakElem>(content)) {
    state.after_paragraph = false;
    state.had_paragraph_break = true;
    return true;
  }
  if (is<library::VElem>(content) && !state.after_paragraph &&
      library::v_attach_get_or_style(
          static_cast<const library::VElem&>(*content.as_content().header), styles))
    return true;
  state.after_paragraph = is<ParElem>(content);
  return false;
}

// A symbol outside math shows as text, keeping its label and span.
Value symbol_as_text(const Value& symbol) {
  ContentRef c = symbol.as_content();
  Value text = library::text_element_content(static_cast<const SymbolElem&>(*c.header).text);
  library::make_content_unique(text)->label = c.header->label;
  text.set_span(symbol.span());
  return text;
}

Value wrap_in_equation(const Value& content) {
  EquationElem eq;
  eq.body = library::ContentValue{content};
  Value out = library::make_content(std::move(eq));
  out.set_span(content.span());
  return out;
}

// Step 2 of the visit; true when the element was handled.
SourceResult<bool> apply_math_transformations(RealizeState& state, const Value& content,
                                              const StyleChain& styles) {
  ContentRef c = content.as_content();
  if (state.kind == RealizationKind::Math) {
    if (is<EquationElem>(content)) {
      const auto& eq = static_cast<const EquationElem&>(*c.header);
      LW_TRY_VOID(realize_visit(state, eq.body.v, styles));
      return true;
    }
    if (is<TextElem>(content) || is<SymbolElem>(content)) {
      const library::Str& text = is<TextElem>(content)
                                     ? static_cast<const TextElem&>(*c.header).text
                                     : static_cast<const SymbolElem&>(*c.header).text;
      std::optional<RegexMatch> m = find_regex_match(state, text.view(), styles);
      if (!m) return false;
      ContentStylePair one{&content, styles};
      LW_TRY_VOID(realize_regex_match(state, std::span(&one, 1), *m));
      return true;
    }
    return false;
  }
  if (c.elem->has(library::Capability::MathOnly) && !is<EquationElem>(content)) {
    LW_TRY_VOID(realize_visit(state, store(state, wrap_in_equation(content)), styles));
    return true;
  }
  if (is<SymbolElem>(content)) {
    LW_TRY_VOID(realize_visit(state, store(state, symbol_as_text(content)), styles));
    return true;
  }
  return false;
}

// The finishing pass's fully-inline rule and grouping finishes.
Done finish_all(RealizeState& state) {
  size_t finishes = 0;
  while (true) {
    if (fully_inline_so_far(state)) {
      if (state.payload)
        *static_cast<library::FragmentKind*>(state.payload) = library::FragmentKind::Inline;
      state.open = 0;
      collapse_spaces(state.sink, 0);
      break;
    }
    if (state.open == 0) break;
    LW_TRY_VOID(finish_innermost_grouping(state));
    if (++finishes > kMaxGroupingFinishes) return support::err(grouping_depth_error(library::kDetachedSpan));
  }
  if (state.kind == RealizationKind::Paragraph || state.kind == RealizationKind::Math)
    collapse_spaces(state.sink, 0);
  return ok();
}

}  // namespace

Done visit_made(RealizeState& state, Value made, const StyleChain& styles) {
  const Value& stored = store(state, std::move(made));
  state.made = &stored;
  return realize_visit(state, stored, styles);
}

Done realize_visit(RealizeState& state, const Value& content, const StyleChain& styles) {
  // Only this visit may take the slot's element, and only when it is the slot.
  const bool made = state.made == &content;
  state.made = nullptr;
  if (is_tag(content)) {
    append_pair(state.sink, content, styles);
    return ok();
  }
  ContentRef c = content.as_content();
  // Outside math, only math-only elements and symbols are transformed.
  if (state.kind == RealizationKind::Math || c.elem->has(library::Capability::MathOnly) ||
      c.elem == record_of<SymbolElem>()) {
    LW_TRY(bool math_done, apply_math_transformations(state, content, styles));
    if (math_done) return ok();
  }
  LW_TRY(bool shown, apply_show_rules(state, content, styles, made));
  if (shown) return ok();
  return visit_unhandled(state, content, styles);
}

Done visit_unhandled(RealizeState& state, const Value& content, const StyleChain& styles) {
  ContentRef c = content.as_content();
  if (c.elem == record_of<SequenceElem>()) {
    LW_TRY(bool in_parts, realize_in_parts(state, content, styles));
    if (in_parts) return ok();
    const auto& items = static_cast<const SequenceElem&>(*c.header).children.items;
    return visit_children(state, items, 0, items.size(), styles);
  }
  if (c.elem == record_of<StyledElem>()) {
    const auto& styled = static_cast<const StyledElem&>(*c.header);
    return realize_styled(state, styled.child.v, styled.styles.v.as_styles(), styles);
  }
  return visit_unshown(state, content, styles);
}

Done RunVisits::visit(RealizeState& state, const Value& content, const StyleChain& styles) {
  if (!unshown_ || !library::same_chain(unshown_->chain(), styles)) unshown_.emplace(styles);
  if (unshown_->skips(state, content)) return visit_unshown(state, content, styles);
  return realize_visit(state, content, styles);
}

Done visit_children(RealizeState& state, const library::EcoVec<Value>& items, size_t from,
                    size_t to, const StyleChain& styles) {
  UnshownUnder unshown(styles);
  for (size_t i = from; i < to; ++i) {
    if (unshown.skips(state, items[i])) {
      LW_TRY_VOID(visit_unshown(state, items[i], styles));
    } else {
      LW_TRY_VOID(realize_visit(state, items[i], styles));
    }
  }
  return ok();
}

Done visit_unshown(RealizeState& state, const Value& content, const StyleChain& styles) {
  LW_TRY(bool grouped, apply_grouping_rules(state, content, styles));
  if (grouped) return ok();
  if (apply_filter_rules(state, content, styles)) return ok();
  append_pair(state.sink, content, styles);
  return ok();
}

SourceResult<std::vector<ContentStylePair>> realize(RealizationKind kind, void* payload,
                                                    EngineContext& engine,
                                                    library::SplitLocator& locator,
                                                    RealizationArena& arena,
                                                    const library::ContentValue& content,
                                                    StyleChain styles) {
  // Show-rule nesting raises the innermost level of the route; a level of
  // no steps of its own keeps that from touching the caller's levels, and a
  // call outside a compilation gets a route of its own.
  library::NestingRoute root;
  utils::Tracked<library::NestingRoute> root_handle(root);
  const utils::Tracked<library::NestingRoute>* outer = engine.route ? engine.route : &root_handle;
  library::NestingRoute level(outer, std::nullopt, 0);
  utils::Tracked<library::NestingRoute> level_handle(level);
  EngineContext inner = engine;
  inner.route = &level_handle;

  RealizeState state{kind, payload, inner, locator, arena};
  state.rules = rules_for(kind);
  state.top_level = kind == RealizationKind::Document;
  // Room for a small container's pairs, within the allocator's cached
  // sizes; a document's as much as the last one needed.
  constexpr size_t kSmallRoom = 16;
  const bool document = kind == RealizationKind::Document;
  state.sink.reserve(document ? std::max(kSmallRoom, state.scratch->document_room) : kSmallRoom);
  LW_TRY_VOID(realize_visit(state, content.v, styles));
  LW_TRY_VOID(finish_all(state));
  if (document) {
    // Kept while the pairs filled at least half of it; after a much
    // shorter document, twice its pairs, so a long one's room does not
    // stay taken for the thread's life.
    const size_t room = state.sink.capacity(), used = state.sink.size();
    state.scratch->document_room = used >= room / 2 ? room : 2 * used;
  }
  return std::move(state.sink);
}

}  // namespace orvel::realize
