// Calling a closure: a fresh evaluator state over the captured variables,
// the closure's own name and its parameters, memoized on the closure-call
// cache, which library and layout code reach through `call_closure`.
#include <string>
#include <vector>

#include "argument_hash.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/nesting_route.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Arg;
using library::DiagnosticSink;
using library::Introspector;
using library::NestingRoute;
using library::World;
using utils::Tracked;
using utils::TrackedMut;

namespace {

void bind(EvaluatorState& state, const SyntaxNode& ident, Value value) {
  define_variable(state, ident,
                  Binding{std::move(value), std::nullopt, span_of(ident), std::nullopt, nullptr});
}

// Removes the first `count` positional items, leaving named ones in place.
EcoVec<Arg> take_positional_items(Args& args, std::size_t count) {
  EcoVec<Arg> taken;
  for (std::size_t i = 0; i < args.items.size() && taken.size() < count;) {
    if (args.items[i].name) {
      ++i;
      continue;
    }
    taken.push_back(args.items.remove(i));
  }
  return taken;
}

SourceResult<void> bind_params(EvaluatorState& state, const Closure& closure,
                               const SyntaxNode& params, Args& args) {
  std::size_t given = 0;
  for (const Arg& a : args.items)
    if (!a.name) ++given;
  std::optional<std::size_t> sink_size;
  if (given >= closure.positional) sink_size = given - closure.positional;
  std::size_t next_default = 0;
  bool sink = false;
  const SyntaxNode* sink_name = nullptr;
  EcoVec<Arg> sunk;
  for (const auto& p : params.children()) {
    if (p.kind() == SyntaxKind::Named) {
      const SyntaxNode* name = first_ident(p);
      support::expect(next_default < closure.defaults.size(), "a default per named parameter");
      const Value& fallback = closure.defaults[next_default++];
      if (!name) continue;
      LW_TRY(std::optional<Value> given_value, args.take_named<Value>(syntax::node_text(*name)));
      bind(state, *name, given_value ? std::move(*given_value) : fallback);
    } else if (p.kind() == SyntaxKind::Spread) {
      sink = true;
      sink_name = first_ident(p);
      if (sink_size) sunk = take_positional_items(args, *sink_size);
    } else if (auto pattern = syntax::cast_pattern(p)) {
      bool ident = pattern->kind == syntax::PatternKind::Normal &&
                   pattern->node->kind() == SyntaxKind::Ident;
      std::string_view name = ident ? syntax::node_text(*pattern->node) : "pattern parameter";
      auto taken = args.take_positional_value();
      if (!taken) return support::err(args.missing_argument_error(name));
      if (ident) {
        bind(state, *pattern->node, std::move(taken->value));
      } else {
        LW_TRY_VOID(destructure(state, *pattern, std::move(taken->value)));
      }
    }
  }
  if (sink) {
    // What is left comes first, then the positional items the sink took.
    EcoVec<Arg> items;
    items.reserve(args.items.size() + sunk.size());
    for (Arg& a : args.items) items.push_back(std::move(a));
    args.items.clear();
    for (const Arg& a : sunk) items.push_back(a);
    if (sink_name) bind(state, *sink_name, Value::args(std::move(items), args.span));
  }
  return args.reject_unused();
}

// The enclosing-scope lists of finished calls on this thread, kept with
// their room: a call borrows one for the blocks of its body instead of
// allocating its own, and returns it empty. Calls nest, so lists are
// returned in the order opposite to lending, and swapped in and out in
// place: no list is moved or destroyed on the way. Calls nested deeper
// than the lists kept start with a list of their own.
class SpareScopeLists {
 public:
  bool lend(std::vector<Scope>& list) {
    if (lent_ == kKept) return false;
    if (lent_ == spare_.size()) spare_.emplace_back().reserve(8);
    list.swap(spare_[lent_++]);
    return true;
  }
  void take_back(std::vector<Scope>& list) {
    list.clear();  // the scopes go now, on the call's own path
    list.swap(spare_[--lent_]);
  }

