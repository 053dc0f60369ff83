/*
 * Builds the element that attaches a file to a PDF, and converts its fields to and from user
 * values. Construction takes the path first, resolves it against the file that holds the call,
 * then takes the bytes given in the call or reads them from the world, and last fills the three
 * optional fields. The path is kept both as it was given and as it was resolved; hashing, equality
 * and debug output cover both.
 */
#include "orvel-library/pdf/attach.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/span.h"

namespace orvel::library {

namespace {

struct RelationshipText {
  std::string_view name, debug, docs;
};

// Indexed by the value of `AttachRelationship`, and a row's index is cast back to it, so the order
// must follow the enum.
constexpr std::array<RelationshipText, 4> kRelationships{{
    {"source", "Source", "The PDF document was created from the source file."},
    {"data", "Data", "The file was used to derive a visual presentation in the PDF."},
    {"alternative", "Alternative", "An alternative representation of the document."},
    {"supplement", "Supplement", "Additional resources for the document."},
}};

// The bytes of the path's file, read through the tracked world.
SourceResult<Rc<ByteSource>> read_attached_file(const RootedPath& rooted, SpanBits span, EngineContext& engine) {
  // Package and path together identify the file, so equal paths in two packages stay apart.
  syntax::FileId id = syntax::intern_file_id(syntax::FileKey{rooted.package, rooted.path});
  if (!engine.world) return support::err(error_at(span, "cannot access file system from here"));
  // Going through the tracked call records the read as a dependency of the running computation.
  FileAnswer file = world_file_tracked(*engine.world, id);
  if (!file) return support::err(error_at(span, Str(file.error().text())));
  return std::move(*file);
}

// Parses the fields numbered `I + 2`, as path and data are fields 0 and 1 and `construct` fills
// them itself. With a sequence of three, this covers fields 2, 3 and 4.
template <size_t... I>
SourceResult<void> construct_settable(AttachElem& e, Args& args, std::index_sequence<I...>) {
  // The fold runs left to right and skips the rest once a field has failed, so the first error is
  // the one returned.
  SourceResult<void> status;
  ((status.ok() ? (void)(status = element_detail::construct_field<AttachElem, I + 2>(e, args)) : void()), ...);
  return status;
}

}  // namespace

std::string_view attach_relationship_name(AttachRelationship r) {
  return kRelationships[static_cast<size_t>(r)].name;
}

// None is a valid input and gives an empty relationship; a string must match a table name exactly.
HintedResult<OptionalRelationship> Cast<OptionalRelationship>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalRelationship{};
  if (v.is(ValueKind::Str))
    for (size_t i = 0; i < kRelationships.size(); ++i)
      if (kRelationships[i].name == v.as_str().view()) return OptionalRelationship{static_cast<AttachRelationship>(i)};
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<OptionalRelationship>::describe() {
  std::vector<CastInfo> members;
  for (const RelationshipText& r : kRelationships) members.push_back(CastInfo::value(Value::str(Str(r.name)), r.docs));
  members.push_back(CastInfo::of(ValueKind::None));
  return CastInfo::union_of(std::move(members));
}

Value FieldType<OptionalRelationship>::to_value(const OptionalRelationship& r) {
  return r.v ? Value::str(Str(attach_relationship_name(*r.v))) : Value::none();
}

std::string FieldType<OptionalRelationship>::debug(const OptionalRelationship& r) {
  return r.v ? "Some(" + std::string(kRelationships[static_cast<size_t>(*r.v)].debug) + ")" : "None";
}

bool Cast<AttachPath>::accepts(const Value& v) {
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || dyn_cast<PathValue>(v) != nullptr;
}

// Leaves `derived` empty, since a bare value has no calling file to resolve against. `construct`
// fills it in.
HintedResult<AttachPath> Cast<AttachPath>::cast(Value v) {
  LW_TRY(PathOrStr given, path_or_str_from_value(std::move(v)));
  return AttachPath{std::move(given), Str()};
}

CastInfo Cast<AttachPath>::describe() { return CastInfo::of(ValueKind::Str) + CastInfo::type(Type{&path_type_record()}); }

// Gives back what the user wrote, a string or a path, and not the derived text.
Value FieldType<AttachPath>::to_value(const AttachPath& p) {
  if (const Str* text = std::get_if<Str>(&p.given)) return Value::str(*text);
  return path_value(std::get<RootedPath>(p.given));
}

// Writes the variant index first, so a string and a path with similar text feed different input to
// the hasher. The derived text is included because one relative string can resolve differently in
// two files. Must cover the same parts as `eq`.
void FieldType<AttachPath>::hash(DynHasher& h, const AttachPath& p) {
  h.write_u8(static_cast<uint8_t>(p.given.index()));
  if (const Str* text = std::get_if<Str>(&p.given)) {
    h.write_str(*text);
  } else {
    path_value(std::get<RootedPath>(p.given)).as_dyn()->hash(h);
  }
  h.write_str(p.derived);
}

bool FieldType<AttachPath>::eq(const AttachPath& a, const AttachPath& b) {
  return a.given == b.given && a.derived == b.derived;
}

std::string FieldType<AttachPath>::debug(const AttachPath& p) {
  std::string source;
  if (const Str* text = std::get_if<Str>(&p.given))
    source = "Str(" + repr_string_literal(text->view()) + ")";
  else
    source = "Path(" + PathValue(std::get<RootedPath>(p.given)).debug() + ")";
  return "Derived { source: " + source + ", derived: " + repr_string_literal(p.derived.view()) + " }";
}

// Only bytes are accepted; a string isn't taken as file content.
HintedResult<AttachData> Cast<AttachData>::cast(Value v) {
  if (!v.is(ValueKind::Bytes)) return support::err(cast_mismatch_error(describe(), v));
  return AttachData{v.as_bytes()};
}

void FieldType<AttachData>::hash(DynHasher& h, const AttachData& d) { h.write_hash(bytes_hash(*d.bytes)); }

// The pointer test spares hashing when both sides share one buffer. Otherwise equality rests on
// the content hashes, in line with `hash`.
bool FieldType<AttachData>::eq(const AttachData& a, const AttachData& b) {
  return a.bytes.get() == b.bytes.get() || bytes_hash(*a.bytes) == bytes_hash(*b.bytes);
}

// Prints the size alone, so a buffer of 12 bytes shows as "Bytes(12)".
std::string FieldType<AttachData>::debug(const AttachData& d) {
  return "Bytes(" + std::to_string(d.bytes->bytes().size()) + ")";
}

SourceResult<Value> AttachElem::construct(EngineContext& engine, Args& args) {
  auto e = make_rc<AttachElem>();
  LW_TRY(Spanned<PathOrStr> path, args_expect_path(args));
  // The span of the path argument names the file that relative paths start from. A span tied to no
  // file leaves nothing to resolve against, hence the error.
  std::optional<syntax::FileId> caller = syntax::Span::from_raw(path.span).id();
  if (!caller) return support::err(error_at(path.span, "cannot access file system from here"));
  auto rooted = resolve_rooted_path(path.value, *caller);
  if (!rooted) return support::err(hinted_error_at(path.span, std::move(rooted).error()));
  // Drops the first character of the resolved path, so "/data/table.csv" is stored as
  // "data/table.csv". Resolution must come first, as `path.value` is moved from here.
  e->path = AttachPath{std::move(path.value), Str(std::string_view(rooted->path.text()).substr(1))};
  LW_TRY(std::optional<Value> data, args_expect_bytes(args));
  // Bytes passed in the call win and no file is read, so the path then serves as a name and need
  // not exist. It must still resolve.
  if (data) {
    e->data.bytes = data->as_bytes();
  } else {
    LW_TRY(e->data.bytes, read_attached_file(*rooted, path.span, engine));
  }
  LW_TRY_VOID(construct_settable(*e, args, std::make_index_sequence<3>{}));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<AttachElem>(), kDetachedSpan);
}

std::string AttachElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const AttachElem&>(c);
  // Wraps a set field as "Some(...)" and an unset one as "None", picking the printer from the type
  // inside the optional.
  auto optional = [](const auto& field) {
    using T = std::decay_t<decltype(*field)>;
    return field ? "Some(" + FieldType<T>::debug(*field) + ")" : std::string("None");
  };
  std::string out = "AttachElem { path: ";
  out += FieldType<AttachPath>::debug(e.path);
  out += ", data: ";
  out += FieldType<AttachData>::debug(e.data);
  out += ", relationship: ";
  out += optional(e.relationship);
  out += ", mime_type: ";
  out += optional(e.mime_type);
  out += ", description: ";
  out += optional(e.description);
  out += " }";
  return out;
}

template const ElementRecord& element_record<AttachElem>();

}  // namespace orvel::library
