/*
 * Answers what a call may know about its surroundings: its location, its styles, and whether it
 * may introspect at all. Each plain query returns the answer or the shared "context is known"
 * error. The tracked forms first note the question and a hash of its answer with the recorder, if
 * there is one, and then give the plain answer. locatable_selector_resolve builds on them to turn
 * a selector into one location through the engine's introspector.
 */
#include "orvel-library/introspection/call_context.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/query_unique_record.h"

namespace orvel::library {

HintedMessage missing_context_message() {
  HintedMessage m;
  m.push_back(Str("can only be used when context is known"));
  m.push_back(Str("try wrapping this in a `context` expression"));
  m.push_back(Str("the `context` expression should wrap everything that depends on this function"));
  return m;
}

HintedResult<Location> context_location(const CallContext& context) {
  if (context.location) return *context.location;
  return support::err(missing_context_message());
}

HintedResult<const StyleChain*> context_styles(const CallContext& context) {
  // The pointer leads into the context itself, so it must not outlive the context.
  if (context.styles) return &*context.styles;
  return support::err(missing_context_message());
}

// Either a location or styles is enough here, whereas the two queries above each need their own
// part.
HintedResult<std::monostate> context_introspect(const CallContext& context) {
  if (context.location || context.styles) return std::monostate{};
  return support::err(missing_context_message());
}

namespace {

// Walks from the given link outwards and writes each link's size before its styles. The same
// styles split differently between links, such as two and one instead of one and two, therefore
// feed different data to the hasher.
void hash_chain(Hasher& h, const StyleChain& chain) {
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    h.write_len(link->size());
    for (size_t i = 0; i < link->size(); ++i) h.write_hash(link->begin()[i].hash());
  }
}

}  // namespace

// The question itself is not hashed, since note passes it to the recorder beside the hash.
// Presence is written before the value, so a missing answer has a hash as well. Introspect hashes
// a single bool, so moving to another location does not change that answer.
Hash128 hash_call_context_answer(const CallContext& context, CallContextQuestion question) {
  Hasher h;
  switch (question) {
    case CallContextQuestion::Location:
      h.write_presence(context.location.has_value());
      if (context.location) h.write_hash(context.location->hash);
      break;
    case CallContextQuestion::Styles:
      h.write_presence(context.styles.has_value());
      if (context.styles) hash_chain(h, *context.styles);
      break;
    case CallContextQuestion::Introspect:
      h.write_bool(context.location || context.styles);
      break;
  }
  return h.finish();
}

namespace {

void note(const TrackedCallContext& context, CallContextQuestion q) {
  // Without a recorder the hash is not computed at all, which spares walking the style chain.
  if (context.recorder()) context.record(q, hash_call_context_answer(context.get(), q));
}

}  // namespace

HintedResult<Location> context_location_tracked(const TrackedCallContext& context) {
  // Noted before answering, so a question that ends in the error is recorded too.
  note(context, CallContextQuestion::Location);
  return context_location(context.get());
}

HintedResult<const StyleChain*> context_styles_tracked(const TrackedCallContext& context) {
  note(context, CallContextQuestion::Styles);
  return context_styles(context.get());
}

HintedResult<std::monostate> context_introspect_tracked(const TrackedCallContext& context) {
  note(context, CallContextQuestion::Introspect);
  return context_introspect(context.get());
}

// An engine without an introspector gets one over the empty introspector, so callers need no null
// case.
TrackedIntrospector engine_introspector(const EngineContext& engine) {
  if (engine.introspector) return *engine.introspector;
  return TrackedIntrospector(empty_introspector());
}

SourceResult<Location> locatable_selector_resolve(const Selector& selector, EngineContext& engine,
                                                  const TrackedCallContext& context,
                                                  SpanBits span) {
  // A location selector already is the answer. It returns before the context check, so it works
  // without context and records nothing.
  if (selector.kind() == SelectorKind::Location) return selector.location_value();
  auto allowed = context_introspect_tracked(context);
  if (!allowed.ok()) return support::err(hinted_error_at(span, std::move(allowed).error()));
  auto found = introspector_query_unique_tracked(engine_introspector(engine), selector);
  // Pushed before the result is examined, so a query that fails is recorded as well.
  sink_push_record_tracked(engine, RecordRef(make_rc<QueryUniqueIntrospection>(selector, span)));
  if (!found.ok()) {
    // The cases are told apart by comparing text, so label_repeated_message has to produce exactly
    // the message the query reports for a repeated label; another message counts as no match.
    Str message = std::move(found).error();
    // A label's unique query names the label; resolving to one location
    // speaks of selectors whatever their kind, as a user's `locate` reads.
    if (selector.kind() == SelectorKind::Label)
      message = Str(message == label_repeated_message(selector.label_value()) ? kManyMatchesMessage
                                                                             : kNoMatchMessage);
    return support::err(error_at(span, std::move(message)));
  }
  // Relies on the element found having a location, since the optional is dereferenced without a
  // check.
  return *found.value().as_content().header->location;
}

}  // namespace orvel::library
