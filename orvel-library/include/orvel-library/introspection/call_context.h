// The call-context checks: whether a library function may ask where it
// stands in the document, and the one message the language shows when it
// may not.
//
// Contract: the tracked forms ask through a Tracked<CallContext>, so a
// memoized caller records each question (location, styles, introspect) with
// its answer's hash and is reused only where the same questions answer the
// same. The messages carry no span: callers place them at the call.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

// "can only be used when context is known" with its two hints.
HintedMessage missing_context_message();

HintedResult<Location> context_location(const CallContext& context);
// The styles in force; the same message when they are not known.
HintedResult<const StyleChain*> context_styles(const CallContext& context);
// Fails when neither a location nor styles are known.
HintedResult<std::monostate> context_introspect(const CallContext& context);

enum class CallContextQuestion : uint8_t { Location = 0, Styles = 1, Introspect = 2 };

using TrackedCallContext = utils::Tracked<CallContext>;
HintedResult<Location> context_location_tracked(const TrackedCallContext& context);
HintedResult<const StyleChain*> context_styles_tracked(const TrackedCallContext& context);
HintedResult<std::monostate> context_introspect_tracked(const TrackedCallContext& context);

// The engine's tracked introspector, or an untracked handle on the empty
// introspector for a call made outside a compilation.
TrackedIntrospector engine_introspector(const EngineContext& engine);

// The location a selector that must designate one element stands for. A
// location selector is its location at once (no context, no query, no
// record). Otherwise introspection must be allowed, and the unique query's
// answer decides; a QueryUniqueIntrospection record is pushed either way.
SourceResult<Location> locatable_selector_resolve(const Selector& selector, EngineContext& engine,
                                                  const TrackedCallContext& context,
                                                  SpanBits span);

Hash128 hash_call_context_answer(const CallContext& context, CallContextQuestion question);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::CallContext> {
  using Call = orvel::library::CallContextQuestion;
  static void hash_call(Hasher& h, const Call& c) { h.write_u8(static_cast<std::uint8_t>(c)); }
  static Hash128 answer(const orvel::library::CallContext& context, const Call& c) {
    return orvel::library::hash_call_context_answer(context, c);
  }
};
