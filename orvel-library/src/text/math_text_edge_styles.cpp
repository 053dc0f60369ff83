/*
 * Builds once the styles that set the text's top and bottom edges to bounds and turn overhang off;
 * the list is never freed, so references stay valid.
 */
#include "orvel-library/text/math_text_edge_styles.h"

#include "orvel-library/text/text_elem.h"

namespace orvel::library {

const Styles& math_text_edge_styles() {
  static const Styles* styles = [] {
    auto* s = new Styles();
    s->push_back(Style(text_property(text_field::kTopEdge, TopEdge(TopEdgeMetric::Bounds))));
    s->push_back(
        Style(text_property(text_field::kBottomEdge, BottomEdge(BottomEdgeMetric::Bounds))));
    s->push_back(Style(text_property(text_field::kOverhang, false)));
    return s;
  }();
  return *styles;
}

}  // namespace orvel::library
