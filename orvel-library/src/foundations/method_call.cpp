#include "orvel-library/foundations/method_call.h"

#include <array>

#include "foundations/array_methods.h"
#include "foundations/receiver_in_place.h"
#include "orvel-library/foundations/access.h"

namespace orvel::library {

namespace {

struct MethodCallLent {
  const FunctionRecord* record;
  LentMethod call;
};

// Made with the library's other statics, so that a call reads it without a
// first-use check; a call made before it finds no entry and copies its
// receiver, which is always sound.
const std::array<MethodCallLent, 4> kMethodCallLent{{
    {&dict_at_record(), &dict_at_lent},
    {&array_at(), &array_at_lent},
    {&dict_len_record(), &dict_len_lent},
    {&array_len(), &array_len_lent},
}};

}  // namespace

SourceResult<Value> call_method_copying_receiver(const Value& func, const Value& receiver,
                                                 SpanBits receiver_span, EngineContext& engine,
                                                 CallContext& context, Args& rest) {
  args_push_front(rest, receiver_span, receiver);
  return call_func(func, engine, context, std::move(rest));
}

SourceResult<Value> call_method_lent(const Value& func, const Value& receiver,
                                     SpanBits receiver_span, EngineContext& engine,
                                     CallContext& context, Args&& args) {
  FuncRef f = func.as_func();
  // Only dictionaries and arrays have methods that read in place.
  if (f.kind == FuncKind::Native &&
      (receiver.is(ValueKind::Dict) || receiver.is(ValueKind::Array))) {
    for (const MethodCallLent& m : kMethodCallLent)
      if (m.record == f.native())
        return m.call(func, receiver, receiver_span, engine, context, args);
  }
  return call_method_copying_receiver(func, receiver, receiver_span, engine, context, args);
}

}  // namespace orvel::library
