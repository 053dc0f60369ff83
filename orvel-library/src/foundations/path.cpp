/*
 * Turns the paths, strings and bytes that scripts pass as file sources into typed inputs, and
 * resolves strings to paths rooted in a project or package. Conversion and resolution are separate
 * steps: the *_from_value functions only sort a value into its form, and resolve_rooted_path later
 * needs the id of the file that a string is relative to. The second half gives style properties
 * that hold such sources their value, hash, equality and debug forms, all built on one set of
 * helpers over LoadSource, which holds either bytes or a path or string.
 */
#include "orvel-library/foundations/path.h"

#include <string>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

namespace {

// The leading flag says whether package fields follow, so a project path and the same path inside
// a package feed different input to the hasher.
void feed_rooted(DynHasher& h, const RootedPath& p) {
  h.write_u8(p.package ? 1 : 0);
  if (p.package) {
    h.write_str(p.package->namespace_);
    h.write_str(p.package->name);
    h.write_u64(p.package->version.major);
    h.write_u64(p.package->version.minor);
    h.write_u64(p.package->version.patch);
  }
  h.write_str(p.path.text());
}

CastInfo path_or_str_input() {
  return CastInfo::type(Type{&path_type_record()}) + CastInfo::of(ValueKind::Str);
}

CastInfo load_source_input() {
  return path_or_str_input() + CastInfo::of(ValueKind::Bytes);
}

// Keeps the argument's span beside the converted path, because both the lookup of the enclosing
// file and later errors need it.
HintedResult<Spanned<PathOrStr>> spanned_path(Value v, SpanBits span) {
  LW_TRY(PathOrStr p, path_or_str_from_value(std::move(v)));
  return Spanned<PathOrStr>{std::move(p), span};
}

// The input must hold a string, as std::get throws otherwise. resolve_rooted_path meets this by
// returning early for a rooted path.
std::string given_literal(const PathOrStr& input) {
  return repr_string_literal(std::get<Str>(input).view());
}

struct PathConstruct {
  static constexpr NativeInfo info{
      .name = "path",
      .title = "Construct",
      .docs = "Creates a path from a string.\n\nThe path is resolved against the file in which "
              "it is written, like every path given to a function that loads a file.",
      .qualified_name = "RootedPath::construct",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<Spanned<PathOrStr>, spanned_path, path_or_str_input>{
        "path", "Converts a string or path to a path."}};
  }
  static CastInfo returns() { return CastInfo::type(Type{&path_type_record()}); }
  static SourceResult<Value> call(Call&, Spanned<PathOrStr> path) {
    std::optional<syntax::FileId> file = syntax::Span::from_raw(path.span).id();
    // The file comes from the span of the argument, so a span without a file, or with file id 0,
    // is refused. This happens before the input is looked at, so it applies even to a value that
    // is already a path.
    if (!file || file->value == 0)
      return support::err(error_at(path.span, "cannot access file system from here"));
    auto resolved = resolve_rooted_path(path.value, *file);
    if (!resolved) return support::err(hinted_error_at(path.span, std::move(resolved).error()));
    return path_value(std::move(*resolved));
  }
};

}  // namespace

std::string PathValue::debug() const {
  std::string out;
  if (path.package) out = syntax::package_spec_text(*path.package);
  return out + path.path.text();
}

// Leaves the package out, so paths with the same text in two packages print alike here; debug()
// shows the package.
std::string PathValue::repr() const { return "path(" + repr_string_literal(path.path.text()) + ")"; }

// The cast is unchecked: the caller must have made sure that other is a PathValue.
bool PathValue::eq_same_type(const DynamicValue& other) const {
  return static_cast<const PathValue&>(other).path == path;
}

const TypeRecord& PathValue::type() const { return path_type_record(); }

// The type id goes in before the content, so another dynamic type that feeds the same path data
// still hashes differently.
void PathValue::hash(DynHasher& h) const {
  h.write_hash(kTypeId);
  feed_rooted(h, path);
}

Value path_value(RootedPath p) { return Value::dyn(Rc<DynamicValue>(make_rc<PathValue>(std::move(p)))); }

// The static is built on the first call and lives until the program ends. Type values hold its
// address, so it must stay a single object at a fixed place.
const TypeRecord& path_type_record() {
  static const TypeRecord record{
      "path", "path", "Path",
      "A file path, resolved against the project or the package whose code names it.\n\nA "
      "path that starts with `/` is taken from the root; any other path from the directory of "
      "the file in which it is written.",
      &path_type_constructor};
  return record;
}

// path_type_record takes the address of this function instead of calling it. PathConstruct's
// return type refers back to path_type_record, and calling it during the static's own
// initialisation could re-enter that initialisation.
const FunctionRecord* path_type_constructor() { return &native_record<PathConstruct>(); }

