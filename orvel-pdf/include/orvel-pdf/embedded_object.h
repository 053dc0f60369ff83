// One object of an embedded PDF page, as PDF syntax with local numbers.
// Standard types only: qpdf's adapter, compiled as C++17, makes these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvel::pdf {

// One copied object: its value (or a stream's dictionary entries, without
// /Length) with gaps where references go, and a stream's raw data.
struct EmbeddedObject {
  std::string body;
  // (offset into body, local index): "N 0 R" of that object goes there.
  std::vector<std::pair<std::size_t, std::uint32_t>> refs;
  bool is_stream = false;
  std::string data;
};

}  // namespace orvel::pdf
