#include "orvel-library/visualize/image/load.h"

#include <algorithm>
#include <type_traits>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/text/font_families.h"
#include "orvel-library/visualize/image/detect.h"
#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/quick_hasher128.h"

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

// The file an SVG's own references resolve against: the SVG file for a
// path, the calling file for bytes; none without a file.
std::optional<syntax::FileId> svg_base(const ImageElem& elem, SpanBits span) {
  std::optional<syntax::FileId> file = syntax::Span::from_raw(span).id();
  if (!file) return std::nullopt;
  const auto* path = std::get_if<PathOrStr>(&elem.source.given);
  if (!path) return file;
  if (elem.source.loaded.from_file()) return elem.source.loaded.file;
  auto rooted = resolve_rooted_path(*path, *file);
  if (!rooted) return std::nullopt;
  return syntax::intern_file_id(syntax::FileKey{rooted->package, rooted->path});
}

bool contains_bytes(std::span<const uint8_t> data, std::string_view needle) {
  auto it = std::search(data.begin(), data.end(), needle.begin(), needle.end(),
                        [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
  return it != data.end();
}

void warn_foreign_object(EngineContext& engine, SpanBits span) {
  Diagnostic warning;
  warning.severity = Severity::Warning;
  warning.span = span;
  warning.message = Str("image contains foreign object");
  warning.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str("SVG images with foreign objects might render incorrectly in Orvel")});
  warning.hints.push_back(
      DiagnosticHint{kDetachedSpan, 0, Str("see https://larkwell.studio/orvel/svg-foreign-objects for more information")});
  sink_warn_tracked(engine, std::move(warning));
}

SourceResult<Rc<SvgImage>> load_svg_image(const ImageElem& elem, SpanBits span, EngineContext& engine,
                                          const StyleChain& chain) {
  const LoadedData& loaded = elem.source.loaded;
  FontFamilies families = resolve_font_families(chain);
  std::vector<Str> names;
  for (const FontFamily& f : families.list) names.push_back(f.name);
  for (const FontFamily& f : families.fallback) names.push_back(f.name);
  SvgLoadResult svg = [&]() -> SvgLoadResult {
    if (!engine.world) return load_svg_cached(loaded.data);
    return load_svg_with_fonts_cached(loaded.data, names, svg_base(elem, span), *engine.world);
  }();
  if (!svg) {
    SvgLoadError e = std::move(svg).error();
    DiagList list;
    list.push_back(report_load_error(loaded, e.pos, std::move(e.message)));
    return support::err(std::move(list));
  }
  return std::move(*svg);
}

void add_hints(Diagnostic& d, std::initializer_list<std::string_view> hints) {
  for (std::string_view h : hints) d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(h)});
}

// "failed to load PDF (reason)", placed on the source argument and naming
// the file when the bytes came from one.
SourceResult<Rc<PdfImage>> pdf_error(const LoadedData& loaded, std::string_view reason,
                                     std::initializer_list<std::string_view> hints) {
  Diagnostic d = report_load_error_at_call(loaded, LoadErrorPosition::none(),
                                           Str("failed to load PDF (" + std::string(reason) + ")"));
  add_hints(d, hints);
  DiagList list;
  list.push_back(std::move(d));
  return support::err(std::move(list));
}

SourceResult<Rc<PdfImage>> load_pdf_image(const ImageElem& elem, SpanBits span, EngineContext& engine,
                                          const StyleChain& chain) {
  const LoadedData& loaded = elem.source.loaded;
  PdfLoadResult doc = load_pdf_document_cached(loaded.data);
  if (!doc) {
    if (doc.error() == PdfLoadFailure::Encrypted)
      return pdf_error(loaded, "the PDF is encrypted or password-protected",
                       {"such PDFs are currently not supported", "preprocess the PDF to remove the encryption"});
    return pdf_error(loaded, "the PDF could not be loaded", {"perhaps the PDF file is malformed"});
  }
  if ((*doc)->optional_content) {
    Diagnostic warning;
    warning.severity = Severity::Warning;
    warning.span = span;
    warning.message = Str("PDF contains optional content groups");
    add_hints(warning, {"the image might display incorrectly in PDF export",
                        "preprocess the PDF to flatten or remove optional content groups"});
    sink_warn_tracked(engine, std::move(warning));
  }
  int64_t page = field_get_or_style<&ImageElem::page>(elem, chain)->v;
  Rc<PdfImage> image = pdf_page_image_cached(*doc, static_cast<uint64_t>(page - 1));
  if (!image) {
    size_t count = (*doc)->pages.size();
    std::string hint = "the document only has " + std::to_string(count) + " page" + (count == 1 ? "" : "s");
    return pdf_error(loaded, "page " + std::to_string(page) + " does not exist", {hint});
  }
  return image;
}

