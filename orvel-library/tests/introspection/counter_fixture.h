// Hand-laid documents for the counter and state tests: elements placed on
// pages in document order, and an engine context that reads them.
#pragma once

#include <string_view>
#include <vector>

#include "../foundations/lambdas.h"
#include "document_fixture.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/counter.h"

namespace orvel::library::testing {

// Elements in document order, each at its own location on a page.
class Layout {
 public:
  // The element's location.
  Location place(Value content, uint64_t page, std::optional<std::string_view> label = {}) {
    Location where = loc(1000 + next_++);
    content = located(std::move(content), where, label);
    builder_.start(content, PagedPosition{page, 0, 0});
    builder_.end(where, Hash128{next_, 1});
    if (page > pages_) pages_ = page;
    return where;
  }
  // A plain located marker to read at.
  Location probe(uint64_t page, std::optional<std::string_view> label = {}) {
    return place(metadata_content(Value::none()), page, label);
  }
  Rc<DocumentIntrospector> finish(uint64_t pages = 0) {
    for (uint64_t p = 0; p < std::max(pages, pages_); ++p) builder_.page(std::nullopt, Value::none());
    return builder_.finish();
  }

 private:
  DocumentIntrospector::Builder builder_;
  uint64_t next_ = 0;
  uint64_t pages_ = 0;
};

// An engine context over one introspector, with a sink and the lambda
// routines.
struct Reader {
  explicit Reader(const Introspector& doc) : introspector(doc) {
    engine.routines = &kLambdaRoutines;
    engine.introspector = &introspector;
    engine.sink = &sink_handle;
  }
  TrackedIntrospector introspector;
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> sink_handle{sink};
  EngineContext engine;
};

inline Value step_update(const CounterKey& key, uint64_t level = 1, SpanBits span = kDetachedSpan) {
  return counter_update_content(key, CounterUpdate::of_step(level), span);
}
inline Value set_update(const CounterKey& key, CounterState s) {
  return counter_update_content(key, CounterUpdate::of_set(std::move(s)), kDetachedSpan);
}
inline Value func_update(const CounterKey& key, Value f) {
  return counter_update_content(key, CounterUpdate::of_func(std::move(f)), kDetachedSpan);
}

// "1, 2" for a state, "error: message @span" for a failure.
inline std::string numbers(const SourceResult<CounterState>& r) {
  if (!r) return "error: " + r.error()[0].message.str() + " @" + std::to_string(r.error()[0].span);
  std::string out;
  for (size_t i = 0; i < r->size(); ++i) out += (i ? ", " : "") + std::to_string((*r)[i]);
  return out;
}

// The test callbacks all hash alike, so while one is alive the memo would
// take one document's sequence for another's.
struct MemoOff {
  MemoOff() { utils::set_memoization_enabled(false); }
  ~MemoOff() { utils::set_memoization_enabled(true); }
  MemoOff(const MemoOff&) = delete;
  MemoOff& operator=(const MemoOff&) = delete;
};

// The empty introspector first, then five documents.
struct History {
  std::vector<Rc<DocumentIntrospector>> docs;
  IntrospectionHistory runs;
  explicit History(std::vector<Rc<DocumentIntrospector>> five) : docs(std::move(five)) {
    runs.runs[0] = &empty_introspector();
    for (size_t i = 0; i < 5; ++i) runs.runs[i + 1] = docs[i].get();
  }
};

}  // namespace orvel::library::testing
