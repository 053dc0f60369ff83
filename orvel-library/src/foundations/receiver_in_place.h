// The methods that answer from a lent receiver where it lies.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// A method's whole call with its receiver lent (see call_method_lent): the
// answer read straight from the receiver when the list is the plain one (a
// present key, an index in range); any other list (a default, a missing
// key, a wrong kind) goes to call_method_copying_receiver, for the method's
// ordinary errors. Such a read runs no code of the document.
using LentMethod = SourceResult<Value> (*)(const Value& func, const Value& receiver,
                                           SpanBits receiver_span, EngineContext& engine,
                                           CallContext& context, Args& rest);

// The call with the receiver copied in front of the list.
SourceResult<Value> call_method_copying_receiver(const Value& func, const Value& receiver,
                                                 SpanBits receiver_span, EngineContext& engine,
                                                 CallContext& context, Args& rest);

const FunctionRecord& dict_len_record();
const FunctionRecord& dict_at_record();
SourceResult<Value> dict_len_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                  EngineContext& engine, CallContext& context, Args& rest);
SourceResult<Value> dict_at_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                 EngineContext& engine, CallContext& context, Args& rest);

// With array_len() and array_at() of array_methods.h.
SourceResult<Value> array_len_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                   EngineContext& engine, CallContext& context, Args& rest);
SourceResult<Value> array_at_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                  EngineContext& engine, CallContext& context, Args& rest);

}  // namespace orvel::library