// One record per distinct input: the kind, the picture's identity, then
// the alternative text and the scaling.
template <class Identity>
Rc<Image> image_cached(utils::MemoCache<Rc<Image>>& cache, Image::Kind kind, Identity identity, Rc<RasterImage> raster,
                       Rc<SvgImage> svg, Rc<PdfImage> pdf, std::optional<Str> alt, std::optional<ImageScaling> scaling) {
  Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_len(static_cast<uint64_t>(kind));
    identity(h);
    h.write_presence(alt.has_value());
    if (alt) h.write_str(alt->view());
    h.write_presence(scaling.has_value());
    if (scaling) h.write_u8(static_cast<uint8_t>(*scaling));
  });
  return utils::memoized(cache, key, [&] {
    auto image = make_rc<Image>();
    image->kind = kind;
    image->raster = std::move(raster);
    image->svg = std::move(svg);
    image->pdf = std::move(pdf);
    image->alt = std::move(alt);
    image->scaling = scaling;
    return image;
  });
}

using RasterImageResult = support::Result<Rc<Image>, Str>;

// The loaded-picture cache's key: the raster input (its content hash, the
// format, the imposed profile's presence and content hash), the
// alternative text's presence and hash, and the scaling's presence and
// value, laid out in one fixed block without padding and hashed in one
// call. The key never leaves the process, so the
// quick hash serves, and the block costs far less than a SipHash stream.
struct LoadedRasterKey {
  Hash128 data, icc, alt;
  uint32_t width = 0, height = 0;       // a pixel format's dimensions
  uint8_t format_kind = 0, format = 0;  // the exchange format or the pixel encoding
  uint8_t has_icc = 0, has_alt = 0, has_scaling = 0, scaling = 0;
  uint8_t unused[2] = {};
};
static_assert(std::has_unique_object_representations_v<LoadedRasterKey>,
              "every byte of the key is written");

Hash128 loaded_raster_key(const ByteSource& data, const RasterFormat& format, const ByteSource* icc,
                          const Str* alt, std::optional<ImageScaling> scaling) {
  LoadedRasterKey k;
  k.data = bytes_hash(data);
  k.format_kind = static_cast<uint8_t>(format.kind);
  if (format.kind == RasterFormat::Kind::Exchange) {
    k.format = static_cast<uint8_t>(format.exchange);
  } else {
    k.format = static_cast<uint8_t>(format.pixel.encoding);
    k.width = format.pixel.width;
    k.height = format.pixel.height;
  }
  if (icc) {
    k.has_icc = 1;
    k.icc = bytes_hash(*icc);
  }
  if (alt) {
    k.has_alt = 1;
    k.alt = utils::quick_hash128(alt->view().data(), alt->view().size());
  }
  if (scaling) {
    k.has_scaling = 1;
    k.scaling = static_cast<uint8_t>(*scaling);
  }
  return utils::quick_hash128(&k, sizeof k);
}

// A raster picture's record in one cached step, keyed by what its decoding
// and its record are keyed by: a later layout of the picture looks up
// neither the decoded raster nor the record again. The profile and the
// alternative text are read in place; only a miss copies them.
RasterImageResult raster_image_cached(const Rc<ByteSource>& data, const RasterFormat& format,
                                      const IccSource* icc, const Str* alt,
                                      std::optional<ImageScaling> scaling) {
  static utils::MemoCache<RasterImageResult> cache("load_raster_image");
  const ByteSource* imposed = icc ? icc->bytes.get() : nullptr;
  Hash128 key = loaded_raster_key(*data, format, imposed, alt, scaling);
  return utils::memoized(cache, key, [&]() -> RasterImageResult {
    RasterResult raster = decode_raster_cached(data, format, icc ? icc->bytes : Rc<ByteSource>());
    if (!raster) return support::err(raster.error());
    return create_image_cached(std::move(*raster), alt ? std::optional<Str>(*alt) : std::nullopt,
                               scaling);
  });
}

// The settings of the fields a load reads: each the element's own value,
// else the chain's innermost one, else null (the field's default). None of
// them folds, so one walk of the chain finds all four where a read per
// field would walk it four times and copy each value out.
struct LoadSettings {
  const Smart<ImageFormat>* format = nullptr;
  const OptionalStr* alt = nullptr;
  const Smart<ImageScaling>* scaling = nullptr;
  const Smart<IccSource>* icc = nullptr;
};

template <auto Member, class T>
void take_setting(const T*& slot, const PropertyValue& pv) {
  if (slot) return;  // an inner setting or the element's own came first
  if (pv.type_id() != TypedProperty<T>::id())
    style_value_type_mismatch(element_record<ImageElem>(),
                              static_cast<uint8_t>(element_detail::kIndexOf<Member>), pv);
  slot = static_cast<const T*>(pv.as_opaque());
}

