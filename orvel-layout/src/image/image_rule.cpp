// The paged rule of `image`: a block as wide and tall as the element asks,
// whose one region is laid out by the image layout.
#include "orvel-layout/image/image_layout.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/visualize/image/image_elem.h"

namespace orvel::layout {

namespace lib = library;

SourceResult<Value> paged_show_rule_image(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& image = static_cast<const lib::ImageElem&>(*elem.as_content().header);
  lib::BlockElem block;
  block.breakable = false;
  block.width = lib::field_get_or_style<&lib::ImageElem::width>(image, styles);
  block.height = lib::field_get_or_style<&lib::ImageElem::height>(image, styles);
  block.body = lib::BlockBody(lib::BlockContents(lib::BlockSingleCallback{lib::ContentValue{elem}, &lay_out_image}));
  return lib::make_content(std::move(block));
}

}  // namespace orvel::layout
