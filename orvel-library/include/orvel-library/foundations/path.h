// The path type: a file path already resolved against a root (the project
// or one package), the rule that resolves a path text against the file whose
// code names it, the casts that take paths and load sources out of values,
// and the hashes of file-load results and data sources.
//
// Contract: resolution reads no file; every loading function of the library
// and the evaluator's imports resolve their path argument here, so path
// values and path strings name files by the same rules. A resolved path
// starts with "/", has no empty, "." or ".." components and never leaves
// its root.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/file_error.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"
#include "orvel-syntax/file_id.h"

namespace orvel::library {

struct RootedPath {
  std::optional<syntax::PackageSpecification> package;  // nothing: the project
  syntax::RootRelativePath path;
  friend bool operator==(const RootedPath&, const RootedPath&) = default;
};

class PathValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x7061746800000001ULL, 0x526f6f7465645061ULL};
  explicit PathValue(RootedPath p) : path(std::move(p)) {}
  // The root-relative text, after "@ns/name:x.y.z" for a package root.
  std::string debug() const override;
  // "path(" + the root-relative text as a string literal + ")".
  std::string repr() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
  const RootedPath path;
};

Value path_value(RootedPath p);
const TypeRecord& path_type_record();
const FunctionRecord* path_type_constructor();

// What a path parameter takes before resolution: a path as it is, or a text.
using PathOrStr = std::variant<RootedPath, Str>;
// What a loading function takes: a path or text, or the bytes themselves.
using LoadSource = std::variant<PathOrStr, Rc<ByteSource>>;

HintedResult<RootedPath> resolve_rooted_path(const PathOrStr& input, syntax::FileId file);

// A path value, or a string or symbol as its text.
HintedResult<PathOrStr> path_or_str_from_value(Value v);
HintedResult<RootedPath> path_from_value(const Value& v);
// Paths, strings and symbols become a path or text, bytes stay bytes.
HintedResult<LoadSource> load_source_from_value(Value v);
// The first positional argument as a path or text, with its value's span.
SourceResult<Spanned<PathOrStr>> args_expect_path(Args& args);

using FileResult = support::Result<Rc<ByteSource>, FileError>;
// For the memo cache: the bytes enter by their cached content hash, so a
// file is never read twice for its hash.
Hash128 hash_file_result(const FileResult& result);
void hash_data_source(const LoadSource& source, DynHasher& h);
// The source as the user gave it: the bytes, the text or the path value.
Value load_source_value(const LoadSource& source);
// Bytes by content, texts by text, paths by their file key.
bool load_source_equal(const LoadSource& a, const LoadSource& b);
// "Bytes(n)" or "Path(...)".
std::string load_source_debug(const LoadSource& source);

// ---- Data sources in style properties ----

// Something loaded from a data source, with its hash computed once.
class DerivedObject : public RcObject {
 public:
  virtual ~DerivedObject() = default;
  Hash128 hash;
};

// The sources of a field and what was loaded from them.
struct DerivedSources {
  std::vector<LoadSource> source;
  std::vector<Rc<DerivedObject>> derived;
};
// One source that may also be unset, automatically or by none.
struct OptionalDerived {
  enum class State : uint8_t { Auto, None, Set } state = State::Auto;
  std::optional<LoadSource> source;    // Set
  Rc<DerivedObject> derived;           // Set
};

template <>
struct FieldType<DerivedSources> {
  static Value to_value(const DerivedSources& d);
  static void hash(DynHasher& h, const DerivedSources& d);
  static bool eq(const DerivedSources& a, const DerivedSources& b);
  static std::string debug(const DerivedSources& d);
};
template <>
struct FieldType<OptionalDerived> {
  static Value to_value(const OptionalDerived& d);
  static void hash(DynHasher& h, const OptionalDerived& d);
  static bool eq(const OptionalDerived& a, const OptionalDerived& b);
  static std::string debug(const OptionalDerived& d);
};

}  // namespace orvel::library
