// The typed HTML element functions: one native function per element of the
// typed table (`html.a`, `html.div`, ...), whose named parameters are the
// element's attributes and the globals, each cast by its value type.
//
// Contract: the 112 records are built together once per process, on first
// use, safely under concurrency, and never change afterwards; each record's
// parameter list is built once on its own first use. A call consumes the
// attributes and the body it recognises from the argument list in place and
// leaves everything else for the caller's left-over check. The first failing
// cast ends the call with one error at that argument's value; no element is
// built then.
#pragma once

#include <span>
#include <vector>

#include "data/typed_tables.h"
#include "orvel-library/foundations/func.h"

namespace orvel::html {

// The records in table order (byte order of their tags).
std::span<const library::FunctionRecord* const> typed_element_records();

// The element's attributes, then the globals (accesskey, the aria
// attributes, the others), then `body` unless the element is void.
std::vector<library::ParamInfo> typed_element_params(const TypedTag& tag);

library::SourceResult<library::Value> call_typed_element(const TypedTag& tag,
                                                         library::EngineContext& engine,
                                                         library::Args& args);

// The entry of kTypedAttrs that a named argument of `tag` sets, or -1: the
// element's own attributes first, then the globals.
int find_typed_attr(const TypedTag& tag, std::string_view name);

}  // namespace orvel::html
