/*
 * Makes locations usable as script values and gives them their page, position and page-numbering
 * methods. Each method asks the tracked introspector, pushes a record of the question to the sink,
 * and converts the answer to a value. The records hold the location and span but not the answer,
 * so a later diagnosis has to ask again. The conversion and fallback helpers are shared with that
 * diagnosis, which keeps its output in line with what the methods return.
 */
#include "orvel-library/introspection/location_value.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/location_records.h"

namespace orvel::library {

Value location_value(Location l) { return Value::dyn(Rc<DynamicValue>(make_rc<LocationValue>(l))); }

const TypeRecord& LocationValue::type() const { return location_type_record(); }

Value position_to_dict(const PagedPosition& p) {
  OrderedMap<Value> map;
  map.insert(Str("page"), Value::integer(static_cast<int64_t>(p.page)));
  map.insert(Str("x"), Value::length(Length{p.x, 0}));
  map.insert(Str("y"), Value::length(Length{p.y, 0}));
  return make_dict(std::move(map));
}

// An answer of any other alternative becomes the top-left corner of page 1, so callers always have
// a position to work with.
PagedPosition position_or_origin(const PositionAnswer& answer) {
  if (const auto* p = std::get_if<PagedPosition>(&answer)) return *p;
  return PagedPosition{1, 0, 0};
}

// The null test has to come first, because the later branches dereference the pointer. A pattern
// comes back as its string form, a function as the function itself.
Value numbering_to_value(const Numbering* numbering) {
  if (!numbering) return Value::none();
  if (!numbering->is_pattern()) return numbering->as_func();
  return Value::str(numbering_pattern_to_str(numbering->as_pattern()));
}

// The question is recorded even when no page was found, so a page that turns up in a later run can
// still be noticed. Only the returned number falls back to 1.
uint64_t location_page_recorded(EngineContext& engine, Location l, SpanBits span) {
  std::optional<uint64_t> page = introspector_page_tracked(engine_introspector(engine), l);
  sink_push_record_tracked(engine, RecordRef(make_rc<PageIntrospection>(l, span)));
  return page.value_or(1);
}

PagedPosition location_position_recorded(EngineContext& engine, Location l, SpanBits span) {
  PositionAnswer answer = introspector_position_tracked(engine_introspector(engine), l);
  sink_push_record_tracked(engine, RecordRef(make_rc<PositionIntrospection>(l, span)));
  return position_or_origin(answer);
}

// Does for page numbering what the two functions above do for page and position. It has no
// fallback: null is passed on, and numbering_to_value turns it into none.
const Numbering* push_introspection_record(EngineContext& engine, Location l, SpanBits span) {
  const Numbering* n = introspector_page_numbering_tracked(engine_introspector(engine), l);
  sink_push_record_tracked(engine, RecordRef(make_rc<PageNumberingIntrospection>(l, span)));
  return n;
}

namespace {

struct LocationPage {
  static constexpr NativeInfo info{
      .name = "page",
      .title = "Page",
      .docs = "Returns the page number for this location. This is the physical page number, "
              "counted from one, not the value of the page counter.",
      .qualified_name = "Location::page",
  };
  static auto params() { return std::tuple{Self<Location>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& call, Location self) {
    // The count is unsigned while script integers are signed, hence the cast.
    return Value::integer(static_cast<int64_t>(location_page_recorded(call.engine, self, call.span)));
  }
};

struct LocationPosition {
  static constexpr NativeInfo info{
      .name = "position",
      .title = "Position",
      .docs = "Returns a dictionary with the page number and the x, y position for this "
              "location, measured from the top-left corner of the page.",
      .qualified_name = "Location::position",
  };
  static auto params() { return std::tuple{Self<Location>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call& call, Location self) {
    return position_to_dict(location_position_recorded(call.engine, self, call.span));
  }
};

struct LocationPageNumbering {
  static constexpr NativeInfo info{
      .name = "page-numbering",
      .title = "Page Numbering",
      .docs = "Returns the page numbering pattern of the page at this location, or none when "
              "the page is not numbered.",
      .qualified_name = "Location::page_numbering",
  };
  static auto params() { return std::tuple{Self<Location>()}; }
  // These three kinds mirror the branches of numbering_to_value, so a change there has to be
  // matched here.
  static CastInfo returns() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Func) +
           CastInfo::of(ValueKind::None);
  }
  static SourceResult<Value> call(Call& call, Location self) {
    return numbering_to_value(push_introspection_record(call.engine, self, call.span));
  }
};

// The static initializer runs once, on the first call, and later calls return the same pointer.
// The scope is never deleted, so that pointer stays valid until the program ends.
const Scope* location_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "page", location_page_record());
    define_native(*s, "position", location_position_record());
    define_native(*s, "page-numbering", location_page_numbering_record());
    return s;
  }();
  return scope;
}

// Holds the address of location_scope rather than a finished scope, so the methods are registered
// only once that function is called.
const TypeRecord kLocationType = {
    "location", "location", "Location",
    "Identifies an element in the document. A location uniquely identifies an element in the "
    "document and lets you access its absolute position on the pages.",
    nullptr, &location_scope};

}  // namespace

// Returns a reference to the one static record, whose address is used to build the Type that here
// and locate declare as their return type.
const TypeRecord& location_type_record() { return kLocationType; }

const FunctionRecord& location_page_record() { return native_record<LocationPage>(); }
const FunctionRecord& location_position_record() { return native_record<LocationPosition>(); }
const FunctionRecord& location_page_numbering_record() {
  return native_record<LocationPageNumbering>();
}

}  // namespace orvel::library
