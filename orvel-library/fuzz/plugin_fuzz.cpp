// Arbitrary bytes (and mutations of the plugin test modules) loaded as a
// plugin, every function export called once with small buffers, one for
// each parameter: no crash, no hang, memory within the caps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundations/plugin/wasm_plugin.h"
#include "orvel-utils/memo.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A hundredth of the budget keeps an endless loop to a few milliseconds.
  set_plugin_fuel(kPluginFuel / 100);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto loaded = load_wasm_plugin(byte_vector(std::vector<uint8_t>(data, data + size)));
  if (loaded.ok()) {
    for (const auto& entry : loaded->as_module()->scope.bindings) {
      const Str& name = entry.key;
      const PluginFuncRecord& func = *entry.value.value.as_func().plugin();
      auto instance = take_plugin_instance(plugin_state(func));
      if (!instance.ok()) continue;
      const interp::ModuleDesc& desc = plugin_state(func).base->module;
      auto index = find_export(desc, name.view(), interp::ExternKind::Func);
      const auto& type = *wabt::cast<interp::FuncType>(desc.exports[*index].type.type.get());
      std::vector<Rc<ByteSource>> buffers;
      for (size_t i = 0; i < type.params.size() && i < 4; ++i)
        buffers.push_back(byte_vector(std::vector<uint8_t>(i * 3 + 1, static_cast<uint8_t>('a' + i))));
      auto result = call_wasm_plugin(**instance, name.view(), std::move(buffers));
      if (result.ok()) plugin_state(func).give_back(std::move(*instance));
    }
  }
  // Nothing outlives the input: no plugin keeps its memories.
  orvel::utils::memo_evict(0);
  return 0;
}
