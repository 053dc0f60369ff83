#include "orvel-layout/pages/document.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "flow/flow.h"
#include "orvel-layout/introspect/build.h"
#include "orvel-layout/pages/finalize.h"
#include "orvel-layout/pages/run.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-utils/memo_ageing.h"
#include "orvel-utils/parallel.h"
#include "pages/pages.h"

namespace orvel::layout {

using library::ContentStylePair;
using library::DiagnosticSink;
using library::Introspector;
using library::Locator;
using library::NestingRoute;
using library::PagebreakElem;
using library::PagedDocument;
using library::SourceResult;
using library::SpanBits;
using library::StyleChain;
using library::Styles;
using library::Tag;
using library::TagElem;
using library::World;
using utils::Hash128;
using utils::Hasher;
using utils::Tracked;
using utils::TrackedMut;

namespace {

bool is_pagebreak(const ContentStylePair& p) {
  return p.content->as_content().elem == &library::element_record<PagebreakElem>();
}
bool is_tag(const ContentStylePair& p) {
  return p.content->as_content().elem == &library::element_record<TagElem>();
}
const Tag& tag_of(const ContentStylePair& p) {
  return static_cast<const TagElem&>(*p.content->as_content().header).tag;
}
SpanBits span_of(const ContentStylePair& p) { return p.content->as_content().span; }

struct PageItem {
  enum class Kind : uint8_t { Run, Tags, Parity };
  Kind kind = Kind::Run;
  size_t begin = 0, end = 0;  // the children, for runs and tag groups
  StyleChain styles;           // runs: the initial chain; parity pages: the break's
  Locator locator;
  library::PageParity parity = library::PageParity::Odd;
  // The physical number's parity the item's first page is taken to have,
  // exact where a parity item or the document's start comes just before
  // it, and whether tags may be pending for that page.
  bool first_odd = true;
  bool tags_may_wait = false;
};

// The location a tag stands for: the element's for a start tag.
Hash128 tag_location(const Tag& tag) {
  if (tag.kind == Tag::Kind::End) return tag.location.hash;
  return tag.content.as_content().header->location->hash;
}

// Start tags whose element has not ended before the page breaks at `end`
// move behind those breaks, so the element is located on the page after
// them; the tags of elements that ended stay before. The new end.
size_t shift_start_tags_past_pagebreaks(std::vector<ContentStylePair>& children, size_t from,
                                        size_t end) {
  size_t start = end;
  while (start > from && is_tag(children[start - 1])) --start;
  size_t stop = end;
  while (stop < children.size() && is_pagebreak(children[stop])) ++stop;
  std::vector<Hash128> ended;
  for (size_t i = start; i < end; ++i)
    if (tag_of(children[i]).kind == Tag::Kind::End) ended.push_back(tag_of(children[i]).location.hash);
  auto key = [&](const ContentStylePair& p) {
    if (!is_tag(p)) return 0;
    Hash128 at = tag_location(tag_of(p));
    return std::find(ended.begin(), ended.end(), at) != ended.end() ? -1 : 1;
  };
  std::stable_sort(children.begin() + static_cast<ptrdiff_t>(start),
                   children.begin() + static_cast<ptrdiff_t>(stop),
                   [&](const ContentStylePair& a, const ContentStylePair& b) { return key(a) < key(b); });
  size_t terminated = 0;
  for (size_t i = start; i < stop; ++i)
    if (key(children[i]) == -1) ++terminated;
  return start + terminated;
}

// Cuts the realized children into page runs, tag groups and parity pages.
std::vector<PageItem> collect_page_items(std::vector<ContentStylePair>& children,
                                         library::SplitLocator& split, StyleChain initial) {
  std::vector<PageItem> items;
  bool pending_blank_page = true;
  size_t pos = 0;
  auto run = [&](size_t begin, size_t end, Hash128 key) {
    items.push_back({PageItem::Kind::Run, begin, end, initial,
                     library::locator_next_key(split, key), {}});
  };
  while (pos < children.size()) {
    const ContentStylePair& first = children[pos];
    if (is_pagebreak(first)) {
      const auto& elem = static_cast<const PagebreakElem&>(*first.content->as_content().header);
      bool strong = !*library::field_get_or_style<&PagebreakElem::weak>(elem, first.styles);
      if (strong && pending_blank_page) run(pos, pos, span_key(span_of(first)));
      library::OptionalParity to = *library::field_get_or_style<&PagebreakElem::to>(elem, first.styles);
      if (to)
        items.push_back({PageItem::Kind::Parity, pos, pos, first.styles,
                         library::locator_next_key(split, span_key(span_of(first))), *to});
      if (!library::pagebreak_boundary_get_or_style(elem, first.styles)) initial = first.styles;
      if (strong) pending_blank_page = true;
      ++pos;
      continue;
    }
    SpanBits first_span = span_of(first);
    size_t end = pos;
    while (end < children.size() && !is_pagebreak(children[end])) ++end;
    end = shift_start_tags_past_pagebreaks(children, pos, end);
    if (end == pos) {
      // Every child was a start tag waiting for the next page: a page break
      // leads now. Realization ends every element it starts, so this cannot
      // happen at the end of the document.
      support::expect(pos < children.size() && is_pagebreak(children[pos]),
                      "start tags to be followed by a page break");
      continue;
    }
    bool tags_only = std::all_of(children.begin() + static_cast<ptrdiff_t>(pos),
                                 children.begin() + static_cast<ptrdiff_t>(end), is_tag);
    bool only_boundaries_follow = std::all_of(
        children.begin() + static_cast<ptrdiff_t>(end), children.end(), [](const ContentStylePair& p) {
          if (!is_pagebreak(p)) return false;
          const auto& e = static_cast<const PagebreakElem&>(*p.content->as_content().header);
          return library::pagebreak_boundary_get_or_style(e, p.styles);
        });
    if (!tags_only || (pending_blank_page && only_boundaries_follow)) {
      run(pos, end, span_key(first_span));
      pending_blank_page = false;
    } else {
      items.push_back({PageItem::Kind::Tags, pos, end, initial, {}, {}});
    }
    pos = end;
  }
  if (pending_blank_page) run(children.size(), children.size(), Hasher().finish());
  return items;
}

// Where each item's first page lies, as far as the items tell without the
// runs' page counts: the first page is page 1, the page after a parity
// item has its parity, and a parity item's blank page, when wanted, the
// other one. After a run of unknown length odd is a guess.
void guess_first_pages(std::vector<PageItem>& items) {
  bool next_odd = true;
  bool tags = false;
  for (PageItem& item : items) {
    item.tags_may_wait = tags;
    switch (item.kind) {
      case PageItem::Kind::Run:
        item.first_odd = next_odd;
        next_odd = true;
        tags = false;
        break;
      case PageItem::Kind::Tags:
        tags = true;
        break;
      case PageItem::Kind::Parity:
        next_odd = item.parity == library::PageParity::Odd;
        item.first_odd = !next_odd;
        break;
    }
  }
}

// Freeing what realization made is a good share of an edited document's
// layout once its pages are found in the memo, so in a run that ages its
// caches after it the arena goes to the engine's ageing thread, which drops
// it with that walk; what it holds is counted atomically, and the pages hold
// what they show.
struct ReleaseInBackground {
  void operator()(library::RealizationArena* arena) const {
    utils::memo_release_in_background(std::shared_ptr<const library::RealizationArena>(arena));
  }
};

// A document's realization with everything its pairs point into: the
// caller's styles, flattened, that their chains end in, the arena, the
// locator's state after it and the document info it gathered. It never
// moves, since the chains hold the addresses of `flat` and `base`.
struct RealizedDocument {
  explicit RealizedDocument(Styles styles) : flat(std::move(styles)), base(flat) {}
  RealizedDocument(const RealizedDocument&) = delete;
  RealizedDocument& operator=(const RealizedDocument&) = delete;

