/*
 * Assembles a library from the math module, the global scope, the built-in show rules and the
 * engine's routines. Two shared libraries, one with default features and one with Html added, are
 * each built on first use and then handed out by reference.
 */
#include "orvel/standard_library.h"

#include "math_module.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/global_scope.h"
#include "orvel/native_rules.h"
#include "orvel/routines.h"

namespace orvel {

library::Library build_standard_library(library::Features features) {
  const library::Routines& routines = engine_routines();
  library::Value math = build_math_module();
  library::Value global = library::build_global_scope(math, library::make_dict(), features,
                                                      routines.html_module);
  // Both values are given up here, so the global scope, which needs `math`, has to be built first.
  library::Library lib = library::make_library(std::move(global), std::move(math));
  lib.show_rules = &builtin_show_rules();
  lib.routines = &routines;
  return lib;
}

const library::Library& standard_library() {
  static const library::Library lib = build_standard_library();
  return lib;
}

const library::Library& html_standard_library() {
  static const library::Library lib =
      build_standard_library(library::Features().with(library::Feature::Html));
  return lib;
}

}  // namespace orvel
