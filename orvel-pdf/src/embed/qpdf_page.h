// qpdf behind plain types for embedding a page of another PDF. Compiled
// as C++17 (qpdf's headers do not build as C++20 under clang), so this
// header holds standard types only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvel-pdf/embedded_object.h"

namespace orvel::pdf::qpdf_adapter {

struct PageObjects {
  std::string error;  // empty: read
  std::string version;  // the file's, as "1.7"
  std::uint64_t page_count = 0;
  // objects[0] is the form XObject; none when the index is past the end.
  std::vector<EmbeddedObject> objects;
  float view[4] = {0, 0, 0, 0};
};

// Never throws: qpdf's failures are the error text.
PageObjects read_page_objects(const std::uint8_t* data, std::size_t size, std::uint64_t page_index);

}  // namespace orvel::pdf::qpdf_adapter