  Styles flat;
  StyleChain base;
  std::unique_ptr<library::RealizationArena, ReleaseInBackground> arena{
      new library::RealizationArena};
  library::DocumentInfo info;
  library::SplitLocator split;
  std::vector<ContentStylePair> children;
};
using RealizedRef = std::shared_ptr<const RealizedDocument>;

SourceResult<RealizedRef> realize_document(library::EngineContext& engine,
                                           const library::ContentValue& content,
                                           const StyleChain& styles) {
  // Everything the caller set stands outside of any container.
  Styles flat = library::flatten_style_chain(styles);
  library::mark_styles_outside(flat);
  auto out = std::make_shared<RealizedDocument>(std::move(flat));
  library::document_info_from_styles(out->info, out->base);
  library::document_info_fill_locale(out->info, out->base);

  // Realization's level adds nothing to the nesting depth.
  NestingRoute level(engine.route, std::nullopt, 0);
  Tracked<NestingRoute> level_handle(level);
  library::EngineContext realizing = engine;
  realizing.route = &level_handle;
  support::expect(engine.routines && engine.routines->realize, "a realization routine");
  LW_TRY(out->children,
         engine.routines->realize(library::RealizationKind::Document, &out->info, realizing,
                                  out->split, *out->arena, content, out->base));
  return RealizedRef(std::move(out));
}

// A compile lays the same document out again with the introspector of the
// layout before. A realization that asked that introspector nothing is the
// same whatever it answers, so it is kept under the document's key (with
// the world's and the route's questions) and the next layout takes it. One
// that asked is not kept: the first layout's empty introspector answers
// otherwise than the next one's, so keeping it would only hold its arena.
SourceResult<RealizedRef> realize_document_memoized(library::EngineContext& engine,
                                                    const library::ContentValue& content,
                                                    const StyleChain& styles,
                                                    const Hash128* key) {
  if (!key || !utils::memoization_enabled()) return realize_document(engine, content, styles);
  static utils::MemoCache<SourceResult<RealizedRef>, Tracked<World>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>>
      cache("realize_document");
  const Tracked<World>& world = *engine.world;
  const TrackedMut<DiagnosticSink>& sink = *engine.sink;
  const Tracked<NestingRoute>& route = *engine.route;
  if (auto kept = cache.find(*key, world, sink, route)) {
    world.replay(std::get<0>(kept->constraints));
    sink.replay(std::get<1>(kept->constraints));
    route.replay(std::get<2>(kept->constraints));
    return kept->output;
  }
  const Tracked<Introspector> introspector = library::engine_introspector(engine);
  Tracked<Introspector>::Recorder asked(introspector.recorder());
  Tracked<World>::Recorder world_asked(world.recorder());
  TrackedMut<DiagnosticSink>::Recorder written(sink.recorder());
  Tracked<NestingRoute>::Recorder route_asked(route.recorder());
  const Tracked<World> w = world.chained(world_asked);
  const Tracked<Introspector> i = introspector.chained(asked);
  const TrackedMut<DiagnosticSink> s = sink.chained(written);
  const Tracked<NestingRoute> r = route.chained(route_asked);
  library::EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
  SourceResult<RealizedRef> out = realize_document(inner, content, styles);
  if (asked.take().empty())
    cache.insert(*key, {world_asked.take(), written.take(), route_asked.take()}, out);
  return out;
}

// A blank page when the next page would otherwise have the wrong parity.
bool blank_page_wanted(size_t pages_before, library::PageParity parity) {
  return (pages_before + static_cast<size_t>(parity)) % 2 == 0;
}

// What a blank page laid out before it was known to be wanted asked of
// the world, the introspector and the route: passed on only if it is.
struct AskedAside {
  Tracked<World>::Constraint world;
  Tracked<Introspector>::Constraint introspector;
  Tracked<NestingRoute>::Constraint route;
};

struct RunOutcome {
  SourceResult<std::vector<LaidOutPage>> pages;
  library::SinkLists sink;
  AskedAside asked;
  // By page: the frames for the sides the pages are expected on, and what
  // the introspector takes from each, made here so that the thread that
  // joins the runs only checks the guess.
  std::vector<std::optional<AssembledAhead>> frames;
  std::vector<PageFindings> findings;
};

void assemble_run_ahead(RunOutcome& out, const PageItem& item) {
  const std::vector<LaidOutPage>& pages = *out.pages;
  out.frames.resize(pages.size());
  out.findings.resize(pages.size());
  const uint64_t first = item.first_odd ? 1 : 2;
  for (size_t i = item.tags_may_wait ? 1 : 0; i < pages.size(); ++i) {
    out.frames[i] = assemble_page_ahead(pages[i], first + i);
    if (out.frames[i]) out.findings[i] = find_on_shared_page(out.frames[i]->frame, pages[i].inner_tags);
  }
}

RunOutcome lay_out_run_job(const library::EngineContext& engine,
                           std::span<const ContentStylePair> children, const PageItem& item) {
  DiagnosticSink sink;
  TrackedMut<DiagnosticSink> tracked_sink(sink);
  library::EngineContext job = engine;
  job.sink = &tracked_sink;
  RunOutcome out{lay_out_page_run(job, children, item.locator, item.styles), sink.take(), {}, {}, {}};
  if (out.pages) assemble_run_ahead(out, item);
  return out;
}

// A job laid out with its questions kept aside, passed on by the joining
// thread: a run's questions go on in document order once every job is
// done (workers recording into the document's one recorder as they asked
// waited on its lock for each question, most of a run found in the memo),
// and a parity item's blank page, which the runs before it may turn out
// not to want, must leave no trace in what the compile checks its next
// attempt against.
RunOutcome lay_out_aside(const library::EngineContext& engine,
                         std::span<const ContentStylePair> children, const PageItem& item) {
  Tracked<World>::Recorder world_asked(nullptr);
  Tracked<Introspector>::Recorder asked(nullptr);
  Tracked<NestingRoute>::Recorder route_asked(nullptr);
  std::optional<Tracked<World>> world;
  if (engine.world) world = engine.world->chained(world_asked);
  std::optional<Tracked<NestingRoute>> route;
  if (engine.route) route = engine.route->chained(route_asked);
  const Tracked<Introspector> introspector = library::engine_introspector(engine).chained(asked);
  library::EngineContext aside = engine;
  aside.world = world ? &*world : nullptr;
  aside.introspector = &introspector;
  aside.route = route ? &*route : nullptr;
  RunOutcome out = lay_out_run_job(aside, children, item);
  out.asked = {world_asked.take_finished(), asked.take_finished(), route_asked.take_finished()};
  return out;
}

// Passes on what a job laid out aside asked; the job's lists are used up.
void replay_asked_aside(const library::EngineContext& engine, AskedAside& asked) {
  if (engine.world) engine.world->replay_taken(std::move(asked.world));
  library::engine_introspector(engine).replay_taken(std::move(asked.introspector));
  if (engine.route) engine.route->replay_taken(std::move(asked.route));
}

// Makes room in the recorders for what the first `runs` jobs asked, before
// it is passed on: the runs' questions are thousands, and the recorders'
// tables of seen questions grew step by step for them.
void reserve_for_asked(const library::EngineContext& engine, std::span<const RunOutcome> runs) {
  size_t world = 0, introspector = 0, route = 0;
  for (const RunOutcome& run : runs) {
    world += run.asked.world.size();
    introspector += run.asked.introspector.size();
    route += run.asked.route.size();
  }
  auto reserve = [](auto* recorder, size_t n) {
    if (recorder && n > 0) recorder->reserve_more(n);
  };
  if (engine.world) reserve(engine.world->recorder(), world);
  reserve(library::engine_introspector(engine).recorder(), introspector);
  if (engine.route) reserve(engine.route->recorder(), route);
}

// How long each job of this thread's last document layout took, by job.
// A compile lays a document out again after its first attempt and after
// each edit, and the runs that were laid out afresh last time (an edited
// chapter, those whose page numbers changed) are mostly the ones that are
// again: handed out first, the longest of them no longer waits for the
// cheap lookups before it to be taken.
thread_local std::vector<double> t_last_job_seconds;

// The jobs' indices in the order they are handed out: longest last time
// first, ties (and jobs the last layout did not have) in document order.
std::vector<size_t> longest_first(size_t jobs) {
  std::vector<size_t> order(jobs);
  std::iota(order.begin(), order.end(), size_t{0});
  const std::vector<double>& last = t_last_job_seconds;
  auto took = [&](size_t i) { return i < last.size() ? last[i] : 0.0; };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return took(a) > took(b); });
  return order;
}

