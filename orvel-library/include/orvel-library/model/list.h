// Bullet lists: the list element, its items (written with a dash in
// markup), the markers that introduce items at each nesting depth, and the
// internal depth property the list's rule writes into each item's body.
//
//   ListElem list;                      // `list(marker: ([•], [--]))[a][b]`
//   Value marker = resolve_bullet_marker(marker_of_list, depth, engine, styles);
//
// Contract: a marker is never an empty list of contents (the cast refuses
// it); the default markers are built once and shared; `list_depth_in` adds
// up every depth entry along a chain.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/model/par_line.h"  // auto-or-length fields

namespace orvel::library {

// The content that introduces an item: one content per nesting level,
// cycled, or a function from the depth to a marker.
struct BulletMarker {
  enum class Kind : uint8_t { Content, Func };
  Kind kind = Kind::Content;
  EcoVec<Value> contents;
  Value func;
};

// "•", "‣", "–", shared by every reader.
const BulletMarker& default_bullet_marker();

template <>
struct Cast<BulletMarker> {
  static bool accepts(const Value& v);
  static HintedResult<BulletMarker> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<BulletMarker> {
  static Value to_value(const BulletMarker& m);
  static void hash(DynHasher& h, const BulletMarker& m);
  static bool eq(const BulletMarker& a, const BulletMarker& b);
  static std::string debug(const BulletMarker& m);
};

// The nesting depth of lists and quotes: summed along a style chain.
struct Depth {
  uint64_t n = 0;
};
template <>
struct FieldType<Depth> {
  static Value to_value(Depth d) { return Value::integer(static_cast<int64_t>(d.n)); }
  static void hash(DynHasher& h, Depth d) { h.write_u64(d.n); }
  static bool eq(Depth a, Depth b) { return a.n == b.n; }
  static std::string debug(Depth d) { return "Depth(" + std::to_string(d.n) + ")"; }
};

// One depth entry of an element's internal depth property, and the sum of
// all entries of that property along a chain (0 when there is none).
Property depth_property(const ElementRecord& element, uint8_t field, uint64_t n);
uint64_t depth_sum_in(const StyleChain& styles, const ElementRecord& element, uint8_t field);

class ListItem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{"item", "Bullet List Item", "A bullet list item.", "ListItem",
                                    "model/list"};
  static auto fields() { return FieldList{Required<&ListItem::body>{"body", "The item's body."}}; }
};

extern template const ElementRecord& element_record<ListItem>();

class ListElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  std::optional<BulletMarker> marker;
  std::optional<Length> indent;
  std::optional<Length> body_indent;
  std::optional<Smart<Length>> spacing;
  std::optional<Alignment> marker_align;
  ContentList children;

  static constexpr ElementInfo info{"list", "Bullet List", "A bullet list.", "ListElem",
                                    "model/list"};
  static auto fields() {
    using E = ListElem;
    return FieldList{
        Settable<&E::tight>{"tight", "Whether the items are spaced apart tightly.",
                            [] { return true; }},
        Settable<&E::marker>{"marker", "The marker which introduces each item.",
                             [] { return default_bullet_marker(); }},
        Settable<&E::indent>{"indent", "The indent of each item.", [] { return Length{}; }},
        Settable<&E::body_indent>{"body-indent",
                                  "The spacing between the marker and the body of each item.",
                                  [] { return Length{0, 0.5}; }},
        Settable<&E::spacing>{"spacing", "The spacing between the items of the list.",
                              [] { return Smart<Length>::auto_(); }},
        Settable<&E::marker_align>{"marker-align", "The alignment that markers are aligned with.",
                                   [] { return Alignment::horizontal(HorizontalAlignment::End); }},
        Required<&E::children>{"children", "The bullet list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static const Scope* scope();
};
extern template const ElementRecord& element_record<ListElem>();

// The internal depth property, at the index after the fields.
inline constexpr uint8_t kListDepthField = 7;
Property list_depth_property(uint64_t n);
uint64_t list_depth_in(const StyleChain& styles);

// Every named argument "marker" removed; the last one wins, its error at
// its value.
SourceResult<std::optional<BulletMarker>> take_named_marker(Args& args);
// Every named argument `name`, each an alignment value; the last one wins.
SourceResult<std::optional<Alignment>> take_named_alignment(Args& args, std::string_view name);
// Every positional argument, as items; every failure reported together.
SourceResult<EcoVec<Value>> take_all_list_items(Args& args);

// The marker for a depth: the content at depth mod n, or the function's
// value for the depth shown as content.
SourceResult<Value> resolve_bullet_marker(const BulletMarker& marker, uint64_t depth,
                                          EngineContext& engine, const StyleChain& styles,
                                          SpanBits span);

}  // namespace orvel::library
