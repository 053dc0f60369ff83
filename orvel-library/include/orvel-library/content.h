// Content: one allocation holding the header and the element's data; the
// sequence element; the shared empty content.
#pragma once

#include "orvel-library/records.h"

namespace orvel::library {

// A sequence of content, in order.
class SequenceElem : public ContentHeader {
 public:
  EcoVec<Value> children;
  ContentHeader* clone() const override { return new SequenceElem(*this); }
};

const ElementRecord& sequence_record();

// A content value holding a new sequence element.
Value make_sequence(EcoVec<Value> children);

}  // namespace orvel::library
