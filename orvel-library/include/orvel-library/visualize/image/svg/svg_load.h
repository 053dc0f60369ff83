// SVG pictures loaded into shared `SvgImage`s: plain or gzip bytes parsed
// once per process into a tree, with the engine's fonts for their text and
// the pictures they link read through the World.
//
// Contract: `load_svg_with_fonts_cached` (image elements) sets text with
// faces of the World's font book (the SVG's families, then the caller's)
// and reads linked PNG, JPEG, GIF and WebP files relative to `base`, only
// through rooted paths inside the project or package: no network, no
// absolute path, no nested SVG or PDF. The first failing reference fails
// the whole picture, unless the parse itself failed, whose error wins.
// `load_svg_cached` (colour glyphs) offers no fonts and resolves no
// path, so text and linked pictures are simply absent. Both are memoized,
// failures included; the World is a tracked input. Safe from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/visualize/image/image.h"
#include "orvel-syntax/file_id.h"
#include "support/result.h"

namespace orvel::library {

// A failure: "failed to parse SVG (...)" or "failed to load linked image
// ... in SVG (...)"; a position only for XML syntax errors.
struct SvgLoadError {
  Str message;
  LoadErrorPosition pos;
};

using SvgLoadResult = support::Result<Rc<SvgImage>, SvgLoadError>;

SvgLoadResult load_svg_cached(const Rc<ByteSource>& data);
SvgLoadResult load_svg_with_fonts_cached(const Rc<ByteSource>& data, std::span<const Str> families,
                                         std::optional<syntax::FileId> base, const utils::Tracked<World>& world);

// The reason a linked reference gives no picture, or the picture's bytes and
// format (steps in order: scheme and path checks, resolution against
// `base`, the World's file, the format).
struct LinkedImage {
  ExchangeFormat format = ExchangeFormat::Png;
  Rc<ByteSource> data;
};
support::Result<LinkedImage, std::string> resolve_linked_image(std::string_view href,
                                                               std::optional<syntax::FileId> base,
                                                               const utils::Tracked<World>& world);

// What makes two SVG pictures the same: the bytes' content hash, the font
// hash and the linked pictures' hashes.
void hash_svg_identity(const SvgImage& svg, Hasher& h);

}  // namespace orvel::library
