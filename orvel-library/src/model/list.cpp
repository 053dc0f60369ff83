/*
 * Builds bullet lists from call arguments and picks the marker for a nesting depth. Markers arrive
 * as content, an array or a function and are held as one BulletMarker, whose kind says whether
 * contents or func is in use. The list constructor takes the named settings, then turns the
 * positional arguments into list items. Depth travels in the style chain as amounts that are added
 * up on reading, and resolve_bullet_marker uses a depth to choose from the contents or to call the
 * function.
 */
#include "orvel-library/model/list.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<ListItem>();

template const ElementRecord& element_record<ListElem>();

const BulletMarker& default_bullet_marker() {
  // Built on the first call and shared from then on; callers get a reference that stays good for
  // the program's run.
  static const BulletMarker marker = [] {
    BulletMarker m;
    for (const char* text : {"\u2022", "\u2023", "\u2013"})
      m.contents.push_back(text_element_content(Str(text)));
    return m;
  }();
  return marker;
}

bool Cast<BulletMarker>::accepts(const Value& v) {
  return Cast<ContentValue>::accepts(v) || v.is(ValueKind::Array) || v.is(ValueKind::Func) ||
         v.is(ValueKind::Type);
}

HintedResult<BulletMarker> Cast<BulletMarker>::cast(Value v) {
  BulletMarker m;
  // Tested first, so a value that can serve as content becomes one single marker before the other
  // cases are looked at.
  if (Cast<ContentValue>::accepts(v)) {
    LW_TRY(Value content, value_to_content(std::move(v)));
    m.contents.push_back(std::move(content));
    return m;
  }
  if (v.is(ValueKind::Array)) {
    const EcoVec<Value>& items = v.as_array();
    // resolve_bullet_marker takes the depth modulo the number of markers, so an empty array must
    // not get through.
    if (items.empty()) return support::err(hinted(Str("array must contain at least one marker")));
    for (const Value& item : items) m.contents.push_back(value_display(item));
    return m;
  }
  if (v.is(ValueKind::Func) || v.is(ValueKind::Type)) {
    LW_TRY(Value f, func_from_value(std::move(v)));
    m.kind = BulletMarker::Kind::Func;
    m.func = std::move(f);
    return m;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<BulletMarker>::describe() {
  return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::Array) +
         CastInfo::of(ValueKind::Func);
}

Value FieldType<BulletMarker>::to_value(const BulletMarker& m) {
  if (m.kind == BulletMarker::Kind::Func) return m.func;
  // A single marker reads back as that content, not as an array of one.
  if (m.contents.size() == 1) return m.contents.front();
  return Value::array(m.contents);
}

void FieldType<BulletMarker>::hash(DynHasher& h, const BulletMarker& m) {
  h.write_u8(static_cast<uint8_t>(m.kind));
  if (m.kind == BulletMarker::Kind::Func) return hash_value_dyn(h, m.func);
  // The count goes in ahead of the items, so the end of the list is part of the hash.
  h.write_u64(m.contents.size());
  for (const Value& c : m.contents) hash_value_dyn(h, c);
}

bool FieldType<BulletMarker>::eq(const BulletMarker& a, const BulletMarker& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == BulletMarker::Kind::Func) return value_equal(a.func, b.func);
  return array_equal(a.contents, b.contents);
}

std::string FieldType<BulletMarker>::debug(const BulletMarker& m) {
  if (m.kind == BulletMarker::Kind::Func) return "Func(" + FieldType<Value>::debug(m.func) + ")";
  return "Content(" + FieldType<Value>::debug(Value::array(m.contents)) + ")";
}

SourceResult<std::optional<Alignment>> take_named_alignment(Args& args, std::string_view name) {
  return args.take_named<Alignment>(name);
}

