/*
 * Calls functions of WebAssembly plugins on byte buffers and gives scripts the functions that load
 * a plugin and derive a changed one from it. Both kinds of call gather their buffers with
 * plugin_call_arguments and are memoized under call_key. An ordinary call takes an instance from
 * the plugin's pool and gives it back after success. A transition instead keeps the instance it
 * changed, copies its memory into a snapshot and builds a new plugin around both, leaving the
 * parent's pool without that instance.
 */
#include <span>

#include "foundations/plugin/wasm_plugin.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/plugin.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

namespace {

using Buffers = std::vector<Rc<ByteSource>>;

// Every positional argument removed as a buffer; named ones stay in order.
// All arguments that are not bytes are reported.
SourceResult<Buffers> plugin_call_arguments(Args& args) {
  Buffers out;
  DiagList errors;
  ArgItems kept;
  for (const Arg& a : args.items) {
    if (!a.positional()) {
      // Named arguments are left in args so that the caller can deal with them; Transition::call
      // reports them through reject_unused.
      kept.push_back(a);
    } else if (a.value.is(ValueKind::Bytes)) {
      out.push_back(a.value.as_bytes());
    } else {
      // One mismatch may yield several diagnostics, and they are appended to one list so that a
      // single call shows all its wrong arguments.
      for (const Diagnostic& d : hinted_error_at(
               a.value_span, cast_mismatch_error(CastInfo::of(ValueKind::Bytes), a.value)))
        errors.push_back(d);
    }
  }
  // Happens before the error check, so the positional arguments are gone from args on failure too.
  args.items = std::move(kept);
  if (!errors.empty()) return support::err(std::move(errors));
  return out;
}

// The function's identity, then the buffers' count and content hashes.
Hash128 call_key(const PluginFuncRecord& func, const Buffers& buffers) {
  // Buffers enter the key by content, so two separate buffers with equal bytes lead to the same
  // cache entry.
  Hash128 identity = utils::hash128([&](Hasher& h) { hash_plugin_func(func, h); });
  return utils::hash128([&](Hasher& h) {
    h.write_hash(identity);
    h.write_u64(buffers.size());
    for (const Rc<ByteSource>& b : buffers) h.write_hash(bytes_hash(*b));
  });
}

// The derived state after `func` ran on the buffers.
Outcome<Value> run_transition(const PluginFuncRecord& func, Buffers buffers) {
  WasmPlugin& parent = plugin_state(func);
  // Chains the parent's hash with this call, so the result stands for the whole sequence of
  // transitions: adding x then y gives another hash than y then x. It must be computed before the
  // buffers are moved into the call below.
  Hash128 hash = utils::hash128([&](Hasher& h) {
    h.write_hash(parent.transition_hash);
    h.write_str(func.name.view());
    h.write_u64(buffers.size());
    for (const Rc<ByteSource>& b : buffers) h.write_hash(bytes_hash(*b));
  });
  // Failures drop the instance: the parent's pool never sees a changed one.
  LW_TRY(InstancePtr instance, take_plugin_instance(parent));
  // The output is dropped; only the effect on the instance's memory matters here.
  LW_TRY_VOID(call_wasm_plugin(*instance, func.name.view(), std::move(buffers)));
  interp::Memory::Ptr memory = instance->memory();
  auto snapshot = std::make_shared<PluginSnapshot>();
  // Read after the call, so it sees the memory as the function left it. assign copies the bytes,
  // which keeps the snapshot unchanged when the instance runs again.
  const uint8_t* data = memory->UnsafeData();
  snapshot->data.assign(data, data + memory->ByteSize());
  snapshot->pages = memory->PageSize();
  auto derived = make_rc<WasmPlugin>();
  derived->snapshot = std::move(snapshot);
  derived->transition_hash = hash;
  derived->base = parent.base;
  // This instance already holds the changed state, so it becomes the first one in the new plugin's
  // pool.
  derived->instance_pool.push_back(std::move(instance));
  return build_plugin_scope(std::move(derived));
}

constexpr std::string_view kPluginDocs =
    "Loads a WebAssembly module.\n\n"
    "The module value holds one function for each function the WebAssembly module exports, "
    "in the order of their names. A plugin function takes byte buffers and returns bytes: it "
    "receives the lengths of its buffers as 32-bit integers, fetches them with "
    "`wasm_minimal_protocol_write_args_to_buffer` and sends its output with "
    "`wasm_minimal_protocol_send_result_to_host` (both imported from `orvel_env`), and "
    "returns 0 for a result or 1 for an error message. The module must export its memory as "
    "`memory`.\n\n"
    "Plugin functions must be pure: calls are cached, and an instance may be reused, so a "
    "function that keeps state between calls behaves unpredictably. To change a plugin's "
    "state, use `plugin.transition`, which returns a new module whose functions see the "
    "change.";

constexpr std::string_view kTransitionDocs =
    "Calls a plugin function that changes the plugin's state and returns a new module whose "
    "functions see that change; the module it was called on stays as it was.\n\n"
    "Calling a function with side effects without this is forbidden and gives unpredictable "
    "results. Only changes to the plugin's memory are guaranteed to carry over, not changes "
    "to WebAssembly globals.\n\n"
    "```example\n#let base = plugin(\"counter.wasm\")\n#let next = plugin.transition(base.add, "
    "bytes(\"x\"))\n```";

// A published positional parameter that takes every remaining item.
struct ListedVariadic {
  std::string_view name;
  std::string_view docs;
  CastInfo (*input)();
  // Only describes the parameter. The buffers themselves are taken out of Args by
  // Transition::call.
  void describe(ParamInfo& p) const {
    p.input = input();
    p.positional = p.variadic = p.required = true;
  }
};

CastInfo func_input() { return CastInfo::of(ValueKind::Func); }
CastInfo bytes_input() { return CastInfo::of(ValueKind::Bytes); }

struct Transition {
  static constexpr NativeInfo info{.name = "transition",
                                   .title = "Transition",
                                   .docs = kTransitionDocs,
                                   .qualified_name = "plugin::transition"};
  // call receives the raw Args instead of converted parameters, so it has to check types, report a
  // missing function and reject leftovers itself.
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"func", "The plugin function to call.", func_input, true},
                      ListedVariadic{"arguments", "The byte buffers to call the function with.",
                                     bytes_input}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Module); }
  static SourceResult<Value> call(Call& call, Args& args) {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error("func"));
    auto cast = Cast<FuncValue>::cast(std::move(taken->value));
    if (!cast) return support::err(hinted_error_at(taken->span, std::move(cast).error()));
    // Held in a local because record below is a reference into this function value and is used
    // until the transition has run.
    const Value func = std::move(cast->v);
    // Must come before plugin() is read below, since other kinds of function carry no plugin
    // record.
    if (func.as_func().kind != FuncKind::Plugin)
      return support::err(error_at(taken->span, Str("expected plugin function")));
    LW_TRY(Buffers buffers, plugin_call_arguments(args));
    LW_TRY_VOID(args.reject_unused());
    const PluginFuncRecord& record = *func.as_func().plugin();
    static utils::MemoCache<Outcome<Value>> cache("plugin_transition");
    // The key is computed before memoized runs the lambda, which moves the buffers away. The
    // cached Outcome can hold a failure as well as a module.
    Outcome<Value> outcome = utils::memoized(cache, call_key(record, buffers), [&] {
      return run_transition(record, std::move(buffers));
    });
    // The cached error is plain text without a position, so one entry can serve several call
    // sites, each adding its own span.
    if (!outcome) return support::err(error_at(call.span, Str(outcome.error())));
    return std::move(*outcome);
  }
};

