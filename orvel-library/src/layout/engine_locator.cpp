/*
 * Connects the locator to the layout engine. Lookups by key go to the engine's introspector, and
 * measurement records go to its sink. The adapter is made afresh for each request and only borrows
 * the engine.
 */
#include "orvel-library/layout/engine_locator.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/measure_record.h"

namespace orvel::library {

namespace {

class EngineLocator final : public LocatorEngine {
 public:
  explicit EngineLocator(EngineContext& engine) : engine_(engine) {}

  std::optional<Location> locator(Hash128 key, Hash128 base) const override {
    return introspector_keyed_location_tracked(engine_introspector(engine_), key, Location{base});
  }
  void push_measure(const MeasureIntrospection& record) override {
    // A new counted record is built from the fields, so the sink does not hold on to the caller's
    // object.
    sink_push_record_tracked(engine_, RecordRef(make_rc<MeasureIntrospection>(
                                          record.key, record.base, record.measure_span, record.elem_span)));
  }

 private:
  EngineContext& engine_;
};

}  // namespace

Location locator_next_location_in(SplitLocator& split, EngineContext& engine, Hash128 key,
                                  SpanBits span) {
  // Lives on the stack, so the pointer passed below is valid only during this call.
  EngineLocator located(engine);
  return locator_next_location(split, &located, key, span);
}

}  // namespace orvel::library
