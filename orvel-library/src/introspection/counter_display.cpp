/*
 * Turns a counter's numbers into displayed output, both for the `display` method and for the
 * counter display element. The two paths meet in counter_display_content, which settles a
 * location, reads the counter state there, picks a numbering and applies it. The method passes on
 * its parsed arguments, while the show function builds a call context from the element's own
 * location and the given styles. If no numbering is given, one is looked up on the counted element
 * or in the styles, ending in a fixed fallback. Some of these reads also push introspection
 * records to the engine's sink.
 */
#include "orvel-library/introspection/counter_display.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/counter_records.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/text/raw.h"

namespace orvel::library {

namespace {

// Parsed once, on first use, and kept for the life of the program, so the returned reference stays
// valid.
const Numbering& fallback_numbering() {
  static const Numbering fallback = [] {
    auto p = parse_numbering_pattern("1.1");
    support::expect(p.ok(), "the fallback pattern parses");
    return Numbering::pattern(std::move(p).value());
  }();
  return fallback;
}

// The elements whose own numbering a display of their counter uses.
bool counts_with_numbering(const ElementRecord& e) {
  return e.name == "heading" || e.name == "figure" || e.name == "equation" ||
         e.name == "footnote";
}

// A stored none means "no numbering" and comes back empty, which lets callers go on to their next
// source. Any other value must cast, since the result is dereferenced right after the check.
std::optional<Numbering> numbering_from_value(const Value& v) {
  if (v.is(ValueKind::None)) return std::nullopt;
  auto n = cast_value_to_numbering(v);
  support::expect(n.ok(), "a stored numbering reads back as one");
  return std::move(*n);
}

// Reads the numbering set on this one element, without consulting styles. The result is empty in
// four cases: the element type has no field lookup, it has no `numbering` field, the field is
// unset, or it holds none.
std::optional<Numbering> own_numbering(const ContentRef& c) {
  std::optional<uint8_t> id = c.elem->field_id ? c.elem->field_id("numbering") : std::nullopt;
  if (!id) return std::nullopt;
  std::optional<Value> v = c.elem->fields[*id].get(*c.header);
  if (!v) return std::nullopt;
  return numbering_from_value(*v);
}

// Each path returns a value, since whatever finds nothing ends at the fallback pattern;
// counter_display_content relies on this when it dereferences the result.
std::optional<Numbering> automatic_numbering(const CounterKey& key, EngineContext& engine,
                                             CallContext& context, Location location,
                                             SpanBits span) {
  // Without styles in the context the fallback is used at once, and neither the page nor the
  // element lookup below runs.
  auto styles = context_styles_tracked(TrackedCallContext(context));
  if (!styles) return fallback_numbering();
  std::optional<Numbering> found;
  if (key.kind() == CounterKey::Kind::Page) {
    // The numbering is copied out of the returned pointer; a null pointer leaves `found` empty, so
    // the page counter falls back to "1.1".
    if (const Numbering* n = push_introspection_record(engine, location, span)) found = *n;
  } else if (key.kind() == CounterKey::Kind::Selector &&
             key.as_selector().kind() == SelectorKind::Elem) {
    const ElementRecord& element = *key.as_selector().element();
    // This query comes before the check on the element's name, so it is recorded for each element
    // selector, also for those whose numbering is not looked up afterwards.
    std::optional<Value> here = query_first_recorded(engine, Selector::location(location), span);
    if (counts_with_numbering(element)) {
      // Inside the counted element's own show rule its numbering wins over
      // the styles around it.
      if (here && here->as_content().elem == &element) found = own_numbering(here->as_content());
      // Reached when the location holds a different element, or when the element's own numbering
      // is unset or none. For a heading counter shown in plain text, this is where the heading
      // numbering from the surrounding styles comes in.
      if (!found) found = numbering_in(element, **styles);
    }
  }
  return found ? std::move(found) : fallback_numbering();
}

}  // namespace

// A function numbering may return a value of any kind, while a pattern gives a string. Pattern
// errors carry no position of their own, so they are placed at `span` here.
SourceResult<Value> numbering_apply(const Numbering& numbering, EngineContext& engine,
                                    CallContext& context, SpanBits span,
                                    const std::vector<uint64_t>& numbers) {
  if (!numbering.is_pattern()) return call_with_numbers(numbering.as_func(), engine, context, numbers);
  auto text = numbering_pattern_apply(numbering.as_pattern(), numbers, &engine, span);
  if (!text) return support::err(error_at(span, std::move(text).error()));
  return Value::str(std::move(*text));
}

// Looks in the styles first and takes the field's default only if they hold no value at all. A
// none found in the styles counts as a value, so it gives an empty result and the default is not
// consulted.
std::optional<Numbering> numbering_in(const ElementRecord& element, const StyleChain& styles) {
  std::optional<uint8_t> id = element.field_id ? element.field_id("numbering") : std::nullopt;
  if (!id) return std::nullopt;
  const FieldRecord& field = element.fields[*id];
  std::optional<Value> v = field.get_from_styles ? field.get_from_styles(styles) : std::nullopt;
  if (!v && field.default_value) v = field.default_value();
  if (!v) return std::nullopt;
  return numbering_from_value(*v);
}

std::optional<Numbering> heading_numbering_in(const StyleChain& styles) {
  return numbering_in(element_record<HeadingElem>(), styles);
}

// Does the work for both the method and the element. The location is resolved first because the
// state and the automatic numbering both depend on it, and a failing state returns before any
// numbering is looked up.
SourceResult<Value> counter_display_content(const CounterKey& key, EngineContext& engine,
                                            CallContext& context, SpanBits span,
                                            const std::optional<Numbering>& numbering,
                                            const std::optional<Selector>& at, bool both) {
  Location location;
  if (!at) {
    auto here = context_location_tracked(TrackedCallContext(context));
    if (!here) return support::err(hinted_error_at(span, std::move(here).error()));
    location = *here;
  } else {
    // The selector has to resolve to one location, which from here on replaces the context's own
    // for reading the state and finding the numbering.
    LW_TRY(Location resolved,
           locatable_selector_resolve(*at, engine, TrackedCallContext(context), span));
    location = resolved;
  }

  // The empty state is only a placeholder, overwritten by one of the two branches.
  SourceResult<CounterState> state = CounterState{};
  if (both) {
    state = counter_both_state(key, engine, location);
    // Pushed before the state is unwrapped below, so a read that failed is recorded as well.
    // counter_both_state takes no span, which is why the record is made here.
    sink_push_record_tracked(engine,
                             RecordRef(make_rc<CounterBothIntrospection>(key, location, span)));
  } else {
    state = counter_state_at(key, engine, location, span);
  }
  LW_TRY(CounterState numbers, std::move(state));

  // The automatic lookup runs only when no numbering was given, so an explicit one causes none of
  // its queries.
  Numbering chosen =
      numbering ? *numbering : *automatic_numbering(key, engine, context, location, span);
  if (!at) return numbering_apply(chosen, engine, context, span, numbers.to_vector());
  // The numbering runs where it is displayed, so `here` inside it answers
  // for the selected element.
  CallContext there;
  there.location = location;
  // Only the location moves to the selected place; the styles are still those of the displaying
  // context. If that has none, `there` carries the location alone.
  if (auto styles = context_styles_tracked(TrackedCallContext(context))) there.styles = **styles;
  return numbering_apply(chosen, engine, there, span, numbers.to_vector());
}

// ---- The display method ----

namespace {

// Shared by the parameter's description and its mismatch error, so both name the same accepted
// kinds, `auto` included.
CastInfo numbering_input() {
  return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Func) +
         CastInfo::of(ValueKind::Auto);
}

struct NumberingParam {
  using Out = std::optional<Numbering>;
  std::string_view name;
  std::string_view docs;
  // An omitted argument and an explicit `auto` both give an empty result, which
  // counter_display_content takes as the request for an automatic numbering.
  SourceResult<Out> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken || taken->value.is(ValueKind::Auto)) return Out();
    // Checked ahead of the cast so that the error can list `auto` too, which is handled above and
    // not by the numbering cast.
    if (!Cast<Numbering>::accepts(taken->value))
      return support::err(
          hinted_error_at(taken->span, cast_mismatch_error(numbering_input(), taken->value)));
    auto n = cast_value_to_numbering(std::move(taken->value));
    if (!n) return support::err(hinted_error_at(taken->span, std::move(n).error()));
    return Out(std::move(*n));
  }
  void describe(ParamInfo& p) const {
    p.input = numbering_input();
    p.positional = true;
    p.default_value = [] { return Value::auto_(); };
  }
};

