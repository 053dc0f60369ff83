// The page break and flush elements. A page break ends the page (weakly:
// only when the page holds something) and may ask for a page of a parity;
// its internal `boundary` flag, reachable by no name, marks the break that
// ends a run of pages a page call or page set rule began. A flush makes the
// flow place every pending float first.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

enum class PageParity : uint8_t { Even, Odd };
// None, or the parity a `to` asks for.
using OptionalParity = std::optional<PageParity>;

template <>
struct Cast<OptionalParity> {
  static bool accepts(const Value& v) { return v.is(ValueKind::None) || v.is(ValueKind::Str); }
  static HintedResult<OptionalParity> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OptionalParity> {
  static Value to_value(const OptionalParity& v);
  static void hash(DynHasher& h, const OptionalParity& v) {
    h.write_u64(v ? 1 : 0);
    if (v) h.write_u64(static_cast<uint64_t>(*v));
  }
  static bool eq(const OptionalParity& a, const OptionalParity& b) { return a == b; }
  static std::string debug(const OptionalParity& v) {
    if (!v) return "None";
    return *v == PageParity::Even ? "Some(Even)" : "Some(Odd)";
  }
};

class PagebreakElem : public ContentHeader {
 public:
  static constexpr uint8_t kBoundaryField = 2;

  std::optional<bool> weak;
  std::optional<OptionalParity> to;
  std::optional<bool> boundary;  // internal: not a field, not reachable by name

  static constexpr ElementInfo info{"pagebreak", "Page Break", "A manual page break.",
                                    "PagebreakElem", "layout/page"};
  static auto fields() {
    return FieldList{
        Settable<&PagebreakElem::weak>{
            "weak", "If `true`, the page break is skipped if the current page is already empty.",
            [] { return false; }},
        Settable<&PagebreakElem::to>{
            "to",
            "If given, ensures that the next page will be an even/odd page, with an empty page "
            "in between if necessary.",
            [] { return OptionalParity(); }},
    };
  }
  static void hash(const ContentHeader& c, DynHasher& h);
};

extern template const ElementRecord& element_record<PagebreakElem>();

// The boundary flag in force: the element's own, else the chain's, else
// false.
bool pagebreak_boundary_get_or_style(const PagebreakElem& e, const StyleChain& chain);

// Made once and shared: a weak page break, and a weak page break that is a
// boundary. A page call puts the first before its body and the second
// after it; realization does the same around content that sets page
// properties.
const Value& shared_weak_pagebreak();
const Value& shared_boundary_pagebreak();

class FlushElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{
      "flush", "Flush", "Asks the layout to place any pending floating elements.", "FlushElem",
      "layout/place"};
  static auto fields() { return FieldList{}; }
  static std::string debug(const ContentHeader&) { return "FlushElem"; }
};

extern template const ElementRecord& element_record<FlushElem>();

}  // namespace orvel::library
