// WebAssembly plugins: a cached call through the value model, an uncached
// echo of 1 KiB, a loop of 10^7 iterations with and without the execution
// budget, an endless loop until its budget is spent, and the loading of a
// 1 MiB module.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundations/plugin/wasm_plugin.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/plugin.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"
#include "wabt/binary-reader.h"
#include "wabt/interp/binary-reader-interp.h"

using namespace orvel;
using namespace orvel::library;

namespace {

// Measures plugin calls at three depths. The echo benchmarks go through call_func with the shared
// engine context, the two budgeted loops call call_wasm_plugin on an instance taken from the
// plugin's state, and the unbudgeted loop drives the wabt interpreter directly. Compiled modules
// come from disk by name, except for the loading benchmark, which assembles its own bytes.
// Memoization is a switch shared by the benchmarks, so one that turns it off must turn it on again
// before it returns.
std::vector<uint8_t> fixture(const char* name) {
  std::ifstream in(support::binary_dir("/orvel-library/plugin-fixtures/") + name + ".wasm",
                   std::ios::binary);
  // Reads to the end of the stream. A file that cannot be opened gives an empty vector here, so a
  // missing fixture only shows up when the module is read.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Value module_of(const char* name) { return *load_wasm_plugin(byte_vector(fixture(name))); }

Value member(const Value& module, const char* name) {
  // The name must be bound in the module's scope, because the lookup result is used at once. The
  // value is returned by copy, since callers pass a temporary module that ends with their
  // statement.
  return module.as_module()->scope.bindings.find(name)->value;
}

EngineContext& engine() {
  // Both objects are static because the context keeps a pointer to the routines, which must stay
  // valid for every later call. The routines come first, and call_plugin is set before any plugin
  // function is called through this context.
  static Routines routines = [] {
    Routines r;
    r.call_plugin = &call_plugin_func;
    return r;
  }();
  static EngineContext e = [] {
    EngineContext c;
    c.routines = &routines;
    return c;
  }();
  return e;
}

Value call(const Value& func, const Value& buffer) {
  Args args(0, {});
  args.push_positional(buffer);
  CallContext context;
  return *call_func(func, engine(), context, std::move(args));
}

void BM_PluginCallCached(benchmark::State& state) {
  Value echo = member(module_of("echo"), "echo");
  Value buffer = bytes_of_vector(std::vector<uint8_t>(64, 'x'));
  // One untimed call fills the cache, so the loop measures hits for the same function and buffer.
  call(echo, buffer);
  for (auto _ : state) benchmark::DoNotOptimize(call(echo, buffer));
}
BENCHMARK(BM_PluginCallCached);

void BM_PluginEchoUncached1KiB(benchmark::State& state) {
  Value echo = member(module_of("echo"), "echo");
  Value buffer = bytes_of_vector(std::vector<uint8_t>(1024, 'x'));
  // With memoization on, the repeated call with an unchanged buffer could be answered from the
  // cache after the first iteration.
  utils::set_memoization_enabled(false);
  for (auto _ : state) benchmark::DoNotOptimize(call(echo, buffer));
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_PluginEchoUncached1KiB);

std::vector<uint8_t> count_of(uint32_t n) {
  // Lowest byte first, as WebAssembly memory stores integers: 10,000,000 is 0x00989680 and becomes
  // 80 96 98 00.
  return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
          static_cast<uint8_t>(n >> 24)};
}

constexpr uint32_t kIterations = 10'000'000;

void BM_PluginLoop1e7WithBudget(benchmark::State& state) {
  Value run = member(module_of("count_loop"), "run");
  WasmPlugin& plugin = plugin_state(*run.as_func().plugin());
  // One instance is taken before timing starts and serves all iterations, so the time is that of
  // the call and its small argument buffer.
  auto taken = take_plugin_instance(plugin);
  InstancePtr instance = std::move(*taken);
  for (auto _ : state) {
    auto out = call_wasm_plugin(*instance, "run", {byte_vector(count_of(kIterations))});
    if (!out.ok()) state.SkipWithError(out.error().c_str());
  }
}
BENCHMARK(BM_PluginLoop1e7WithBudget)->Unit(benchmark::kMillisecond);

// How long an endless loop runs before its budget is spent.
void BM_PluginEndlessLoopUntilBudgetSpent(benchmark::State& state) {
  Value spin = member(module_of("endless"), "spin");
  WasmPlugin& plugin = plugin_state(*spin.as_func().plugin());
  for (auto _ : state) {
    // Each iteration takes its own instance, so none runs on one whose previous call was cut
    // short. Here a failed call is the expected result, and success is reported as the error.
    auto instance = take_plugin_instance(plugin);
    auto out = call_wasm_plugin(**instance, "spin", {});
    if (out.ok()) state.SkipWithError("the loop ended");
  }
}
// Fixed at one iteration, since each one lasts until the whole budget is used up.
BENCHMARK(BM_PluginEndlessLoopUntilBudgetSpent)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same module as the interpreter runs it without the budget.
void BM_PluginLoop1e7WithoutBudget(benchmark::State& state) {
  std::vector<uint8_t> wasm = fixture("count_loop");
  interp::ModuleDesc desc;
  wabt::Errors errors;
  wabt::ReadBinaryOptions options;
  if (wabt::Failed(interp::ReadBinaryInterp("loop", wasm.data(), wasm.size(), options, &errors,
                                            &desc))) {
    state.SkipWithError("the module does not read");
    return;
  }
  interp::Store store;
  interp::Module::Ptr module = interp::Module::New(store, desc);
  std::vector<uint8_t> count = count_of(kIterations);
  // The host functions must exist before the instance, yet write needs the instance's memory. The
  // lambda therefore captures this pointer by reference, and it is filled in after Instantiate;
  // write must not be called earlier.
  interp::Instance* self = nullptr;
  auto memory_of = [&](interp::Store& s) {
    return s.UnsafeGet<interp::Memory>(self->memories()[0]);
  };
  auto write = interp::HostFunc::New(
      store, interp::FuncType({wabt::Type::I32}, {}),
      [&](interp::Thread& t, const interp::Values& p, interp::Values&, interp::Trap::Ptr*) {
        // The module passes the destination offset as p[0] and receives the four count bytes
        // there.
        std::copy(count.begin(), count.end(), memory_of(t.store())->UnsafeData() + p[0].Get<uint32_t>());
        return wabt::Result::Ok;
      });
  // Accepts the module's output and drops it, so that the import is satisfied without adding work.
  auto send = interp::HostFunc::New(
      store, interp::FuncType({wabt::Type::I32, wabt::Type::I32}, {}),
      [](interp::Thread&, const interp::Values&, interp::Values&, interp::Trap::Ptr*) {
        return wabt::Result::Ok;
      });
  interp::Trap::Ptr trap;
  interp::Instance::Ptr instance =
      interp::Instance::Instantiate(store, module.ref(), {write.ref(), send.ref()}, &trap);
  self = instance.get();
  auto index = find_export(desc, "run", interp::ExternKind::Func);
  interp::Func::Ptr run = store.UnsafeGet<interp::Func>(instance->exports()[*index]);
  interp::Thread thread(store);
  for (auto _ : state) {
    interp::Values results;
    // The argument is the byte length of count; the bytes themselves reach the module through
    // write.
    if (wabt::Failed(run->Call(thread, {interp::Value::Make(uint32_t{4})}, results, &trap)))
      state.SkipWithError("the loop trapped");
  }
}
BENCHMARK(BM_PluginLoop1e7WithoutBudget)->Unit(benchmark::kMillisecond);

void push_leb(std::vector<uint8_t>& out, uint64_t n) {
  // Writes seven bits at a time, lowest first, with the high bit set while more follow: 1024
  // becomes 80 08. Testing at the end makes zero still produce one byte.
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(n ? (b | 0x80) : b);
  } while (n);
}

