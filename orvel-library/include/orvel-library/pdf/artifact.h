// The `artifact` element of the `pdf` module: content that assistive
// technology skips although it is drawn (page headers and footers, line
// numbers, separators, whatever an author wraps in it).
//
// Contract: an artifact may hold no kind until realization, which fills in
// the innermost `artifact` set rule's kind, or "other"; an unset kind is a
// value of its own for hashing and equality until then. The element is
// `Tagged`, so realization gives it a location and layout brackets its
// body with start and end tags; showing it yields the body unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/pdf/artifact_kind.h"

namespace orvel::library {


// "page-number", ...
std::string_view artifact_kind_name(ArtifactKind kind);
// `PageNumber`, ...
std::string_view artifact_kind_debug_name(ArtifactKind kind);
// Exact, case-sensitive.
std::optional<ArtifactKind> artifact_kind_from_name(std::string_view name);
CastInfo artifact_kind_cast_info();

template <>
struct Cast<ArtifactKind> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<ArtifactKind> cast(Value v);
  static CastInfo describe() { return artifact_kind_cast_info(); }
};

template <>
struct FieldType<ArtifactKind> {
  static Value to_value(ArtifactKind k) { return Value::str(Str(artifact_kind_name(k))); }
  static void hash(DynHasher& h, ArtifactKind k) { h.write_u8(static_cast<uint8_t>(k)); }
  static bool eq(ArtifactKind a, ArtifactKind b) { return a == b; }
  static std::string debug(ArtifactKind k) { return std::string(artifact_kind_debug_name(k)); }
};

class ArtifactElem : public ContentHeader {
 public:
  std::optional<ArtifactKind> kind;
  ContentValue body;

  static constexpr ElementInfo info{"artifact", "Artifact", "Marks content as a PDF artifact.",
                                    "ArtifactElem", "pdf/accessibility"};
  static auto fields() {
    return FieldList{
        Settable<&ArtifactElem::kind>{
            "kind",
            "The artifact kind.\n\nChoosing the most specific kind improves reflow and the "
            "extraction of content; the exporter selects the artifact type of the targeted PDF "
            "version from this choice.",
            [] { return ArtifactKind::Other; }},
        Required<&ArtifactElem::body>{"body", "The content that is an artifact."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};

extern template const ElementRecord& element_record<ArtifactElem>();

// An engine-made artifact (no label, no location) spanning its body; an
// unset kind is filled in by realization.
Value artifact_content(std::optional<ArtifactKind> kind, Value body);

// The element's kind, "other" while unset.
ArtifactKind artifact_kind_or_other(const ArtifactElem& elem);

}  // namespace orvel::library
