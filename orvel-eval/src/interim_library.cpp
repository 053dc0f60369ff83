/*
 * Builds a library once, on the first call, with an empty math module and default features, and
 * returns a reference to that same object ever after.
 */
#include "orvel-eval/eval.h"
#include "orvel-library/foundations/global_scope.h"
#include "orvel-library/foundations/module.h"

namespace orvel::eval {

const library::Library& interim_library() {
  static const library::Library lib = [] {
    Value math = library::new_module("math", library::Scope());
    Value global =
        library::build_global_scope(math, library::make_dict(), library::Features(), nullptr);
    return library::make_library(std::move(global), std::move(math));
  }();
  return lib;
}

}  // namespace orvel::eval
