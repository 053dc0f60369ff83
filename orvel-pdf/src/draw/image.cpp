// Drawing image items: rasters become image XObjects, converted once per
// process for each picture and interpolation flag; SVG pictures are drawn
// from their tree as vector content, PDF pages as form XObjects copied
// from the file. A JPEG keeps its own
// bytes, so its EXIF orientation is applied here, by the transform it is
// drawn under; every other raster hands over decoded 8-bit samples.
#include <lcms2.h>

#include <cmath>
#include <cstring>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/raster_pixel_source.h"
#include "orvel-pdf/svg_drawing.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-utils/memo.h"

namespace orvel::pdf {

namespace lib = library;

namespace {

// An unreadable profile counts as a mismatch, so the image goes out without it rather than
// failing.
bool profile_is(const std::string& icc, cmsColorSpaceSignature want) {
  cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (!p) return false;
  bool ok = cmsGetColorSpace(p) == want;
  cmsCloseProfile(p);
  return ok;
}

std::string bytes_of(const lib::ByteSource& b) {
  auto v = b.bytes();
  return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

// The alpha channel now, the colour channel when the writer asks for it.
ConvertedRaster convert_samples(const lib::Rc<lib::RasterImage>& raster, bool interpolate) {
  RasterPixelSource source(raster);
  auto out = std::make_shared<RasterImageData>();
  out->width = source.width();
  out->height = source.height();
  out->interpolate = interpolate;
  out->space = source.gray() ? RasterImageData::Gray : RasterImageData::Rgb;
  // The colour stream holds its own reference to the raster, so it can be read after `source` is
  // gone.
  out->samples = source.color_channel();
  out->alpha = source.alpha_channel();
  out->icc = source.icc_profile();
  return std::shared_ptr<const RasterImageData>(std::move(out));
}

// Fails with scan_jpeg's message when the header is unusable. The pixels are not decoded: only the
// header facts are read, and the file's bytes are passed on whole.
ConvertedRaster convert_jpeg(const lib::RasterImage& raster, bool interpolate) {
  auto bytes = raster.data->bytes();
  LW_TRY(JpegFacts facts, scan_jpeg(bytes));
  auto out = std::make_shared<RasterImageData>();
  out->encoding = RasterImageData::Jpeg;
  out->width = facts.width;
  out->height = facts.height;
  // scan_jpeg lets only 1, 3 or 4 components through, so the last case is exactly 3.
  out->space = facts.components == 1 ? RasterImageData::Gray
               : facts.components == 4 ? RasterImageData::Cmyk
                                       : RasterImageData::Rgb;
  out->inverted = facts.components == 4 && facts.adobe;
  out->interpolate = interpolate;
  out->data = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (raster.icc) {
    std::string icc = bytes_of(*raster.icc);
    cmsColorSpaceSignature want = out->space == RasterImageData::Gray  ? cmsSigGrayData
                                  : out->space == RasterImageData::Cmyk ? cmsSigCmykData
                                                                        : cmsSigRgbData;
    // A profile for another colour space, such as a gray one on a three-component file, is left
    // off: the space declared here and the profile have to agree.
    if (profile_is(icc, want)) out->icc = std::move(icc);
  }
  return std::shared_ptr<const RasterImageData>(std::move(out));
}

// Big-endian, so the bytes 01 2C read as 300. The caller makes sure both bytes exist.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

ColorChannels split_channels(const lib::DecodedRaster& px) {
  return {cast_color_channel(px), extract_alpha_channel(px)};
}

// Steps from marker to marker through the header segments, using their lengths, and stops at the
// scan without decoding it. Size and component count come from the frame header; the checks at the
// end admit only what convert_jpeg can describe.
support::Result<JpegFacts, std::string> scan_jpeg(std::span<const uint8_t> d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return support::err(std::string("not a JPEG file"));
  JpegFacts facts;
  bool sized = false;
  size_t pos = 2;
  while (pos + 4 <= d.size()) {
    if (d[pos] != 0xFF) return support::err(std::string("malformed JPEG marker"));
    uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // the scan: the header is over
    size_t len = be16(&d[pos + 2]);
    // The length counts its own two bytes, so 2 is an empty segment and anything lower is
    // malformed.
    if (len < 2 || pos + 2 + len > d.size()) return support::err(std::string("truncated JPEG segment"));
    const uint8_t* body = &d[pos + 4];
    // C4, C8 and CC lie in the frame header range but stand for Huffman tables, a reserved code
    // and arithmetic coding conditions.
    bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && !sized) {
      // Two length bytes, one of precision, two each of height and width, and one component count
      // make 8.
      if (len < 8) return support::err(std::string("truncated JPEG frame header"));
      facts.precision = body[0];
      facts.height = be16(body + 1);
      facts.width = be16(body + 3);
      facts.components = body[5];
      sized = true;
    } else if (marker == 0xEE && len >= 7 && std::memcmp(body, "Adobe", 5) == 0) {
      facts.adobe = true;
    }
    // The marker's own two bytes are not in len: a segment at 2 with length 16 puts the next
    // marker at 20.
    pos += 2 + len;
  }
  if (!sized) return support::err(std::string("no JPEG frame header"));
  if (facts.precision != 8)
    return support::err("unsupported JPEG precision of " + std::to_string(facts.precision) + " bits");
  if (facts.components != 1 && facts.components != 3 && facts.components != 4)
    return support::err("unsupported JPEG with " + std::to_string(facts.components) + " components");
  if (facts.width == 0 || facts.height == 0) return support::err(std::string("zero-sized JPEG"));
  return facts;
}

ConvertedRaster convert_raster_image(const lib::Rc<lib::RasterImage>& raster, bool interpolate) {
  static utils::MemoCache<ConvertedRaster> cache("convert_raster_image");
  // The key has to cover whatever the conversion depends on. Without the flag, a smooth and an
  // unsmoothed use of one picture would share a result, and one of them would get the wrong
  // interpolate value.
  utils::Hash128 key = utils::hash128([&](utils::Hasher& h) {
    lib::hash_raster_identity(*raster, h);
    h.write_u8(interpolate ? 1 : 0);
  });
  return utils::memoized(cache, key, [&]() -> ConvertedRaster {
    bool jpeg = raster->format.kind == lib::RasterFormat::Kind::Exchange &&
                raster->format.exchange == lib::ExchangeFormat::Jpg;
    return jpeg ? convert_jpeg(*raster, interpolate) : convert_samples(raster, interpolate);
  });
}

EmbeddedPdfResult convert_pdf_document(const lib::PdfImage& image) {
  static utils::MemoCache<EmbeddedPdfResult> cache("convert_pdf_document");
  const lib::ByteSource& data = *image.document->data;
  // Keyed by content, so two images with the same bytes and page index share one result.
  utils::Hash128 key = utils::hash128([&](utils::Hasher& h) {
    h.write_hash(lib::bytes_hash(data));
    h.write_u64(image.page_index);
  });
  return utils::memoized(cache, key, [&] { return read_embedded_pdf_page(data.bytes(), image.page_index); });
}

// w and h are the size the upright picture takes up. The result is the box to draw the stored
// pixels in and the transform that turns that box onto the upright area; orientations 5 to 8 swap
// the sides. For 6 with 30 x 20, the pixels are drawn 20 x 30, the corner (0, 0) goes to (30, 0)
// and (20, 30) goes to (0, 20).
OrientedBox exif_orientation_transform(uint32_t orientation, double w, double h) {
  using lib::Transform;
  auto fix = [](Transform t) {
    for (double* v : {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f})
      if (std::isnan(*v)) *v = 0;
    return t;
  };
  // The quarter turn (x, y) -> (-y, x), exactly rather than through cos(pi/2).
  const Transform quarter{0, 1, -1, 0, 0, 0};
  Transform flip_x = Transform::scale(-1, 1), flip_y = Transform::scale(1, -1);
  switch (orientation) {
    // transform_compose applies its second argument first: mirroring sends x = 10 to -10, and
    // moving by w = 30 brings it to 20.
    case 2: return {fix(lib::transform_compose(Transform::translate(w, 0), flip_x)), w, h};
    case 3: return {fix(lib::transform_compose(Transform::translate(w, h), Transform::scale(-1, -1))), w, h};
    case 4: return {fix(lib::transform_compose(Transform::translate(0, h), flip_y)), w, h};
    case 5:  // (y, x)
      return {fix(lib::transform_compose(flip_x, quarter)), h, w};
    case 6:  // (w - y, x)
      return {fix(lib::transform_compose(Transform::translate(w, 0), quarter)), h, w};
    case 7:  // (w - y, h - x)
      return {fix(lib::transform_compose(Transform::translate(w, h), lib::transform_compose(flip_y, quarter))), h, w};
    case 8:  // (y, h - x)
      return {fix(lib::transform_compose(Transform::translate(0, h), lib::transform_compose(flip_y, lib::transform_compose(flip_x, quarter)))), h, w};
    default: return {Transform::identity(), w, h};
  }
}

// Opens a transform, a location and, when tagged, a marked run, then branches on the kind of
// picture. Every return after that calls finish first.
library::SourceResult<void> draw_image_item(FrameContext& fc, const library::ImageItem& item, Surface& surface,
                                            ExportContext& ctx) {
  support::expect(!fc.states.empty(), "an image is drawn with a state");
  surface.push_transform(to_writer_transform(fc.top().transform));
  surface.set_location(item.span);
  const lib::Image& image = *item.image;
  bool interpolate = image.scaling == lib::ImageScaling::Smooth;
  ctx.image_spans.insert(item.span);

  // Tagged (never inside a tiling, which has no page): the picture is
  // marked content of its group, and under PDF/UA-1 its box widens the
  // enclosing figure's or table's.
  std::optional<ContentId> run;
  if (ctx.tags && fc.page) {
    support::expect(!ctx.tags->contexts.empty(), "a tag context while drawing");
    if (ctx.options->standards.ua1 && !ctx.tags->top().bboxes.empty()) {
      const library::Transform& t = fc.top().transform;
      const library::Point corners[] = {map_point(t, {0, 0}), map_point(t, {item.size.x, 0}),
                                        map_point(t, {0, item.size.y}), map_point(t, {item.size.x, item.size.y})};
      widen_bbox(*ctx.tags, *fc.page, corners);
    }
    std::optional<std::string> alt;
    if (image.alt) alt = image.alt->str();
    run = start_image_run(*ctx.tags, surface, alt);
  }
  // The run was started inside the transform, so it ends before the pop.
  auto finish = [&] {
    if (run) surface.end_content_run();
    surface.pop();
    surface.reset_location();
  };

  float item_w = narrow_to_f32(item.size.x / lib::kUnitsPerPt), item_h = narrow_to_f32(item.size.y / lib::kUnitsPerPt);
  bool drawable = std::isfinite(item_w) && std::isfinite(item_h) && item_w > 0 && item_h > 0;
  if (image.kind == lib::Image::Kind::Svg) {
    if (drawable) draw_svg_tree(*image.svg->tree, item_w, item_h, surface, ctx);
    finish();
    return {};
  }
  if (image.kind == lib::Image::Kind::Pdf) {
    if (drawable) {
      // Converted only when there is an area to draw, so a broken page in an empty item reports
      // nothing; a raster, by contrast, is converted before its size is tested.
      EmbeddedPdfResult page = convert_pdf_document(*image.pdf);
      if (!page) {
        finish();
        return support::err(lib::error_at(item.span, lib::Str("failed to process image (" + page.error() + ")")));
      }
      surface.draw_pdf_page(ctx.writer->add_pdf_page(*page), item_w, item_h);
    }
    finish();
    return {};
  }

  const lib::RasterImage& raster = *image.raster;
  bool jpeg = raster.format.kind == lib::RasterFormat::Kind::Exchange &&
              raster.format.exchange == lib::ExchangeFormat::Jpg;
  OrientedBox box{lib::Transform::identity(), item.size.x, item.size.y};
  if (jpeg && raster.exif_orientation && *raster.exif_orientation >= 2 && *raster.exif_orientation <= 8)
    box = exif_orientation_transform(*raster.exif_orientation, item.size.x, item.size.y);
  // A second transform on top of the item's: the exits below pop it first and leave the other to
  // finish.
  surface.push_transform(to_writer_transform(box.transform));

  ConvertedRaster converted = convert_raster_image(image.raster, interpolate);
  if (!converted) {
    surface.pop();
    finish();
    return support::err(lib::error_at(item.span, lib::Str("failed to process image (" + converted.error() + ")")));
  }
  std::uint32_t id = ctx.writer->add_image(*converted);
  // try_emplace keeps the first span, so a picture used again under the same id stays tied to its
  // first use.
  ctx.image_first_span.try_emplace(id, item.span);
  // The box size, not the item's: for a quarter turn its sides are swapped.
  float w = narrow_to_f32(box.width / lib::kUnitsPerPt), h = narrow_to_f32(box.height / lib::kUnitsPerPt);
  if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) surface.draw_image(id, w, h);
  surface.pop();
  finish();
  return {};
}

}  // namespace orvel::pdf
