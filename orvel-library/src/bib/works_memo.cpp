/*
 * Caches the works built by generate_bibliography_works and warns when their input does not
 * settle. bibliography_works_memo queries the bibliographies and citation groups, records the
 * introspection, hashes the elements into a key and generates on a cache miss. A bibliography's
 * references are then read from the result with lookup_bibliography_references. The recorded
 * BibliographyIntrospection can repeat the query over the history of runs, which is why both sides
 * share works_selector.
 */
#include "orvel-library/bib/works_memo.h"

#include <atomic>
#include <vector>

#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/engine_scratch.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/cite.h"
#include "works_generate.h"

namespace orvel::library {

namespace {

// Counts actual generations, not calls answered from the cache. Relaxed order suffices because no
// other data is published through it.
std::atomic<uint64_t> generations{0};

}  // namespace

Selector works_selector() {
  return Selector::or_({Selector::elem(&element_record<BibliographyElem>()),
                        Selector::elem(&element_record<CiteGroup>())});
}

uint64_t bibliography_works_generations() { return generations.load(std::memory_order_relaxed); }

Rc<const BibliographyWorks> bibliography_works_memo(EngineContext& engine, SpanBits span) {
  using Outcome = Rc<const BibliographyWorks>;
  static utils::MemoCache<Outcome, TrackedIntrospector, utils::Tracked<World>,
                          utils::Tracked<NestingRoute>, utils::TrackedMut<DiagnosticSink>>
      cache("bibliography_works");
  ContentMatches elements = introspector_query_tracked(engine_introspector(engine), works_selector());
  // Recorded outside the memoized function, so a cache hit leaves the record as well.
  sink_push_record_tracked(engine, RecordRef(make_rc<BibliographyIntrospection>(span)));
  Hash128 key = utils::hash128([&](Hasher& h) {
    // The routines stand for the library the elements were made with.
    h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
    h.write_presence(engine.traced.has_value());
    if (engine.traced) h.write_u64(*engine.traced);
    // The length goes in before the elements, which follow in query order, so reordering different
    // elements changes the hashed input.
    h.write_len(elements.size());
    for (const Value& e : elements) hash_content(h, e.as_content());
  });
  EngineScratch scratch(engine);
  return utils::memoized(
      cache, key,
      [&](const TrackedIntrospector& i, const utils::Tracked<World>& w,
          const utils::Tracked<NestingRoute>& r, const utils::TrackedMut<DiagnosticSink>& s) {
        EngineContext inner = scratch.inner(i, w, r, s);
        generations.fetch_add(1, std::memory_order_relaxed);
        std::vector<Value> list(elements.begin(), elements.end());
        return Outcome(make_rc<BibliographyWorks>(generate_bibliography_works(inner, list)));
      },
      scratch.introspector(), scratch.world(), scratch.route(), scratch.sink());
}

// The returned pointer refers into works, so the caller must keep the works alive while using it.
// A bibliography that failed to render gives back a copy of its stored errors.
SourceResult<const BibliographyReferences*> lookup_bibliography_references(
    const BibliographyWorks& works, Location location, SpanBits span) {
  auto found = works.references.find(location);
  if (found == works.references.end()) {
    HintedMessage m = hinted(Str("bibliography could not be located"),
                             Str("this bibliography is not stably present in the document"));
    m.push_back(Str("this can be caused by measurement or introspection"));
    return support::err(hinted_error_at(span, std::move(m)));
  }
  if (!found->second) return support::err(found->second.error());
  return &*found->second;
}

std::string BibliographyIntrospection::debug() const {
  return "BibliographyIntrospection(Span(" + std::to_string(span_) + "))";
}

std::optional<Diagnostic> BibliographyIntrospection::diagnose(const DiagnoseInputs&,
                                                              const IntrospectionHistory& history) const {
  Selector selector = works_selector();
  std::array<Hash128, kHistoryRuns> hashes;
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    // A handle without a recorder: what these runs ask is kept nowhere.
    TrackedIntrospector scratch(*history.runs[i]);
    hashes[i] = hash_content_matches(introspector_query_tracked(scratch, selector));
  }
  // Runs 4 and 5 alone decide; a change between earlier runs gives no warning.
  if (hashes[4] == hashes[5]) return std::nullopt;
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span_;
  d.message = Str("citations and bibliographies did not stabilize");
  return d;
}

// The cast is unchecked and relies on the other record having this same type.
bool BibliographyIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  return span_ == static_cast<const BibliographyIntrospection&>(other).span_;
}

// Hashes the same field that eq_same_type compares, so equal records hash alike.
void BibliographyIntrospection::hash_fields(DynHasher& h) const { h.write_u64(span_); }

}  // namespace orvel::library
