/*
 * Runs plugin functions in WABT's interpreter and turns their replies into values or error texts.
 * A call parks its buffers in the instance's CallData, refills the fuel global and passes only the
 * buffer lengths as i32 parameters; the plugin then has the bytes written into its memory by one
 * host function and hands its output back through the other. A bad pointer given to either does
 * not trap: it is noted in CallData and reported once the plugin has returned. Instances come from
 * the plugin's pool, or are built anew and, given a snapshot, have their memory restored.
 */
#include <cstdio>
#include <cstring>
#include <limits>

#include "foundations/plugin/wasm_plugin.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

using interp::Values;

// The export `memory` of the instance whose code called a host function.
interp::Memory::Ptr caller_memory(interp::Thread& thread, const PluginBase& base) {
  interp::Instance* caller = thread.GetCallerInstance();
  support::expect(caller != nullptr, "a host function is called from plugin code");
  return thread.store().UnsafeGet<interp::Memory>(caller->exports()[base.memory_export]);
}

// Ends are computed in 64 bits: in 32, a pointer near 4 GiB would wrap past
// the check.
bool fits(uint64_t offset, uint64_t length, uint64_t size) {
  // The length is compared first so that the subtraction cannot wrap. With a size of 65536 and a
  // length of 10 the last offset that fits is 65526; an offset of 65536 with length 0 still fits.
  return length <= size && offset <= size - length;
}

// Saturates instead of truncating: 0x100000001 becomes 0xFFFFFFFF, where a plain cast would give
// 1.
uint32_t clamp32(uint64_t n) {
  return static_cast<uint32_t>(std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max()));
}

// Copies the plugin's bytes out at once, so the plugin may reuse that memory afterwards. The old
// output is cleared before the check, which leaves it empty when the range is out of bounds; a
// second call replaces the first one's output.
void send_result(interp::Thread& thread, const Values& params, CallData& data,
                 const PluginBase& base) {
  interp::Memory::Ptr memory = caller_memory(thread, base);
  const uint32_t ptr = params[0].Get<uint32_t>();
  const uint32_t len = params[1].Get<uint32_t>();
  data.output.clear();
  if (!fits(ptr, len, memory->ByteSize())) {
    data.memory_error = MemoryError{ptr, len, false};
    return;
  }
  const uint8_t* at = memory->UnsafeData() + ptr;
  data.output.assign(at, at + len);
}

// Writes the argument buffers back to back from the given pointer, with no separators: the plugin
// splits them by the lengths it got as parameters. The buffers are moved out of the call data, so
// a second call during the same run writes nothing.
void write_args(interp::Thread& thread, const Values& params, CallData& data,
                const PluginBase& base) {
  interp::Memory::Ptr memory = caller_memory(thread, base);
  std::vector<Rc<ByteSource>> args = std::move(data.args);
  data.args.clear();
  uint64_t offset = params[0].Get<uint32_t>();
  for (const Rc<ByteSource>& buffer : args) {
    std::span<const uint8_t> bytes = buffer->bytes();
    // Checked for each buffer in turn, so the buffers before the one that does not fit have
    // already been written when the error is noted.
    if (!fits(offset, bytes.size(), memory->ByteSize())) {
      data.memory_error = MemoryError{clamp32(offset), clamp32(bytes.size()), true};
      return;
    }
    if (!bytes.empty()) std::memcpy(memory->UnsafeData() + offset, bytes.data(), bytes.size());
    offset += bytes.size();
  }
}

// The callback keeps a plain pointer to the instance, which must therefore stay at one address as
// long as its store can run code; instantiate_wasm_plugin holds it on the heap for this. The
// function type has `params` i32 parameters and no results.
interp::HostFunc::Ptr host_function(PluginInstance& self, size_t params,
                                    void (*body)(interp::Thread&, const Values&, CallData&,
                                                 const PluginBase&)) {
  interp::FuncType type(interp::ValueTypes(params, wabt::Type::I32), {});
  PluginInstance* owner = &self;
  return interp::HostFunc::New(
      self.store, std::move(type),
      [owner, body](interp::Thread& thread, const Values& args, Values&, interp::Trap::Ptr*) {
        body(thread, args, owner->data, *owner->base);
        return wabt::Result::Ok;
      });
}

// Returns an empty string on success. Memory is grown when it has fewer pages than the snapshot
// but never shrunk, and bytes past the end of the snapshot's data keep their present content.
std::string restore(PluginInstance& instance, const PluginSnapshot& snapshot) {
  interp::Memory::Ptr memory = instance.memory();
  if (memory->PageSize() < snapshot.pages &&
      wabt::Failed(memory->Grow(snapshot.pages - memory->PageSize())))
    return "cannot restore the plugin's memory: it does not grow to " +
           std::to_string(snapshot.pages) + " pages";
  // A failed growth is an error above, never a copy past the end.
  if (snapshot.data.size() > memory->ByteSize())
    return "cannot restore the plugin's memory: the snapshot is larger than the memory";
  if (!snapshot.data.empty())
    std::memcpy(memory->UnsafeData(), snapshot.data.data(), snapshot.data.size());
  return {};
}

std::string hex(uint32_t n) {
  char out[16];
  std::snprintf(out, sizeof out, "0x%x", n);
  return out;
}

