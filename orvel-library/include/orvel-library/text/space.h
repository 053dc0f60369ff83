// The space element: the shared blank between words of markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class SpaceElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"space", "Space", "A text space.", "SpaceElem", "text/space"};
  static auto fields() { return FieldList{}; }
  // Its plain text is one " "; a label after it attaches to what precedes it.
  static constexpr CapabilitySet kCapabilities{Capability::PlainText, Capability::LabelSkipped};
  static std::string repr(const ContentHeader&) { return "[ ]"; }
  static std::string debug(const ContentHeader&) { return "SpaceElem"; }
  static void plain_text(const ContentRef&, std::string& out) { out += ' '; }
};

extern template const ElementRecord& element_record<SpaceElem>();

// The one space content every markup space refers to, made on first use.
const Value& shared_space_content();

}  // namespace orvel::library