 private:
  static constexpr std::size_t kKept = 32;
  std::vector<std::vector<Scope>> spare_;
  std::size_t lent_ = 0;
};

thread_local SpareScopeLists spare_scope_lists;

// Returns the state's enclosing list when the call ends, however it ends.
struct ScopeListReturn {
  library::Scopes& scopes;
  bool lent;
  ~ScopeListReturn() {
    if (lent) spare_scope_lists.take_back(scopes.enclosing);
  }
};

// The own name and the parameters of most closures fit here.
constexpr std::size_t kFrameBindings = 4;
using FrameEntry = library::OrderedMap<Binding>::Entry;

SourceResult<Value> run_closure(EngineContext& engine, CallContext& context, const Value& func,
                                const Closure& closure, Args&& args) {
  // One level of depth per call, on the caller's route.
  NestingRoute level(engine.route, std::nullopt, 1);
  Tracked<NestingRoute> level_handle(level);
  // Room in the call's frame for the top scope's first bindings, so that
  // binding the name and the parameters allocates nothing; declared before
  // the state, which it outlives. A scope moved out of it takes its
  // entries along into a buffer of its own.
  alignas(FrameEntry) unsigned char frame_room[kFrameBindings * sizeof(FrameEntry)];
  EvaluatorState state;
  state.scopes.top.bindings.use_room(frame_room, kFrameBindings);
  state.engine = engine;
  state.engine.route = engine.route ? &level_handle : nullptr;
  state.context = &context;
  // The body sees only what it captured: no library behind the scopes.
  // The captures are read in the record, which `func` holds for the whole
  // call; the body is given no place in them to write.
  state.scopes.captured = &closure.captured;
  ScopeListReturn list_return{state.scopes, spare_scope_lists.lend(state.scopes.enclosing)};
  if (engine.traced) state.inspected = engine.traced;

  std::optional<Expression> body;
  if (closure.origin == Closure::Origin::Context) {
    body = syntax::cast_expr(closure.node);
  } else {
    const SyntaxNode& node = closure.node;
    if (!node.children().empty() && node.children().front().kind() == SyntaxKind::Ident)
      bind(state, node.children().front(), func);
    body = syntax::last_child_expr(node);
    const SyntaxNode* params = first_child_of(node, SyntaxKind::Params);
    if (params) {
      LW_TRY_VOID(bind_params(state, closure, *params, args));
    } else {
      LW_TRY_VOID(args.reject_unused());
    }
  }

  LW_TRY(Value out, eval_expression_dispatch(body ? *body : syntax::none_expr(), state));
  if (!state.flow) return out;
  const FlowEvent& f = *state.flow;
  switch (f.kind) {
    case FlowEvent::Kind::Return:
      if (f.value) return *f.value;
      return out;
    case FlowEvent::Kind::Break:
      return support::err(library::error_at(f.span, "cannot break outside of loop"));
    case FlowEvent::Kind::Continue:
      return support::err(library::error_at(f.span, "cannot continue outside of loop"));
  }
  return out;
}

// The key's opening, which depends only on the function, its span and the
// library: the last one hashed on this thread is kept as the hasher's state,
// since one function is mostly called many times over (a show rule per
// element, a loop's calls).
struct KeyOpening {
  utils::Hash128 closure;
  SpanBits span = 0;
  utils::Hash128 library;
  utils::Hasher state;
  bool made = false;
};

thread_local KeyOpening last_opening;

utils::Hasher key_opening(const Value& func, const Closure& closure, utils::Hash128 library_hash) {
  const utils::Hash128 closure_hash = closure.hash();
  KeyOpening& o = last_opening;
  if (o.made && o.closure == closure_hash && o.span == func.span() && o.library == library_hash)
    return o.state;
  utils::Hasher h;
  h.write_u8(static_cast<uint8_t>(library::FuncKind::Closure));
  h.write_hash(closure_hash);
  h.write_u64(func.span());
  h.write_hash(closure_hash);
  h.write_hash(library_hash);
  o = KeyOpening{closure_hash, func.span(), library_hash, h, true};
  return h;
}

utils::Hash128 call_key(const Value& func, const Closure& closure, utils::Hash128 library_hash,
                        const EngineContext& engine, const CallContext& context, const Args& args) {
  utils::Hasher h = key_opening(func, closure, library_hash);
  h.write_u64(args.span);
  h.write_len(args.items.size());
  for (const Arg& a : args.items) {
    h.write_u64(a.span);
    if (a.name) {
      h.write_str(a.name->view());
      h.write_u8(0xFF);
    }
    feed_argument(h, a.value);
    h.write_u64(a.value_span);
  }
  // Library functions read the call context untracked, so its answers
  // belong to the key rather than to the recorded questions. A location
  // goes in by its own hash and an absent answer by its presence alone,
  // without hashing either into an answer first; only a style chain is.
  h.write_presence(context.location.has_value());
  if (context.location) h.write_hash(context.location->hash);
  h.write_presence(context.styles.has_value());
  if (context.styles)
    h.write_hash(
        library::hash_call_context_answer(context, library::CallContextQuestion::Styles));
  h.write_bool(engine.traced.has_value());
  if (engine.traced) h.write_u64(*engine.traced);
  return h.finish();
}

}  // namespace

SourceResult<Value> invoke_closure_memo(EngineContext& engine, CallContext& context,
                                        const Value& func, Args&& args) {
  const auto& closure = static_cast<const Closure&>(*func.as_func().closure());
  // Calls made outside a compilation have nothing to record against.
  if (!engine.world || !engine.sink || !engine.route)
    return run_closure(engine, context, func, closure, std::move(args));

  static utils::MemoCache<SourceResult<Value>, Tracked<World>, Tracked<Introspector>,
                          TrackedMut<DiagnosticSink>, Tracked<NestingRoute>>
      cache("invoke_closure_memo");
  library::TrackedIntrospector introspector = library::engine_introspector(engine);
  auto body = [&](const Tracked<World>& w, const Tracked<Introspector>& i,
                  const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r) {
    EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
    return run_closure(inner, context, func, closure, std::move(args));
  };
  // With memoization off the cache runs the body at once: the key, hashed
  // over every argument, would be thrown away.
  if (!utils::memoization_enabled())
    return body(*engine.world, introspector, *engine.sink, *engine.route);
  const library::Library& lib = library::world_library_tracked(*engine.world);
  utils::Hash128 key = call_key(func, closure, lib.hash(), engine, context, args);
  return utils::memoized(cache, key, body, *engine.world, introspector, *engine.sink,
                         *engine.route);
}

}  // namespace orvel::eval
