// Strike and overline: a line through or over their body, drawn with the
// body's text. They carry settings only; their show rules turn them into a
// Decoration on the body (text_decoration.h). The stroke folds through the
// decoration glue shared with underline; the other fields take the
// innermost setting.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/decoration.h"
#include "orvel-library/text/text_decoration.h"

namespace orvel::library {

// Declares two elements that share one pattern: optional members for the settings, a plain member
// for the body, and a field list that ties each member to its name, help text and default. An
// empty optional means the element itself was given no value, so the style chain and then the
// listed default decide. The two decoration functions at the end do that lookup and return a
// finished Decoration. A new setting therefore needs a member, an entry in the field list and a
// read in the matching decoration function.
class StrikeElem : public ContentHeader {
 public:
  std::optional<DecoStroke> stroke;
  std::optional<DecoOffset> offset;
  std::optional<Length> extent;
  std::optional<bool> background;
  // Not optional, because it is registered as Required and has no default to fall back on.
  ContentValue body;

  static constexpr ElementInfo info{"strike", "Strikethrough", "Strikes through text.",
                                    "StrikeElem", "text/deco"};
  static auto fields() {
    using E = StrikeElem;
    // Only the stroke entry passes a fold function, so its values along the chain are combined.
    // For the other settings an inner value replaces an outer one whole. The default DecoOffset
    // stands for auto, and the default extent is zero.
    return FieldList{
        Settable<&E::stroke>{"stroke",
                             "How to stroke the line.\n\nAuto takes the text's paint and a "
                             "thickness from the font.",
                             &auto_deco_stroke, fold_with<&fold_deco_stroke>},
        Settable<&E::offset>{"offset",
                             "The position of the line relative to the baseline.\n\nAuto "
                             "reads it from the font.",
                             [] { return DecoOffset{}; }},
        Settable<&E::extent>{"extent",
                             "The amount by which to extend the line beyond (or within if "
                             "negative) the content.",
                             [] { return Length{}; }},
        Settable<&E::background>{"background",
                                 "Whether the line is placed behind the content.",
                                 [] { return false; }},
        Required<&E::body>{"body", "The content to strike through."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
// Stops including sources from instantiating the record themselves; one source must hold the
// explicit instantiation, or linking fails.
extern template const ElementRecord& element_record<StrikeElem>();

class OverlineElem : public ContentHeader {
 public:
  std::optional<DecoStroke> stroke;
  std::optional<DecoOffset> offset;
  std::optional<Length> extent;
  // StrikeElem declares no such field. Left unset everywhere, it resolves to true, so gaps at
  // colliding glyphs are the default.
  std::optional<bool> evade;
  std::optional<bool> background;
  ContentValue body;

  static constexpr ElementInfo info{"overline", "Overline", "Adds a line over text.",
                                    "OverlineElem", "text/deco"};
  // Defaults and stroke folding match the strike element's list; a change to a shared setting has
  // to be made in both.
  static auto fields() {
    using E = OverlineElem;
    return FieldList{
        Settable<&E::stroke>{"stroke",
                             "How to stroke the line.\n\nAuto takes the text's paint and a "
                             "thickness from the font.",
                             &auto_deco_stroke, fold_with<&fold_deco_stroke>},
        Settable<&E::offset>{"offset",
                             "The position of the line relative to the baseline.\n\nAuto "
                             "reads it from the font.",
                             [] { return DecoOffset{}; }},
        Settable<&E::extent>{"extent",
                             "The amount by which to extend the line beyond (or within if "
                             "negative) the content.",
                             [] { return Length{}; }},
        Settable<&E::evade>{"evade",
                            "Whether the line skips sections in which it would collide with "
                            "the glyphs.",
                            [] { return true; }},
        Settable<&E::background>{"background",
                                 "Whether the line is placed behind the content.",
                                 [] { return false; }},
        Required<&E::body>{"body", "The content to add a line over."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
extern template const ElementRecord& element_record<OverlineElem>();

// The decoration the element's show rule puts on its body: its fields read
// through the chain, lengths resolved at the chain's text size.
Decoration strike_decoration(const StrikeElem& elem, const StyleChain& chain);
// Em lengths depend on the chain passed in: an extent of 0.5em gives 6pt at a 12pt text size but
// 10pt at 20pt, so a result holds only for text of that size.
Decoration overline_decoration(const OverlineElem& elem, const StyleChain& chain);

}  // namespace orvel::library
