// Parsing SVG bytes into an `SvgTree` with the caller's hooks: the fonts
// for text and the pictures linked by path.
//
// Contract: the tree is complete when the parse succeeds; anything the
// hooks cannot supply (no font for a text, no picture for a reference) is
// left out of it, never an error. Data URLs are decoded here (PNG, JPEG,
// GIF, WebP; any other data renders nothing). The hooks are called from the
// parsing thread only, in document order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/text/font.h"
#include "document.h"
#include "orvel-library/visualize/image/svg/tree.h"

namespace orvel::library::svg {

struct FontRequest {
  std::vector<std::string> families;  // as written, generic ones included
  uint16_t weight = 400;              // as written (100..900 by CSS, not clamped)
  FontStyle style = FontStyle::Normal;
  std::string stretch = "normal";     // the CSS keyword
};

// A picture behind a reference: a raster file's bytes and its format.
struct LinkedRaster {
  ExchangeFormat format = ExchangeFormat::Png;
  Rc<ByteSource> data;
};

struct ParseOptions {
  // A font id for a text's request; unset: text is left out.
  std::function<std::optional<uint32_t>(const FontRequest&)> select_font;
  // A font id for a character the tried fonts lack.
  std::function<std::optional<uint32_t>(char32_t c, std::span<const uint32_t> tried)> select_fallback;
  // The font behind an id the two hooks handed out.
  std::function<const Font*(uint32_t)> font_of;
  // The picture behind a reference that is not a data URL; unset or
  // nothing: the image is left out.
  std::function<std::optional<LinkedRaster>(std::string_view href)> resolve_image;
};

support::Result<std::shared_ptr<const SvgTree>, ParseFailure> parse_svg(std::span<const uint8_t> data,
                                                                        const ParseOptions& options);

}  // namespace orvel::library::svg
