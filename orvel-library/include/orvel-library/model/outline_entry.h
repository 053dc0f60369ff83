// One line of an outline: the listed element, its level and the fill
// between its text and its page number, with the five methods a show rule
// rebuilds an entry from (`indented`, `prefix`, `inner`, `body`, `page`).
//
// Every method takes its styles from the caller and fails at `span` with
// the texts the language shows: "cannot outline <name>" for an element
// that cannot be outlined, "<name> must have a location" for one not yet
// located, "must be called within the context of an outline" for an
// indented layout outside one. The default fill, a repeated "." with a gap
// of 0.15em, is built once and shared.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"

namespace orvel::library {

class OutlineEntry : public ContentHeader {
 public:
  // The hidden style property that holds the outline an entry stands in.
  static constexpr uint8_t kOutlineContextField = 3;

  PositiveInt level;
  ContentValue element;
  std::optional<OptionalContent> fill;

  static constexpr ElementInfo info{"entry", "Outline Entry",
                                    "Represents an entry line in an outline.", "OutlineEntry",
                                    "model/outline"};
  static auto fields() {
    using E = OutlineEntry;
    return FieldList{
        Required<&E::level>{"level", "The nesting level of this outline entry. Starts at 1 for top-level entries."},
        Required<&E::element>{"element", "The element this entry refers to."},
        Settable<&E::fill>{"fill", "Content to fill the space between the title and the page number.",
                           [] { return OptionalContent(default_fill()); }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Holds the five methods.
  static const Scope* scope();

  static const ContentValue& default_fill();
};

extern template const ElementRecord& element_record<OutlineEntry>();

// The style property that tells entries which outline they stand in.
Property outline_context_property(const Value& outline);
// The outline in force, or nothing outside one.
std::optional<Value> outline_context_in(const StyleChain& styles);

// The element's outline body.
SourceResult<Value> outline_entry_body(const Value& entry, SpanBits span);
// The element's location; fails with "cannot outline <name>" for an element
// that cannot be outlined, else "<name> must have a location" and a hint.
SourceResult<Location> outline_entry_location(const Value& entry, SpanBits span);
// The element's page number in the numbering of its page ("1" when none).
SourceResult<Value> outline_entry_page(const Value& entry, EngineContext& engine,
                                       const StyleChain& styles, SpanBits span);
// The element's number with its supplement; nothing when unnumbered.
SourceResult<std::optional<Value>> outline_entry_prefix(const Value& entry, EngineContext& engine,
                                                        const StyleChain& styles, SpanBits span);
// Body, fill (or 1fr of spacing), a word joiner and the page number.
SourceResult<Value> outline_entry_inner(const Value& entry, EngineContext& engine,
                                        const StyleChain& styles, SpanBits span);
// A block whose start inset holds the prefix, hanging from the indent, with
// the inner content after it.
SourceResult<Value> outline_entry_indented(const Value& entry, std::optional<Value> prefix,
                                           Value inner, Length gap, EngineContext& engine,
                                           const StyleChain& styles, SpanBits span);

}  // namespace orvel::library
