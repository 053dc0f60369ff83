#include "memory_world.h"

#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/module.h"

namespace orvel::eval::testing {

syntax::FileId project_file(const std::string& path) {
  auto parsed = syntax::RootRelativePath::parse(path);
  support::expect(parsed.ok(), "a valid test path");
  return syntax::intern_file_id(syntax::FileKey{std::nullopt, *parsed});
}

syntax::FileId MemoryWorld::add(const std::string& path, std::string text) {
  syntax::FileId id = project_file(path);
  std::lock_guard lock(mutex_);
  sources_.insert_or_assign(id.value, syntax::SourceFile::parse(id, std::move(text)));
  if (main_.value == 0) main_ = id;
  return id;
}

library::SourceAnswer MemoryWorld::source(syntax::FileId id) const {
  std::lock_guard lock(mutex_);
  auto it = sources_.find(id.value);
  if (it == sources_.end())
    return support::err(library::FileError{
        library::FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  return it->second;
}

const library::Library& test_library() {
  static const library::Library lib = [] {
    library::Scope scope;
    library::scope_define_value(scope, "abs", Value::func_native(&library::calc_abs()));
    library::scope_define_value(
        scope, "int",
        Value::type(library::Type{&library::type_record_of(library::ValueKind::Int)}));
    library::scope_define_value(scope, "answer", Value::integer(42));
    return library::make_library(library::new_module("global", std::move(scope)),
                                 library::new_module("math", library::Scope()));
  }();
  return lib;
}

}  // namespace orvel::eval::testing
