#include "orvel-library/visualize/image/load.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/image/detect.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

namespace {

// The extension's answer, for a path that resolves against the element's
// file; silence otherwise.
std::optional<ImageFormat> format_from_path(const ImageElem& elem, SpanBits span) {
  const auto* path = std::get_if<PathOrStr>(&elem.source.given);
  if (!path) return std::nullopt;
  std::optional<syntax::FileId> file = syntax::Span::from_raw(span).id();
  if (!file) return std::nullopt;
  auto rooted = resolve_rooted_path(*path, *file);
  if (!rooted) return std::nullopt;
  return image_format_from_extension(rooted->path.text());
}

}  // namespace

Rc<Image> create_image_cached(Rc<RasterImage> raster, std::optional<Str> alt,
                              std::optional<ImageScaling> scaling) {
  static utils::MemoCache<Rc<Image>> cache("create_image");
  Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_len(static_cast<uint64_t>(Image::Kind::Raster));
    hash_raster_identity(*raster, h);
    h.write_presence(alt.has_value());
    if (alt) h.write_str(alt->view());
    h.write_presence(scaling.has_value());
    if (scaling) h.write_u8(static_cast<uint8_t>(*scaling));
  });
  return utils::memoized(cache, key, [&] {
    auto image = make_rc<Image>();
    image->kind = Image::Kind::Raster;
    image->raster = std::move(raster);
    image->alt = std::move(alt);
    image->scaling = scaling;
    return image;
  });
}

SourceResult<Rc<Image>> load_image(const ImageElem& elem, SpanBits span, EngineContext&,
                                   const StyleChain& chain) {
  Smart<ImageFormat> stated = *field_get_or_style<&ImageElem::format>(elem, chain);
  std::optional<ImageFormat> format = stated.custom;
  const Rc<ByteSource>& data = elem.source.loaded.data;
  if (!format) format = format_from_path(elem, span);
  if (!format && data) format = image_format_from_data(data->bytes());
  if (!format) return support::err(error_at(span, "unknown image format"));
  if (format->kind == ImageFormat::Kind::Vector) {
    return support::err(error_at(span, format->vector == VectorFormat::Svg ? "SVG images are not supported yet"
                                                                            : "PDF images are not supported yet"));
  }
  if (!data) return support::err(error_at(span, "unknown image format"));

  Smart<IccSource> icc = *field_get_or_style<&ImageElem::icc>(elem, chain);
  Rc<ByteSource> imposed = icc.custom ? icc.custom->bytes : Rc<ByteSource>();
  RasterResult raster = decode_raster_cached(data, format->raster, imposed);
  if (!raster) return support::err(error_at(span, raster.error()));

  std::optional<Str> alt = elem.alt ? elem.alt->v : style_get_image_alt(chain);
  Smart<ImageScaling> scaling = *field_get_or_style<&ImageElem::scaling>(elem, chain);
  return create_image_cached(std::move(*raster), std::move(alt), scaling.custom);
}

}  // namespace orvel::library