struct Plugin {
  static constexpr NativeInfo info{
      .name = "plugin", .title = "Plugin", .docs = kPluginDocs, .qualified_name = "plugin"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"source", "A path to a WebAssembly file or raw WebAssembly bytes.",
                             source_arg_input, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Module); }
  // Returns a scope allocated with new, so ownership passes to the caller. The entry in it is what
  // makes plugin.transition reachable from scripts.
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "transition", native_record<Transition>());
    return s;
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
    LW_TRY_VOID(args.reject_unused());
    LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
    Outcome<Value> module = load_wasm_plugin(data.data);
    // A module that fails to load is reported at the source argument, not at the whole call.
    if (!module) return support::err(error_at(source.span, Str(module.error())));
    return std::move(*module);
  }
};

}  // namespace

// The module bytes alone would not tell a plugin from one derived from it by a transition, so
// plugin_hash goes in beside them. The name then separates the functions of one plugin.
void hash_plugin_func(const PluginFuncRecord& func, Hasher& h) {
  h.write_hash(bytes_hash(*func.module_bytes));
  h.write_hash(func.plugin_hash);
  h.write_str(func.name.view());
}

Outcome<Value> call_plugin_function_cached(const PluginFuncRecord& func, Buffers buffers) {
  // Must stay separate from the cache in Transition::call: both use call_key, so the same function
  // and buffers give the same key, but one stores output and the other a new module.
  static utils::MemoCache<Outcome<Value>> cache("call_plugin_function");
  return utils::memoized(cache, call_key(func, buffers), [&]() -> Outcome<Value> {
    LW_TRY(InstancePtr instance, take_plugin_instance(plugin_state(func)));
    LW_TRY(Value output, call_wasm_plugin(*instance, func.name.view(), std::move(buffers)));
    // Only a call that succeeded gives its instance back.
    plugin_state(func).give_back(std::move(instance));
    return output;
  });
}

// Unpacks the arguments for the cached call and attaches the span of the arguments to an error
// that comes back as text.
SourceResult<Value> call_plugin_func(EngineContext&, const PluginFuncRecord& func, Args& args) {
  LW_TRY(Buffers buffers, plugin_call_arguments(args));
  Outcome<Value> output = call_plugin_function_cached(func, std::move(buffers));
  if (!output) return support::err(error_at(args.span, Str(output.error())));
  return std::move(*output);
}

const FunctionRecord& plugin_function() { return native_record<Plugin>(); }
const FunctionRecord& plugin_transition_function() { return native_record<Transition>(); }

}  // namespace orvel::library
