// The document element: the target of the set rules that give a document
// its metadata (title, authors, description, keywords, date), and the
// element that adds one output file to a bundle.
//
//   #set document(title: [The Salt Road], author: "A. Writer")
//
// Contract: `author` and `keywords` read back as arrays of strings (one
// string becomes an array of one); a title or description is none or
// content. The metadata reaches the laid-out document through
// `document_info_from_styles`, which reads these fields by name.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

// The file format of a bundle document; auto leaves it to the path.
enum class OutputFormat : uint8_t { Auto, Pdf, Png, Svg, Html };

template <>
struct Cast<OutputFormat> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Auto); }
  static HintedResult<OutputFormat> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OutputFormat> {
  static Value to_value(OutputFormat f);
  static void hash(DynHasher& h, OutputFormat f) { h.write_u8(static_cast<uint8_t>(f)); }
  static bool eq(OutputFormat a, OutputFormat b) { return a == b; }
  static std::string debug(OutputFormat f);
};

// None or content; a string or symbol is taken as text.
struct OptionalText {
  Value v;  // none or content
};
template <>
struct Cast<OptionalText> {
  static bool accepts(const Value& v);
  static HintedResult<OptionalText> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OptionalText> {
  static Value to_value(const OptionalText& t) { return t.v; }
  static void hash(DynHasher& h, const OptionalText& t);
  static bool eq(const OptionalText& a, const OptionalText& b);
  static std::string debug(const OptionalText& t);
};

// One string or an array of strings.
struct StrList {
  std::vector<Str> items;
};
template <>
struct Cast<StrList> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Array); }
  static HintedResult<StrList> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<StrList> {
  static Value to_value(const StrList& l);
  static void hash(DynHasher& h, const StrList& l);
  static bool eq(const StrList& a, const StrList& b) { return a.items == b.items; }
  static std::string debug(const StrList& l);
};

// Auto, none or a datetime.
struct DocumentDate {
  Value v;
};
template <>
struct Cast<DocumentDate> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || v.is(ValueKind::None) || v.is(ValueKind::Datetime);
  }
  static HintedResult<DocumentDate> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<DocumentDate> {
  static Value to_value(const DocumentDate& d) { return d.v; }
  static void hash(DynHasher& h, const DocumentDate& d);
  static bool eq(const DocumentDate& a, const DocumentDate& b);
  static std::string debug(const DocumentDate& d);
};

class DocumentElem : public ContentHeader {
 public:
  Str path;
  std::optional<OutputFormat> format;
  std::optional<OptionalText> title;
  std::optional<StrList> author;
  std::optional<OptionalText> description;
  std::optional<StrList> keywords;
  std::optional<DocumentDate> date;
  ContentValue body;

  static constexpr ElementInfo info{
      "document", "Document", "Manages metadata and is used to add a document file to a bundle.",
      "DocumentElem", "model/document"};
  static auto fields() {
    using E = DocumentElem;
    return FieldList{
        Required<&E::path>{"path", "The path of the document file within the bundle."},
        Settable<&E::format>{"format", "The document's format.", [] { return OutputFormat::Auto; }},
        Settable<&E::title>{"title", "The document's title.", [] { return OptionalText{}; }},
        Settable<&E::author>{"author", "The document's authors.", [] { return StrList{}; }},
        Settable<&E::description>{"description", "The document's description.",
                                  [] { return OptionalText{}; }},
        Settable<&E::keywords>{"keywords", "The document's keywords.", [] { return StrList{}; }},
        Settable<&E::date>{"date", "The document's creation date.",
                           [] { return DocumentDate{Value::auto_()}; }},
        Required<&E::body>{"body", "The document's content."}};
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // The fields set on the element itself, as properties in force in its body.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
};
extern template const ElementRecord& element_record<DocumentElem>();

}  // namespace orvel::library