// Runs job(i) for every i on the pool, the jobs handed out longest first,
// and returns the results in job order.
template <class Job>
std::vector<RunOutcome> run_longest_first(size_t jobs, Job&& job) {
  using Clock = std::chrono::steady_clock;
  const std::vector<size_t> order = longest_first(jobs);
  std::vector<double> took(jobs, 0.0);
  std::vector<RunOutcome> handed = utils::parallel_map(jobs, [&](size_t k) {
    const size_t i = order[k];
    const auto start = Clock::now();
    RunOutcome out = job(i);
    took[i] = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
  });
  t_last_job_seconds = std::move(took);
  std::vector<size_t> slot(jobs);
  for (size_t k = 0; k < jobs; ++k) slot[order[k]] = k;
  std::vector<RunOutcome> out;
  out.reserve(jobs);
  for (size_t i = 0; i < jobs; ++i) out.push_back(std::move(handed[slot[i]]));
  return out;
}

// `key` is the document's memo key when the layout is memoized.
SourceResult<PagedDocument> lay_out_document_body(library::EngineContext& engine,
                                                  const library::ContentValue& content,
                                                  StyleChain styles, const Hash128* key) {
  // Held to the end: the pairs point into it.
  LW_TRY(const RealizedRef realized, realize_document_memoized(engine, content, styles, key));
  const StyleChain& base = realized->base;
  // Both are continued below, so a kept realization is copied.
  library::SplitLocator split = realized->split;
  std::vector<ContentStylePair> children = realized->children;
  PagedDocument doc;
  doc.info = realized->info;

  std::vector<PageItem> items = collect_page_items(children, split, base);
  guess_first_pages(items);
  std::vector<const PageItem*> jobs;
  for (const PageItem& item : items)
    if (item.kind == PageItem::Kind::Run) jobs.push_back(&item);
  const size_t run_count = jobs.size();
  for (const PageItem& item : items)
    if (item.kind == PageItem::Kind::Parity) jobs.push_back(&item);

  // Runs are independent: each gets its own sink, so the order the jobs
  // finish in cannot show in what the caller's sink receives. Which parity
  // items want a blank page depends on the pages of the runs before them,
  // so each one's blank page is laid out beside the runs, kept aside, and
  // used only where it is wanted: a second trip to the pool costs a book
  // laid out again from the memo more than the pages it would spare.
  std::vector<RunOutcome> outcomes = run_longest_first(jobs.size(), [&](size_t i) {
    const PageItem& item = *jobs[i];
    if (i >= run_count) return lay_out_aside(engine, {}, item);
    return lay_out_aside(
        engine, std::span<const ContentStylePair>(children.data() + item.begin, item.end - item.begin),
        item);
  });
  reserve_for_asked(engine, std::span<const RunOutcome>(outcomes.data(), run_count));
  for (size_t i = 0; i < run_count; ++i) replay_asked_aside(engine, outcomes[i].asked);
  // All four lists, convergence records included: without them a document
  // that does not converge could not say why.
  auto merge_sink = [&](RunOutcome& outcome) {
    if (engine.sink)
      engine.sink->write(library::SinkWrite{library::SinkWrite::Extend{std::move(outcome.sink)}});
  };
  for (size_t i = 0; i < run_count; ++i) merge_sink(outcomes[i]);

  PageCounter counter;
  std::vector<Tag> pending;
  auto pages = std::make_shared<std::vector<library::Page>>();
  std::vector<std::shared_ptr<const FrameTagIndex>> bodies;
  std::vector<PageFindings> findings;
  // The findings made with a frame stand for the page only if it took that
  // frame.
  auto keep_findings = [&](RunOutcome& outcome, size_t i) {
    findings.resize(pages->size());
    const std::optional<AssembledAhead>& frame = outcome.frames[i];
    findings.push_back(frame && frame->taken ? std::move(outcome.findings[i]) : PageFindings());
  };
  size_t next_run = 0, next_parity = run_count;
  for (const PageItem& item : items) {
    switch (item.kind) {
      case PageItem::Kind::Run: {
        RunOutcome& outcome = outcomes[next_run++];
        if (!outcome.pages) return support::err(std::move(outcome.pages.error()));
        SpanBits span =
            run_error_span(std::span<const ContentStylePair>(children.data() + item.begin, item.end - item.begin));
        for (size_t i = 0; i < outcome.pages->size(); ++i) {
          LaidOutPage& page = (*outcome.pages)[i];
          bodies.resize(pages->size());
          bodies.push_back(page.inner_tags);
          std::optional<AssembledAhead>& frame = outcome.frames[i];
          LW_TRY(library::Page done, finalize_page(engine, counter, pending, std::move(page), span,
                                                   frame ? &*frame : nullptr));
          keep_findings(outcome, i);
          pages->push_back(std::move(done));
        }
        break;
      }
      case PageItem::Kind::Tags:
        for (size_t i = item.begin; i < item.end; ++i) pending.push_back(tag_of(children[i]));
        break;
      case PageItem::Kind::Parity: {
        RunOutcome& blank = outcomes[next_parity++];
        if (!blank_page_wanted(pages->size(), item.parity)) break;
        replay_asked_aside(engine, blank.asked);
        merge_sink(blank);
        if (!blank.pages) return support::err(std::move(blank.pages.error()));
        support::expect(!blank.pages->empty(), "an empty run to give a page");
        std::optional<AssembledAhead>& frame = blank.frames.front();
        LW_TRY(library::Page done, finalize_page(engine, counter, pending, std::move(blank.pages->front()),
                                                 library::kDetachedSpan, frame ? &*frame : nullptr));
        keep_findings(blank, 0);
        pages->push_back(std::move(done));
        break;
      }
    }
  }

  if (!pending.empty()) {
    support::expect(!pages->empty(), "a page for the trailing tags");
    // The last page changes: what was found on it before is walked again.
    findings.resize(pages->size() - 1);
    library::Frame& last = pages->back().frame;
    double height = last.size.y;
    auto& entries = last.items_mut();
    for (Tag& tag : pending)
      entries.push_back({library::Point{0, height},
                         library::FrameItem::tag(library::make_rc<library::TagItem>(std::move(tag)))});
  }

  std::shared_ptr<const std::vector<library::Page>> done = std::move(pages);
  doc.introspector = build_document_introspector(done, std::move(bodies), findings);
  doc.pages = std::move(done);
  return doc;
}

