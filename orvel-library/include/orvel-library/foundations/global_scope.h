// The global scope: every name a document can use without an import, in a
// fixed order and under its documentation category.
//
// `build_global_scope` is one straight-line sequence of definitions and
// reads nothing but its arguments. `math` is bound as it is (the global
// `math` and the library's math module are one module), `inputs` becomes
// `sys.inputs` shared, and `build_html_module` is called only for the HTML
// feature. The result is the module "global": 158 names without features,
// 160 with all three. Each call builds new scopes; only `sys.version`'s
// parse is done once per process.
#pragma once

#include "orvel-library/foundations/category.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// Builds the module of the `html` name (the engine routines' operation).
using HtmlModuleBuilder = Value (*)();

// `math`: the finished math module; `inputs`: a dictionary value.
Value build_global_scope(Value math, Value inputs, Features features,
                         HtmlModuleBuilder build_html_module);

}  // namespace orvel::library
