// The two entry points: a source file into a module, a string into a
// value; both memoized on the process-wide caches.
#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/math/equation.h"
#include "orvel-syntax/parser.h"
#include "state.h"
#include "support/expect.h"

namespace orvel::eval {

using library::DiagnosticSink;
using library::NestingRoute;
using library::World;
using utils::Tracked;
using utils::TrackedMut;

namespace {

// Turns each parser record into one diagnostic, in the same order, so an empty list stays empty.
// Nothing here says whether the list holds warnings or errors: check_syntax decides that by
// sending one list to the sink and returning the other.
DiagList syntax_errors_to_diagnostics(const std::vector<syntax::SyntaxError>& records) {
  DiagList out;
  for (const syntax::SyntaxError& r : records) {
    Diagnostic d;
    d.span = r.span.raw();
    // A record without a range stores 0 here, and the hints below follow the same convention.
    d.sub_range = r.range ? r.range->raw : 0;
    d.message = Str(r.message);
    for (const auto& h : r.hints)
      d.hints.push_back(
          library::DiagnosticHint{h.span.raw(), h.range ? h.range->raw : 0, Str(h.message)});
    out.push_back(std::move(d));
  }
  return out;
}

// Reports the tree's warnings; its errors, when there are any.
std::optional<DiagList> check_syntax(EvaluatorState& state, const SyntaxNode& root) {
  std::vector<syntax::SyntaxError> errors, warnings;
  syntax::collect_syntax_errors(root, errors, warnings);
  // Warnings go to the sink before the errors are looked at, so a text that fails to parse still
  // reports them.
  for (const Diagnostic& w : syntax_errors_to_diagnostics(warnings))
    library::sink_warn_tracked(state.engine, w);
  // Callers test only whether the optional is set, so a text without errors must give nullopt and
  // not an empty list.
  if (errors.empty()) return std::nullopt;
  return syntax_errors_to_diagnostics(errors);
}

// A flow event left over at the end of a file or string.
std::optional<DiagList> check_flow(const EvaluatorState& state) {
  // A pending event does not make evaluation fail: eval_return, for one, records its event and
  // gives none. A stray one is therefore found only by asking here once the sequence has run, and
  // the span kept in the event puts the error at the statement that caused it.
  if (!state.flow) return std::nullopt;
  switch (state.flow->kind) {
    case FlowEvent::Kind::Break:
      return library::error_at(state.flow->span, "cannot break outside of loop");
    case FlowEvent::Kind::Continue:
      return library::error_at(state.flow->span, "cannot continue outside of loop");
    case FlowEvent::Kind::Return:
      return library::error_at(state.flow->span, "cannot return outside of function");
  }
  return std::nullopt;
}

// The state keeps addresses of what it is given, not copies, so the world, sink, route, context
// and library must all outlive it. Both callers declare the route handle as a local before the
// state, which makes the state go first at scope end.
EvaluatorState new_state(const Tracked<World>& world, const TrackedMut<DiagnosticSink>& sink,
                         const Tracked<NestingRoute>& route, CallContext& context,
                         const library::Library& library) {
  EvaluatorState state;
  // A library may bring its own table of routines; with a null pointer the evaluator's own table
  // is used.
  state.engine.routines = library.routines ? library.routines : &eval_routines();
  state.engine.world = &world;
  state.engine.sink = &sink;
  state.engine.route = &route;
  state.context = &context;
  state.scopes.library = &library;
  return state;
}

// The traced span when it lies in the file.
std::optional<SpanBits> traced_in(std::optional<SpanBits> traced, syntax::FileId file) {
  // Gives nullopt for no trace, for a span that names no file and for a span of another file. With
  // a trace into file 7, evaluating file 3 gets nullopt and so shares its cache key with an
  // untraced run.
  if (!traced) return std::nullopt;
  auto id = syntax::Span::from_raw(*traced).id();
  if (!id || *id != file) return std::nullopt;
  return traced;
}

SourceResult<Value> eval_module_body(const Tracked<World>& world, const library::Library& library,
                                     std::optional<SpanBits> inspected,
                                     const TrackedMut<DiagnosticSink>& sink,
                                     const Tracked<NestingRoute>& route,
                                     const syntax::SourceFile& source) {
  // This has to run before the file's own id joins the route below, or every file would find
  // itself. If file 3 imports 5 and 5 imports 3, the second evaluation of 3 finds its id on the
  // route and throws instead of returning diagnostics.
  if (library::nesting_route_contains_tracked(route, source.id().value))
    throw support::InvariantFailure("Tried to cyclicly evaluate " +
                                    syntax::lookup_file_id(source.id()).path.text());
  // Links this file to the caller's route with one step, so whatever it evaluates in turn sees the
  // id. The level, its handle and the state point at each other in that order and must stay alive
  // until evaluation ends.
  NestingRoute level(&route, source.id().value, 1);
  Tracked<NestingRoute> level_handle(level);
  CallContext context;
  EvaluatorState state = new_state(world, sink, level_handle, context, library);
  state.inspected = inspected;
  const SyntaxNode& root = source.root();
  if (auto errors = check_syntax(state, root)) {
    // A traced file is evaluated anyway for the values it traces, but it
    // does not parse, so it fails all the same.
    if (state.inspected) {
      // The outcome is dropped, even if it is an error, because the syntax errors are what the
      // caller gets.
      MarkupStream stream(root);
      (void)eval_markup_sequence(stream, state);
    }
    return support::err(std::move(*errors));
  }
  MarkupStream stream(root);
  stream.keep_plain_runs();
  LW_TRY(Value content, eval_markup_sequence(stream, state));
  if (auto errors = check_flow(state)) return support::err(std::move(*errors));
  auto record = library::make_rc<library::ModuleRecord>();
  // The top scope holds the names the file defined, and it can be moved out because the state is
  // finished. It becomes the scope that value_field searches when a member of the module is read.
  record->scope = std::move(state.scopes.top);
  record->content = std::move(content);
  record->file = source.id().value;
  // A path without a stem gives the module an empty name.
  auto stem = syntax::lookup_file_id(source.id()).path.file_stem();
  return Value::module(Str(stem ? *stem : std::string_view()), std::move(record));
}

SourceResult<Value> eval_text_body(const Tracked<World>& world, const library::Library& library,
                                   const TrackedMut<DiagnosticSink>& sink,
                                   const Tracked<NestingRoute>& route, CallContext& context,
                                   std::string_view text, const StringSpans& spans, EvalMode mode,
                                   const Scope& scope) {
  // Any mode other than markup or code is parsed as math.
  SyntaxNode root = mode == EvalMode::Markup ? syntax::parse_markup(text)
                    : mode == EvalMode::Code ? syntax::parse_code(text)
                                             : syntax::parse_math(text);
  if (spans.kind == StringSpans::Kind::Fixed) {
    // A detached span adds nothing, so the tree then keeps the spans it was parsed with.
    if (spans.span != library::kDetachedSpan)
      syntax::synthesize_spans(root, syntax::Span::from_raw(spans.span));
  } else {
    std::size_t len = root.unwarned().len();
    // The mapper must cover the whole text. With a mapper length of 10, a text of 12 bytes fails
    // here at the span of the string, while one of 8 passes.
    if (len > spans.mapper.len)
      return support::err(library::error_at(
          spans.span,
          Str("text length (" + std::to_string(len) + ") is greater than mapper length (" +
              std::to_string(spans.mapper.len) + ")")));
    syntax::assign_mapped_spans(root, 0, spans.file, spans.mapper.pairs);
  }
  // A level of no steps on the caller's route: the depth does not restart
  // in each string, so strings evaluating strings stay bounded.
  NestingRoute level(&route, std::nullopt, 0);
  Tracked<NestingRoute> level_handle(level);
  EvaluatorState state = new_state(world, sink, level_handle, context, library);
  // Must come after the spans are assigned, since the diagnostics take their positions from the
  // tree.
  if (auto errors = check_syntax(state, root)) return support::err(std::move(*errors));
  // The caller's scope joins as an enclosing one, which lets the text read its names. What the
  // text defines goes to the state's own top scope and is dropped with it, so the caller's scope
  // stays unchanged.
  state.scopes.enclosing.push_back(scope);
  Value out;
  switch (mode) {
    case EvalMode::Markup: {
      MarkupStream stream(root);
      LW_TRY(Value v, eval_markup_sequence(stream, state));
      out = std::move(v);
      break;
    }
    case EvalMode::Code: {
      CodeStream stream(root);
      LW_TRY(Value v, eval_code_sequence(stream, state));
      out = std::move(v);
      break;
    }
    case EvalMode::Math: {
      LW_TRY(Value body, eval_math_sequence(root, state));
      // A math sequence is wrapped in an inline equation, and the result is given the root's span
      // so that it points back to the string.
      library::EquationElem eq;
      eq.block = false;
      eq.body = library::ContentValue{std::move(body)};
      out = library::make_content(std::move(eq));
      out.set_span(span_of(root));
      break;
    }
  }
  if (auto errors = check_flow(state)) return support::err(std::move(*errors));
  return out;
}

// Feeds the spans into the key of evaluate_text_source. The kind comes first because it decides
// what follows, and the pair count comes before the pairs so that lists of different lengths
// cannot run together. The plain span is written for mapped text too, since the length error is
// reported there.
void hash_spans(utils::Hasher& h, const StringSpans& spans) {
  h.write_u8(static_cast<uint8_t>(spans.kind));
  h.write_u64(spans.span);
  if (spans.kind == StringSpans::Kind::Mapped) {
    h.write_u16(spans.file.value);
    h.write_len(spans.mapper.pairs.size());
    for (const auto& p : spans.mapper.pairs) {
      h.write_u64(p.source);
      h.write_u64(p.target);
    }
    // The length decides whether the text is refused, so equal pairs with different lengths need
    // different keys.
    h.write_u64(spans.mapper.len);
  }
}

}  // namespace

SourceResult<Value> evaluate_module_source(const Tracked<World>& world,
                                           const library::Library& library,
                                           std::optional<SpanBits> traced,
                                           const TrackedMut<DiagnosticSink>& sink,
                                           const Tracked<NestingRoute>& route,
                                           const syntax::SourceFile& source) {
  // A local static, so one cache made on the first call serves the whole process.
  static utils::MemoCache<SourceResult<Value>, Tracked<World>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>>
      cache("evaluate_module_source");
  // Only a traced span inside the file changes what its evaluation does, so
  // the key holds that one and no other.
  std::optional<SpanBits> inspected = traced_in(traced, source.id());
  utils::Hash128 key = utils::hash128([&](utils::Hasher& h) {
    h.write_hash(library.hash());
    // The id is hashed beside the text because the module's name and record come from it: two
    // files with the same text must not share a result.
    h.write_u16(source.id().value);
    h.write_hash(source.text_hash());
    h.write_bool(inspected.has_value());
    if (inspected) h.write_u64(*inspected);
  });
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const TrackedMut<DiagnosticSink>& s,
          const Tracked<NestingRoute>& r) {
        // Uses the handles passed in by memoized, not the outer world, sink and route.
        return eval_module_body(w, library, inspected, s, r, source);
      },
      world, sink, route);
}

