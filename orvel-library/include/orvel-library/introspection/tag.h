// The tag element: the start or end marker realization puts around every
// element it gives a location, which the layouters turn into zero-size
// items of their frames and the document introspector is built from.
//
// Contract: only markers whose `introspectable` flag is set enter the
// introspector. A start marker carries the element (whose header holds its
// location); an end marker its location and the key `keyed_location` files
// it under. Tags cannot be built from the language, and labels in markup
// skip over them.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

struct Tag {
  enum class Kind : uint8_t { Start = 0, End = 1 };
  Kind kind = Kind::Start;
  // Set when the element is locatable or carries a label.
  bool introspectable = false;
  // Set when the element has the Tagged capability (accessible export).
  bool tagged = false;
  Value content;  // Start
  Location location{};  // End
  Hash128 key{};        // End
};

class TagElem : public ContentHeader {
 public:
  Tag tag;

  static constexpr ElementInfo info{"tag", "Tag", "Marks the start or end of a locatable element.",
                                    "TagElem", "introspection/tag"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::LabelSkipped};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
};

Value tag_content(Tag tag);

// "cannot be constructed manually" at the arguments' span.
SourceResult<Value> cannot_construct(EngineContext& engine, Args& args);

extern template const ElementRecord& element_record<TagElem>();

}  // namespace orvel::library
