// The 107 named paper sizes a page accepts ("a4", "us-letter", ...), their
// lookup by exact name and the cast description that lists them all.
//
// Contract: the table is constant; lookups compare the whole string byte
// for byte (no case folding, trimming or normalisation) and never allocate.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"

namespace orvel::library {

struct PaperSize {
  std::string_view name;
  double width = 0;   // millimetres, as the table gives them (never swapped)
  double height = 0;  // millimetres
};

// Every paper in table order.
std::span<const PaperSize> paper_sizes();
// The paper of that exact name.
std::optional<PaperSize> find_paper(std::string_view name);
// A string naming a paper; any other value fails with the list of every
// name (and, for a value that is not a string, the type found).
HintedResult<PaperSize> paper_size_from_value(Value v);
bool is_paper_name(const Value& v);
// One literal entry per paper in table order, each described as "A paper
// that is", width, "×", height, "millimeters in size." on five lines.
const CastInfo& paper_size_cast_info();

template <>
struct Cast<PaperSize> {
  static bool accepts(const Value& v) { return is_paper_name(v); }
  static HintedResult<PaperSize> cast(Value v);
  static CastInfo describe() { return paper_size_cast_info(); }
};

}  // namespace orvel::library
