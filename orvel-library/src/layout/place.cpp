/*
 * Reads the arguments of a placed element, either to build one or to set its style defaults. Both
 * paths share take_place_settings, which fills a PlaceElem without its body; `construct` then
 * takes the body, while `set` turns each filled field into a property. The element's scope also
 * offers `flush`.
 */
#include "orvel-library/layout/place.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/pagebreak.h"

namespace orvel::library {

template const ElementRecord& element_record<PlaceElem>();

namespace {

// The first positional auto or alignment, wherever it stands.
std::optional<SmartAlignment> find_place_alignment(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    const Arg& item = args.items[i];
    // Named arguments are passed over, and so are positional ones of other kinds, such as the
    // body. Removing an item shifts the later ones, which does no harm here because the function
    // returns at once.
    if (item.name) continue;
    if (item.value.is(ValueKind::Auto)) {
      args.items.remove(i);
      return SmartAlignment::auto_();
    }
    if (auto a = alignment_from_value(item.value)) {
      args.items.remove(i);
      return SmartAlignment::of(*a);
    }
  }
  return std::nullopt;
}

// Arguments that were not given leave their field empty, which is how `set` knows what to skip.
SourceResult<PlaceElem> take_place_settings(Args& args) {
  PlaceElem e;
  e.alignment = find_place_alignment(args);
  LW_TRY(e.scope_, args.take_named<PlaceScope>("scope"));
  LW_TRY(e.float_, args.take_named<bool>("float"));
  LW_TRY(e.clearance, args.take_named<Length>("clearance"));
  LW_TRY(e.dx, args.take_named<Rel>("dx"));
  LW_TRY(e.dy, args.take_named<Rel>("dy"));
  return e;
}

}  // namespace

HintedResult<PlaceScope> Cast<PlaceScope>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "column") return PlaceScope::Column;
    if (v.as_str().view() == "parent") return PlaceScope::Parent;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<PlaceScope>::describe() {
  return CastInfo::value(Value::str(Str("column")), "Place into the current column.") +
         CastInfo::value(Value::str(Str("parent")),
                         "Place relative to the parent, letting the content span over all "
                         "columns.");
}

HintedResult<SmartAlignment> cast_auto_alignment(const Value& v) {
  if (v.is(ValueKind::Auto)) return SmartAlignment::auto_();
  if (auto a = alignment_from_value(v)) return SmartAlignment::of(*a);
  return support::err(cast_mismatch_error(Cast<SmartAlignment>::describe(), v));
}

const Scope* PlaceElem::scope() {
  // Allocated once and kept for the rest of the program, so the returned pointer stays valid.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("flush"), Value::func_element(&element_record<FlushElem>()));
    return s;
  }();
  return scope;
}

SourceResult<Value> PlaceElem::construct(EngineContext&, Args& args) {
  // The settings go first, so that a positional alignment is already gone when the body is taken.
  LW_TRY(PlaceElem e, take_place_settings(args));
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> PlaceElem::set(EngineContext&, Args& args) {
  LW_TRY(PlaceElem e, take_place_settings(args));
  const ElementRecord& rec = element_record<PlaceElem>();
  Styles out;
  auto push = [&]<class T>(uint8_t field, std::optional<T>& v) {
    if (v) out.push_back(make_property<T>(rec, field, std::move(*v), args.span));
  };
  // The numbers are field ids of PlaceElem, from 0 for the alignment to 5 for `dy`, and must agree
  // with its field list.
  push(0, e.alignment);
  push(1, e.scope_);
  push(2, e.float_);
  push(3, e.clearance);
  push(4, e.dx);
  push(5, e.dy);
  return out;
}

HintedResult<SmartAlignment> Cast<SmartAlignment>::cast(Value v) { return cast_auto_alignment(v); }

}  // namespace orvel::library