LoadSettings load_settings(const ImageElem& elem, const StyleChain& chain) {
  LoadSettings s;
  if (elem.format) s.format = &*elem.format;
  if (elem.alt) s.alt = &*elem.alt;
  if (elem.scaling) s.scaling = &*elem.scaling;
  if (elem.icc) s.icc = &*elem.icc;
  constexpr auto kFormat = static_cast<uint8_t>(element_detail::kIndexOf<&ImageElem::format>);
  constexpr auto kAlt = static_cast<uint8_t>(element_detail::kIndexOf<&ImageElem::alt>);
  constexpr auto kScaling = static_cast<uint8_t>(element_detail::kIndexOf<&ImageElem::scaling>);
  constexpr auto kIcc = static_cast<uint8_t>(element_detail::kIndexOf<&ImageElem::icc>);
  const ElementRecord* record = &element_record<ImageElem>();
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    for (size_t i = link->size(); i-- > 0;) {
      const Property* p = link->begin()[i].property();
      if (!p || p->element != record) continue;
      if (p->field == kFormat)
        take_setting<&ImageElem::format>(s.format, *p->value);
      else if (p->field == kAlt)
        take_setting<&ImageElem::alt>(s.alt, *p->value);
      else if (p->field == kScaling)
        take_setting<&ImageElem::scaling>(s.scaling, *p->value);
      else if (p->field == kIcc)
        take_setting<&ImageElem::icc>(s.icc, *p->value);
    }
  }
  return s;
}

std::optional<Str> alt_of(const LoadSettings& s) { return s.alt ? s.alt->v : std::nullopt; }
std::optional<ImageScaling> scaling_of(const LoadSettings& s) {
  return s.scaling ? s.scaling->custom : std::nullopt;
}

// The rest of a load once the format is known. The format is read where
// it was found, never copied: its fields are written a byte at a time, and
// a whole-record copy right after stalls on the stores.
SourceResult<Rc<Image>> load_image_as(const ImageFormat& format, const ImageElem& elem,
                                      SpanBits span, EngineContext& engine,
                                      const StyleChain& chain, const LoadSettings& settings) {
  const Rc<ByteSource>& data = elem.source.loaded.data;
  if (format.kind == ImageFormat::Kind::Vector) {
    if (format.vector == VectorFormat::Pdf) {
      LW_TRY(Rc<PdfImage> pdf, load_pdf_image(elem, span, engine, chain));
      return create_image_cached(std::move(pdf), alt_of(settings), scaling_of(settings));
    }
    if (contains_bytes(data->bytes(), "<foreignObject")) warn_foreign_object(engine, span);
    LW_TRY(Rc<SvgImage> svg, load_svg_image(elem, span, engine, chain));
    return create_image_cached(std::move(svg), alt_of(settings), scaling_of(settings));
  }

  const IccSource* icc = settings.icc && settings.icc->custom ? &*settings.icc->custom : nullptr;
  const Str* alt = settings.alt && settings.alt->v ? &*settings.alt->v : nullptr;
  RasterImageResult image =
      raster_image_cached(data, format.raster, icc, alt, scaling_of(settings));
  if (!image) return support::err(error_at(span, image.error()));
  return std::move(*image);
}

}  // namespace

Rc<Image> create_image_cached(Rc<RasterImage> raster, std::optional<Str> alt,
                              std::optional<ImageScaling> scaling) {
  static utils::MemoCache<Rc<Image>> cache("create_image");
  const RasterImage& r = *raster;
  return image_cached(cache, Image::Kind::Raster, [&](Hasher& h) { hash_raster_identity(r, h); }, std::move(raster),
                      {}, {}, std::move(alt), scaling);
}

Rc<Image> create_image_cached(Rc<SvgImage> svg, std::optional<Str> alt, std::optional<ImageScaling> scaling) {
  static utils::MemoCache<Rc<Image>> cache("create_svg_image");
  const SvgImage& s = *svg;
  return image_cached(cache, Image::Kind::Svg, [&](Hasher& h) { hash_svg_identity(s, h); }, {}, std::move(svg), {},
                      std::move(alt), scaling);
}

Rc<Image> create_image_cached(Rc<PdfImage> pdf, std::optional<Str> alt, std::optional<ImageScaling> scaling) {
  static utils::MemoCache<Rc<Image>> cache("create_pdf_image");
  const PdfImage& p = *pdf;
  return image_cached(cache, Image::Kind::Pdf, [&](Hasher& h) { hash_pdf_identity(p, h); }, {}, {}, std::move(pdf),
                      std::move(alt), scaling);
}

SourceResult<Rc<Image>> load_image(const ImageElem& elem, SpanBits span, EngineContext& engine,
                                   const StyleChain& chain) {
  const LoadSettings settings = load_settings(elem, chain);
  const Rc<ByteSource>& data = elem.source.loaded.data;
  const auto unknown = [&] { return support::err(error_at(span, "unknown image format")); };
  if (settings.format && settings.format->custom) {
    if (!data) return unknown();
    return load_image_as(*settings.format->custom, elem, span, engine, chain, settings);
  }
  if (const auto from_path = format_from_path(elem, span)) {
    if (!data) return unknown();
    return load_image_as(*from_path, elem, span, engine, chain, settings);
  }
  if (!data) return unknown();
  if (const auto from_data = image_format_from_data(data->bytes()))
    return load_image_as(*from_data, elem, span, engine, chain, settings);
  return unknown();
}

}  // namespace orvel::library
