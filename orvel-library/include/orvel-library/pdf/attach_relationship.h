// How an attached file relates to the document, shared by the `attach`
// element and the PDF export, which reads it without the element's header.
#pragma once

#include <cstdint>

namespace orvel::library {

// The ordinals are stable: hashing reads them.
enum class AttachRelationship : std::uint8_t { Source, Data, Alternative, Supplement };

}  // namespace orvel::library
