/*
 * Implements the image element and the values its fields take: casting from script values,
 * converting back, hashing, comparing and printing them. Construction resolves the source, fills
 * the settable fields that need no engine, then takes `icc` by itself because a named profile has
 * to be loaded. Setting styles follows the same path without a source. Name tables link the
 * strings a user writes to enum values by position, and the casts, their descriptions and the
 * conversions back share them. The locale is outside the field list; derive_fields stores it, and
 * hash and debug add it by hand.
 */
#include "orvel-library/visualize/image/image_elem.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

// An explicit instantiation, which gives other translation units a definition to link against.
template const ElementRecord& element_record<ImageElem>();

namespace {

using FieldSeq = std::make_index_sequence<element_detail::kFieldCount<ImageElem>>;
// Positions in ImageElem's field list, used as template arguments, so they must follow any
// reordering there. construct and set walk fields 1 to kIccField - 1, that is 1 to 7, then handle
// `icc`; a field placed after it would be passed over by both.
constexpr size_t kAltField = 4;
constexpr size_t kIccField = 8;

// A row of the tables below. A row's index is cast straight to the matching enum value and back,
// so each table must keep its enum's order. Swapping "png" and "jpg", for instance, would silently
// change the format each string selects.
struct Named {
  std::string_view name;
  std::string_view docs;
};

constexpr Named kExchange[] = {
    {"png", "Raster format for illustrations and transparent graphics."},
    {"jpg", "Lossy raster format suitable for photos."},
    {"gif", "Raster format that is typically used for short animated clips. Orvel can\nload GIFs, but they will become static."},
    {"webp", "Raster format that supports both lossy and lossless compression."},
};
constexpr Named kVector[] = {
    {"svg", "The vector graphics format of the web."},
    {"pdf", "High-fidelity document and graphics format, with focus on exact\nreproduction in print."},
};
constexpr Named kEncodings[] = {
    {"rgb8", "Three 8-bit channels: Red, green, blue."},
    {"rgba8", "Four 8-bit channels: Red, green, blue, alpha."},
    {"luma8", "One 8-bit channel."},
    {"lumaa8", "Two 8-bit channels: Luma and alpha."},
};
constexpr Named kFits[] = {
    {"cover", "The image should completely cover the area (preserves aspect ratio by\ncropping the image only horizontally or vertically). This is the\ndefault."},
    {"contain", "The image should be fully contained in the area (preserves aspect\nratio; doesn't crop the image; one dimension can be narrower than\nspecified)."},
    {"stretch", "The image should be stretched so that it exactly fills the area, even if\nthis means that the image will be distorted (doesn't preserve aspect\nratio and doesn't crop the image)."},
};
constexpr Named kScalings[] = {
    {"smooth", "Scale with a smoothing algorithm such as bilinear interpolation."},
    {"pixelated", "Scale with nearest neighbor or a similar algorithm to preserve the\npixelated look of the image."},
};

// Builds the description from the same table the cast searches, so the strings listed to the user
// and the strings accepted cannot drift apart.
template <size_t N>
CastInfo strings_info(const Named (&names)[N]) {
  std::vector<CastInfo> members;
  for (const Named& n : names) members.push_back(CastInfo::value(Value::str(Str(n.name)), n.docs));
  return CastInfo::union_of(std::move(members));
}

// The index of the string among `names`, if it is one.
template <size_t N>
std::optional<size_t> string_index(const Value& v, const Named (&names)[N]) {
  if (!v.is(ValueKind::Str)) return std::nullopt;
  for (size_t i = 0; i < N; ++i)
    if (v.as_str().view() == names[i].name) return i;
  return std::nullopt;
}

// Reads the encoding, then width and height, and returns at the first failure, so a format is
// handed back only when all three parts are filled. dict_finish runs last, with the full list of
// known keys; a new key has to be added to that list as well as read here.
HintedResult<PixelFormat> cast_pixel_format(Value dict) {
  auto fail = [](Str m) { return support::err(hinted(std::move(m))); };
  PixelFormat out;
  auto encoding = dict_take(dict, "encoding");
  if (!encoding) return fail(std::move(encoding).error());
  auto index = string_index(*encoding, kEncodings);
  if (!index) return support::err(cast_mismatch_error(strings_info(kEncodings), *encoding));
  out.encoding = static_cast<PixelEncoding>(*index);
  // Each pair is copied, but slot is a pointer, so the result lands in `out` itself.
  for (auto [key, slot] : {std::pair{"width", &out.width}, std::pair{"height", &out.height}}) {
    auto v = dict_take(dict, key);
    if (!v) return fail(std::move(v).error());
    LW_TRY(*slot, cast_value_to_u32(*v));
  }
  auto finished = dict_finish(dict, {"encoding", "width", "height"});
  if (!finished) return fail(std::move(finished).error());
  return out;
}

// Prints the length in place of the bytes, which could run to megabytes. Data that is not loaded
// counts as 0.
std::string debug_loaded(const LoadedData& l) {
  std::string out = "Loaded { source: ";
  out += l.from_file() ? "Path(" + std::to_string(l.file.value) + ")" : std::string("Bytes");
  out += ", data: Bytes(" + std::to_string(l.data ? l.data->size() : 0) + ") }";
  return out;
}

// Two null handles are equal, and a null one differs from any other. A shared handle is settled
// without hashing; separate handles are equal when the hashes of their contents are.
bool same_bytes(const Rc<ByteSource>& a, const Rc<ByteSource>& b) {
  if (!a || !b) return !a && !b;
  return a.get() == b.get() || bytes_hash(*a) == bytes_hash(*b);
}

// Requires given.value.custom to be set, which take_named_icc checks before calling. The
// argument's span goes along with the source, and of the loaded result only the bytes are kept.
SourceResult<Rc<ByteSource>> load_icc(const Spanned<Smart<IccSource>>& given, EngineContext& engine) {
  LW_TRY(LoadedData loaded, resolve_load_path(Spanned<LoadSource>{given.value.custom->given, given.span}, engine));
  return loaded.data;
}

// `icc`, loaded when it names a profile.
SourceResult<std::optional<Smart<IccSource>>> take_named_icc(Args& args, EngineContext& engine) {
  LW_TRY(auto given, take_named_spanned<Smart<IccSource>>(args, "icc"));
  // Keeps "not given" apart from an explicit auto: the first is an empty optional, the second a
  // present value without custom, for which nothing is loaded.
  if (!given) return std::optional<Smart<IccSource>>();
  if (given->value.custom) {
    LW_TRY(given->value.custom->bytes, load_icc(*given, engine));
  }
  return std::optional<Smart<IccSource>>(std::move(given->value));
}

// Constructs field I + 1 for each index, leaving field 0 out. The comma fold runs from left to
// right, and once status holds an error the remaining fields are skipped, so the first error is
// the one returned.
template <size_t... I>
SourceResult<void> construct_settable(ImageElem& e, Args& args, std::index_sequence<I...>) {
  SourceResult<void> status;
  ((status.ok() ? (void)(status = element_detail::construct_field<ImageElem, I + 1>(e, args)) : void()), ...);
  return status;
}

// The same walk as construct_settable, stopping at the first error too, but the values go into a
// style list instead of an element.
template <size_t... I>
SourceResult<void> set_settable(Styles& out, Args& args, std::index_sequence<I...>) {
  SourceResult<void> status;
  ((status.ok() ? (void)(status = element_detail::set_field<ImageElem, I + 1>(out, args)) : void()), ...);
  return status;
}

}  // namespace

