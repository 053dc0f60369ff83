/*
 * Implements the methods that scripts can call on content, and the texts for a field that cannot
 * be read. Each method is a struct with its texts, parameters, return type and a call function,
 * which content_type_scope registers under its script name. The methods read the element record
 * for the declared fields and the content header for the label and location. The label is no
 * declared field, so has, at and fields each treat it apart.
 */
#include "orvel-library/foundations/content_methods.h"

#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/location_value.h"

namespace orvel::library {

// With known set, the element declares the field but holds no value for it yet; otherwise the
// element has no such field. The two cases get different texts, so a caller must tell them apart
// first.
Str field_not_known_error(bool known, std::string_view element, std::string_view field) {
  if (known)
    return "field " + repr_string_literal(field) + " in " + std::string(element) +
           " is not known at this point";
  return std::string(element) + " does not have field " + repr_string_literal(field);
}

Str field_no_default_error(bool known, std::string_view element, std::string_view field) {
  return field_not_known_error(known, element, field) + " and no default was specified";
}

namespace {

constexpr std::string_view kLabel = "label";

// Converts the argument with the general string cast; field_name_input below describes it as a
// string for the parameter's documentation and errors.
HintedResult<Str> field_name_of(Value v, SpanBits) { return cast_value_to_str(std::move(v)); }
CastInfo field_name_input() { return CastInfo::of(ValueKind::Str); }
using FieldName = ConvertedPositional<Str, &field_name_of, &field_name_input>;

// The record of a field the element declares, or nothing.
const FieldRecord* declared_field(const ContentRef& c, std::string_view name) {
  // An element record may come without a lookup function, and then no name is found. An id past
  // the end of the field list also counts as undeclared, which keeps the index below in range.
  auto id = c.elem->field_id ? c.elem->field_id(name) : std::nullopt;
  if (!id || *id >= c.elem->fields.size()) return nullptr;
  return &c.elem->fields[*id];
}

struct ContentFunc {
  static constexpr NativeInfo info{
      .name = "func",
      .title = "Func",
      .docs = "The content's element function. This function can be used to create the element "
              "contained in this content.",
      .qualified_name = "Content::func"};
  static auto params() { return std::tuple{Self<ContentValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Func); }
  static SourceResult<Value> call(Call&, ContentValue self) {
    // The element record itself becomes the function value. It gets a detached span, as it comes
    // from the content and not from a place in the source.
    return Value::func_element(self.v.as_content().elem, kDetachedSpan);
  }
};

struct ContentHas {
  static constexpr NativeInfo info{
      .name = "has",
      .title = "Has",
      .docs = "Whether the content has the specified field.",
      .qualified_name = "Content::has"};
  static auto params() {
    return std::tuple{Self<ContentValue>(), FieldName{"field", "The field to look for."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, ContentValue self, Str field) {
    ContentRef c = self.v.as_content();
    // The label sits in the header, so it is tested before the declared fields are searched.
    if (field.view() == kLabel) return Value::boolean(c.header->label.has_value());
    const FieldRecord* f = declared_field(c, field.view());
    // A declared field without a value gives false, the same as a field the element does not
    // declare.
    return Value::boolean(f && f->has(*c.header));
  }
};

struct ContentAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Access the specified field on the content. Returns the default value if the field "
              "does not exist or fails with an error if no default value was specified.",
      .qualified_name = "Content::at"};
  static auto params() {
    return std::tuple{
        Self<ContentValue>(), FieldName{"field", "The field to access."},
        Named<Value>{"default", "A default value to return if the field does not exist."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  // Tries the field's value first, then the default, and fails only when there is neither. An
  // explicit default is therefore ignored whenever the field has a value.
  static SourceResult<Value> call(Call& call, ContentValue self, Str field,
                                  std::optional<Value> fallback) {
    ContentRef c = self.v.as_content();
    // Stays false for content without a label, so asking for "label" there reports that the
    // element does not have the field, not that it is not yet known.
    bool known = false;
    if (field.view() == kLabel) {
      if (c.header->label) return Value::label(*c.header->label);
    } else if (const FieldRecord* f = declared_field(c, field.view())) {
      if (auto v = f->get(*c.header)) return std::move(*v);
      // Reached when the field is declared but get returned nothing; it only changes the wording
      // of the error.
      known = true;
    }
    // The default covers both a field that is not declared and one that is declared but has no
    // value.
    if (fallback) return std::move(*fallback);
    return support::err(
        error_at(call.span, field_no_default_error(known, c.elem->name, field.view())));
  }
};

struct ContentFields {
  static constexpr NativeInfo info{
      .name = "fields",
      .title = "Fields",
      .docs = "Returns the fields of this content.",
      .qualified_name = "Content::fields"};
  static auto params() { return std::tuple{Self<ContentValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call&, ContentValue self) {
    ContentRef c = self.v.as_content();
    OrderedMap<Value> map;
    // Fields without a value are left out instead of being entered as none, so a key in the
    // dictionary means the field was set.
    for (const FieldRecord& f : c.elem->fields)
      if (auto v = f.get(*c.header)) map.insert(Str(f.name), std::move(*v));
    // Added last and only if present, so content without a label has no such key from here.
    if (c.header->label) map.insert(Str(kLabel), Value::label(*c.header->label));
    return make_dict(std::move(map));
  }
};

struct ContentLocation {
  static constexpr NativeInfo info{
      .name = "location",
      .title = "Location",
      .docs = "Returns the location of the content. This is only available on content returned "
              "by query or provided by a show rule, for other content it will be `none`.",
      .qualified_name = "Content::location"};
  static auto params() { return std::tuple{Self<ContentValue>()}; }
  static CastInfo returns() {
    return CastInfo::type(Type{&location_type_record()}) + CastInfo::of(ValueKind::None);
  }
  static SourceResult<Value> call(Call&, ContentValue self) {
    const std::optional<Location>& l = self.v.as_content().header->location;
    // Content without a location gives none and not an error, which is why returns() lists both
    // types.
    return l ? location_value(*l) : Value::none();
  }
};

}  // namespace

const Scope* content_type_scope() {
  // Built once, on the first call, and never deleted, so the pointer stays valid for the rest of
  // the program. Initializing a function-local static is thread-safe.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "func", native_record<ContentFunc>());
    define_native(*s, "has", native_record<ContentHas>());
    define_native(*s, "at", native_record<ContentAt>());
    define_native(*s, "fields", native_record<ContentFields>());
    define_native(*s, "location", native_record<ContentLocation>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
