// The underline: a line under its body, drawn with the body's text. Its
// stroke folds through the decoration glue (text/decoration.h); the other
// settings take the innermost value.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/decoration.h"

namespace orvel::library {

// Describes the underline element as data: the optional members hold the settings given on one
// element, and the field list pairs each with its name, help text and default, which the element
// record is then built from.
class UnderlineElem : public ContentHeader {
 public:
  std::optional<DecoStroke> stroke;
  std::optional<DecoOffset> offset;
  std::optional<Length> extent;
  // Empty and false differ here: empty means not given, so the list's default of true applies,
  // while a stored false turns the skipping off. Testing the optional itself tells only whether a
  // value was given.
  std::optional<bool> evade;
  std::optional<bool> background;
  ContentValue body;

  static constexpr ElementInfo info{"underline", "Underline", "Underlines text.",
                                    "UnderlineElem", "text/deco"};
  static auto fields() {
    using E = UnderlineElem;
    // Position gives the field number, as in the text element's list: stroke is 0 and body 5, so
    // an entry inserted midway renumbers those after it.
    return FieldList{
        Settable<&E::stroke>{"stroke", "How to stroke the line.", &auto_deco_stroke,
                             fold_with<&fold_deco_stroke>},
        Settable<&E::offset>{"offset", "The position of the line relative to the baseline.",
                             [] { return DecoOffset{}; }},
        Settable<&E::extent>{"extent",
                             "The amount by which to extend the line beyond (or within if "
                             "negative) the content.",
                             [] { return Length{}; }},
        Settable<&E::evade>{"evade", "Whether the line skips sections in which it would collide "
                                     "with the glyphs.",
                            [] { return true; }},
        Settable<&E::background>{"background",
                                 "Whether the line is placed behind the content it underlines.",
                                 [] { return false; }},
        Required<&E::body>{"body", "The content to underline."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};

// Stops including files from instantiating the record themselves; one source file must instantiate
// it explicitly, or linking fails.
extern template const ElementRecord& element_record<UnderlineElem>();

}  // namespace orvel::library
