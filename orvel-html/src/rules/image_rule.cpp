// Images as `img` elements that carry their data with them, so that an
// exported page needs no files beside it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "orvel-html/css.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/image/load.h"
#include "orvel-svg/image.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

bool finite_rel(const lib::Rel& rel) {
  return std::isfinite(rel.len.abs) && std::isfinite(rel.len.em) && std::isfinite(rel.ratio.v);
}

// A length CSS cannot write (an infinite or undefined part) is left out;
// the image still shows at its natural size.
void set_size(lib::Properties& css, std::string_view name, const lib::Rel& rel) {
  if (!finite_rel(rel)) return;
  std::string text;
  css_rel_length(rel, text);
  lib::properties_push(css, name, lib::Str(text));
}

}  // namespace

// The nearest integer, halves away from zero, held within 64 bits; a
// broken vector image may have no size at all, written as 0.
int64_t html_natural_size(double size) {
  if (std::isnan(size)) return 0;
  const double r = std::round(size);
  // 2^63 is the first double past the largest integer.
  if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

SourceResult<Value> html_show_rule_image(const Value& elem, EngineContext& engine,
                                         StyleChain styles) {
  const auto& image = static_cast<const lib::ImageElem&>(*elem.as_content().header);
  LW_TRY(lib::Rc<lib::Image> loaded, lib::load_image(image, elem.span(), engine, styles));

  lib::HtmlAttrs attrs;
  std::shared_ptr<const std::string> url =
      svg::image_data_url(svg::image_for_web_embedding(*loaded));
  attrs.push(pico_constant("src"), lib::Str(*url));
  std::optional<lib::OptionalStr> alt = lib::field_get_or_style<&lib::ImageElem::alt>(image, styles);
  if (alt && alt->v) attrs.push(pico_constant("alt"), *alt->v);
  attrs.push(pico_constant("width"), lib::Str(std::to_string(html_natural_size(loaded->width()))));
  attrs.push(pico_constant("height"),
             lib::Str(std::to_string(html_natural_size(loaded->height()))));

  lib::Properties css;
  if (loaded->scaling)
    css_set_image_rendering(css, *loaded->scaling == lib::ImageScaling::Pixelated ? "pixelated"
                                                                                   : "smooth");
  std::optional<lib::Smart<lib::Rel>> width =
      lib::field_get_or_style<&lib::ImageElem::width>(image, styles);
  if (width && width->custom) set_size(css, "width", *width->custom);
  std::optional<lib::Sizing> height = lib::field_get_or_style<&lib::ImageElem::height>(image, styles);
  if (height && height->kind == lib::Sizing::Kind::Rel) set_size(css, "height", height->rel);

  std::optional<lib::Properties> style;
  if (!css.list.empty()) style = std::move(css);
  Value img = lib::pack_html_elem(pico_constant("img"), std::move(attrs), std::nullopt,
                                  std::move(style), std::nullopt);
  return html_block_wrapper(std::move(img), elem.span());
}

}  // namespace orvel::html
