// The place element: its body put relative to the parent container instead
// of into the flow, overlaid or floating, shifted by dx and dy. Its scope
// holds `flush`, the element that makes the flow place pending floats.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

// Into the current column, or relative to the parent of the columns. The
// figure element's `scope` shares it.
enum class PlaceScope : uint8_t { Column, Parent };

// The kind check takes any string, so a true answer from accepts does not promise that cast
// succeeds; telling a scope name from other text is left to cast.
template <>
struct Cast<PlaceScope> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<PlaceScope> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<PlaceScope> {
  // Whatever is not Column reads as "parent", here and in debug, so a third enumerator would
  // silently take that name until both are extended.
  static Value to_value(PlaceScope v) {
    return Value::str(Str(v == PlaceScope::Column ? "column" : "parent"));
  }
  // The hash is the enumerator's number, so reordering PlaceScope changes the hashes.
  static void hash(DynHasher& h, PlaceScope v) { h.write_u8(static_cast<uint8_t>(v)); }
  static bool eq(PlaceScope a, PlaceScope b) { return a == b; }
  static std::string debug(PlaceScope v) { return v == PlaceScope::Column ? "Column" : "Parent"; }
};

using SmartAlignment = Smart<Alignment>;
// Auto or an alignment; other values fail naming alignment and auto.
HintedResult<SmartAlignment> cast_auto_alignment(const Value& v);
template <>
struct Cast<SmartAlignment> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<Alignment>::accepts(v); }
  static HintedResult<SmartAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<SmartAlignment> {
  // An empty custom stands for auto and becomes the auto value, never none.
  static Value to_value(const SmartAlignment& v) {
    return v.custom ? alignment_into_value(*v.custom) : Value::auto_();
  }
  // The leading 1 or 0 keeps auto apart from a set alignment: auto writes just 0, while a set one
  // writes 1, then its kind and whichever axes it has. It must stay in step with eq, so that equal
  // values hash alike.
  static void hash(DynHasher& h, const SmartAlignment& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) FieldType<Alignment>::hash(h, *v.custom);
  }
  // Comparing the optionals makes two autos equal and auto unequal to every set alignment.
  static bool eq(const SmartAlignment& a, const SmartAlignment& b) { return a.custom == b.custom; }
  static std::string debug(const SmartAlignment& v) {
    return v.custom ? "Custom(" + alignment_debug(*v.custom) + ")" : "Auto";
  }
};

class PlaceElem : public ContentHeader {
 public:
  // Two layers: an empty optional means nothing was given on this element, while a filled one may
  // itself hold auto, which is a choice of its own.
  std::optional<SmartAlignment> alignment;
  // The underscore keeps the field apart from the static scope() below; float_ has one because
  // float is a keyword.
  std::optional<PlaceScope> scope_;
  std::optional<bool> float_;
  std::optional<Length> clearance;
  std::optional<Rel> dx, dy;
  // Not optional, since fields() lists it as Required, the one entry without a default.
  ContentValue body;

  static constexpr ElementInfo info{
      "place", "Place", "Places content relative to its parent container.", "PlaceElem",
      "layout/place"};
  // Alignment defaults to horizontal start, not auto, so auto applies only where it is asked for.
  static auto fields() {
    return FieldList{
        PositionalSettable<&PlaceElem::alignment>{
            "alignment", "Relative to which position in the parent container to place the content.",
            [] { return SmartAlignment::of(Alignment::horizontal(HorizontalAlignment::Start)); }},
        Settable<&PlaceElem::scope_>{"scope", "Relative to which containing scope something is placed.",
                                     [] { return PlaceScope::Column; }},
        Settable<&PlaceElem::float_>{"float", "Whether the placed element has floating layout.",
                                     [] { return false; }},
        Settable<&PlaceElem::clearance>{
            "clearance", "The spacing between the placed element and other elements in a floating layout.",
            [] { return Length{0, 1.5}; }},
        Settable<&PlaceElem::dx>{"dx", "The horizontal displacement of the placed content.",
                                 [] { return Rel{}; }},
        Settable<&PlaceElem::dy>{"dy", "The vertical displacement of the placed content.",
                                 [] { return Rel{}; }},
        Required<&PlaceElem::body>{"body", "The content to place."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::NotSelectable,
                                               Capability::Tagged};
  static const Scope* scope();
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

// Stops including files from instantiating the record themselves, so one source file must
// instantiate it explicitly or linking fails. Style properties hold the record's address and are
// looked up by it.
extern template const ElementRecord& element_record<PlaceElem>();

}  // namespace orvel::library
