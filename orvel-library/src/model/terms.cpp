/*
 * Builds term lists from call arguments and holds the defaults and style properties that belong to
 * them. TermsElem::construct takes the named fields first, then turns each positional argument
 * into an item through term_item_from, which still converts two-entry arrays at the price of a
 * warning. Whether content lies within a term list is passed down the style chain as a boolean
 * property, written by within_terms_property and read by within_terms_in.
 */
#include "orvel-library/model/terms.h"

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<TermItem>();

template const ElementRecord& element_record<TermsElem>();

namespace {

void warn_array_conversion(EngineContext& engine, SpanBits span) {
  Diagnostic w;
  w.severity = Severity::Warning;
  w.span = span;
  w.message = Str("implicit conversion from array to `terms.item` is deprecated");
  w.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str("use `terms.item(term, description)` instead")});
  w.hints.push_back(DiagnosticHint{kDetachedSpan, 0,
                                   Str("this conversion was never documented and is being phased out")});
  sink_warn_tracked(engine, std::move(w));
}

// An item as given, or one made of a two-entry array.
HintedResult<Value> term_item_from(Value v) {
  // A finished item is passed through untouched, with its own fields and span.
  if (v.is(ValueKind::Content) && v.as_content().elem == &element_record<TermItem>()) return v;
  if (v.is(ValueKind::Array)) {
    const EcoVec<Value>& entries = v.as_array();
    // Exactly a term and a description: arrays of one or three entries are refused, not padded or
    // cut.
    if (entries.size() != 2) return support::err(hinted(Str("array must contain exactly two entries")));
    LW_TRY(Value term, value_to_content(entries[0]));
    LW_TRY(Value description, value_to_content(entries[1]));
    TermItem item;
    item.term = ContentValue{std::move(term)};
    item.description = ContentValue{std::move(description)};
    return make_content(std::move(item));
  }
  // Content that is not a term item gets a message of its own; the general mismatch error lists
  // content as accepted and would mislead here.
  if (Cast<ContentValue>::accepts(v)) return support::err(hinted(Str("expected term item or array")));
  return support::err(
      cast_mismatch_error(CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Content), v));
}

}  // namespace

SourceResult<Value> TermsElem::construct(EngineContext& engine, Args& args) {
  TermsElem terms;
  LW_TRY(terms.tight, args.take_named<bool>("tight"));
  LW_TRY(terms.separator, args.take_named<ContentValue>("separator"));
  LW_TRY(terms.indent, args.take_named<Length>("indent"));
  LW_TRY(terms.hanging_indent, args.take_named<Length>("hanging-indent"));
  LW_TRY(terms.spacing, take_named_auto_length(args, "spacing"));
  ArgItems kept;
  std::vector<Arg> taken;
  // Splits the arguments by whether they have a name, keeping the order within each group.
  // Positional ones become items; named ones not taken above are put back into args.
  for (Arg& a : args.items) (a.name ? kept.push_back(std::move(a)) : taken.push_back(std::move(a)));
  args.items = std::move(kept);
  // Done in a pass of its own, before the next loop moves the values away. An array is warned
  // about even if its conversion then fails.
  for (const Arg& a : taken)
    if (a.value.is(ValueKind::Array)) warn_array_conversion(engine, a.value_span);
  DiagList errors;
  // Conversion goes on after a failure so that one call reports each bad item at its own span.
  // With three arguments of which two are bad, both errors are returned and no list is made.
  for (Arg& a : taken) {
    auto item = term_item_from(std::move(a.value));
    if (item) {
      terms.children.items.push_back(std::move(*item));
      continue;
    }
    for (const Diagnostic& d : hinted_error_at(a.value_span, std::move(item).error()))
      errors.push_back(d);
  }
  if (!errors.empty()) return support::err(std::move(errors));
  return make_content(std::move(terms));
}

const Scope* TermsElem::scope() {
  // Built on first use and never freed, so the returned pointer stays valid for the rest of the
  // program.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("item"), Value::func_element(&element_record<TermItem>()));
    return s;
  }();
  return scope;
}

const ContentValue& TermsElem::default_separator() {
  static const ContentValue separator = [] {
    HElem h;
    // The default separator is weak horizontal space of 0.6em, which is 6pt at a text size of
    // 10pt.
    h.amount = Spacing::of_rel(Rel{Length{0, 0.6}, {}});
    h.weak = true;
    return ContentValue{make_content(std::move(h))};
  }();
  return separator;
}

Property within_terms_property(bool within) {
  Property p;
  p.element = &element_record<TermsElem>();
  p.field = kWithinTermsField;
  // The value is stored as a bool property; within_terms_in checks for exactly this type, so the
  // two must change together.
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(within));
  return p;
}

bool within_terms_in(const StyleChain& styles) {
  const Style* s = find_style_property(styles, element_record<TermsElem>(), kWithinTermsField);
  // Without the property in the chain, the content counts as outside a term list.
  if (!s) return false;
  const PropertyValue& pv = *s->property()->value;
  // The type is checked first because the cast from the opaque pointer below has no check of its
  // own.
  if (pv.type_id() != TypedProperty<bool>::id())
    style_value_type_mismatch(element_record<TermsElem>(), kWithinTermsField, pv);
  return *static_cast<const bool*>(pv.as_opaque());
}

}  // namespace orvel::library
