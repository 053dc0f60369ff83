// The image element: a raster or vector picture from a file or from bytes,
// with its size, fit, format, alternative text, page, scaling and colour
// profile. The file behind `source` and a custom `icc` are read when the
// element (or a set rule's profile) is built; decoding waits for layout.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/translations.h"
#include "orvel-library/visualize/image/image.h"

namespace orvel::library {

// The source as passed and what was read for it.
struct ImageSource {
  LoadSource given;
  LoadedData loaded;
};
template <>
struct Cast<ImageSource> {
  static bool accepts(const Value& v);
  // The source alone; the element's construct loads it.
  static HintedResult<ImageSource> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<ImageSource> {
  static Value to_value(const ImageSource& s);
  static void hash(DynHasher& h, const ImageSource& s);
  static bool eq(const ImageSource& a, const ImageSource& b);
  static std::string debug(const ImageSource& s);
};

// A custom colour profile: the source as passed and the profile's bytes.
struct IccSource {
  LoadSource given;
  Rc<ByteSource> bytes;  // filled by construct and set
};
template <>
struct Cast<Smart<IccSource>> {
  static bool accepts(const Value& v);
  static HintedResult<Smart<IccSource>> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<Smart<IccSource>> {
  static Value to_value(const Smart<IccSource>& s);
  static void hash(DynHasher& h, const Smart<IccSource>& s);
  static bool eq(const Smart<IccSource>& a, const Smart<IccSource>& b);
  static std::string debug(const Smart<IccSource>& s);
};

// "png", "jpg", "gif", "webp", a pixel dictionary, "svg", "pdf" or auto.
CastInfo image_format_cast_info();
bool is_exchange_format_str(const Value& v);
Value pixel_format_to_dict(const PixelFormat& f);
template <>
struct Cast<Smart<ImageFormat>> {
  static bool accepts(const Value& v);
  static HintedResult<Smart<ImageFormat>> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<Smart<ImageFormat>> {
  static Value to_value(const Smart<ImageFormat>& f);
  static void hash(DynHasher& h, const Smart<ImageFormat>& f);
  static bool eq(const Smart<ImageFormat>& a, const Smart<ImageFormat>& b) { return a.custom == b.custom; }
  static std::string debug(const Smart<ImageFormat>& f);
};

template <>
struct Cast<ImageFit> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<ImageFit> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<ImageFit> {
  static Value to_value(ImageFit f);
  static void hash(DynHasher& h, ImageFit f) { h.write_u8(static_cast<uint8_t>(f)); }
  static bool eq(ImageFit a, ImageFit b) { return a == b; }
  static std::string debug(ImageFit f);
};

template <>
struct Cast<Smart<ImageScaling>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Auto); }
  static HintedResult<Smart<ImageScaling>> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<Smart<ImageScaling>> {
  static Value to_value(const Smart<ImageScaling>& s);
  static void hash(DynHasher& h, const Smart<ImageScaling>& s);
  static bool eq(const Smart<ImageScaling>& a, const Smart<ImageScaling>& b) { return a.custom == b.custom; }
  static std::string debug(const Smart<ImageScaling>& s);
};

// None or a string.
struct OptionalStr {
  std::optional<Str> v;
};
template <>
struct Cast<OptionalStr> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::None); }
  static HintedResult<OptionalStr> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<OptionalStr> {
  static Value to_value(const OptionalStr& t) { return t.v ? Value::str(*t.v) : Value::none(); }
  static void hash(DynHasher& h, const OptionalStr& t) {
    h.write_len(t.v ? 1 : 0);
    if (t.v) h.write_str(*t.v);
  }
  static bool eq(const OptionalStr& a, const OptionalStr& b) { return a.v == b.v; }
  static std::string debug(const OptionalStr& t);
};

class ImageElem : public ContentHeader {
 public:
  ImageSource source;
  std::optional<Smart<ImageFormat>> format;
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<OptionalStr> alt;
  std::optional<PositiveInt> page;
  std::optional<ImageFit> fit;
  std::optional<Smart<ImageScaling>> scaling;
  std::optional<Smart<IccSource>> icc;
  // Filled in realization from the text language in force; no field.
  std::optional<Locale> locale;

  static constexpr ElementInfo info{"image", "Image", "A raster or vector graphic.", "ImageElem",
                                    "visualize/image/mod"};
  static auto fields() {
    using E = ImageElem;
    return FieldList{
        Required<&E::source>{"source",
                             "A path to an image file or raw bytes making up an image in one of the "
                             "supported formats."},
        Settable<&E::format>{"format",
                             "The image's format. Detected automatically by default; typically only "
                             "needed for raw bytes.",
                             [] { return Smart<ImageFormat>::auto_(); }},
        Settable<&E::width>{"width", "The width of the image.", [] { return Smart<Rel>::auto_(); }},
        Settable<&E::height>{"height", "The height of the image.", [] { return Sizing{}; }},
        Settable<&E::alt>{"alt",
                          "An alternative description of the image, used by assistive technology "
                          "such as screen readers.",
                          [] { return OptionalStr{}; }},
        Settable<&E::page>{"page",
                           "The page number that should be embedded as an image. This only has an "
                           "effect for PDF files.",
                           [] { return PositiveInt{1}; }},
        Settable<&E::fit>{"fit",
                          "How the image should adjust itself to a given area (the area is defined "
                          "by the `width` and `height` fields).",
                          [] { return ImageFit::Cover; }},
        Settable<&E::scaling>{"scaling",
                              "A hint to viewers how they should scale the image; auto leaves the "
                              "choice to the viewer.",
                              [] { return Smart<ImageScaling>::auto_(); }},
        Settable<&E::icc>{"icc",
                          "An ICC profile for the image. With auto, the profile embedded in the "
                          "image, if any, is used.",
                          [] { return Smart<IccSource>::auto_(); }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged,
                                               Capability::FigureBodyKind};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // The word for "figure".
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine, const StyleChain& styles);
  // The fields in order, then the locale; bytes by their cached hashes.
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<ImageElem>();

// The innermost `alt` of the chain, else none.
std::optional<Str> style_get_image_alt(const StyleChain& chain);
// The innermost `icc` of the chain, else auto.
Smart<IccSource> style_get_image_icc(const StyleChain& chain);

}  // namespace orvel::library
