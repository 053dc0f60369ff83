// The output of rendering one item: a tree of nodes in one vector. Text and
// links carry the formatting in force where they were written; elements
// group children and may carry a display mode and a mark (the entry they
// render, or the citation number they show). A `Transparent` node stands for
// content the engine fills in (the citation's locator); `Markup` holds math
// from the entry untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lw-csl/formatting.h"

namespace lw::csl {

struct RText {
  std::string text;
  Formatting formatting;
};
struct RElem {
  std::vector<std::uint32_t> children;
  std::optional<Display> display;
  enum class Mark : std::uint8_t { None, Entry, CitationNumber } mark = Mark::None;
  std::uint32_t mark_value = 0;
};
struct RMarkup {
  std::string text;
};
struct RLink {
  std::string text;
  Formatting formatting;
  std::string url;
};
struct RTransparent {
  std::uint32_t item = 0;
  Formatting formatting;
};
using RNode = std::variant<RText, RElem, RMarkup, RLink, RTransparent>;

struct Rendered {
  std::vector<RNode> nodes;
  std::uint32_t root = 0;  // an RElem

  // The text alone, for tests and sorting.
  std::string plain() const;
  // The tree in the HTML form reference processors write: <i>, <b>,
  // small-caps spans, <sup>, <sub>, <a href> for links; a locator as "{L}".
  std::string html() const;
};

}  // namespace lw::csl