// The children not hashed yet of the long sequences reached from `c`
// through styled content and short sequences, at most `depth` short ones
// deep (what lies deeper is left to the key's own walk).
void unhashed_children(const library::ContentRef& c, std::vector<library::ContentRef>& out,
                       int depth) {
  constexpr size_t kManyChildren = 64;
  for (library::ContentRef at = c;;) {
    if (at.header->hash.get()) return;
    if (at.elem == &library::element_record<library::StyledElem>()) {
      at = static_cast<const library::StyledElem&>(*at.header).child.v.as_content();
      continue;
    }
    if (at.elem != &library::element_record<library::SequenceElem>()) return;
    const auto& children = static_cast<const library::SequenceElem&>(*at.header).children.items;
    for (const library::Value& child : children) {
      if (!child.is(library::ValueKind::Content)) continue;
      library::ContentRef ref = child.as_content();
      if (children.size() < kManyChildren) {
        if (depth > 0) unhashed_children(ref, out, depth - 1);
      } else if (!ref.header->hash.get()) {
        out.push_back(ref);
      }
    }
    return;
  }
}

// A new compile's content is all new objects, so the key would hash the
// whole document on this thread. Each element keeps its hash once made,
// so the document's children are hashed on the pool first and the key then
// reads what they keep: the same value, most of it made in parallel.
void hash_children_on_pool(const library::ContentValue& content) {
  std::vector<library::ContentRef> children;
  unhashed_children(content.v.as_content(), children, 16);
  constexpr size_t kPerJob = 32;
  // A few hundred children (those an edit made, say) take less than waking
  // the pool and waiting for the last of its workers would.
  constexpr size_t kPoolFrom = 1024;
  if (children.size() < kPoolFrom) return;
  const size_t jobs = (children.size() + kPerJob - 1) / kPerJob;
  utils::parallel_map(jobs, [&](size_t i) {
    const size_t end = std::min(children.size(), (i + 1) * kPerJob);
    for (size_t k = i * kPerJob; k < end; ++k) library::content_data_hash(children[k]);
    return 0;
  });
}

