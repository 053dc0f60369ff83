// A method call whose receiver is lent rather than copied into the
// argument list: the caller keeps the receiver alive and unchanged until
// the call returns.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// The call `func(receiver, ..args)`, as if the receiver were put in front of
// the list (args_push_front) and the list given to call_func. A method that
// only reads its receiver and runs no code of the document (`at` and `len`
// of dictionaries and arrays) answers from it where it lies, without a
// count step on it; any other call copies the receiver into the list first,
// so a method that keeps or changes it works on its own reference.
SourceResult<Value> call_method_lent(const Value& func, const Value& receiver,
                                     SpanBits receiver_span, EngineContext& engine,
                                     CallContext& context, Args&& args);

}  // namespace orvel::library
