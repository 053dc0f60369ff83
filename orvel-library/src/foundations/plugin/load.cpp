/*
 * Turns WebAssembly bytes into a module value whose scope holds one function per exported
 * function. The bytes are read into WABT's IR, validated, given an execution budget and written
 * back; the rewritten bytes are read again into the interpreter's form, and its memory and table
 * limits are capped. Loading then requires an exported memory, builds a first instance, which also
 * shows that the imports can be linked, and puts it into the pool. Results are memoized by the
 * hash of the bytes.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "foundations/plugin/fuel.h"
#include "foundations/plugin/wasm_plugin.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"
#include "wabt/binary-reader-ir.h"
#include "wabt/binary-reader.h"
#include "wabt/binary-writer.h"
#include "wabt/interp/binary-reader-interp.h"
#include "wabt/stream.h"
#include "wabt/validator.h"

namespace orvel::library {

namespace {

// Relaxed order is enough for both atomics: each is a number of its own, and no other data is
// published through it.
std::atomic<uint64_t> g_compiles{0};
std::atomic<uint64_t> g_fuel{kPluginFuel};

std::string load_error(std::string_view detail) {
  return "failed to load WebAssembly module (" + std::string(detail) + ")";
}

// Joins the errors with "; " and leaves out entries of other levels, such as warnings. If nothing
// is left, a general text stands in, so the message is never empty.
std::string describe(const wabt::Errors& errors) {
  std::string out;
  for (const wabt::Error& e : errors) {
    if (e.error_level != wabt::ErrorLevel::Error) continue;
    if (!out.empty()) out += "; ";
    out += e.message;
    char at[32];
    std::snprintf(at, sizeof at, " at offset 0x%zx", e.loc.offset);
    out += at;
  }
  return out.empty() ? "the module is invalid" : out;
}

// Used for both the plugin's own bytes and the rewritten ones, so that the two reads go by the
// same rules.
wabt::ReadBinaryOptions read_options(const wabt::Features& features) {
  wabt::ReadBinaryOptions options;
  options.features = features;
  options.read_debug_names = false;
  options.stop_on_first_error = true;
  // A damaged custom section says nothing about the code.
  options.fail_on_custom_section_error = false;
  return options;
}

// The module with its budget, written back as bytes.
Outcome<std::vector<uint8_t>> instrument(std::span<const uint8_t> bytes,
                                         const wabt::Features& features) {
  wabt::Module ir;
  // A hostile module may nest blocks as deep as its size allows; the code
  // goes without recursion, whatever happens below.
  struct Dismantle {
    // Declared after `ir`, so it is destroyed first, while the module it refers to is still alive.
    // It runs on every return, early errors included.
    wabt::Module& m;
    ~Dismantle() { dismantle_module_code(m); }
  } dismantle{ir};
  wabt::Errors errors;
  auto options = read_options(features);
  if (wabt::Failed(wabt::ReadBinaryIr("plugin", bytes.data(), bytes.size(), options, &errors, &ir)))
    return support::err(load_error(describe(errors)));
  // Validation comes before the budget is put in, so its errors concern the plugin's own code and
  // the instrumentation works on a module known to be well formed.
  if (wabt::Failed(wabt::ValidateModule(&ir, &errors, wabt::ValidateOptions(features))))
    return support::err(load_error(describe(errors)));
  // The budget current now becomes the initial value of the global; call_wasm_plugin overwrites it
  // before each call, so a later set_plugin_fuel also reaches modules already compiled.
  if (auto deep = add_execution_budget(ir, plugin_fuel())) return support::err(load_error(*deep));
  wabt::MemoryStream stream;
  wabt::WriteBinaryOptions write(features, true, false, false);
  // Writing recurses once per nesting level (bounded above): room for it.
  auto written = utils::maybe_grow_stack(4 << 20, 8 << 20, [&] {
    return wabt::Succeeded(wabt::WriteBinaryModule(&stream, &ir, write));
  });
  // Two failures meet here: the helper could not run the function, or the writer itself reported
  // an error.
  if (!written.ok() || !*written) return support::err(load_error("the module cannot be rewritten"));
  return std::move(stream.ReleaseOutputBuffer()->data);
}

// Lowers every maximum to the caps; a minimum above a cap fails.
std::optional<std::string> cap_limits(interp::ModuleDesc& desc) {
  for (interp::MemoryDesc& m : desc.memories) {
    wabt::Limits& l = m.type.limits;
    if (l.initial > kPluginMaxPages)
      return "memory of " + std::to_string(l.initial) + " pages exceeds the limit of " +
             std::to_string(kPluginMaxPages) + " pages";
    // A maximum below the cap stays as declared; a higher or absent one becomes the cap, which
    // then bounds growth at run time.
    l.max = l.has_max ? std::min(l.max, kPluginMaxPages) : kPluginMaxPages;
    l.has_max = true;
  }
  for (interp::TableDesc& t : desc.tables) {
    wabt::Limits& l = t.type.limits;
    if (l.initial > kPluginMaxTableElements)
      return "table of " + std::to_string(l.initial) + " elements exceeds the limit of " +
             std::to_string(kPluginMaxTableElements) + " elements";
    l.max = l.has_max ? std::min(l.max, kPluginMaxTableElements) : kPluginMaxTableElements;
    l.has_max = true;
  }
  return std::nullopt;
}

}  // namespace

// The result is a position in the module's export list, which also indexes Instance::exports().
// Name and kind must both match, so a global called `memory` is not taken for the memory.
std::optional<interp::Index> find_export(const interp::ModuleDesc& desc, std::string_view name,
                                         interp::ExternKind kind) {
  for (size_t i = 0; i < desc.exports.size(); ++i) {
    const interp::ExportType& e = desc.exports[i].type;
    if (e.name == name && e.type->kind == kind) return static_cast<interp::Index>(i);
  }
  return std::nullopt;
}

Outcome<interp::ModuleDesc> compile_plugin_module(std::span<const uint8_t> bytes) {
  // Counts attempts: a module that fails to load is counted too.
  g_compiles.fetch_add(1, std::memory_order_relaxed);
  wabt::Features features;
  LW_TRY(std::vector<uint8_t> instrumented, instrument(bytes, features));
  interp::ModuleDesc desc;
  wabt::Errors errors;
  if (wabt::Failed(interp::ReadBinaryInterp("plugin", instrumented.data(), instrumented.size(),
                                            read_options(features), &errors, &desc)))
    return support::err(load_error(describe(errors)));
  if (auto over = cap_limits(desc)) return support::err(load_error(*over));
  return desc;
}

uint64_t plugin_fuel() { return g_fuel.load(std::memory_order_relaxed); }
void set_plugin_fuel(uint64_t fuel) { g_fuel.store(fuel, std::memory_order_relaxed); }

uint64_t plugin_compile_count() { return g_compiles.load(std::memory_order_relaxed); }

// The kind is compared before the static_cast, which checks nothing itself. The reference stays
// valid only while something, such as the function record, holds the state.
WasmPlugin& plugin_state(const PluginFuncRecord& func) {
  support::expect(func.module_bytes && func.module_bytes->kind() == PluginStateBytes::kKind,
                  "a plugin function holds its plugin state");
  return *static_cast<const PluginStateBytes&>(*func.module_bytes).state;
}

// All functions of the module share one state object, which holds the module bytes and the plugin;
// the plugin therefore lives as long as any of these functions does.
Value build_plugin_scope(Rc<WasmPlugin> plugin) {
  Scope scope;
  const Rc<ByteSource>& module_bytes = plugin->base->module_bytes;
  auto state = make_rc<PluginStateBytes>(module_bytes, plugin);
  // The content hash is the module's: computed once, whatever the state.
  state->hash.set(bytes_hash(*module_bytes));
  const Rc<ByteSource> held(state);
  for (const std::string& name : plugin->base->functions) {
    auto func = make_rc<PluginFuncRecord>();
    func->module_bytes = held;
    func->plugin_hash = plugin->transition_hash;
    func->name = Str(name);
    scope_define_value(scope, Str(name), Value::func_plugin(std::move(func), kDetachedSpan));
  }
  auto module = make_rc<ModuleRecord>();
  module->scope = std::move(scope);
  module->content = empty_content();
  return Value::module(std::nullopt, std::move(module));
}

// Keyed by content, so equal bytes from different sources share one plugin and its pool.
Outcome<Value> load_wasm_plugin(const Rc<ByteSource>& bytes) {
  static utils::MemoCache<Outcome<Value>> cache("load_wasm_plugin");
  Hash128 key = utils::hash128([&](Hasher& h) { h.write_hash(bytes_hash(*bytes)); });
  return utils::memoized(cache, key, [&]() -> Outcome<Value> {
    LW_TRY(interp::ModuleDesc desc, compile_plugin_module(bytes->bytes()));
    auto memory = find_export(desc, "memory", interp::ExternKind::Memory);
    if (!memory) return support::err(std::string("plugin does not export its memory"));
    auto base = std::make_shared<PluginBase>();
    base->module_bytes = bytes;
    base->memory_export = *memory;
    // The names are collected before `desc` is moved away below, and sorted so that their order
    // does not depend on the export order in the file.
    for (const interp::ExportDesc& e : desc.exports)
      if (e.type.type->kind == interp::ExternKind::Func) base->functions.push_back(e.type.name);
    std::sort(base->functions.begin(), base->functions.end());
    base->module = std::move(desc);
    // Built now, so an unknown import fails the load and not the first call. The instance is not
    // wasted: the pool hands it out later.
    LW_TRY(InstancePtr first, instantiate_wasm_plugin(base, nullptr));
    auto plugin = make_rc<WasmPlugin>();
    plugin->base = std::move(base);
    plugin->instance_pool.push_back(std::move(first));
    return build_plugin_scope(std::move(plugin));
  });
}

}  // namespace orvel::library
