// Showing a counter: the `display` method, the counter-display element
// that layout places for page numbers and counted elements, applying a
// numbering to numbers, and reading the `numbering` property of the
// counted elements from the styles.
//
// Contract: a display is a pure function of the counter, the introspector,
// the styles and its arguments. It pushes one counter record (at, or both)
// and, for an automatic numbering where styles are known, one page-numbering
// record (page counter) or one first-match record (element selectors), so
// the compile loop re-checks everything the shown text depended on.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/numbering.h"

namespace orvel::library {

// A pattern formats the numbers into a string; a function is called with
// one integer per number in the given call context.
SourceResult<Value> numbering_apply(const Numbering& numbering, EngineContext& engine,
                                    CallContext& context, SpanBits span,
                                    const std::vector<uint64_t>& numbers);

// The element's `numbering` property along the styles, innermost first, or
// the field's default; nothing for none and for elements without the field.
std::optional<Numbering> numbering_in(const ElementRecord& element, const StyleChain& styles);
std::optional<Numbering> heading_numbering_in(const StyleChain& styles);

// The value shown for the counter: `numbering` nothing for automatic, `at`
// nothing for the context's own location.
SourceResult<Value> counter_display_content(const CounterKey& key, EngineContext& engine,
                                            CallContext& context, SpanBits span,
                                            const std::optional<Numbering>& numbering,
                                            const std::optional<Selector>& at, bool both);

const FunctionRecord& counter_display_record();

class CounterDisplayElem : public ContentHeader {
 public:
  CounterKey counter = CounterKey::page();
  std::optional<Numbering> numbering;  // nothing for automatic
  bool both = false;

  static constexpr ElementInfo info{"counter-display", "Counter Display",
                                    "Displays a counter at its own place in the layout.",
                                    "CounterDisplayElem", "introspection/counter_display"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::NotSelectable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<CounterDisplayElem>();

Value counter_display_elem_content(CounterKey key, std::optional<Numbering> numbering, bool both);

// The element's show rule, for every target: the counter displayed at the
// element's own location, as content.
SourceResult<Value> counter_display_show(const Value& elem, EngineContext& engine,
                                         const StyleChain& styles);

}  // namespace orvel::library
