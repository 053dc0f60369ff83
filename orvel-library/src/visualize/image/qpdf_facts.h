// The one place that reads PDF files for pictures: qpdf behind plain
// types. It is compiled as C++17, since qpdf's headers do not build as
// C++20 under clang, so this header holds standard types only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel::library::qpdf_adapter {

struct PageFacts {
  // x0, y0, x1, y1; NaN where the page (and its parents) give no box.
  double media[4];
  double crop[4];
  long long rotate = 0;
};

struct DocumentFacts {
  enum Status : std::uint8_t { Ok, Encrypted, Malformed } status = Malformed;
  std::vector<PageFacts> pages;
  bool optional_content = false;
};

// Never throws.
DocumentFacts read_document_facts(const std::uint8_t* data, std::size_t size);

}  // namespace orvel::library::qpdf_adapter