// Decodes each sequence by hand: the lead byte gives the number of continuation bytes n and the
// top bits of the code point, and each continuation byte adds six bits.
bool valid_utf8(const std::vector<uint8_t>& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = s[i];
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence takes n + 1 bytes, so at least that many must be left; this keeps s[i + k] below
    // in range.
    if (s.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // The smallest code point that needs n continuation bytes; anything lower is an overlong form.
    // The bytes C0 80 decode to 0, below 0x80, and are refused.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

interp::Memory::Ptr PluginInstance::memory() {
  return store.UnsafeGet<interp::Memory>(instance->exports()[base->memory_export]);
}

// The instance is allocated first because the host functions made for it point back to it. On
// every error path it is destroyed together with its store.
Outcome<InstancePtr> instantiate_wasm_plugin(std::shared_ptr<const PluginBase> base,
                                             const PluginSnapshot* snapshot) {
  auto self = std::make_unique<PluginInstance>(std::move(base));
  interp::Store& store = self->store;
  interp::Module::Ptr module = interp::Module::New(store, self->base->module);
  interp::HostFunc::Ptr send = host_function(*self, 2, send_result);
  interp::HostFunc::Ptr write = host_function(*self, 1, write_args);
  interp::RefVec imports;
  // Imports are matched by position, so the references are pushed in the order the module declares
  // them; a module may import either function, both or neither.
  for (const interp::ImportType& import : module->import_types()) {
    if (import.module == kHostModule && import.name == kSendResult) {
      imports.push_back(send.ref());
    } else if (import.module == kHostModule && import.name == kWriteArgs) {
      imports.push_back(write.ref());
    } else {
      return support::err("unknown import: `" + import.module + "::" + import.name +
                          "` has not been defined");
    }
  }
  interp::Trap::Ptr trap;
  self->instance = interp::Instance::Instantiate(store, module.ref(), imports, &trap);
  if (!self->instance) return support::err(trap ? trap->message() : std::string("cannot instantiate"));
  // The budget global is the last one (loading appended it).
  self->fuel = store.UnsafeGet<interp::Global>(self->instance->globals().back());
  self->thread = std::make_unique<interp::Thread>(store);
  // Comes after instantiation, so that the snapshot overwrites what the module's own data segments
  // put into memory.
  if (snapshot != nullptr)
    if (std::string failure = restore(*self, *snapshot); !failure.empty())
      return support::err(std::move(failure));
  return self;
}

// Takes the instance returned last and hands its ownership to the caller. The lock covers only the
// pool, so building a new instance does not hold up other threads.
Outcome<InstancePtr> take_plugin_instance(WasmPlugin& plugin) {
  {
    std::lock_guard lock(plugin.pool_mutex);
    if (!plugin.instance_pool.empty()) {
      InstancePtr last = std::move(plugin.instance_pool.back());
      plugin.instance_pool.pop_back();
      return last;
    }
  }
  return instantiate_wasm_plugin(plugin.base, plugin.snapshot.get());
}

Outcome<Value> call_wasm_plugin(PluginInstance& self, std::string_view name,
                                std::vector<Rc<ByteSource>> buffers) {
  auto index = find_export(self.base->module, name, interp::ExternKind::Func);
  support::expect(index.has_value(), "a plugin function names a function export");
  interp::Func::Ptr func = self.store.UnsafeGet<interp::Func>(self.instance->exports()[*index]);
  const interp::FuncType& type = func->type();
  const std::string quoted = "plugin function `" + std::string(name) + "`";
  for (wabt::Type t : type.params)
    if (t != wabt::Type::I32) return support::err(quoted + " has a parameter that is not a 32-bit integer");
  if (type.results.size() != 1 || type.results[0] != wabt::Type::I32)
    return support::err(quoted + " does not return exactly one 32-bit integer");
  const size_t n = type.params.size();
  const size_t m = buffers.size();
  if (n != m)
    return support::err("plugin function takes " + std::to_string(n) + " argument" +
                        (n == 1 ? "" : "s") + ", but " + std::to_string(m) +
                        (m == 1 ? " was" : " were") + " given");
  interp::Values params;
  params.reserve(m);
  // The plugin receives lengths, not pointers: buffers of 3 and 5 bytes give the parameters 3 and
  // 5.
  for (const Rc<ByteSource>& b : buffers) params.push_back(interp::Value::Make(clamp32(b->size())));
  self.data.args = std::move(buffers);
  interp::Values results;
  interp::Trap::Ptr trap;
  // Set anew before each call, so a pooled instance does not carry over what an earlier call
  // spent.
  self.fuel->UnsafeSet(interp::Value::Make(plugin_fuel()));
  if (wabt::Failed(func->Call(*self.thread, params, results, &trap))) {
    const bool exhausted = self.fuel->UnsafeGet<uint64_t>() == 0;
    return support::err("plugin panicked: " + (exhausted ? std::string("execution budget exhausted")
                                                         : trap ? trap->message()
                                                                : std::string("the call failed")));
  }
  // Looked at before the return code, so a failed access is reported even if the plugin claims
  // success. The exchange empties the slot for the next call.
  if (std::optional<MemoryError> e = std::exchange(self.data.memory_error, std::nullopt)) {
    const char* kind = e->write ? "write" : "read";
    return support::err(std::string("plugin tried to ") + kind + " out of bounds: pointer " +
                        hex(e->offset) + " is out of bounds for " + kind + " of length " +
                        std::to_string(e->length));
  }
  std::vector<uint8_t> output = std::move(self.data.output);
  self.data.output.clear();
  // The plugin's i32 is a status: 0 makes the output the result, 1 makes it a UTF-8 error message.
  switch (results[0].Get<uint32_t>()) {
    case 0:
      return bytes_of_vector(std::move(output));
    case 1:
      if (!valid_utf8(output))
        return support::err(std::string("plugin errored, but did not return a valid error message"));
      return support::err("plugin errored with: " + std::string(output.begin(), output.end()));
    default:
      return support::err(std::string("plugin did not respect the protocol"));
  }
}

}  // namespace orvel::library
