// Two elements that carry formatting of rendered citations and references
// that no other element expresses: an indented block and light text. Only
// the conversion of rendered CSL output makes them; no scope binds them.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class CslIndentElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{
      "csl-indent", "Csl Indent",
      "Translation of `display=\"indent\"` in CSL.\n\nA `display=\"block\"` becomes an ordinary block "
      "element, while a pad element would fix the amount of indentation, which CSL leaves to the user; "
      "indentation has no HTML form yet.",
      "CslIndentElem", "model/bibliography"};
  static auto fields() { return FieldList{Required<&CslIndentElem::body>{"body", ""}}; }
  static constexpr CapabilitySet kCapabilities{};
};
extern template const ElementRecord& element_record<CslIndentElem>();

class CslLightElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{
      "csl-light", "Csl Light",
      "Translation of `font-weight=\"light\"` in CSL.\n\nBold becomes strong emphasis instead of an "
      "element of its own, because semantic elements make a bibliography more accessible, easier to "
      "style and more portable across export targets.",
      "CslLightElem", "model/bibliography"};
  static auto fields() { return FieldList{Required<&CslLightElem::body>{"body", ""}}; }
  static constexpr CapabilitySet kCapabilities{};
};
extern template const ElementRecord& element_record<CslLightElem>();

}  // namespace orvel::library