struct AtParam {
  using Out = std::optional<Selector>;
  std::string_view name;
  std::string_view docs;
  // Goes through all the arguments named `at` and lets the last one win: `at: a, at: b` gives b,
  // and `at: a, at: auto` gives an empty result again. Each one is still converted, so an earlier
  // bad selector is an error even if a later one would replace it.
  SourceResult<Out> take(Args& args) const {
    Out result;
    size_t i = 0;
    while (i < args.items.size()) {
      if (!args.items[i].name || args.items[i].name->view() != name) {
        ++i;
        continue;
      }
      // `i` stays put after a removal because the next argument has moved into its place; stepping
      // on would skip it.
      Arg arg = args.items.remove(i);
      if (arg.value.is(ValueKind::Auto)) {
        result.reset();
        continue;
      }
      auto s = value_to_locatable_selector(arg.value);
      if (!s) return support::err(hinted_error_at(arg.value_span, std::move(s).error()));
      result = std::move(*s);
    }
    return result;
  }
  void describe(ParamInfo& p) const {
    p.input = locatable_selector_info() + CastInfo::of(ValueKind::Auto);
    p.named = true;
    p.default_value = [] { return Value::auto_(); };
  }
};

struct CounterDisplay {
  static constexpr NativeInfo info{
      .name = "display",
      .title = "Display",
      .docs = "Displays the current value of the counter with a numbering and returns the "
              "formatted output.",
      .qualified_name = "Counter::display",
      .contextual = true,
  };
  static auto params() {
    return std::tuple{
        Self<Counter>(),
        NumberingParam{"numbering",
                       "A numbering pattern or a function, which specifies how to display the "
                       "counter. If given a function, that function receives each number of "
                       "the counter as a separate argument. If the amount of numbers varies, "
                       "e.g. for the heading argument, you can use an argument sink.\n\nIf "
                       "this is omitted or set to `{auto}`, displays the counter with the "
                       "numbering style for the counted element or with the pattern `{\"1.1\"}` "
                       "if no such style exists."},
        AtParam{"at",
                "The place at which the counter should be displayed.\n\nIf a selector is "
                "given, the numbering runs in a context whose location is that place, so "
                "counters read inside the numbering answer for it. When omitted or "
                "`{auto}`, the current location is used."},
        NamedOr<bool>{"both",
                      "If enabled, displays the current and final top-level count together. "
                      "Both can be styled through a single numbering pattern. This is used by "
                      "the page numbering property to display the current and total number of "
                      "pages when a pattern like `{\"1 / 1\"}` is given.",
                      [] { return Value::boolean(false); }}};
  }
  // Any kind, because a function numbering decides for itself what it returns.
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, Counter self, std::optional<Numbering> numbering,
                                  std::optional<Selector> at, bool both) {
    return counter_display_content(self.key(), call.engine, call.context, call.span, numbering,
                                   at, both);
  }
};

}  // namespace

