/*
 * Checks how WebAssembly plugins are loaded from bytes or files, cached, metered and turned into
 * new modules by a transition. Loader calls go through the argument checks and print the position
 * of an error as `@argN`, while load_plugin goes straight to the module. Plugins are shared by
 * content, so tests that count compilations or change plugin state tag their fixture to get a
 * plugin of their own. Some modules are assembled byte by byte here because their code is
 * generated in a loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../loading/loading_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "plugin_fixture.h"

namespace orvel::library {
namespace {

using namespace testing;
using namespace std::string_literals;

// Keeps the scope's iteration order, so comparisons check the order of the names as well as the
// names.
std::vector<std::string> scope_names(const Value& module) {
  std::vector<std::string> out;
  for (const auto& e : module.as_module()->scope.bindings) out.push_back(e.key.str());
  return out;
}

// A module of one function (no parameters, one i32 result) with the given
// code, exported as "f" beside its memory.
std::vector<uint8_t> module_with_body(const std::vector<uint8_t>& code) {
  std::vector<uint8_t> out = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00};
  // Writes the id, the body's length as LEB128 and then the body. The length is measured, so
  // bodies of any size work. Sections must be added in ascending id order, as the format demands.
  auto section = [&](uint8_t id, const std::vector<uint8_t>& body) {
    out.push_back(id);
    push_leb(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
  };
  section(1, {0x01, 0x60, 0x00, 0x01, 0x7f});
  section(3, {0x01, 0x00});
  section(5, {0x01, 0x00, 0x01});
  section(7, {0x02, 0x06, 'm', 'e', 'm', 'o', 'r', 'y', 0x02, 0x00, 0x01, 'f', 0x00, 0x00});
  std::vector<uint8_t> body = {0x00};  // no locals
  body.insert(body.end(), code.begin(), code.end());
  // The function's closing byte is added here, so callers leave it off their code. It must come
  // before the size is written, which counts it.
  body.push_back(0x0b);
  std::vector<uint8_t> code_section = {0x01};
  push_leb(code_section, body.size());
  code_section.insert(code_section.end(), body.begin(), body.end());
  section(10, code_section);
  return out;
}

TEST(PluginLoad, FailuresStandAtTheSource) {
  struct Case {
    std::vector<uint8_t> wasm;
    std::string want;
  };
  // Opens 100000 blocks, closes them all and then supplies the result, so the depth is the only
  // thing wrong: it is far above the limit of 2000 named in the expected message.
  std::vector<uint8_t> nested;
  for (int i = 0; i < 100000; ++i) nested.insert(nested.end(), {0x02, 0x40});
  nested.insert(nested.end(), 100000, 0x0b);
  nested.insert(nested.end(), {0x41, 0x00});
  const Case cases[] = {
      {{'n', 'o', 't', ' ', 'w', 'a', 's', 'm'},
       "error: failed to load WebAssembly module (bad magic value at offset 0x4) @arg0"},
      {wasm_fixture("no_memory"), "error: plugin does not export its memory @arg0"},
      {wasm_fixture("wasi_import"),
       "error: unknown import: `wasi_snapshot_preview1::fd_write` has not been defined @arg0"},
      {wasm_fixture("big_memory"),
       "error: failed to load WebAssembly module (memory of 5000 pages exceeds the limit of 4096 "
       "pages) @arg0"},
      // Nesting deep enough to overflow a recursive walk is refused.
      {module_with_body(nested),
       "error: failed to load WebAssembly module (blocks nested deeper than 2000 levels) @arg0"},
  };
  Loader loader;
  for (const Case& c : cases)
    EXPECT_EQ(loader.run(plugin_function(), {{nullptr, wasm_bytes(c.wasm)}}), c.want);
  // This module fails while it is being loaded, because loading already creates the first instance
  // and so runs its start code.
  std::string start = loader.run(plugin_function(), {{nullptr, wasm_bytes(wasm_fixture("start_trap"))}});
  EXPECT_NE(start.find("unreachable"), std::string::npos) << start;
  // With no argument to point at, the error takes the span of the call, which the loader gives for
  // an empty argument list.
  EXPECT_EQ(loader.run(plugin_function(), {}), "error: missing argument: source @" +
                                                   std::to_string(loader.args({}).span));
  // Leftovers are rejected before the file is read (it does not exist).
  EXPECT_EQ(loader.run(plugin_function(), {{nullptr, Value::str(Str("absent.wasm"))},
                                           {"x", Value::integer(1)}}),
            "error: unexpected argument: x @arg1");
}

TEST(PluginLoad, EqualContentIsOnePluginAndErrorsAreKept) {
  Loader loader;
  std::vector<uint8_t> wasm = tagged(wasm_fixture("echo"), "file");
  loader.world.add("/echo.wasm", std::string(wasm.begin(), wasm.end()));
  // The counter also includes compilations by other tests, so only the difference counts.
  uint64_t before = plugin_compile_count();
  auto from_file = loader.call(plugin_function(), {{nullptr, Value::str(Str("echo.wasm"))}});
  auto from_bytes = loader.call(plugin_function(), {{nullptr, wasm_bytes(wasm)}});
  ASSERT_TRUE(from_file.ok() && from_bytes.ok());
  // The file is compiled and the equal bytes then find the finished plugin, hence one compilation
  // for two loads.
  EXPECT_EQ(plugin_compile_count() - before, 1u);
  // Compares addresses: both modules must refer to one plugin object, and so share its pool.
  EXPECT_EQ(&plugin_of(*from_file, "echo"), &plugin_of(*from_bytes, "echo"));
  EXPECT_TRUE(value_equal(plugin_member(*from_file, "echo"), plugin_member(*from_bytes, "echo")));

  std::vector<uint8_t> broken = {0x00, 0x61, 0x73, 0x6d, 0x02};
  before = plugin_compile_count();
  std::string first = loader.run(plugin_function(), {{nullptr, wasm_bytes(broken)}});
  EXPECT_EQ(loader.run(plugin_function(), {{nullptr, wasm_bytes(broken)}}), first);
  // The failed attempt counts as one compilation and its error is cached, so the second run
  // repeats the text without trying again.
  EXPECT_EQ(plugin_compile_count() - before, 1u);
}

TEST(PluginLoad, ScopeBindsFunctionExportsByName) {
  Value module = load_plugin(wasm_fixture("exports_ba"));
  EXPECT_FALSE(module.module_has_name());
  // The memory must be exported for the load to succeed, yet it is missing here: only functions
  // are bound.
  EXPECT_EQ(scope_names(module), (std::vector<std::string>{"a", "b"}));
  // The first instance waits in the pool.
  EXPECT_EQ(plugin_of(module, "a").pool_size(), 1u);
  // The transition function is reached through the scope of the plugin function itself.
  EXPECT_NE(plugin_function().scope().bindings.find("transition"), nullptr);
}

TEST(PluginLoad, LongLoopBodiesSpendTheBudgetByTheirLength) {
  // One tick per loop header would let this body of 20000 instructions run
  // as many times as the budget has ticks; charged by its length it stops
  // as soon as the budget's worth of instructions ran.
  std::vector<uint8_t> code = {0x03, 0x40};
  for (int i = 0; i < 10000; ++i) code.insert(code.end(), {0x41, 0x01, 0x1a});  // i32.const 1, drop
  code.insert(code.end(), {0x0c, 0x00, 0x0b, 0x41, 0x00});
  // The budget is 1,000,000, so a body of 20000 instructions gets through about 50 passes. It has
  // to be lowered before the call and is restored when the test ends.
  SmallBudget budget;
  Value module = load_plugin(module_with_body(code));
  EXPECT_EQ(call_text(module, "f", {}), "error: plugin panicked: execution budget exhausted @100");
}

TEST(PluginTransition, DerivedStatesSeeTheChangeAndParentsDoNot) {
  Value base = load_plugin(tagged(wasm_fixture("counter"), "transition"));
  Loader loader;
  const FunctionRecord& transition = plugin_transition_function();
  auto derived = loader.call(transition, {{nullptr, plugin_member(base, "add")}, {nullptr, buffer("x")}});
  ASSERT_TRUE(derived.ok()) << loader.outcome(derived);
  EXPECT_FALSE(derived->module_has_name());
  EXPECT_EQ(scope_names(*derived), scope_names(base));
  EXPECT_EQ(call_text(*derived, "get", {}), "\x01");
  // The `s` suffix keeps the zero byte: as a plain C string this would be empty, and a missing
  // result would look like a counter of 0.
  EXPECT_EQ(call_text(base, "get", {}), "\x00"s);
  // The same transition again is the cached module.
  auto again = loader.call(transition, {{nullptr, plugin_member(base, "add")}, {nullptr, buffer("x")}});
  ASSERT_TRUE(again.ok());
  // Compares pointers, so the second call must return the very same module and not an equal one.
  EXPECT_EQ(again->as_module().get(), derived->as_module().get());
  // A fresh instance of the derived state starts from its snapshot.
  EXPECT_EQ(call_text(*derived, "boom", {}).rfind("error: plugin panicked: ", 0), 0u);
  // The failed call dropped its instance, so this one starts from the snapshot, where the counter
  // is 1 after "x", and returns 2.
  EXPECT_EQ(call_text(*derived, "add", {"y"}), "\x02");
  auto chained = loader.call(transition, {{nullptr, plugin_member(*derived, "add")}, {nullptr, buffer("z")}});
  ASSERT_TRUE(chained.ok());
  // The transition goes on from the instance that "y" left at 2, not from the snapshot at 1, so
  // the result depends on the call above.
  EXPECT_EQ(call_text(*chained, "get", {}), "\x03");
}

TEST(PluginTransition, RefusesWhatIsNotAPluginCall) {
  Value base = load_plugin(tagged(wasm_fixture("counter"), "refusals"));
  Loader loader;
  const FunctionRecord& transition = plugin_transition_function();
  // The plugin function is a function but not one from a plugin, so it passes the type check and
  // fails the second one. The integer below already fails the first, with a different text.
  EXPECT_EQ(loader.run(transition, {{nullptr, Value::func_native(&plugin_function())}}),
            "error: expected plugin function @arg0");
  EXPECT_EQ(loader.run(transition, {{nullptr, plugin_member(base, "add")}, {nullptr, Value::str(Str("x"))}}),
            "error: expected bytes, found string @arg1");
  EXPECT_EQ(loader.run(transition, {{nullptr, Value::integer(3)}}),
            "error: expected function, found integer @arg0");
  // Tests only for the prefix, leaving the position open.
  EXPECT_EQ(loader.run(transition, {}).rfind("error: missing argument: func", 0), 0u);
  // A failing call is the outcome, at the call.
  EXPECT_EQ(loader.run(transition, {{nullptr, plugin_member(base, "add")}}),
            "error: plugin function takes 1 argument, but 0 were given @" +
                std::to_string(loader.args({}).span));
}

}  // namespace
}  // namespace orvel::library