// ---- Value types ----

bool Cast<ImageSource>::accepts(const Value& v) {
  // Judges by kind alone. Whether a string or dynamic value really names a source is left to
  // load_source_from_value during the cast.
  return v.is(ValueKind::Str) || v.is(ValueKind::Bytes) || v.is(ValueKind::Dyn);
}
HintedResult<ImageSource> Cast<ImageSource>::cast(Value v) {
  LW_TRY(LoadSource s, load_source_from_value(std::move(v)));
  // The loaded part stays empty, as a cast has no engine to read files with. ImageElem::construct
  // builds its source with the resolved data instead.
  return ImageSource{std::move(s), {}};
}
CastInfo Cast<ImageSource>::describe() { return source_arg_input(); }

// Gives back what the user wrote; the loaded bytes are not part of the script value.
Value FieldType<ImageSource>::to_value(const ImageSource& s) { return load_source_value(s.given); }
void FieldType<ImageSource>::hash(DynHasher& h, const ImageSource& s) {
  hash_data_source(s.given, h);
  h.write_u8(s.loaded.from_file() ? 1 : 0);
  h.write_u64(s.loaded.file.value);
  h.write_u64(s.loaded.span);
  // Absent data is hashed as a zero Hash128, so each source makes the same sequence of writes
  // here.
  h.write_hash(s.loaded.data ? bytes_hash(*s.loaded.data) : Hash128{});
}
bool FieldType<ImageSource>::eq(const ImageSource& a, const ImageSource& b) {
  return load_source_equal(a.given, b.given) && a.loaded.file.value == b.loaded.file.value &&
         a.loaded.span == b.loaded.span && same_bytes(a.loaded.data, b.loaded.data);
}
std::string FieldType<ImageSource>::debug(const ImageSource& s) {
  return "Derived { source: " + load_source_debug(s.given) + ", derived: " + debug_loaded(s.loaded) + " }";
}

