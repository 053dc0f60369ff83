// The book layout run: an open book and its format settings in, the laid-out
// document and the summary the author sees out, or one sentence saying why no
// layout was made.
//
//   auto laid_out = build_book(input, settings, &progress);
//   if (!laid_out) reply(laid_out.error());  // a sentence for the author
//
// Contract: the run keeps no state between calls beyond entries in the
// engine's caches (a unit's converted blocks among them) and never changes its
// inputs; it works on a resolved copy of the settings. A print interior is
// compiled once per pass of the gutter loop (at most six, plus one final
// compile), each pass with a new page specification over the same book data,
// whose JSON text and picture map are made once per run. Only the newest
// document is held while the loop runs. A profile of kind "submission" gets
// a standard manuscript instead: its book data built once, one compile with
// no pictures, and no margin loop. The engine's caches are aged once,
// after the run, so that a pass finds the work of the one before it.
// `progress`, when given, is written with relaxed atomics that a command may
// read from another thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lw-json/value.h"
#include "lw-layout/book_data.h"
#include "lw-layout/book_world.h"
#include "lw-layout/format_settings.h"
#include "lw-layout/interior_checks.h"
#include "orvel-library/layout/paged_document.h"
#include "support/result.h"

namespace lw::layout {

struct LaidOutBook {
  orvel::library::PagedDocument document;  // its pages are shared, not copied
  LayoutSummary summary;
};

// Where a run is, for a command that reports on it while it works.
struct LayoutProgress {
  enum class Phase : std::uint8_t { data, pass, checks, done };
  std::atomic<Phase> phase{Phase::data};
  std::atomic<std::uint32_t> pass{0};      // 1-based number of the pass being compiled
  std::atomic<double> inside{0};           // its inside margin, inches
  std::atomic<std::uint32_t> last_pages{0};  // the page count of the last finished pass
  std::atomic<std::int64_t> started_ns{0};   // steady clock at the run's start
  // Called on the run's thread after each step is written (a phase entered,
  // a pass started or finished), when set before the run; a watcher that
  // must see every step, where a reader polling the atomics may miss some.
  std::function<void(const LayoutProgress&)> on_step;
};

using PassResult = support::Result<orvel::library::PagedDocument, std::string>;

// One compile of the interior template over a pass's page specification; the
// error is the engine's joined error text. The run's default compiles on the
// book world over the run's book data and pictures; tests script page counts.
// A manuscript calls it once, with the manuscript's spec.
using PassCompiler = std::function<PassResult(const json::Value& spec)>;

support::Result<LaidOutBook, std::string> build_book(const BookInput& input,
                                                     const FormatSettings& settings,
                                                     LayoutProgress* progress = nullptr,
                                                     PassCompiler compiler = {});

// The same seam with the run's book.json bytes (written once per run) beside
// each pass's specification, for a caller that compiles them itself, as the
// benchmark does to time each pass; empty, the run's default compile.
using BookPassCompiler =
    std::function<PassResult(const SharedBytes& book_text, const json::Value& spec)>;
support::Result<LaidOutBook, std::string> build_book(const BookInput& input,
                                                     const FormatSettings& settings,
                                                     LayoutProgress* progress,
                                                     BookPassCompiler compiler);

// Halves away from zero, at four decimals: the gutter loop's margins.
double round4(double inches);

// The gutter loop on its own: `pass` lays the book out with an inside margin
// (its error ends the loop at once); the margin is widened until it agrees
// with the page count it produces, at most six passes and one final compile.
// `passes` counts the margins tried, plus one when none was wide enough.
struct GutterResult {
  orvel::library::PagedDocument document;
  double inside = 0;
  std::uint32_t passes = 0;
};
using PassAt = std::function<PassResult(double inside)>;
support::Result<GutterResult, std::string> gutter_loop(const std::vector<GutterBand>& bands,
                                                      double extra, std::uint64_t words,
                                                      const PassAt& pass);

}  // namespace lw::layout
