// The `attach` element of the `pdf` module: a file carried inside the
// exported PDF, listed by readers beside the document. Other exports
// ignore it.
//
// Contract: construction resolves the path against the calling file and,
// unless the bytes are given, reads the file through the tracked World, so
// a bad path or an unreadable file is an error of the call itself. The
// element is `Locatable`; the PDF export finds the placed ones through the
// introspector and embeds each under its resolved path (without the
// leading "/"). `relationship`, `mime-type` and `description` are unset,
// none or a value; realization fills an unset one from the innermost set
// rule, so an explicit none stays none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/pdf/attach_relationship.h"
#include "orvel-library/visualize/image/image_elem.h"

namespace orvel::library {

// "source", "data", "alternative", "supplement".
std::string_view attach_relationship_name(AttachRelationship r);

// None or a relationship.
struct OptionalRelationship {
  std::optional<AttachRelationship> v;
};
template <>
struct Cast<OptionalRelationship> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::None); }
  static HintedResult<OptionalRelationship> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OptionalRelationship> {
  static Value to_value(const OptionalRelationship& r);
  static void hash(DynHasher& h, const OptionalRelationship& r) {
    h.write_u8(r.v ? 1 : 0);
    if (r.v) h.write_u8(static_cast<uint8_t>(*r.v));
  }
  static bool eq(const OptionalRelationship& a, const OptionalRelationship& b) { return a.v == b.v; }
  static std::string debug(const OptionalRelationship& r);
};

// The path as the author gave it and the resolved file's root-relative
// text without its leading "/".
struct AttachPath {
  PathOrStr given;
  Str derived;
};
template <>
struct Cast<AttachPath> {
  static bool accepts(const Value& v);
  // The given path alone; the element's construct resolves it.
  static HintedResult<AttachPath> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<AttachPath> {
  static Value to_value(const AttachPath& p);
  static void hash(DynHasher& h, const AttachPath& p);
  static bool eq(const AttachPath& a, const AttachPath& b);
  static std::string debug(const AttachPath& p);
};

struct AttachData {
  Rc<ByteSource> bytes;
};
template <>
struct Cast<AttachData> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Bytes); }
  static HintedResult<AttachData> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Bytes); }
};
template <>
struct FieldType<AttachData> {
  static Value to_value(const AttachData& d) { return Value::bytes(d.bytes); }
  static void hash(DynHasher& h, const AttachData& d);
  static bool eq(const AttachData& a, const AttachData& b);
  static std::string debug(const AttachData& d);
};

class AttachElem : public ContentHeader {
 public:
  AttachPath path;
  AttachData data;
  std::optional<OptionalRelationship> relationship;
  std::optional<OptionalStr> mime_type;
  std::optional<OptionalStr> description;

  static constexpr ElementInfo info{"attach", "Attach", "A file that will be attached to the output PDF.",
                                    "AttachElem", "pdf/embed"};
  static constexpr std::string_view kKeywords[] = {"embed"};
  static auto fields() {
    using E = AttachElem;
    return FieldList{
        Required<&E::path>{"path",
                           "The path of the file to be attached.\n\nMust always be specified, but is only "
                           "read from if no data is provided\nin the following argument."},
        Required<&E::data>{"data",
                           "Raw file data, optionally.\n\nIf omitted, the data is read from the specified path."},
        Settable<&E::relationship>{"relationship",
                                   "The relationship of the attached file to the document.\n\nIgnored if "
                                   "export doesn't target PDF/A-3.",
                                   [] { return OptionalRelationship{}; }},
        Settable<&E::mime_type>{"mime-type", "The MIME type of the attached file.", [] { return OptionalStr{}; }},
        Settable<&E::description>{"description", "A description for the attached file.",
                                  [] { return OptionalStr{}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // The fields in order, `mime-type` written mime_type.
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<AttachElem>();

}  // namespace orvel::library
