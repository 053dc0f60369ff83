/*
 * Picks the known axes out of a font's variation axes, and stores covered code points as run
 * lengths that alternate between skipped and covered. Coverage::from_ranges writes the runs and
 * coverage_contains walks them.
 */
#include "orvel-library/text/font_info.h"

#include <algorithm>

namespace orvel::library {

VariationAxes find_variation_axes(const std::vector<VariationAxis>& axes) {
  VariationAxes found;
  for (const VariationAxis& a : axes) {
    switch (a.tag) {
      // Points into `axes`, so the vector must outlive the result; the last axis wins when a tag
      // repeats.
      case font_tag("ital"): found.ital = &a; break;
      case font_tag("slnt"): found.slnt = &a; break;
      case font_tag("wght"): found.wght = &a; break;
      case font_tag("wdth"): found.wdth = &a; break;
      case font_tag("opsz"): found.opsz = &a; break;
      default: break;
    }
  }
  return found;
}

Coverage Coverage::from_ranges(std::vector<CodePointRange> ranges) {
  std::erase_if(ranges, [](const CodePointRange& r) { return r.first > r.last || r.first > 0x10FFFF; });
  for (CodePointRange& r : ranges) r.last = std::min<char32_t>(r.last, 0x10FFFF);
  std::sort(ranges.begin(), ranges.end(),
            [](const CodePointRange& a, const CodePointRange& b) { return a.first < b.first; });
  Coverage out;
  uint64_t next = 0;  // first code point after the runs written so far
  for (size_t i = 0; i < ranges.size();) {
    uint64_t first = ranges[i].first;
    uint64_t last = ranges[i].last;
    // Touching ranges join too, so only the very first gap can have length zero.
    for (++i; i < ranges.size() && ranges[i].first <= last + 1; ++i)
      last = std::max<uint64_t>(last, ranges[i].last);
    // Ranges 65..90 and 97..122 give 65, 26, 6, 26.
    out.runs.push_back(static_cast<uint32_t>(first - next));
    out.runs.push_back(static_cast<uint32_t>(last - first + 1));
    next = last + 1;
  }
  return out;
}

bool coverage_contains(const Coverage& coverage, char32_t c) {
  uint64_t end = 0;
  for (size_t i = 0; i < coverage.runs.size(); ++i) {
    end += coverage.runs[i];
    // Odd indexes are covered runs: 70 falls below 65 + 26 at index 1.
    if (c < end) return i % 2 == 1;
  }
  return false;
}

}  // namespace orvel::library
