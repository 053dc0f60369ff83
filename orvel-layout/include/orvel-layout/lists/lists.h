// List and enumeration layout: the block routines the list and enum rules
// install, and the item layout they share, which places one row per item
// (a marker column and a body column) down the regions, breaking between
// items and inside items.
//
//   FrameList frames = *lay_out_list(elem, engine, locator, styles, regions);
//
// Contract: the result is never empty (a list without items gives one
// empty frame); marker and numbering functions are called in the list's
// styles and their failures end the layout; bodies carry the depth (lists)
// or the item's number (enumerations) for lists nested inside them.
#pragma once

#include <optional>
#include <vector>

#include "orvel-layout/flow/region.h"

namespace orvel::layout {

struct ListItemsConfig {
  std::optional<double> body_width;
  library::SpanBits span = library::kDetachedSpan;
  library::Length gutter;
  double indent = 0;
  double body_indent = 0;
  double marker_width = 0;
  bool baseline_aligned = true;
  bool rtl = false;
};

// Held as content, as the item layout lays them out: no copy per layout.
struct ListItemPair {
  ContentValue marker;  // wrapped in its label tag
  ContentValue body;    // wrapped in its body tag
};

SourceResult<FrameList> lay_out_list_items(ListItemsConfig& config,
                                           const std::vector<ListItemPair>& items,
                                           EngineContext& engine, const Locator& locator,
                                           StyleChain styles, const Regions& regions);

SourceResult<FrameList> lay_out_list(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions);
SourceResult<FrameList> lay_out_enum(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions);

}  // namespace orvel::layout