// Takes the unnamed arguments as list items and leaves the named ones in args. Existing items pass
// unchanged, other values are converted to content and wrapped in a new item. Bad values are
// gathered rather than returned at once, so one call reports them together; a single error
// discards the items built so far.
SourceResult<EcoVec<Value>> take_all_list_items(Args& args) {
  EcoVec<Value> out;
  DiagList errors;
  ArgItems kept;
  std::vector<Arg> taken;
  // Both halves keep their relative order, which is the order of the list's items.
  for (Arg& a : args.items) (a.name ? kept.push_back(std::move(a)) : taken.push_back(std::move(a)));
  args.items = std::move(kept);
  for (Arg& a : taken) {
    if (a.value.is(ValueKind::Content) && a.value.as_content().elem == &element_record<ListItem>()) {
      out.push_back(std::move(a.value));
      continue;
    }
    if (!Cast<ContentValue>::accepts(a.value)) {
      for (const Diagnostic& d :
           hinted_error_at(a.value_span, cast_mismatch_error(CastInfo::of(ValueKind::Content), a.value)))
        errors.push_back(d);
      continue;
    }
    auto body = value_to_content(std::move(a.value));
    if (!body) {
      for (const Diagnostic& d : hinted_error_at(a.value_span, std::move(body).error()))
        errors.push_back(d);
      continue;
    }
    ListItem item;
    item.body = ContentValue{std::move(*body)};
    out.push_back(make_content(std::move(item)));
  }
  if (!errors.empty()) return support::err(std::move(errors));
  return out;
}

SourceResult<std::optional<BulletMarker>> take_named_marker(Args& args) {
  return args.take_named<BulletMarker>("marker");
}

SourceResult<Value> ListElem::construct(EngineContext&, Args& args) {
  ListElem list;
  LW_TRY(list.tight, args.take_named<bool>("tight"));
  LW_TRY(list.marker, take_named_marker(args));
  LW_TRY(list.indent, args.take_named<Length>("indent"));
  LW_TRY(list.body_indent, args.take_named<Length>("body-indent"));
  LW_TRY(list.spacing, take_named_auto_length(args, "spacing"));
  LW_TRY(list.marker_align, take_named_alignment(args, "marker-align"));
  LW_TRY(EcoVec<Value> items, take_all_list_items(args));
  list.children = ContentList{std::move(items)};
  return make_content(std::move(list));
}

const Scope* ListElem::scope() {
  static const Scope* scope = [] {
    // Allocated once and not freed, so the returned pointer stays valid.
    auto* s = new Scope;
    scope_define_value(*s, Str("item"), Value::func_element(&element_record<ListItem>()));
    return s;
  }();
  return scope;
}

Property depth_property(const ElementRecord& element, uint8_t field, uint64_t n) {
  Property p;
  p.element = &element;
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Depth>>(Depth{n}));
  return p;
}

// Adds up the matching properties instead of taking one: with amounts of 1 and 1 in the chain the
// depth is 2, and with no match it is 0.
uint64_t depth_sum_in(const StyleChain& styles, const ElementRecord& element, uint8_t field) {
  uint64_t sum = 0;
  styles.for_each_match(&element, field, [&](const PropertyValue& pv) {
    // The payload is untyped, so its type is checked before the cast below.
    if (pv.type_id() != TypedProperty<Depth>::id()) style_value_type_mismatch(element, field, pv);
    sum += static_cast<const Depth*>(pv.as_opaque())->n;
    // Returning true keeps the walk going to the next match.
    return true;
  });
  return sum;
}

Property list_depth_property(uint64_t n) {
  return depth_property(element_record<ListElem>(), kListDepthField, n);
}

uint64_t list_depth_in(const StyleChain& styles) {
  return depth_sum_in(styles, element_record<ListElem>(), kListDepthField);
}

SourceResult<Value> resolve_bullet_marker(const BulletMarker& marker, uint64_t depth,
                                          EngineContext& engine, const StyleChain& styles,
                                          SpanBits span) {
  // Depth is counted from 0 and wraps around: with the three default markers, depth 4 gives 4 % 3
  // = 1, the second one.
  if (marker.kind == BulletMarker::Kind::Content)
    return marker.contents[depth % marker.contents.size()];
  CallContext context{std::nullopt, styles};
  Args args(span, {});
  args.push_positional(Value::integer(static_cast<int64_t>(depth)), span);
  LW_TRY(Value v, call_func(marker.func, engine, context, std::move(args)));
  // The function may return something other than content, so its result is converted for display
  // here.
  return value_display(std::move(v));
}

}  // namespace orvel::library
