// WebAssembly plugins: a loaded module, its states and its instances.
//
// A `PluginBase` is what every state derived from one loaded module shares
// and never changes: the module bytes, the interpreter's compiled module
// (already instrumented with the execution budget and with its memories
// capped) and the names of its function exports. A `WasmPlugin` is one
// state: an optional memory snapshot, a transition hash and a pool of idle
// instances behind a mutex, used last in, first out. A `PluginInstance`
// owns its own interpreter store: the interpreter's stores are not
// thread-safe, so no two instances share one, and an instance is used by one
// call at a time (it is either in a pool or held by the call that took it).
//
// Only the files of this folder include this header; the interpreter's
// headers stay out of the rest of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/records.h"
#include "support/result.h"
#include "wabt/interp/interp.h"

namespace orvel::library {

namespace interp = wabt::interp;

// Execution budget of one call (and of the start function): about this many
// instructions, the budget checks' own included, charged at every function
// entry and loop header for the code up to the next one (fuel.h). A loop of
// 10^7 iterations over a body of 15 instructions fits; an endless loop ends
// after a few seconds.
inline constexpr uint64_t kPluginFuel = 400'000'000;
// The budget of modules compiled from now on and of every later call; the
// fuzzer lowers it to explore more inputs per second.
uint64_t plugin_fuel();
void set_plugin_fuel(uint64_t fuel);
// 4096 pages of 64 KiB: 256 MiB per memory.
inline constexpr uint64_t kPluginMaxPages = 4096;
// Table elements per table (8 bytes each in the interpreter).
inline constexpr uint64_t kPluginMaxTableElements = 1 << 20;

inline constexpr std::string_view kHostModule = "orvel_env";
inline constexpr std::string_view kSendResult = "wasm_minimal_protocol_send_result_to_host";
inline constexpr std::string_view kWriteArgs = "wasm_minimal_protocol_write_args_to_buffer";

template <class T>
using Outcome = support::Result<T, std::string>;

struct PluginSnapshot {
  std::vector<uint8_t> data;
  uint64_t pages = 0;
};

struct PluginBase {
  Rc<ByteSource> module_bytes;
  interp::ModuleDesc module;
  // The function exports in ascending byte order of their names.
  std::vector<std::string> functions;
  interp::Index memory_export = 0;  // the export named "memory"
};

struct MemoryError {
  uint32_t offset = 0;
  uint32_t length = 0;
  bool write = false;
};

// The host state of one store.
struct CallData {
  std::vector<Rc<ByteSource>> args;
  std::vector<uint8_t> output;
  std::optional<MemoryError> memory_error;
};

class PluginInstance {
 public:
  explicit PluginInstance(std::shared_ptr<const PluginBase> b) : base(std::move(b)) {}
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  interp::Memory::Ptr memory();

  // Declared first, so that everything rooted in it goes before it.
  interp::Store store;
  std::shared_ptr<const PluginBase> base;
  CallData data;
  interp::Instance::Ptr instance;
  interp::Global::Ptr fuel;
  std::unique_ptr<interp::Thread> thread;
};

using InstancePtr = std::unique_ptr<PluginInstance>;

class WasmPlugin : public RcObject {
 public:
  std::shared_ptr<const PluginSnapshot> snapshot;  // none for a plugin made by loading
  std::mutex pool_mutex;
  std::vector<InstancePtr> instance_pool;
  Hash128 transition_hash;
  std::shared_ptr<const PluginBase> base;

  void give_back(InstancePtr instance) {
    std::lock_guard lock(pool_mutex);
    instance_pool.push_back(std::move(instance));
  }
  size_t pool_size() {
    std::lock_guard lock(pool_mutex);
    return instance_pool.size();
  }
};

// What the record of a plugin function holds as its module bytes: the
// module's bytes, whose content and cached hash are part of the function's
// identity, together with the plugin state the function belongs to (a kind
// of byte source of its own, so the value model needs no field for it).
class PluginStateBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x706c7567696e2d73ULL, 0x7461746500000001ULL};
  PluginStateBytes(Rc<ByteSource> m, Rc<WasmPlugin> s) : module(std::move(m)), state(std::move(s)) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override { return module->bytes(); }
  Rc<ByteSource> module;
  Rc<WasmPlugin> state;
};

// The plugin state a plugin function belongs to.
WasmPlugin& plugin_state(const PluginFuncRecord& func);

// ---- Loading ----

// The bytes compiled, validated, instrumented and capped; the
// "failed to load WebAssembly module (...)" text on failure.
Outcome<interp::ModuleDesc> compile_plugin_module(std::span<const uint8_t> bytes);
// The module value of a plugin: one plugin function per function export, in
// ascending byte order of the names.
Value build_plugin_scope(Rc<WasmPlugin> plugin);
// Memoized by the content hash of the bytes; errors are kept too.
Outcome<Value> load_wasm_plugin(const Rc<ByteSource>& bytes);
// The number of modules compiled so far in this process.
uint64_t plugin_compile_count();

// ---- Instances and calls ----

Outcome<InstancePtr> instantiate_wasm_plugin(std::shared_ptr<const PluginBase> base,
                                             const PluginSnapshot* snapshot);
Outcome<InstancePtr> take_plugin_instance(WasmPlugin& plugin);
Outcome<Value> call_wasm_plugin(PluginInstance& instance, std::string_view name,
                                std::vector<Rc<ByteSource>> buffers);
void hash_plugin_func(const PluginFuncRecord& func, Hasher& h);
Outcome<Value> call_plugin_function_cached(const PluginFuncRecord& func,
                                           std::vector<Rc<ByteSource>> buffers);

// The function exported as `name`, if there is one.
std::optional<interp::Index> find_export(const interp::ModuleDesc& desc, std::string_view name,
                                         interp::ExternKind kind);

}  // namespace orvel::library