bool Cast<Smart<IccSource>>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || Cast<ImageSource>::accepts(v);
}
HintedResult<Smart<IccSource>> Cast<Smart<IccSource>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<IccSource>::auto_();
  // Checked before loading, so that a value of the wrong kind is reported with this type's own
  // description, which lists auto beside the source kinds.
  if (!Cast<ImageSource>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(LoadSource s, load_source_from_value(std::move(v)));
  return Smart<IccSource>::of(IccSource{std::move(s), {}});
}
CastInfo Cast<Smart<IccSource>>::describe() { return source_arg_input() + CastInfo::of(ValueKind::Auto); }

Value FieldType<Smart<IccSource>>::to_value(const Smart<IccSource>& s) {
  return s.custom ? load_source_value(s.custom->given) : Value::auto_();
}
void FieldType<Smart<IccSource>>::hash(DynHasher& h, const Smart<IccSource>& s) {
  // The 0 or 1 works as a tag: auto writes only the 0, and a custom profile follows its 1 with the
  // source and the bytes.
  h.write_len(s.custom ? 1 : 0);
  if (!s.custom) return;
  hash_data_source(s.custom->given, h);
  h.write_hash(s.custom->bytes ? bytes_hash(*s.custom->bytes) : Hash128{});
}
bool FieldType<Smart<IccSource>>::eq(const Smart<IccSource>& a, const Smart<IccSource>& b) {
  // With at least one side auto, the two are equal only when both are. Past this line both customs
  // may be dereferenced.
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  return load_source_equal(a.custom->given, b.custom->given) && same_bytes(a.custom->bytes, b.custom->bytes);
}
std::string FieldType<Smart<IccSource>>::debug(const Smart<IccSource>& s) {
  if (!s.custom) return "Auto";
  return "Custom(Derived { source: " + load_source_debug(s.custom->given) + ", derived: Bytes(" +
         std::to_string(s.custom->bytes ? s.custom->bytes->size() : 0) + ") })";
}

CastInfo image_format_cast_info() {
  return cast_info_union(cast_info_union(strings_info(kExchange), CastInfo::of(ValueKind::Dict)),
                         strings_info(kVector));
}

bool is_exchange_format_str(const Value& v) { return string_index(v, kExchange).has_value(); }

// The reverse of cast_pixel_format: it writes the same three keys, so its result can be cast back
// to an equal format. A key renamed in one must be renamed in the other.
Value pixel_format_to_dict(const PixelFormat& f) {
  OrderedMap<Value> map;
  map.insert(Str("encoding"), Value::str(Str(kEncodings[static_cast<size_t>(f.encoding)].name)));
  map.insert(Str("width"), Value::integer(f.width));
  map.insert(Str("height"), Value::integer(f.height));
  return make_dict(std::move(map));
}

bool Cast<Smart<ImageFormat>>::accepts(const Value& v) {
  // Any string passes here, even one that names no format; cast is what turns unknown names away.
  return v.is(ValueKind::Auto) || v.is(ValueKind::Str) || v.is(ValueKind::Dict);
}
HintedResult<Smart<ImageFormat>> Cast<Smart<ImageFormat>>::cast(Value v) {
  using S = Smart<ImageFormat>;
  if (v.is(ValueKind::Auto)) return S::auto_();
  // string_index finds nothing for a value that is not a string, so a dictionary falls through
  // both lookups to its own branch. The two tables share no name, so their order does not affect
  // the result. Only "jpg" is a name here; "jpeg" is known as a file extension but fails this
  // cast.
  if (auto i = string_index(v, kExchange)) return S::of(ImageFormat::of(static_cast<ExchangeFormat>(*i)));
  if (auto i = string_index(v, kVector)) return S::of(ImageFormat::of(static_cast<VectorFormat>(*i)));
  if (v.is(ValueKind::Dict)) {
    LW_TRY(PixelFormat p, cast_pixel_format(std::move(v)));
    return S::of(ImageFormat::of(RasterFormat::of(p)));
  }
  return support::err(cast_mismatch_error(describe(), v));
}
CastInfo Cast<Smart<ImageFormat>>::describe() { return image_format_cast_info() + CastInfo::of(ValueKind::Auto); }