SourceResult<Value> evaluate_text_source(const Tracked<World>& world,
                                         const library::Library& library,
                                         const TrackedMut<DiagnosticSink>& sink,
                                         const Tracked<NestingRoute>& route, CallContext& context,
                                         std::string_view text, const StringSpans& spans,
                                         EvalMode mode, const Scope& scope) {
  static utils::MemoCache<SourceResult<Value>, Tracked<World>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>>
      cache("evaluate_text_source");
  utils::Hash128 key = utils::hash128([&](utils::Hasher& h) {
    h.write_hash(library.hash());
    h.write_str(text);
    hash_spans(h, spans);
    // The same text parses to a different tree in each mode.
    h.write_u8(static_cast<uint8_t>(mode));
    // Names in the text resolve through this scope: the text `x` needs one entry where x is 1 and
    // another where it is 2.
    library::hash_scope(h, scope);
  });
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const TrackedMut<DiagnosticSink>& s,
          const Tracked<NestingRoute>& r) {
        return eval_text_body(w, library, s, r, context, text, spans, mode, scope);
      },
      world, sink, route);
}

namespace {

// Adapts the routine table's call to evaluate_text_source: the engine's pointers become
// references, and the mode arrives as a raw byte.
SourceResult<Value> eval_string_slot(EngineContext& engine, CallContext& context,
                                     std::string_view text, SpanBits span, uint8_t mode,
                                     const Scope& scope) {
  // Checked first because the next steps dereference the world.
  support::expect(engine.world != nullptr, "eval_string runs in a compilation");
  // The byte is cast to the enum further down, so it must not exceed Code, which is taken as the
  // highest mode.
  support::expect(mode <= static_cast<uint8_t>(EvalMode::Code), "a known evaluation mode");
  const library::Library& library = library::world_library_tracked(*engine.world);
  // Outside a compilation the warnings go nowhere and the route starts here.
  DiagnosticSink scratch_sink;
  TrackedMut<DiagnosticSink> scratch_sink_handle(scratch_sink);
  NestingRoute root;
  Tracked<NestingRoute> root_handle(root);
  return evaluate_text_source(*engine.world, library,
                              engine.sink ? *engine.sink : scratch_sink_handle,
                              engine.route ? *engine.route : root_handle, context, text,
                              StringSpans::fixed(span), static_cast<EvalMode>(mode), scope);
}

}  // namespace

const library::Routines& eval_routines() {
  // Each state stores the address of this table, so it has to be static. It is filled once, on
  // first use.
  static const library::Routines routines = [] {
    library::Routines r;
    r.eval_string = &eval_string_slot;
    r.call_closure = &invoke_closure_memo;
    return r;
  }();
  return routines;
}

}  // namespace orvel::eval