// 1024 functions of about 1 KiB of code each, beside an exported memory.
std::vector<uint8_t> one_mebibyte_module() {
  constexpr size_t kFunctions = 1024;
  std::vector<uint8_t> out = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00};
  auto section = [&](uint8_t id, const std::vector<uint8_t>& body) {
    out.push_back(id);
    push_leb(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
  };
  section(1, {0x01, 0x60, 0x00, 0x01, 0x7f});
  std::vector<uint8_t> funcs;
  push_leb(funcs, kFunctions);
  // One entry per function, each naming type 0. The count must equal the one written to section
  // 10, or the module is invalid.
  funcs.insert(funcs.end(), kFunctions, 0x00);
  section(3, funcs);
  section(5, {0x01, 0x00, 0x01});
  section(7, {0x01, 0x06, 'm', 'e', 'm', 'o', 'r', 'y', 0x02, 0x00});
  // The body is 1 + 340 * 3 + 3 = 1024 bytes. With its two-byte length each function takes 1026,
  // so the module ends slightly above 1 MiB.
  std::vector<uint8_t> body = {0x00};
  for (int i = 0; i < 340; ++i) body.insert(body.end(), {0x41, 0x01, 0x1a});  // i32.const 1, drop
  body.insert(body.end(), {0x41, 0x00, 0x0b});
  std::vector<uint8_t> code;
  push_leb(code, kFunctions);
  for (size_t i = 0; i < kFunctions; ++i) {
    push_leb(code, body.size());
    code.insert(code.end(), body.begin(), body.end());
  }
  section(10, code);
  return out;
}

void BM_PluginLoad1MiB(benchmark::State& state) {
  Rc<ByteSource> wasm = byte_vector(one_mebibyte_module());
  // The same bytes are loaded in every iteration, so a memoized load would hide the reading cost.
  utils::set_memoization_enabled(false);
  for (auto _ : state) {
    auto loaded = load_wasm_plugin(wasm);
    if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  utils::set_memoization_enabled(true);
  state.counters["bytes"] = static_cast<double>(wasm->size());
}
BENCHMARK(BM_PluginLoad1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
