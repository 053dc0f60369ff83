// The element layouts' test engine: markup through the evaluator, real
// realization and flow, and a stand-in paragraph layouter that makes one
// line per paragraph, 10pt wide per byte of text, 20pt tall with its
// baseline at 15pt, so a body's natural size follows from its text.
#pragma once

#include <string_view>

#include "../pages/pages_fixture.h"

namespace orvel::layout::testing {

inline constexpr double kGlyphWidth = 10 * kPt;
inline constexpr double kLineHeight = 20 * kPt;
inline constexpr double kBaseline = 15 * kPt;

struct ElementEnv : PagesEnv {
  ElementEnv();
  ~ElementEnv();
  // The first element of the markup's content (styles are left behind).
  Value element(std::string_view markup);
  // The styles of one set rule, as `#set align(right)` makes them.
  Styles set_styles(std::string_view markup);
  // "message" lines of a failed layout.
  template <class T>
  static std::string errors_of(const SourceResult<T>& r) {
    std::string out;
    if (!r) for (const auto& d : r.error()) out += std::string(d.message.view()) + "\n";
    return out;
  }

  void* previous_paragraphs = nullptr;
};

}  // namespace orvel::layout::testing
