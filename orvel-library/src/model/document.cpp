/*
 * Builds document elements from call arguments and converts their fields between script values and
 * typed data. The Cast specialisations check and convert incoming values, while the FieldType ones
 * turn stored fields into values, hashes, equality results and debug text. construct reads the
 * path first, then the named arguments, then the body; show_styles later turns the fields that
 * were given into style properties for the same element type. Output formats go through one table
 * that casting, describing and printing share.
 */
#include "orvel-library/model/document.h"

#include "orvel-library/model/bundle_path.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

// The record's address identifies the element type, and own_property stores it in the properties
// it makes.
template const ElementRecord& element_record<DocumentElem>();

namespace {

struct FormatName {
  OutputFormat format;
  std::string_view name;
  std::string_view docs;
};
// Auto has no row here, so to_value and debug treat a failed lookup as Auto. describe reads row 0
// before its loop, which means the table must keep at least one row.
constexpr FormatName kFormats[] = {
    {OutputFormat::Pdf, "pdf",
     "High-fidelity document and graphics format, with focus on exact\nreproduction in print."},
    {OutputFormat::Png, "png", "Raster format for illustrations and transparent graphics."},
    {OutputFormat::Svg, "svg", "The vector graphics format of the web."},
    {OutputFormat::Html, "html", "The document format of the web."},
};

// T is deduced from the argument, so callers pass the unwrapped optional and the property then
// holds the plain field type instead of an optional.
template <class T>
Property own_property(uint8_t field, const T& value) {
  Property p;
  p.element = &element_record<DocumentElem>();
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<T>>(value));
  return p;
}

}  // namespace

HintedResult<OutputFormat> Cast<OutputFormat>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return OutputFormat::Auto;
  // Names match exactly and with case: "pdf" gives Pdf, while "PDF" falls through to the mismatch
  // error.
  if (v.is(ValueKind::Str))
    for (const FormatName& f : kFormats)
      if (v.as_str().view() == f.name) return f.format;
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<OutputFormat>::describe() {
  // The first row seeds the sum, which is why the loop starts at 1.
  CastInfo info = CastInfo::value(Value::str(Str(kFormats[0].name)), kFormats[0].docs);
  for (size_t i = 1; i < std::size(kFormats); ++i)
    info = info + CastInfo::value(Value::str(Str(kFormats[i].name)), kFormats[i].docs);
  return info + CastInfo::of(ValueKind::Auto);
}

Value FieldType<OutputFormat>::to_value(OutputFormat f) {
  for (const FormatName& n : kFormats)
    if (n.format == f) return Value::str(Str(n.name));
  return Value::auto_();
}

std::string FieldType<OutputFormat>::debug(OutputFormat f) {
  for (const FormatName& n : kFormats)
    if (n.format == f) return std::string(n.name);
  return "Auto";
}

bool Cast<OptionalText>::accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }

HintedResult<OptionalText> Cast<OptionalText>::cast(Value v) {
  // None is answered before accepts runs, so it never reaches the content conversion.
  if (v.is(ValueKind::None)) return OptionalText{};
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  return OptionalText{std::move(content)};
}

CastInfo Cast<OptionalText>::describe() {
  return CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Content);
}

void FieldType<OptionalText>::hash(DynHasher& h, const OptionalText& t) { hash_value_dyn(h, t.v); }
bool FieldType<OptionalText>::eq(const OptionalText& a, const OptionalText& b) {
  return value_equal(a.v, b.v);
}
std::string FieldType<OptionalText>::debug(const OptionalText& t) {
  return FieldType<Value>::debug(t.v);
}

// A lone string becomes a list of one. An array must hold strings only: the first other item fails
// the whole cast, and the error is about that item, not the array.
HintedResult<StrList> Cast<StrList>::cast(Value v) {
  StrList list;
  if (v.is(ValueKind::Str)) {
    list.items.push_back(v.as_str());
    return list;
  }
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(describe(), v));
  for (const Value& item : v.as_array()) {
    if (!item.is(ValueKind::Str))
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Str), item));
    list.items.push_back(item.as_str());
  }
  return list;
}

CastInfo Cast<StrList>::describe() {
  return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Array);
}

// The result is an array even when the list came from a single string, so "a" reads back as an
// array with one entry.
Value FieldType<StrList>::to_value(const StrList& l) {
  EcoVec<Value> items;
  for (const Str& s : l.items) items.push_back(Value::str(s));
  return Value::array(std::move(items));
}

void FieldType<StrList>::hash(DynHasher& h, const StrList& l) {
  // Writing the count first marks where the list ends among the other data fed to the same hasher.
  h.write_u64(l.items.size());
  for (const Str& s : l.items) h.write_str(s.view());
}

std::string FieldType<StrList>::debug(const StrList& l) {
  return FieldType<Value>::debug(to_value(l));
}

HintedResult<DocumentDate> Cast<DocumentDate>::cast(Value v) {
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  // The value is stored as it came, so auto, none and a datetime can still be told apart by their
  // kind.
  return DocumentDate{std::move(v)};
}

CastInfo Cast<DocumentDate>::describe() {
  return CastInfo::of(ValueKind::Auto) + CastInfo::of(ValueKind::None) +
         CastInfo::of(ValueKind::Datetime);
}

void FieldType<DocumentDate>::hash(DynHasher& h, const DocumentDate& d) { hash_value_dyn(h, d.v); }
bool FieldType<DocumentDate>::eq(const DocumentDate& a, const DocumentDate& b) {
  return value_equal(a.v, b.v);
}
std::string FieldType<DocumentDate>::debug(const DocumentDate& d) {
  return FieldType<Value>::debug(d.v);
}

SourceResult<Value> DocumentElem::construct(EngineContext&, Args& args) {
  DocumentElem doc;
  LW_TRY(BundlePath path, parse_bundle_path(args));
  doc.path = std::move(path.text);
  LW_TRY(doc.format, args.take_named<OutputFormat>("format"));
  LW_TRY(doc.title, args.take_named<OptionalText>("title"));
  LW_TRY(doc.author, args.take_named<StrList>("author"));
  LW_TRY(doc.description, args.take_named<OptionalText>("description"));
  LW_TRY(doc.keywords, args.take_named<StrList>("keywords"));
  LW_TRY(doc.date, args.take_named<DocumentDate>("date"));
  LW_TRY(std::optional<ContentValue> body, args.take_positional<ContentValue>());
  // The body is the one argument checked for absence here; a named argument that is left out just
  // leaves its optional field empty.
  if (!body) return support::err(args.missing_argument_error("body"));
  doc.body = std::move(*body);
  return make_content(std::move(doc));
}

// Only fields that were given produce a style, so an omitted one adds nothing that could cover an
// outer setting. The numbers 1 to 6 are field indices of DocumentElem and must follow its field
// order, or a value would be filed under another field.
Styles DocumentElem::show_styles(const ContentRef& elem, const StyleChain&) {
  const auto& doc = static_cast<const DocumentElem&>(*elem.header);
  Styles out;
  if (doc.format) out.push_back(Style(own_property(1, *doc.format)));
  if (doc.title) out.push_back(Style(own_property(2, *doc.title)));
  if (doc.author) out.push_back(Style(own_property(3, *doc.author)));
  if (doc.description) out.push_back(Style(own_property(4, *doc.description)));
  if (doc.keywords) out.push_back(Style(own_property(5, *doc.keywords)));
  if (doc.date) out.push_back(Style(own_property(6, *doc.date)));
  return out;
}

}  // namespace orvel::library
