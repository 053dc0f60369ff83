/*
 * Gives evaluator tests a world held in memory and a small library to run against. Added text is
 * parsed at once and stored under the id of its path; lookups use that id and answer a missing
 * file with an error. A mutex guards the source map in both directions. The library also carries a
 * native that keeps nesting evaluations, for reaching the depth limit.
 */
#include "memory_world.h"

#include <string>

#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::eval::testing {

syntax::FileId project_file(const std::string& path) {
  auto parsed = syntax::RootRelativePath::parse(path);
  support::expect(parsed.ok(), "a valid test path");
  return syntax::intern_file_id(syntax::FileKey{std::nullopt, *parsed});
}

syntax::FileId MemoryWorld::add(const std::string& path, std::string text) {
  syntax::FileId id = project_file(path);
  std::lock_guard lock(mutex_);
  // The same path gives the same id, so adding it again replaces the earlier source.
  sources_.insert_or_assign(id.value, syntax::SourceFile::parse(id, std::move(text)));
  // An id value of 0 means no main file has been chosen. The first file added takes the role and
  // keeps it when others are added or replaced.
  if (main_.value == 0) main_ = id;
  return id;
}

const library::Library& MemoryWorld::library() const { return test_library(); }

library::SourceAnswer MemoryWorld::source(syntax::FileId id) const {
  std::lock_guard lock(mutex_);
  auto it = sources_.find(id.value);
  // The error carries the path text looked up from the id, so a failed lookup can name the file.
  if (it == sources_.end())
    return support::err(library::FileError{
        library::FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  return it->second;
}

namespace {

// nest(n): one level deeper on the route, as a closure call goes, then the
// string "nest(n + 1)" evaluated there; it ends only at the depth limit.
struct Nest {
  static constexpr library::NativeInfo info{
      .name = "nest",
      .title = "Nest",
      .docs = "Calls itself one level deeper through an evaluated string.",
      .qualified_name = "nest",
  };
  static auto params() { return std::tuple{library::Positional<int64_t>{"depth"}}; }
  static library::CastInfo returns() { return library::CastInfo::any(); }
  static SourceResult<Value> call(library::Call& call, int64_t depth) {
    library::NestingRoute level(call.engine.route, std::nullopt, 1);
    // The level, its handle and the copied context live in this stack frame, and the nested
    // evaluation runs inside it, so the pointer in `inner.route` stays valid until that returns.
    // The caller's own context keeps its route.
    utils::Tracked<library::NestingRoute> handle(level);
    library::EngineContext inner = call.engine;
    inner.route = &handle;
    // A depth of 0 evaluates "nest(1)", which evaluates "nest(2)" in turn.
    std::string text = "nest(" + std::to_string(depth + 1) + ")";
    return call.engine.routines->eval_string(inner, call.context, text, library::kDetachedSpan,
                                             static_cast<uint8_t>(EvalMode::Code),
                                             library::Scope());
  }
};

}  // namespace

const library::Library& test_library() {
  // Built once and shared by every world. The math scope is empty, so a test that needs math names
  // must bring another library.
  static const library::Library lib = [] {
    library::Scope scope;
    library::scope_define_value(scope, "abs", Value::func_native(&library::calc_abs()));
    library::scope_define_value(
        scope, "int",
        Value::type(library::Type{&library::type_record_of(library::ValueKind::Int)}));
    library::scope_define_value(scope, "answer", Value::integer(42));
    library::define_native(scope, "nest", library::native_record<Nest>());
    return library::make_library(library::new_module("global", std::move(scope)),
                                 library::new_module("math", library::Scope()));
  }();
  return lib;
}

}  // namespace orvel::eval::testing
