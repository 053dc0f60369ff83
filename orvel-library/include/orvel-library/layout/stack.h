// The stack element: items laid one after another along a direction, with
// spacing items for explicit gaps and `spacing` wherever none is given.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

// An explicit specialization must be declared before any use that would instantiate the general
// template, so this stays above StackElem. The hash takes the enumerator's number as one byte, so
// changing a number in Dir changes the hash of every value that holds it.
template <>
struct FieldType<Dir> {
  static Value to_value(Dir v) { return dir_into_value(v); }
  static void hash(DynHasher& h, Dir v) { h.write_u8(static_cast<uint8_t>(v)); }
  static bool eq(Dir a, Dir b) { return a == b; }
  static std::string debug(Dir v) { return std::string(dir_debug(v)); }
};

// None or a spacing: the stack's `spacing`.
using OptionalSpacing = std::optional<Spacing>;
// OptionalSpacing is only an alias, so this specialization serves every std::optional<Spacing> in
// code that includes this header, not just the stack's field.
template <>
struct Cast<OptionalSpacing> {
  static bool accepts(const Value& v) { return v.is(ValueKind::None) || Cast<Spacing>::accepts(v); }
  static HintedResult<OptionalSpacing> cast(Value v);
  static CastInfo describe() { return Cast<Spacing>::describe() + CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<OptionalSpacing> {
  static Value to_value(const OptionalSpacing& v) { return v ? spacing_to_value(*v) : Value::none(); }
  static void hash(DynHasher& h, const OptionalSpacing& v) {
    // The tag keeps an empty value apart from a set one: none writes 1 and stops, a set spacing
    // writes 0 and then its own data.
    h.write_u64(v ? 0 : 1);
    if (v) hash_spacing(h, *v);
  }
  static bool eq(const OptionalSpacing& a, const OptionalSpacing& b) { return a == b; }
  static std::string debug(const OptionalSpacing& v) {
    return v ? "Some(" + debug_spacing(*v) + ")" : "None";
  }
};

// One item of a stack: a gap, or content.
struct StackEntry {
  // Decides which kind of entry this is: to_value tests it first, so content is ignored whenever a
  // gap is set.
  std::optional<Spacing> spacing;  // set for a gap
  ContentValue content;            // otherwise
};
template <>
struct Cast<StackEntry> {
  static bool accepts(const Value& v) {
    return Cast<Spacing>::accepts(v) || Cast<ContentValue>::accepts(v);
  }
  static HintedResult<StackEntry> cast(Value v);
  static CastInfo describe() {
    return Cast<Spacing>::describe() + CastInfo::of(ValueKind::Content);
  }
};
template <>
struct FieldType<StackEntry> {
  static Value to_value(const StackEntry& v) {
    return v.spacing ? spacing_to_value(*v.spacing) : v.content.v;
  }
  static void hash(DynHasher& h, const StackEntry& v);
  static bool eq(const StackEntry& a, const StackEntry& b);
  static std::string debug(const StackEntry& v);
};

class StackElem : public ContentHeader {
 public:
  std::optional<Dir> dir;
  // Two layers of optional: the outer one is empty when the element itself sets nothing, while an
  // outer value holding an empty inner one is an explicit none. The default function returns the
  // inner type, so the default is none as well.
  std::optional<OptionalSpacing> spacing;
  std::vector<StackEntry> children;

  static constexpr ElementInfo info{
      "stack", "Stack", "Arranges content and spacing horizontally or vertically.", "StackElem",
      "layout/stack"};
  static auto fields() {
    return FieldList{
        Settable<&StackElem::dir>{"dir", "The direction along which the items are stacked.",
                                  [] { return Dir::Ttb; }},
        Settable<&StackElem::spacing>{
            "spacing", "Spacing to insert between items where no explicit spacing was provided.",
            [] { return OptionalSpacing(); }},
        VariadicField<&StackElem::children>{"children",
                                            "The children to stack along the axis."},
    };
  }
};

extern template const ElementRecord& element_record<StackElem>();

}  // namespace orvel::library