namespace {
// Valid for vector and exchange formats only. A pixel format has no single name, and
// raster.exchange would not describe it, so to_value turns that case into a dictionary before
// calling this.
std::string_view format_name(const ImageFormat& f) {
  if (f.kind == ImageFormat::Kind::Vector) return kVector[static_cast<size_t>(f.vector)].name;
  return kExchange[static_cast<size_t>(f.raster.exchange)].name;
}
}  // namespace

Value FieldType<Smart<ImageFormat>>::to_value(const Smart<ImageFormat>& f) {
  if (!f.custom) return Value::auto_();
  if (f.custom->kind == ImageFormat::Kind::Raster && f.custom->raster.kind == RasterFormat::Kind::Pixel)
    return pixel_format_to_dict(f.custom->raster.pixel);
  return Value::str(Str(format_name(*f.custom)));
}
void FieldType<Smart<ImageFormat>>::hash(DynHasher& h, const Smart<ImageFormat>& f) {
  h.write_len(f.custom ? 1 : 0);
  if (!f.custom) return;
  // Each level writes its kind before its payload. Png and Svg are both index 0 in their tables,
  // and without the kinds they would feed the hasher the same values.
  h.write_len(static_cast<uint64_t>(f.custom->kind));
  if (f.custom->kind == ImageFormat::Kind::Vector) {
    h.write_len(static_cast<uint64_t>(f.custom->vector));
    return;
  }
  const RasterFormat& r = f.custom->raster;
  h.write_len(static_cast<uint64_t>(r.kind));
  if (r.kind == RasterFormat::Kind::Exchange) {
    h.write_len(static_cast<uint64_t>(r.exchange));
  } else {
    h.write_len(static_cast<uint64_t>(r.pixel.encoding));
    h.write_u64(r.pixel.width);
    h.write_u64(r.pixel.height);
  }
}
std::string FieldType<Smart<ImageFormat>>::debug(const Smart<ImageFormat>& f) {
  if (!f.custom) return "Auto";
  // Indexed by enum value like the tables above, so these two arrays must keep the same order as
  // kExchange and kEncodings.
  static constexpr std::string_view kExchangeNames[] = {"Png", "Jpg", "Gif", "Webp"};
  static constexpr std::string_view kEncodingNames[] = {"Rgb8", "Rgba8", "Luma8", "Lumaa8"};
  const ImageFormat& g = *f.custom;
  std::string inner;
  if (g.kind == ImageFormat::Kind::Vector) {
    inner = std::string("Vector(") + (g.vector == VectorFormat::Svg ? "Svg" : "Pdf") + ")";
  } else if (g.raster.kind == RasterFormat::Kind::Exchange) {
    inner = "Raster(Exchange(" + std::string(kExchangeNames[static_cast<size_t>(g.raster.exchange)]) + "))";
  } else {
    const PixelFormat& p = g.raster.pixel;
    inner = "Raster(Pixel(PixelFormat { encoding: " +
            std::string(kEncodingNames[static_cast<size_t>(p.encoding)]) + ", width: " + std::to_string(p.width) +
            ", height: " + std::to_string(p.height) + " }))";
  }
  return "Custom(" + inner + ")";
}

HintedResult<ImageFit> Cast<ImageFit>::cast(Value v) {
  if (auto i = string_index(v, kFits)) return static_cast<ImageFit>(*i);
  return support::err(cast_mismatch_error(describe(), v));
}
CastInfo Cast<ImageFit>::describe() { return strings_info(kFits); }
Value FieldType<ImageFit>::to_value(ImageFit f) { return Value::str(Str(kFits[static_cast<size_t>(f)].name)); }
std::string FieldType<ImageFit>::debug(ImageFit f) {
  // Must stay in step with kFits, since both are indexed by the same enum.
  static constexpr std::string_view kNames[] = {"Cover", "Contain", "Stretch"};
  return std::string(kNames[static_cast<size_t>(f)]);
}

HintedResult<Smart<ImageScaling>> Cast<Smart<ImageScaling>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<ImageScaling>::auto_();
  if (auto i = string_index(v, kScalings)) return Smart<ImageScaling>::of(static_cast<ImageScaling>(*i));
  return support::err(cast_mismatch_error(describe(), v));
}
CastInfo Cast<Smart<ImageScaling>>::describe() { return strings_info(kScalings) + CastInfo::of(ValueKind::Auto); }
Value FieldType<Smart<ImageScaling>>::to_value(const Smart<ImageScaling>& s) {
  return s.custom ? Value::str(Str(kScalings[static_cast<size_t>(*s.custom)].name)) : Value::auto_();
}
void FieldType<Smart<ImageScaling>>::hash(DynHasher& h, const Smart<ImageScaling>& s) {
  h.write_len(s.custom ? 1 : 0);
  if (s.custom) h.write_len(static_cast<uint64_t>(*s.custom));
}
std::string FieldType<Smart<ImageScaling>>::debug(const Smart<ImageScaling>& s) {
  if (!s.custom) return "Auto";
  return *s.custom == ImageScaling::Smooth ? "Custom(Smooth)" : "Custom(Pixelated)";
}

