// References to a label, written with an at sign in markup: a section name
// and number, a page, or a citation when the label is a bibliography key.
// What a reference shows is a direct link to the referenced element.
//
//   = Intro <intro>      // with `set heading(numbering: "1.")`
//   See @intro.          // "See Section 1." linking to the heading
//
// Contract: every realization looks its label up (and records the lookup)
// before anything else, whatever the form; a page reference also records
// the page numbering and supplement it read. Errors are one-entry lists at
// the reference's span. `citation` and `element` are unset until
// realization derives them; after that `citation` is always set.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/text/supplement.h"

namespace orvel::library {

enum class RefForm : uint8_t { Normal, Page };
template <>
struct Cast<RefForm> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<RefForm> cast(Value v);
  // "normal", "page", with their documentation.
  static CastInfo describe();
};
template <>
struct FieldType<RefForm> {
  static Value to_value(RefForm f) { return Value::str(Str(f == RefForm::Page ? "page" : "normal")); }
  static void hash(DynHasher& h, RefForm f) { h.write_u8(static_cast<uint8_t>(f)); }
  static bool eq(RefForm a, RefForm b) { return a == b; }
  static std::string debug(RefForm f) { return f == RefForm::Page ? "Page" : "Normal"; }
};

class RefElem : public ContentHeader {
 public:
  LabelKey target;
  std::optional<SmartSupplement> supplement;
  std::optional<RefForm> form;
  std::optional<OptionalContent> citation;
  std::optional<OptionalContent> element;

  static constexpr ElementInfo info{"ref", "Reference", "A reference to a label or bibliography.",
                                    "RefElem", "model/reference"};
  static auto fields() {
    using E = RefElem;
    return FieldList{
        Required<&E::target>{"target", "The target label that should be referenced."},
        Settable<&E::supplement>{"supplement", "A supplement for the reference.",
                                 [] { return SmartSupplement{Value::auto_()}; }},
        Settable<&E::form>{"form", "The kind of reference to produce.",
                           [] { return RefForm::Normal; }},
        Synthesized<&E::citation>{"citation", "A synthesized citation."},
        Synthesized<&E::element>{"element", "The referenced element."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Sets `citation`, and `element` to the labelled element unless the
  // label is a bibliography key; a failed lookup leaves none. Never fails.
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
};

extern template const ElementRecord& element_record<RefElem>();

// A detached citation of the target, whose supplement is the reference's
// when that is content and none otherwise.
Value ref_to_citation(const RefElem& ref, const StyleChain& styles);

// Whether some bibliography of the document holds an entry keyed `label`;
// the query for bibliographies is recorded.
bool label_in_bibliography(EngineContext& engine, uint64_t label, SpanBits span);

// The body of the reference's show rule, for every target.
SourceResult<Value> realize_reference(const Value& ref, SpanBits span, EngineContext& engine,
                                      const StyleChain& styles);

// The direct link to `element`: the supplement (the reference's own, else
// the chain's, else `supplement` for auto), a no-break space and the
// counter shown at the element in the trimmed numbering; alternative text
// with a plain space.
SourceResult<Value> reference_link_content(const Value& ref, SpanBits span, EngineContext& engine,
                                           const StyleChain& styles, const Counter& counter,
                                           const Numbering& numbering, const Value& supplement,
                                           const Value& element);

// The supplement of the page the location lies on, the empty content when
// the introspector knows none. The caller records the question.
Value page_supplement_tracked(Location location, EngineContext& engine);

// The record of asking for a page's supplement.
class PageSupplementIntrospection final : public LocatedRecord {
 public:
  static constexpr Hash128 kTypeId = {0x706167652d737570ULL, 0x0000000000000001ULL};
  using LocatedRecord::LocatedRecord;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;

 protected:
  const char* name() const override { return "PageSupplementIntrospection"; }
};

}  // namespace orvel::library
