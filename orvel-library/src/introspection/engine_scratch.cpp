/*
 * Prepares the handles that a memoized computation is given and builds the engine context it runs
 * in from the handles it receives. The scratch object is set up with an empty introspector, a
 * world that finds no file, and a route and a sink of its own.
 */
#include "orvel-library/introspection/engine_scratch.h"

namespace orvel::library {

namespace {

// Answers no source: a call outside a compilation reads no files.
class NoWorld final : public World {
 public:
  SourceAnswer source(syntax::FileId) const override {
    FileError e;
    e.kind = FileError::Kind::NotFound;
    return support::err(std::move(e));
  }
};

const World& no_world() {
  static const NoWorld world;
  return world;
}

}  // namespace

EngineScratch::EngineScratch(const EngineContext& engine)
    : engine_(engine),
      introspector_(empty_introspector()),
      world_(no_world()),
      route_handle_(route_),
      sink_handle_(sink_) {}

EngineContext EngineScratch::inner(const utils::Tracked<Introspector>& introspector,
                                   const utils::Tracked<World>& world,
                                   const utils::Tracked<NestingRoute>& route,
                                   const utils::TrackedMut<DiagnosticSink>& sink) const {
  EngineContext e;
  e.routines = engine_.routines;
  // The world stays null if the outer engine has none. The context stores the addresses of the
  // handles, so they must outlive it.
  e.world = engine_.world ? &world : nullptr;
  e.introspector = &introspector;
  e.traced = engine_.traced;
  e.sink = &sink;
  e.route = &route;
  return e;
}

Hash128 hash_diagnostics(const DiagList& list) {
  Hasher h;
  // Lengths go before the items, so that a hint cannot be confused with the start of the next
  // diagnostic.
  h.write_len(list.size());
  for (const Diagnostic& d : list) {
    h.write_u8(static_cast<uint8_t>(d.severity));
    h.write_u64(d.span);
    h.write_u64(d.sub_range);
    h.write_str(d.message.view());
    h.write_len(d.hints.size());
    for (const DiagnosticHint& hint : d.hints) {
      h.write_u64(hint.span);
      h.write_str(hint.text.view());
    }
  }
  return h.finish();
}

}  // namespace orvel::library
