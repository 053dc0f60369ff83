// WebAssembly test modules (compiled from tests/fixtures/plugins at build
// time), made distinct by a custom section where a test needs a plugin of
// its own, and calls of plugin functions through the value model.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/plugin/wasm_plugin.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/plugin.h"
#include "orvel-library/foundations/records.h"
#include "support/expect.h"
#include "support/test_paths.h"

namespace orvel::library::testing {

inline std::vector<uint8_t> wasm_fixture(std::string_view name) {
  // Appended in place: GCC 12 takes a chain of + on strings for an
  // out-of-bounds copy at -O1.
  std::string path = support::binary_dir();
  path += "/orvel-library/plugin-fixtures/";
  path += name;
  path += ".wasm";
  std::ifstream in(path, std::ios::binary);
  support::expect(in.good(), "the plugin fixture was compiled");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void push_leb(std::vector<uint8_t>& out, uint64_t n) {
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(n ? (b | 0x80) : b);
  } while (n);
}

// The module with a custom section named `tag` appended: the same code,
// another content, so another plugin.
inline std::vector<uint8_t> tagged(std::vector<uint8_t> wasm, std::string_view tag) {
  std::vector<uint8_t> payload;
  push_leb(payload, tag.size());
  payload.insert(payload.end(), tag.begin(), tag.end());
  wasm.push_back(0);
  push_leb(wasm, payload.size());
  wasm.insert(wasm.end(), payload.begin(), payload.end());
  return wasm;
}

inline Value wasm_bytes(std::vector<uint8_t> wasm) { return bytes_of_vector(std::move(wasm)); }

inline Value buffer(std::string_view s) { return bytes_of_vector({s.begin(), s.end()}); }

// The module value of a fixture; stops when it does not load.
inline Value load_plugin(std::vector<uint8_t> wasm) {
  auto loaded = load_wasm_plugin(byte_vector(std::move(wasm)));
  support::expect(loaded.ok(), "the plugin fixture loads");
  return *loaded;
}

inline Value plugin_member(const Value& module, std::string_view name) {
  const Binding* b = module.as_module()->scope.bindings.find(name);
  support::expect(b != nullptr, "the plugin exports the function");
  return b->value;
}

inline WasmPlugin& plugin_of(const Value& module, std::string_view name) {
  return plugin_state(*plugin_member(module, name).as_func().plugin());
}

inline EngineContext& plugin_engine() {
  static Routines routines = [] {
    Routines r;
    r.call_plugin = &call_plugin_func;
    return r;
  }();
  static EngineContext engine = [] {
    EngineContext e;
    e.routines = &routines;
    return e;
  }();
  return engine;
}

// A smaller execution budget while it lives, so that a test of the budget
// runs in milliseconds.
class SmallBudget {
 public:
  SmallBudget() : saved_(plugin_fuel()) { set_plugin_fuel(1'000'000); }
  ~SmallBudget() { set_plugin_fuel(saved_); }

 private:
  uint64_t saved_;
};

// The call's argument list stands at 100, argument i's value at 10 + i.
inline SourceResult<Value> call_value(const Value& func,
                                      std::vector<std::pair<const char*, Value>> items) {
  Args args(100, {});
  SpanBits i = 0;
  for (auto& [name, v] : items) {
    args.items.push_back(
        Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  CallContext context;
  return call_func(func, plugin_engine(), context, std::move(args));
}

// The bytes as text, or "error: <message> @<span>" per diagnostic.
inline std::string text_of(const SourceResult<Value>& r) {
  if (r) {
    support::expect(r->is(ValueKind::Bytes), "a plugin call gives bytes");
    auto b = r->as_bytes()->bytes();
    return std::string(b.begin(), b.end());
  }
  std::string out;
  for (const Diagnostic& d : r.error()) {
    if (!out.empty()) out += "; ";
    out += "error: " + d.message.str() + " @" + std::to_string(d.span);
  }
  return out;
}

inline std::string call_text(const Value& module, std::string_view name,
                             std::vector<std::string> buffers) {
  std::vector<std::pair<const char*, Value>> items;
  for (const std::string& b : buffers) items.push_back({nullptr, buffer(b)});
  return text_of(call_value(plugin_member(module, name), std::move(items)));
}

}  // namespace orvel::library::testing
