// Calling the string type's methods in tests: the receiver at span 9, the
// further arguments as native_call.h places them.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "lambdas.h"
#include "orvel-library/foundations/str.h"

namespace orvel::library::testing {

// The code form on one line with strings quoted but not escaped, so that
// combining marks and joiners read as written; errors as outcome() gives them.
inline std::string plain(const Value& v) {
  if (v.is(ValueKind::Str)) return "\"" + v.as_str().str() + "\"";
  if (v.is(ValueKind::Array)) {
    std::string out = "(";
    const auto& items = v.as_array();
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + plain(items[i]);
    return out + (items.size() == 1 ? ",)" : ")");
  }
  if (v.is(ValueKind::Dict)) {
    std::string out = "(";
    for (const auto& e : v.as_dict()->map)
      out += (out.size() > 1 ? ", " : "") + e.key.str() + ": " + plain(e.value);
    return out + ")";
  }
  return repr_string(v);
}
inline std::string plain(const SourceResult<Value>& r) { return r ? plain(*r) : outcome(r); }

inline std::string on_str(std::string_view method, Value self,
                          std::initializer_list<std::pair<const char*, Value>> more = {}) {
  return plain(call_method(str_type_scope(), method, std::move(self), more));
}
inline std::string on_str(std::string_view method, const char* self,
                          std::initializer_list<std::pair<const char*, Value>> more = {}) {
  return on_str(method, Value::str(Str(self)), more);
}
inline Value re(const char* pattern) {
  auto compiled = compile_regex(pattern);
  support::expect(compiled.ok(), "a test pattern compiles");
  return regex_value(std::move(*compiled));
}
inline std::string quoted(const char* s) { return "\"" + std::string(s) + "\""; }

}  // namespace orvel::library::testing
