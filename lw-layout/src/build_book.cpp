#include "lw-layout/build_book.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/book_world.h"
#include "lw-layout/manuscript_checks.h"
#include "lw-layout/page_spec.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_ageing.h"
#include "support/log.h"

namespace lw::layout {

namespace {

constexpr double kEqual = 1e-9;  // two margins closer than this are the same
constexpr std::size_t kMaxPasses = 6;

const char* const kLayoutFailed =
    "The book couldn't be laid out. Your writing is safe. If this keeps happening, try a "
    "different page size or font.";

bool same_margin(double a, double b) { return std::fabs(a - b) < kEqual; }

// The progress record's writes; each step is told to its observer once written.
constexpr auto kRelaxed = std::memory_order_relaxed;
using Phase = LayoutProgress::Phase;

void stepped(LayoutProgress& progress) {
  if (progress.on_step) progress.on_step(progress);
}

void show_phase(LayoutProgress* progress, Phase phase) {
  if (!progress) return;
  progress->phase.store(phase, kRelaxed);
  stepped(*progress);
}

void show_start(LayoutProgress* progress, std::chrono::steady_clock::time_point start) {
  if (!progress) return;
  progress->started_ns.store(start.time_since_epoch().count(), kRelaxed);
  show_phase(progress, Phase::data);
}

void show_pass(LayoutProgress* progress, std::uint32_t n, double inside) {
  if (!progress) return;
  progress->pass.store(n, kRelaxed);
  progress->inside.store(inside, kRelaxed);
  show_phase(progress, Phase::pass);
}

void show_pages(LayoutProgress* progress, std::size_t pages) {
  if (!progress) return;
  progress->last_pages.store(static_cast<std::uint32_t>(pages), kRelaxed);
  stepped(*progress);
}

// Everything a pass reads; only the inside margin changes between passes.
struct PassContext {
  const FormatSettings& settings;
  const Profile& profile;
  Size trim;
  PageMargins margins;  // inside set per pass
  const PassCompiler& compiler;
  LayoutProgress* progress;
  std::uint32_t passes_started = 0;
};

PassResult make_spec(PassContext& context, double inside) {
  PageMargins margins = context.margins;
  margins.inside = inside;
  show_pass(context.progress, ++context.passes_started, inside);
  PassResult document =
      context.compiler(make_spec_value(context.settings, context.profile, context.trim, margins));
  if (!document) {
    support::log_line("layout failed: " + document.error());
    return support::err(std::string(kLayoutFailed));
  }
  show_pages(context.progress, document->page_count());
  return document;
}

Size trim_of(const FormatSettings& settings, const Profile& profile) {
  if (profile.kind == "custom" || settings.trim == "custom") return settings.custom_trim;
  for (const TrimSize& t : profile.trim_sizes)
    if (t.id == settings.trim) return {t.w, t.h};
  return {6, 9};
}

// fmax keeps the other side when one is not a number.
PageMargins fixed_margins(const FormatSettings& settings, const Profile& profile) {
  if (profile.kind == "custom")
    return {settings.custom_margins.top, settings.custom_margins.bottom, 0,
            settings.custom_margins.outside};
  const double factor = settings.margin_size == "roomy"  ? 1.15
                        : settings.margin_size == "snug" ? 0.85
                                                         : 1.0;
  const Margins& m = profile.margins;
  return {std::fmax(factor * m.comfortable.top, m.min_top),
          std::fmax(factor * m.comfortable.bottom, m.min_bottom), 0,
          std::fmax(factor * m.comfortable.outside, m.min_outside)};
}

struct Tried {
  double inside = 0;
  std::uint32_t pages = 0;
};

std::uint32_t pages_of(const orvel::library::PagedDocument& d) {
  return static_cast<std::uint32_t>(d.page_count());
}

std::vector<PageFacts> page_facts(const orvel::library::PagedDocument& document) {
  constexpr double kUnitsPerInch = orvel::library::kUnitsPerPt * 72.0;
  std::vector<PageFacts> facts;
  if (!document.pages) return facts;
  for (const orvel::library::Page& page : *document.pages)
    facts.push_back({page.frame.size.x / kUnitsPerInch, page.frame.size.y / kUnitsPerInch,
                     page.frame.empty()});
  return facts;
}

PictureMap picture_map(const BookInput& input) {
  PictureMap map;
  for (const auto& [name, bytes] : input.pictures) map.emplace(name, shared_text(bytes));
  return map;
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Ages the engine's caches once a run is over: an entry lives three runs, so
// each pass finds the one before it and the next run finds this one. The
// walk and the freeing of dropped entries (whole documents of three runs
// back) happen on the engine's background thread, off the author's path. A run
// that stored nothing (every compile a whole hit) ages nothing: its hits
// reset only the outermost entries, and ageing the inner ones behind them
// would lose, after three unchanged layouts, all that the next edit reuses.
//
// The count waits for the last run's ageing, if it is still walking: its
// drops would read as this run's stores. A run that follows its last one
// this closely is rare (layouts follow the author's edits).
struct EvictAfterRun {
  std::size_t entries_before = count_after_ageing();
  // The run's layouts hand their realized contents to that walk.
  orvel::utils::ReleasesAwaitWalk releases;
  ~EvictAfterRun() {
    if (orvel::utils::memo_entry_count() != entries_before)
      orvel::utils::memo_evict_in_background(3);
  }
  static std::size_t count_after_ageing() {
    orvel::utils::memo_wait_for_ageing();
    return orvel::utils::memo_entry_count();
  }
};

const char* const kNoText =
    "Your book has no text yet. Write something in a chapter first, then come back.";

// A standard manuscript: its book data built once and compiled once, with no
// margin loop; the checks make the whole summary.
support::Result<LaidOutBook, std::string> manuscript_layout(const BookInput& input,
                                                           const FormatSettings& settings,
                                                           const Profile& profile,
                                                           LayoutProgress* progress,
                                                           const BookPassCompiler& compiler) {
  const auto start = std::chrono::steady_clock::now();
  show_start(progress, start);
  const ManuscriptData data = manuscript_book_data(input, settings);
  if (data.words == 0) return support::err(std::string(kNoText));
  const json::Value spec = manuscript_spec_value(settings);
  EvictAfterRun evict;
  show_pass(progress, 1, 0);  // no gutter loop: the inside margin is not reported
  // A manuscript never shows a picture, so the world gets none.
  PassResult document =
      compiler ? compiler(shared_text(json::write_compact(*data.book)), spec)
               : compile_with_world(TemplateKind::Manuscript, *data.book, spec, PictureMap{});
  if (!document) {
    support::log_line("manuscript layout failed: " + document.error());
    return support::err(std::string(
        "The manuscript couldn't be laid out. Your writing is safe. If this keeps happening, "
        "try the other typeface."));
  }
  const std::uint64_t layout_ms = elapsed_ms(start);
  show_pages(progress, document->page_count());
  show_phase(progress, Phase::checks);
  LayoutSummary summary =
      manuscript_checks({profile, settings, input.author, page_facts(*document), data, layout_ms});
  show_phase(progress, Phase::done);
  return LaidOutBook{std::move(*document), std::move(summary)};
}

}  // namespace

double round4(double inches) { return std::round(inches * 10000.0) / 10000.0; }

support::Result<GutterResult, std::string> gutter_loop(const std::vector<GutterBand>& bands,
                                                      double extra, std::uint64_t words,
                                                      const PassAt& pass) {
  support::expect(!bands.empty(), "a print profile has gutter bands");
  const auto estimate = static_cast<std::uint32_t>(std::max<std::uint64_t>(words / 300, 24));
  double inside = round4(gutter_band_for(estimate, bands) + extra);
  std::vector<Tried> tried;
  std::optional<orvel::library::PagedDocument> held;
  double held_inside = 0;
  for (std::uint32_t n = 1;; ++n) {
    PassResult document = pass(inside);
    if (!document) return support::err(std::move(document.error()));
    held = std::move(*document);  // the earlier document goes now
    held_inside = inside;
    tried.push_back({inside, pages_of(*held)});
    const double next = round4(gutter_band_for(pages_of(*held), bands) + extra);
    if (same_margin(next, inside)) return GutterResult{std::move(*held), inside, n};
    bool repeat = false;
    for (const Tried& t : tried) repeat = repeat || same_margin(t.inside, next);
    if (repeat || n == kMaxPasses) break;
    inside = next;
  }

  // The final choice: the widest margin that was wide enough for its own pages.
  std::optional<double> chosen;
  for (const Tried& t : tried)
    if (t.inside + kEqual >= gutter_band_for(t.pages, bands) + extra - kEqual)
      chosen = chosen ? std::max(*chosen, t.inside) : t.inside;
  auto passes = static_cast<std::uint32_t>(tried.size());
  if (!chosen) {
    double widest = bands.front().inside;
    for (const GutterBand& b : bands) widest = std::max(widest, b.inside);
    chosen = widest + extra;
    ++passes;
  } else if (same_margin(*chosen, held_inside)) {
    return GutterResult{std::move(*held), held_inside, passes};
  }
  held.reset();
  // Not counted as a pass when a tried margin qualified: it only remakes that document.
  PassResult document = pass(*chosen);
  if (!document) return support::err(std::move(document.error()));
  return GutterResult{std::move(*document), *chosen, passes};
}

support::Result<LaidOutBook, std::string> build_book(const BookInput& input,
                                                     const FormatSettings& settings,
                                                     LayoutProgress* progress,
                                                     PassCompiler compiler) {
  if (!compiler) return build_book(input, settings, progress, BookPassCompiler{});
  return build_book(input, settings, progress,
                    [&compiler](const SharedBytes&, const json::Value& spec) { return compiler(spec); });
}

support::Result<LaidOutBook, std::string> build_book(const BookInput& input,
                                                     const FormatSettings& settings,
                                                     LayoutProgress* progress,
                                                     BookPassCompiler compiler) {
  FormatSettings resolved = settings;
  const Profile profile = resolve_settings(resolved);
  if (profile.kind == "submission")
    return manuscript_layout(input, resolved, profile, progress, std::move(compiler));
  if (profile.kind == "ebook") return support::err(std::string("An ebook has no fixed pages to lay out."));
  show_start(progress, std::chrono::steady_clock::now());
  const Size trim = trim_of(resolved, profile);
  PageMargins margins = fixed_margins(resolved, profile);
  // Made before the run's own data, so it ages the caches only after the
  // data is freed: a walk that frees dropped entries meanwhile would
  // contend with that freeing for the allocator's locks.
  EvictAfterRun evict;
  InteriorData data = written_interior_data(input, resolved);
  if (data.words == 0)
    return support::err(std::string(kNoText));

  // Written once: every pass serves the same book.json bytes. With its read
  // put together from the units' kept reads, an edit's layout reads only
  // the edited units instead of the whole book.
  const SharedBytes book_text =
      data.read ? SharedBytes(orvel::library::make_rc<orvel::library::JsonText>(std::move(data.text),
                                                                                 *data.read))
                : shared_text(std::move(data.text));
  if (!compiler) {
    compiler = [pictures = picture_map(input)](const SharedBytes& book, const json::Value& spec) {
      return compile_with_world(TemplateKind::Interior, book, shared_text(json::write_compact(spec)),
                                pictures);
    };
  }
  const PassCompiler pass_compiler = [&](const json::Value& spec) {
    return compiler(book_text, spec);
  };
  const auto start = std::chrono::steady_clock::now();
  PassContext context{resolved, profile, trim, margins, pass_compiler, progress};
  GutterResult result;
  if (profile.kind == "custom") {
    auto document = make_spec(context, resolved.custom_margins.inside);
    if (!document) return support::err(std::move(document.error()));
    result = {std::move(*document), resolved.custom_margins.inside, 1};
  } else {
    auto looped = gutter_loop(profile.margins.gutter_by_pages,
                              profile.margins.comfortable.inside_extra, data.words,
                              [&](double inside) { return make_spec(context, inside); });
    if (!looped) return support::err(std::move(looped.error()));
    result = std::move(*looped);
  }
  const std::uint64_t layout_ms = elapsed_ms(start);

  show_phase(progress, Phase::checks);
  margins.inside = result.inside;
  LayoutSummary summary = interior_checks({profile, resolved, trim, margins,
                                           page_facts(result.document), data, result.passes,
                                           layout_ms});
  show_phase(progress, Phase::done);
  return LaidOutBook{std::move(result.document), std::move(summary)};
}

}  // namespace lw::layout
