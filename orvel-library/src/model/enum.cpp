/*
 * Builds numbered lists and their items, and works out the numbers and labels the items show.
 * EnumElem::construct reads the named arguments, then passes the positional ones through
 * take_all_enum_items, which turns them into EnumItem content. Parent numbers travel in the style
 * chain: enum_parents_property stores one level and enum_parents_in joins the levels.
 * enum_item_numbers gives the items their numbers, and enum_item_label turns one number and its
 * parents into content.
 */
#include "orvel-library/model/enum.h"

#include <limits>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-symbols/numeral_system.h"

namespace orvel::library {

template const ElementRecord& element_record<EnumItem>();

template const ElementRecord& element_record<EnumElem>();

// Auto means the list decides the number. Integers go through usize_from_value, whose error is
// passed on when the conversion fails.
HintedResult<EnumNumber> cast_enum_number(Value v) {
  if (v.is(ValueKind::Auto)) return EnumNumber::auto_();
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint64_t n, usize_from_value(v));
    return EnumNumber::of(n);
  }
  return support::err(cast_mismatch_error(Cast<EnumNumber>::describe(), v));
}

std::string FieldType<EnumParents>::debug(const EnumParents& p) {
  std::string out = "[";
  for (size_t i = 0; i < p.numbers.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(p.numbers[i]);
  }
  return out + "]";
}

const Numbering& default_enum_numbering() {
  // The pattern is parsed once, on the first call, and later calls share the same object. The text
  // is a constant, so a parse failure is a programming error and not a user error.
  static const Numbering numbering = [] {
    auto pattern = parse_numbering_pattern("1.");
    support::expect(pattern.ok(), "the default enumeration numbering parses");
    return Numbering::pattern(std::move(*pattern));
  }();
  return numbering;
}

SourceResult<std::optional<EnumNumber>> take_named_start(Args& args) {
  return args.take_named<EnumNumber>("start");
}

SourceResult<std::optional<EnumNumber>> find_positional_enum_number(Args& args) {
  return args.find_positional<EnumNumber>();
}

namespace {

void append_errors(DiagList& errors, const DiagList& more) {
  for (const Diagnostic& d : more) errors.push_back(d);
}

// One positional argument as an item, or why it cannot be one.
SourceResult<Value> enum_item_from_arg(Arg& a) {
  // A finished item passes through whole, which keeps a number it already carries.
  if (a.value.is(ValueKind::Content) && a.value.as_content().elem == &element_record<EnumItem>()) return std::move(a.value);
  EnumItem item;
  // An array is read as a number and a body: a pair of 3 and some text gives an item numbered 3.
  // Errors in either entry are reported at the span of the whole argument.
  if (a.value.is(ValueKind::Array)) {
    const EcoVec<Value>& pair = a.value.as_array();
    if (pair.size() != 2)
      return support::err(error_at(a.value_span, Str("array must contain exactly two entries")));
    auto number = cast_enum_number(pair[0]);
    if (!number) return support::err(hinted_error_at(a.value_span, std::move(number).error()));
    auto body = value_to_content(pair[1]);
    if (!body) return support::err(hinted_error_at(a.value_span, std::move(body).error()));
    item.number = *number;
    item.body = ContentValue{std::move(*body)};
    return make_content(std::move(item));
  }
  if (!Cast<ContentValue>::accepts(a.value))
    return support::err(hinted_error_at(
        a.value_span,
        cast_mismatch_error(CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Content),
                            a.value)));
  auto body = value_to_content(std::move(a.value));
  if (!body) return support::err(hinted_error_at(a.value_span, std::move(body).error()));
  item.body = ContentValue{std::move(*body)};
  return make_content(std::move(item));
}

}  // namespace

// Splits the arguments: named ones go back into args in their old order, positional ones are
// consumed. Conversion carries on after a bad argument so that the errors are reported together;
// if two of three fail, both errors come back and the good item is dropped.
SourceResult<EcoVec<Value>> take_all_enum_items(Args& args) {
  EcoVec<Value> out;
  DiagList errors;
  ArgItems kept;
  std::vector<Arg> taken;
  for (Arg& a : args.items) (a.name ? kept.push_back(std::move(a)) : taken.push_back(std::move(a)));
  args.items = std::move(kept);
  for (Arg& a : taken) {
    auto item = enum_item_from_arg(a);
    if (item)
      out.push_back(std::move(*item));
    else
      append_errors(errors, item.error());
  }
  if (!errors.empty()) return support::err(std::move(errors));
  return out;
}

SourceResult<Value> EnumElem::construct(EngineContext& engine, Args& args) {
  EnumElem list;
  LW_TRY(list.tight, args.take_named<bool>("tight"));
  LW_TRY(list.numbering, args.take_named<Numbering>("numbering"));
  LW_TRY(list.start, take_named_start(args));
  LW_TRY(list.full, args.take_named<bool>("full"));
  LW_TRY(list.reversed, args.take_named<bool>("reversed"));
  LW_TRY(list.indent, args.take_named<Length>("indent"));
  LW_TRY(list.body_indent, args.take_named<Length>("body-indent"));
  LW_TRY(list.spacing, take_named_auto_length(args, "spacing"));
  LW_TRY(list.number_align, take_named_alignment(args, "number-align"));
  // This scan has to run before take_all_enum_items, which removes the positional arguments from
  // args. Each array argument gets its own warning.
  for (const Arg& a : args.items) {
    if (a.name || !a.value.is(ValueKind::Array)) continue;
    Diagnostic warning;
    warning.severity = Severity::Warning;
    warning.span = a.value_span;
    warning.message = Str("implicit conversion from array to `enum.item` is deprecated");
    warning.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str("use `enum.item(number)[body]` instead")});
    warning.hints.push_back(DiagnosticHint{
        kDetachedSpan, 0, Str("this conversion was never documented and is being phased out")});
    sink_warn_tracked(engine, std::move(warning));
  }
  LW_TRY(EcoVec<Value> items, take_all_enum_items(args));
  list.children = ContentList{std::move(items)};
  return make_content(std::move(list));
}

