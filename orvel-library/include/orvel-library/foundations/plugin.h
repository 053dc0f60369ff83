// WebAssembly plugins: the function `plugin` with its member `transition`,
// and the call of a plugin function value, which the engine routines hand
// to the value model (Routines::call_plugin).
//
// A plugin function takes byte buffers and gives one byte buffer. Its calls
// are memoized by the function's identity (module bytes, transition hash,
// name) and the buffers' contents, failures included; a call runs on an
// instance taken from the plugin's pool and returns it only on success.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& plugin_function();
const FunctionRecord& plugin_transition_function();

// Every positional argument taken as a buffer, the memoized call, and on
// failure one error at the span of the call; leftovers are the caller's.
SourceResult<Value> call_plugin_func(EngineContext& engine, const PluginFuncRecord& func,
                                     Args& args);

}  // namespace orvel::library
