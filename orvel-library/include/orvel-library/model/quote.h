// Quotes: quoted text, inline between quotation marks or as a padded block
// quote, with an optional attribution (content, or the label of a
// bibliography entry shown as a prose citation).
//
//   #quote(block: true, attribution: [Plato])[... ho mega kakon.]
//   Value line = quote_attribution_line(attribution, span);  // "— Plato"
//
// Contract: quotes nest through an internal depth property that only the
// quote's own rules write (`quote_body_with_marks` adds one around the
// marked body); an even depth takes double marks, an odd one single marks.
// Show styles and the attribution line cannot fail.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/model/list.h"  // Depth
#include "orvel-library/text/text_elem.h"  // SmartBool

namespace orvel::library {

// Who or what a quote is by: content, or a bibliography label.
struct Attribution {
  enum class Kind : uint8_t { Content, Label };
  Kind kind = Kind::Content;
  Value content;       // for Content
  uint64_t label = 0;  // for Label
};

// None, or an attribution.
struct OptionalAttribution {
  std::optional<Attribution> v;
};
template <>
struct Cast<OptionalAttribution> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Label) || Cast<ContentValue>::accepts(v);
  }
  static HintedResult<OptionalAttribution> cast(Value v);
  // content, label, none.
  static CastInfo describe();
};
template <>
struct FieldType<OptionalAttribution> {
  static Value to_value(const OptionalAttribution& a);
  static void hash(DynHasher& h, const OptionalAttribution& a);
  static bool eq(const OptionalAttribution& a, const OptionalAttribution& b);
  // "Content(..)" or "Label(..)"; "None" when there is no attribution.
  static std::string debug(const OptionalAttribution& a);
};

class QuoteElem : public ContentHeader {
 public:
  std::optional<bool> block;
  std::optional<SmartBool> quotes;
  std::optional<OptionalAttribution> attribution;
  ContentValue body;

  static constexpr ElementInfo info{"quote", "Quote",
                                    "Displays a quote alongside an optional attribution.",
                                    "QuoteElem", "model/quote"};
  static auto fields() {
    using E = QuoteElem;
    return FieldList{
        Settable<&E::block>{"block", "Whether this is a block quote.", [] { return false; }},
        Settable<&E::quotes>{"quotes", "Whether double quotes should be added around this quote.",
                             [] { return SmartBool::auto_(); }},
        Settable<&E::attribution>{"attribution", "The attribution of this quote.",
                                  [] { return OptionalAttribution{}; }},
        Required<&E::body>{"body", "The quote."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Nothing for an inline quote; for a block quote pad left and right 1em,
  // block above 2.4em and below 1.8em.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
};

extern template const ElementRecord& element_record<QuoteElem>();

// The internal quote depth, at the index after the fields; summed along a
// chain, 0 when nothing sets it.
inline constexpr uint8_t kQuoteDepthField = 4;
Property quote_depth_property(uint64_t n);
uint64_t quote_depth_in(const StyleChain& styles);

// The line under a block quote: an em dash, the shared space, then the
// content, or a prose citation of the label spanned by `span`.
Value quote_attribution_line(const Attribution& attribution, SpanBits span);

// The body between the quotation marks of the text language (and the
// smart quotes' custom marks and alternative setting) in force: double at
// an even depth, single at an odd one; the whole styled one level deeper.
Value quote_body_with_marks(const Value& body, const StyleChain& styles);

}  // namespace orvel::library