const FunctionRecord& counter_display_record() { return native_record<CounterDisplay>(); }

// ---- The element ----

SourceResult<Value> CounterDisplayElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

// Covers the same three fields as debug. The byte before the numbering tells an absent one from a
// present one.
void CounterDisplayElem::hash(const ContentHeader& c, DynHasher& h) {
  const auto& e = static_cast<const CounterDisplayElem&>(c);
  hash_counter_key(h, e.counter);
  h.write_u8(e.numbering ? 1 : 0);
  if (e.numbering) hash_numbering_dyn(h, *e.numbering);
  h.write_u8(e.both ? 1 : 0);
}

std::string CounterDisplayElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const CounterDisplayElem&>(c);
  return "CounterDisplayElem { counter: " + debug_counter_key(e.counter) + ", numbering: " +
         (e.numbering ? "Custom(" + numbering_debug(*e.numbering) + ")" : std::string("Auto")) +
         ", both: " + (e.both ? "true" : "false") + " }";
}

// Explicit instantiation, which emits the record's accessor in this translation unit.
template const ElementRecord& element_record<CounterDisplayElem>();

Value counter_display_elem_content(CounterKey key, std::optional<Numbering> numbering, bool both) {
  CounterDisplayElem e;
  e.counter = std::move(key);
  e.numbering = std::move(numbering);
  e.both = both;
  return make_content(std::move(e));
}

// The element must already have a location, since that becomes the context location for the read.
// No `at` is passed, so the numbers are those at the display itself, and the result is turned into
// displayable content at the end.
SourceResult<Value> counter_display_show(const Value& elem, EngineContext& engine,
                                         const StyleChain& styles) {
  const ContentRef c = elem.as_content();
  const auto& e = static_cast<const CounterDisplayElem&>(*c.header);
  support::expect(c.header->location.has_value(), "a counter display is shown located");
  CallContext context;
  context.location = c.header->location;
  context.styles = styles;
  LW_TRY(Value shown, counter_display_content(e.counter, engine, context, c.span, e.numbering,
                                              std::nullopt, e.both));
  return value_display(std::move(shown));
}

}  // namespace orvel::library