const Scope* EnumElem::scope() {
  // Built once and never freed, so the returned pointer stays valid for the rest of the program.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("item"), Value::func_element(&element_record<EnumItem>()));
    return s;
  }();
  return scope;
}

SourceResult<Value> EnumItem::construct(EngineContext&, Args& args) {
  EnumItem item;
  // Number and body are both positional, so the optional number is taken out first; otherwise it
  // could stand in the body's place.
  LW_TRY(item.number, find_positional_enum_number(args));
  LW_TRY(std::optional<ContentValue> body, args.take_positional<ContentValue>());
  if (!body) return support::err(args.missing_argument_error("body"));
  item.body = std::move(*body);
  return make_content(std::move(item));
}

SourceResult<Styles> EnumItem::set(EngineContext&, Args& args) {
  Styles styles;
  LW_TRY(std::optional<EnumNumber> number, find_positional_enum_number(args));
  if (number) {
    Property p;
    p.element = &element_record<EnumItem>();
    // This index must match the position of the number field in EnumItem.
    p.field = 0;
    p.value = Rc<PropertyValue>(make_rc<TypedProperty<EnumNumber>>(*number));
    styles.push_back(Style(std::move(p)));
  }
  return styles;
}

// Each property carries a single level. Nested lists stack several of them in the chain, and
// enum_parents_in puts them together.
Property enum_parents_property(uint64_t number) {
  Property p;
  p.element = &element_record<EnumElem>();
  p.field = kEnumParentsField;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<EnumParents>>(EnumParents{{number}}));
  return p;
}

// Returns the parents outermost first: with 2 set on the outer list and 5 on the inner one, the
// walk collects {5}, {2} and the result is 2, 5.
std::vector<uint64_t> enum_parents_in(const StyleChain& styles) {
  // The chain is walked innermost first; each level is put in front.
  std::vector<std::vector<uint64_t>> levels;
  styles.for_each_match(&element_record<EnumElem>(), kEnumParentsField,
                        [&](const PropertyValue& pv) {
                          // The cast below works on an untyped pointer, so the type id has to be
                          // checked first.
                          if (pv.type_id() != TypedProperty<EnumParents>::id())
                            style_value_type_mismatch(element_record<EnumElem>(),
                                                      kEnumParentsField, pv);
                          levels.push_back(static_cast<const EnumParents*>(pv.as_opaque())->numbers);
                          return true;
                        });
  std::vector<uint64_t> out;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    out.insert(out.end(), it->begin(), it->end());
  return out;
}

// Counting starts at the given start, else at 1, or at the item count when reversed so that the
// last item gets 1. An item's own number restarts the count from there: auto, 5, auto gives 1, 5,
// 6, and reversed 3, 5, 4.
std::vector<uint64_t> enum_item_numbers(const EnumNumber& start, bool reversed,
                                        std::span<const EnumNumber> own) {
  uint64_t n = start.custom ? *start.custom : (reversed ? own.size() : 1);
  std::vector<uint64_t> out;
  out.reserve(own.size());
  for (const EnumNumber& number : own) {
    uint64_t k = number.custom ? *number.custom : n;
    out.push_back(k);
    // The count stays at 0 or at the largest value instead of wrapping round.
    if (reversed)
      n = k == 0 ? 0 : k - 1;
    else
      n = k == std::numeric_limits<uint64_t>::max() ? k : k + 1;
  }
  return out;
}

SourceResult<Value> enum_item_label(const Numbering& numbering, bool full,
                                    std::span<const uint64_t> parents, uint64_t k,
                                    EngineContext& engine, const StyleChain& styles,
                                    SpanBits span) {
  // A numbering that is not a pattern is applied as a whole even without full, but then receives
  // only the item's own number.
  if (full || !numbering.is_pattern()) {
    std::vector<uint64_t> numbers;
    if (full) numbers.assign(parents.begin(), parents.end());
    numbers.push_back(k);
    CallContext context{std::nullopt, styles};
    LW_TRY(Value v, numbering_apply(numbering, engine, context, span, numbers));
    return value_display(std::move(v));
  }
  const NumberingPattern& pattern = numbering.as_pattern();
  std::string text;
  if (!pattern.pieces.empty()) {
    text += pattern.pieces.front().prefix.view();
    // The depth picks the piece, and deeper levels reuse the last one: with two pieces, no parents
    // gives piece 0, and one or three parents give piece 1. The prefix still comes from the first
    // piece. The emptiness check above keeps size() - 1 from wrapping; without pieces the label is
    // just the suffix.
    size_t level = std::min(parents.size(), pattern.pieces.size() - 1);
    symbols::write_numeral(
        numbering_kind_apply_checked(engine, span, pattern.pieces[level].kind, k), text);
  }
  text += pattern.suffix.view();
  return text_element_content(Str(text));
}

HintedResult<EnumNumber> Cast<EnumNumber>::cast(Value v) { return cast_enum_number(std::move(v)); }

}  // namespace orvel::library
