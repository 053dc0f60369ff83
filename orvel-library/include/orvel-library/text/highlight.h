// The highlight: a filled rectangle behind its body, between the text's
// top and bottom edges. It carries settings only; its show rule turns them
// into a Decoration on the body (text_decoration.h). The stroke folds side
// by side and the radius corner by corner; the other fields take the
// innermost setting.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides_stroke.h"
#include "orvel-library/text/feature_values.h"

namespace orvel::library {

// fffd11a1: a translucent yellow.
Paint default_highlight_fill();

class HighlightElem : public ContentHeader {
 public:
  std::optional<OptionalPaint> fill;
  std::optional<SidesStroke> stroke;
  std::optional<TopEdge> top_edge;
  std::optional<BottomEdge> bottom_edge;
  std::optional<Length> extent;
  std::optional<CornersRel> radius;
  ContentValue body;

  static constexpr ElementInfo info{"highlight", "Highlight",
                                    "Highlights text with a background color.", "HighlightElem",
                                    "text/deco"};
  static auto fields() {
    using E = HighlightElem;
    return FieldList{
        Settable<&E::fill>{"fill", "The color to highlight the text with.",
                           [] { return OptionalPaint(default_highlight_fill()); }},
        Settable<&E::stroke>{"stroke", "The highlight's border color.",
                             [] { return SidesStroke{}; },
                             &fold_sides_stroke_into},
        Settable<&E::top_edge>{"top-edge", "The top end of the background rectangle.",
                               [] { return TopEdge(TopEdgeMetric::Ascender); }},
        Settable<&E::bottom_edge>{"bottom-edge", "The bottom end of the background rectangle.",
                                  [] { return BottomEdge(BottomEdgeMetric::Descender); }},
        Settable<&E::extent>{"extent",
                             "The amount by which to extend the background to the sides beyond "
                             "(or within if negative) the content.",
                             [] { return Length{}; }},
        Settable<&E::radius>{"radius", "How much to round the highlight's corners.",
                             [] { return CornersRel{}; },
                             [](CornersRel& inner, const CornersRel& outer) {
                               inner = fold_corners_rel(inner, outer);
                             }},
        Required<&E::body>{"body", "The content that should be highlighted."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
extern template const ElementRecord& element_record<HighlightElem>();

}  // namespace orvel::library
