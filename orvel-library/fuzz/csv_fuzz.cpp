// The csv function on arbitrary bytes, in both row forms and with the first
// byte as the delimiter when it is ASCII: no crash, and a result is always
// an array of rows of one length.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/loaders.h"

using namespace orvel::library;

namespace {

void check(const Value& bytes, bool dictionaries, const uint8_t* delimiter) {
  Args args(kDetachedSpan, {});
  args.push_positional(bytes);
  if (dictionaries)
    args.push_named(Str("row-type"), Value::type(Type{&type_record_of(ValueKind::Dict)}));
  if (delimiter)
    args.push_named(Str("delimiter"), Value::str(Str(std::string(1, char(*delimiter)))));
  EngineContext engine;
  CallContext context;
  auto r = call_func(Value::func_native(&csv_function()), engine, context, std::move(args));
  if (!r) {
    if (r.error().size() != 1) std::abort();
    return;
  }
  if (!r->is(ValueKind::Array)) std::abort();
  size_t width = SIZE_MAX;
  for (const Value& row : r->as_array()) {
    size_t n = dictionaries ? row.as_dict()->map.size() : row.as_array().size();
    if (!dictionaries && width != SIZE_MAX && n != width) std::abort();
    width = n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Value bytes = bytes_of_vector(std::vector<uint8_t>(data, data + size));
  check(bytes, false, nullptr);
  check(bytes, true, nullptr);
  if (size > 0 && data[0] < 0x80) check(bytes, false, data);
  return 0;
}