HintedResult<OptionalStr> Cast<OptionalStr>::cast(Value v) {
  // None becomes an OptionalStr without a value, whereas an empty string is kept as a string that
  // is present.
  if (v.is(ValueKind::None)) return OptionalStr{};
  if (!v.is(ValueKind::Str)) return support::err(cast_mismatch_error(describe(), v));
  return OptionalStr{v.as_str()};
}
std::string FieldType<OptionalStr>::debug(const OptionalStr& t) {
  return t.v ? "Some(" + repr_string_literal(t.v->view()) + ")" : "None";
}

// ---- The element ----

SourceResult<Value> ImageElem::construct(EngineContext& engine, Args& args) {
  auto e = make_rc<ImageElem>();
  LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
  // Has to run before the next statement, which moves source.value away.
  LW_TRY(LoadedData loaded, resolve_load_path(source, engine));
  e->source = ImageSource{std::move(source.value), std::move(loaded)};
  LW_TRY_VOID(construct_settable(*e, args, std::make_index_sequence<kIccField - 1>{}));
  LW_TRY(e->icc, take_named_icc(args, engine));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<ImageElem>(), kDetachedSpan);
}

SourceResult<Styles> ImageElem::set(EngineContext& engine, Args& args) {
  Styles out;
  LW_TRY_VOID(set_settable(out, args, std::make_index_sequence<kIccField - 1>{}));
  LW_TRY(auto icc, take_named_icc(args, engine));
  // Without the argument nothing is pushed, so this style list says nothing about `icc`. An
  // explicit auto is pushed like any other value.
  if (icc) element_detail::push_property<ImageElem, kIccField>(out, std::move(*icc), args.span);
  return out;
}

std::string_view ImageElem::local_name(const Lang& lang, const OptRegion& region) {
  // The name is the translation of "figure", not of a word for images.
  return translate_cached(lang, region, "figure");
}

SourceResult<void> ImageElem::derive_fields(Value& elem, EngineContext&, const StyleChain& styles) {
  Locale locale = text_lang_region_in(styles);
  ImageElem& out = static_cast<ImageElem&>(*make_content_unique(elem));
  // The locale takes part in the hash, so a hash stored before this change would be stale. The
  // qualified name is needed because ImageElem's own hash function hides the field of the base.
  out.ContentHeader::hash.clear();
  out.locale = std::move(locale);
  return {};
}

void ImageElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<ImageElem>(c, h, FieldSeq{});
  const auto& locale = static_cast<const ImageElem&>(c).locale;
  // The field walk above does not reach the locale, so it is added here. Language and region are
  // each read only behind a 0 or 1 tag, which keeps a locale without a region distinct from one
  // that has it.
  h.write_len(locale ? 1 : 0);
  if (locale) {
    h.write_str(locale->lang.text());
    h.write_len(locale->region ? 1 : 0);
    if (locale->region) h.write_str(locale->region->text());
  }
}

std::string ImageElem::debug(const ContentHeader& c) {
  std::string out = element_detail::debug<ImageElem>(c, FieldSeq{});
  const auto& locale = static_cast<const ImageElem&>(c).locale;
  // Cuts the closing brace off the generated text so the locale can go inside it, and the return
  // puts it back. This relies on that text ending in exactly these two characters. The region is
  // not printed, though it does count in the hash.
  out.resize(out.size() - 2);  // " }"
  out += ", locale: ";
  out += locale ? "Some(" + std::string(locale->lang.text()) + ")" : "None";
  return out + " }";
}

std::optional<Str> style_get_image_alt(const StyleChain& chain) {
  auto alt = element_detail::lookup<ImageElem, kAltField>(chain);
  // A property that was never set and one set to none both come back as nullopt.
  return alt ? alt->v : std::nullopt;
}

Smart<IccSource> style_get_image_icc(const StyleChain& chain) {
  auto icc = element_detail::lookup<ImageElem, kIccField>(chain);
  // Without a property in the chain the profile reads as auto, just as if auto had been set.
  return icc ? *icc : Smart<IccSource>::auto_();
}

}  // namespace orvel::library