Hash128 document_key(const library::EngineContext& engine, const library::ContentValue& content,
                     const StyleChain& styles) {
  hash_children_on_pool(content);
  Hasher h;
  if (engine.world) h.write_hash(library::world_library_tracked(*engine.world).hash());
  h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
  library::hash_content(h, content.v.as_content());
  library::hash_style_chain(styles, h);
  h.write_bool(engine.traced.has_value());
  if (engine.traced) h.write_u64(*engine.traced);
  return h.finish();
}

}  // namespace

SpanBits run_error_span(std::span<const ContentStylePair> children) {
  for (const ContentStylePair& c : children)
    if (!is_tag(c)) return span_of(c);
  return library::kDetachedSpan;
}

SourceResult<PagedDocument> lay_out_page_runs(library::EngineContext& engine,
                                              const library::ContentValue& content,
                                              StyleChain styles) {
  if (!engine.world || !engine.sink || !engine.route) {
    NestingRoute root;
    Tracked<NestingRoute> root_handle(root);
    library::EngineContext plain = engine;
    if (!plain.route) plain.route = &root_handle;
    return lay_out_document_body(plain, content, styles, nullptr);
  }
  static utils::MemoCache<SourceResult<PagedDocument>, Tracked<World>, Tracked<Introspector>,
                          TrackedMut<DiagnosticSink>, Tracked<NestingRoute>>
      cache("lay_out_page_runs");
  Hash128 key = document_key(engine, content, styles);
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const Tracked<Introspector>& i,
          const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r) {
        library::EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
        return lay_out_document_body(inner, content, styles, &key);
      },
      *engine.world, introspector, *engine.sink, *engine.route);
}

}  // namespace orvel::layout