// A rooted path comes back unchanged and the file is not consulted. A string is joined to the
// directory of the file and keeps that file's package: "img.png" named in /chapters/one becomes
// /chapters/img.png in the same project or package.
HintedResult<RootedPath> resolve_rooted_path(const PathOrStr& input, syntax::FileId file) {
  if (const RootedPath* p = std::get_if<RootedPath>(&input)) return *p;
  std::string_view text = std::get<Str>(input).view();
  const syntax::FileKey& key = syntax::lookup_file_id(file);
  // A file at the root itself has no parent; its own path stands in.
  syntax::RootRelativePath dir = key.path.parent().value_or(key.path);
  auto joined = dir.join(text);
  if (joined) return RootedPath{key.package, std::move(*joined)};
  const char* root = key.package ? "package" : "project";
  if (joined.error() == syntax::PathError::EscapesRoot) {
    HintedMessage m = hinted(Str("path `" + given_literal(input) + "` would escape the " + root +
                                 " root"),
                             Str(std::string("cannot access files outside of the ") + root +
                                 " sandbox"));
    // The argument concerns the project root, so the hint is left out when the path was named
    // inside a package.
    if (!key.package) m.push_back(Str("you can adjust the project root with the `--root` argument"));
    return support::err(std::move(m));
  }
  // Any join error other than an escape is reported as a backslash. The hint shows the text with
  // each backslash replaced, so img\a.png is suggested as "img/a.png".
  std::string slashed(text);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  HintedMessage m = hinted(Str("path must not contain a backslash"),
                           Str("use forward slashes instead: `" + repr_string_literal(slashed) + "`"));
  m.push_back(Str("in earlier Orvel versions, backslashes indicated path separators on Windows"));
  m.push_back(Str("this behavior is no longer supported as it is not portable"));
  return support::err(std::move(m));
}

// Only sorts the value: a path value yields its rooted path, while a string or symbol yields text
// that still has to be resolved.
HintedResult<PathOrStr> path_or_str_from_value(Value v) {
  if (const PathValue* p = dyn_cast<PathValue>(v)) return PathOrStr(p->path);
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    return PathOrStr(std::move(text));
  }
  // The value is moved from only inside the branch above, which returns either way, so it is still
  // intact for the error.
  return support::err(cast_mismatch_error(path_or_str_input(), v));
}

// No file id is passed in, so a string, which would need one to be resolved, is a mismatch here.
HintedResult<RootedPath> path_from_value(const Value& v) {
  if (const PathValue* p = dyn_cast<PathValue>(v)) return p->path;
  return support::err(cast_mismatch_error(CastInfo::type(Type{&path_type_record()}), v));
}

HintedResult<LoadSource> load_source_from_value(Value v) {
  if (v.is(ValueKind::Bytes)) return LoadSource(v.as_bytes());
  // Tests the same forms that path_or_str_from_value accepts. Anything else goes to the error
  // below, whose expected types include bytes, rather than to that function's error, which does
  // not list them.
  if (dyn_cast<PathValue>(v) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(PathOrStr p, path_or_str_from_value(std::move(v)));
    return LoadSource(std::move(p));
  }
  return support::err(cast_mismatch_error(load_source_input(), v));
}

// The value is moved out of taken, but its span stays usable for both the error and the result.
SourceResult<Spanned<PathOrStr>> args_expect_path(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("path"));
  auto p = path_or_str_from_value(std::move(taken->value));
  if (!p) return support::err(hinted_error_at(taken->span, std::move(p).error()));
  return Spanned<PathOrStr>{std::move(*p), taken->span};
}

// The tag for success or failure goes in first, so an error and a file's content cannot feed the
// same sequence merely by having equal hashes.
Hash128 hash_file_result(const FileResult& result) {
  Hasher h;
  h.write_len(result.ok() ? 0 : 1);
  if (result.ok()) h.write_hash(bytes_hash(**result));
  else result.error().hash(h);
  return h.finish();
}

// Tags mark which form follows: 1 for bytes, 0 then 1 for a string, 0 then 0 for a rooted path. A
// string is hashed as given, so it differs from the rooted path it would resolve to.
void hash_data_source(const LoadSource& source, DynHasher& h) {
  const auto* bytes = std::get_if<Rc<ByteSource>>(&source);
  h.write_u8(bytes ? 1 : 0);
  if (bytes) {
    h.write_hash(bytes_hash(**bytes));
    return;
  }
  const PathOrStr& p = std::get<PathOrStr>(source);
  const Str* text = std::get_if<Str>(&p);
  h.write_u8(text ? 1 : 0);
  if (text) h.write_str(text->view());
  else feed_rooted(h, std::get<RootedPath>(p));
}

// ---- Data sources in style properties ----

