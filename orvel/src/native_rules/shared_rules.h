// The rules of the registry that belong to no element layout: the context
// element's, the refusals of the asset and document elements outside the
// bundle target, the counter display's in the registry's form, and the rule
// that stands for one not built yet.
#pragma once

#include "orvel-library/foundations/native_show_rules.h"

namespace orvel {

using library::EngineContext;
using library::SourceResult;
using library::StyleChain;
using library::Value;

// Calls the context function at the element's location under the chain and
// shows what it returns.
SourceResult<Value> context_show_rule(const Value& elem, EngineContext& engine, StyleChain styles);
SourceResult<Value> counter_display_rule(const Value& elem, EngineContext& engine,
                                         StyleChain styles);
SourceResult<Value> asset_rule(const Value& elem, EngineContext& engine, StyleChain styles);
SourceResult<Value> document_rule(const Value& elem, EngineContext& engine, StyleChain styles);
// Fails with an internal error naming the element.
SourceResult<Value> pending_rule(const Value& elem, EngineContext& engine, StyleChain styles);

}  // namespace orvel
