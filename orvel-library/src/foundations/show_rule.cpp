#include "orvel-library/foundations/show_rule.h"

#include <algorithm>
#include <span>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/terms.h"
#include "orvel-syntax/source.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// Adds the show entry to every diagnostic that does not lie inside the
// matched element's own source range: an error in the element's own text
// needs no pointer back to it, one in the rule's function does.
DiagList trace_show_errors(DiagList errors, const EngineContext& engine, const Value& matched) {
  syntax::SourceLookup lookup = [&](syntax::FileId id) -> std::optional<syntax::SourceFile> {
    if (!engine.world) return std::nullopt;
    return world_source(*engine.world, id);
  };
  syntax::Span elem_span = syntax::Span::from_raw(matched.span());
  auto elem_range = syntax::span_byte_range(lookup, elem_span);
  if (!elem_range) return errors;
  Str name(matched.as_content().elem->name);
  for (Diagnostic& d : errors.make_mut()) {
    syntax::Span s = syntax::Span::from_raw(d.span);
    auto range = syntax::span_byte_range_with(lookup, s, syntax::SubRange{d.sub_range});
    if (range && s.id() == elem_span.id() && elem_range->start <= range->start &&
        range->end <= elem_range->end)
      continue;
    d.trace.push_back(TraceEntry{kShowTraceKind, name, matched.span()});
  }
  return errors;
}

}  // namespace

SourceResult<Value> apply_transformation(const Recipe& recipe, EngineContext& engine,
                                         CallContext& context, Value content) {
  Value out;
  if (recipe.transform.is(ValueKind::Styles)) {
    out = style_content(std::move(content), recipe.transform.as_styles());
  } else if (recipe.transform.is(ValueKind::Func)) {
    // The matched element stays alive for the trace; the call gets a share.
    auto r = call_func_with_value(recipe.transform, engine, context, content);
    if (!r) {
      if (!recipe.selector) return r;
      return support::err(trace_show_errors(std::move(r).error(), engine, content));
    }
    out = value_display(std::move(*r));
  } else {
    out = recipe.transform;
  }
  if (out.is(ValueKind::Content) && out.span() == kDetachedSpan) out.set_span(recipe.span);
  return out;
}

SourceResult<Value> apply_show_to_rest(Value content, Recipe recipe, EngineContext& engine,
                                       CallContext& context) {
  if (!recipe.selector) return apply_transformation(recipe, engine, context, std::move(content));
  if (is_styled(content)) {
    auto& e = static_cast<StyledElem&>(*make_content_unique(content));
    e.hash.clear();
    Styles own = e.styles.v.as_styles();
    e.styles.v = Value();  // `own` is now the list's only holder when it was unshared
    own.insert(0, Style(std::move(recipe)));
    e.styles.v = Value::styles(std::move(own));
    return content;
  }
  Styles one;
  one.push_back(Style(std::move(recipe)));
  return style_content(std::move(content), std::move(one));
}

HintedResult<std::monostate> check_show_selector(const Selector& selector, bool nested) {
  switch (selector.kind()) {
    case SelectorKind::Elem:
    case SelectorKind::Label:
      return std::monostate{};
    case SelectorKind::Regex:
      if (!nested) return std::monostate{};
      break;
    case SelectorKind::Or:
    case SelectorKind::And:
      for (const Selector& m : selector.members()) {
        LW_TRY_VOID(check_show_selector(m, true));
      }
      return std::monostate{};
    case SelectorKind::Within:
      return support::err(hinted(Str("this selector cannot currently be used with show"),
                                 Str("support for this is planned for the future")));
    case SelectorKind::Location:
    case SelectorKind::Can:
    case SelectorKind::Before:
    case SelectorKind::After:
      break;
  }
  return support::err(hinted(Str("this selector cannot be used with show")));
}

void style_content_in_place(Value& content, const Styles& styles) {
  if (styles.empty()) return;
  if (!is_styled(content)) {
    content = style_content(std::move(content), styles);
    return;
  }
  auto& e = static_cast<StyledElem&>(*make_content_unique(content));
  e.hash.clear();
  // The element is ours now, and so is the value holding its list: the list
  // is changed through it rather than copied out and stored back.
  Styles& own = const_cast<Styles&>(e.styles.v.as_styles());
  const size_t held = own.size();
  if (held == 0) {
    own = styles;
    return;
  }
  if (own.is_unique() && !own.shares_with(styles)) {
    // Appended, then turned to the front: one growth at most, and the
    // entries already held move instead of being copied.
    own.append_made(styles.size(), [&](size_t i) -> Style { return styles[i]; });
    std::span<Style> all = own.make_mut();
    std::rotate(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(held), all.end());
    return;
  }
  // Each entry is copied straight into its slot of the new list.
  const size_t added = styles.size();
  Styles merged;
  merged.append_made(added + held, [&](size_t i) -> Style { return i < added ? styles[i] : own[i - added]; });
  own = std::move(merged);
}

void style_two_content_fields(Value& term_item, const Styles& styles) {
  if (styles.empty()) return;
  support::expect(term_item.as_content().elem == &element_record<TermItem>(), "a term item");
  auto& item = static_cast<TermItem&>(*make_content_unique(term_item));
  item.hash.clear();
  style_content_in_place(item.term.v, styles);
  style_content_in_place(item.description.v, styles);
}

void content_set_location(Value& content, Location location) {
  // The location is hashed beside the element's data, never into it, so
  // the data hash a caller already filled (realization's key) stays valid.
  make_content_unique(content)->location = location;
}

void append_parbreak(Value& content) {
  const Value& parbreak = shared_parbreak_content();
  if (is_sequence(content)) {
    auto& seq = static_cast<SequenceElem&>(*make_content_unique(content));
    seq.hash.clear();
    seq.children.items.push_back(parbreak);
    return;
  }
  EcoVec<Value> two;
  two.push_back(std::move(content));
  two.push_back(parbreak);
  content = content_sequence(std::move(two));
}

}  // namespace orvel::library