namespace {

// Each id is the first thing written to the hash of its field type, which keeps the two types
// apart when their content matches. Changing one changes the hashes built on it.
constexpr Hash128 kDerivedSourcesId = {0x6465726976656401ULL, 0x536f757263657301ULL};
constexpr Hash128 kOptionalDerivedId = {0x6465726976656402ULL, 0x4f7074696f6e6101ULL};

// Bytes appear only by their count, such as Bytes(12), never by content.
std::string debug_source(const LoadSource& s) {
  if (const auto* b = std::get_if<Rc<ByteSource>>(&s))
    return "Bytes(" + std::to_string((*b)->bytes().size()) + ")";
  const PathOrStr& p = std::get<PathOrStr>(s);
  if (const Str* t = std::get_if<Str>(&p)) return "Path(" + repr_string_literal(t->view()) + ")";
  return "Path(" + PathValue(std::get<RootedPath>(p)).debug() + ")";
}

// Goes back from a source to a script value. A string stays as it was written and is not resolved;
// a source given as a symbol comes back as a string.
Value source_value(const LoadSource& s) {
  if (const auto* b = std::get_if<Rc<ByteSource>>(&s)) return Value::bytes(*b);
  const PathOrStr& p = std::get<PathOrStr>(s);
  if (const Str* t = std::get_if<Str>(&p)) return Value::str(*t);
  return path_value(std::get<RootedPath>(p));
}

bool same_source(const LoadSource& a, const LoadSource& b) {
  // Equal indices guarantee that the std::get calls on b below find the same alternative as in a.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<Rc<ByteSource>>(&a))
    return bytes_equal(**x, *std::get<Rc<ByteSource>>(b));
  return std::get<PathOrStr>(a) == std::get<PathOrStr>(b);
}

// Compares the stored hashes, not the objects' content. Two null pointers are equal, and a null
// never equals an object.
bool same_derived(const Rc<DerivedObject>& a, const Rc<DerivedObject>& b) {
  if (!a || !b) return !a && !b;
  return a->hash == b->hash;
}

}  // namespace

// Only the sources are given back, not what was loaded from them, and a single source still
// becomes an array of one.
Value FieldType<DerivedSources>::to_value(const DerivedSources& d) {
  std::vector<Value> items;
  for (const LoadSource& s : d.source) items.push_back(source_value(s));
  return make_array(std::move(items));
}

// Each list is preceded by its length, so an item cannot shift from one list to the other without
// changing the hash. A null derived object still writes a value, which keeps the items in step
// with the count.
void FieldType<DerivedSources>::hash(DynHasher& h, const DerivedSources& d) {
  h.write_hash(kDerivedSourcesId);
  h.write_len(d.source.size());
  for (const LoadSource& s : d.source) hash_data_source(s, h);
  h.write_len(d.derived.size());
  for (const Rc<DerivedObject>& o : d.derived) h.write_hash(o ? o->hash : Hash128{});
}

bool FieldType<DerivedSources>::eq(const DerivedSources& a, const DerivedSources& b) {
  // Both sizes must match first, since the loops index b by the sizes of a.
  if (a.source.size() != b.source.size() || a.derived.size() != b.derived.size()) return false;
  for (size_t i = 0; i < a.source.size(); ++i)
    if (!same_source(a.source[i], b.source[i])) return false;
  for (size_t i = 0; i < a.derived.size(); ++i)
    if (!same_derived(a.derived[i], b.derived[i])) return false;
  return true;
}

std::string FieldType<DerivedSources>::debug(const DerivedSources& d) {
  std::string out = "Derived { source: OneOrMultiple([";
  for (size_t i = 0; i < d.source.size(); ++i) out += (i ? ", " : "") + debug_source(d.source[i]);
  return out + "]), derived: [" + std::to_string(d.derived.size()) + " loaded] }";
}

Value FieldType<OptionalDerived>::to_value(const OptionalDerived& d) {
  switch (d.state) {
    case OptionalDerived::State::Auto: return Value::auto_();
    case OptionalDerived::State::None: return Value::none();
    // The Set state requires source to be present; it is dereferenced without a check here and in
    // the functions below.
    case OptionalDerived::State::Set: return source_value(*d.source);
  }
  return Value::none();
}

void FieldType<OptionalDerived>::hash(DynHasher& h, const OptionalDerived& d) {
  h.write_hash(kOptionalDerivedId);
  // The two flags encode the state: Auto writes 0 and 1, None writes 1 and 0, Set writes 1 and 1.
  // Only Set has content after them.
  h.write_u8(d.state != OptionalDerived::State::Auto ? 1 : 0);
  h.write_u8(d.state != OptionalDerived::State::None ? 1 : 0);
  if (d.state != OptionalDerived::State::Set) return;
  hash_data_source(*d.source, h);
  h.write_hash(d.derived ? d.derived->hash : Hash128{});
}

bool FieldType<OptionalDerived>::eq(const OptionalDerived& a, const OptionalDerived& b) {
  if (a.state != b.state) return false;
  // Auto and None carry no data to compare, so equal states suffice and source is not touched.
  if (a.state != OptionalDerived::State::Set) return true;
  return same_source(*a.source, *b.source) && same_derived(a.derived, b.derived);
}

std::string FieldType<OptionalDerived>::debug(const OptionalDerived& d) {
  switch (d.state) {
    case OptionalDerived::State::Auto: return "Auto";
    case OptionalDerived::State::None: return "None";
    case OptionalDerived::State::Set:
      return "Derived { source: " + debug_source(*d.source) + ", derived: " +
             (d.derived ? "1 loaded" : "none") + " }";
  }
  return "None";
}

Value load_source_value(const LoadSource& source) { return source_value(source); }
bool load_source_equal(const LoadSource& a, const LoadSource& b) { return same_source(a, b); }
std::string load_source_debug(const LoadSource& source) { return debug_source(source); }

}  // namespace orvel::library
