// Realization of evaluated documents on one thread: 100,000 words with ten
// show rules and three set rules in force, a 20-word fragment, and 100,000
// words under one regular-expression show rule that cuts and replaces
// words. The markup is evaluated once, outside the timing; each iteration
// realizes it with a fresh locator and arena under one engine, as the
// passes of a layout do. The engine is the one a compile runs: its routines
// and the standard library, whose native show rules (strong and emphasized
// text among them) apply as they do in every document.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/locator.h"
#include "orvel-realize/realize.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"

using namespace orvel;
using library::Value;

namespace {

class NoFiles : public library::World {
 public:
  const library::Library& library() const override { return orvel::standard_library(); }
  library::SourceAnswer source(syntax::FileId) const override {
    return support::err(library::FileError{library::FileError::Kind::NotFound, "/none", {}, {}});
  }
};

// Everything an engine context points at for one realization.
struct Engine {
  NoFiles world;
  utils::Tracked<library::World> tracked{world};
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink{sink};
  library::NestingRoute root;
  utils::Tracked<library::NestingRoute> root_handle{root};
  library::NestingRoute level{&root_handle, std::nullopt, 0};
  utils::Tracked<library::NestingRoute> route{level};
  library::EngineContext engine;
  Engine() {
    engine.routines = &orvel::engine_routines();
    engine.world = &tracked;
    engine.sink = &tsink;
    engine.route = &route;
  }
};

// The content of the markup, or the first error's text.
support::Result<Value, std::string> evaluate(std::string_view markup) {
  Engine e;
  library::CallContext context;
  auto out = eval::evaluate_text_source(e.tracked, e.world.library(), e.tsink, e.route, context, markup,
                                        eval::StringSpans::fixed(library::kDetachedSpan), eval::EvalMode::Markup,
                                        library::Scope());
  if (!out) return support::err(std::string(out.error()[0].message.view()));
  return *out;
}

struct Outcome {
  size_t pairs = 0;
  std::string error;
};

Outcome realize_once(Engine& e, const library::ContentValue& body, library::RealizationKind kind) {
  library::DocumentInfo info;
  library::FragmentKind fragment = library::FragmentKind::Block;
  void* payload = kind == library::RealizationKind::Document ? static_cast<void*>(&info) : &fragment;
  library::SplitLocator locator;
  library::RealizationArena arena;
  auto pairs = realize::realize(kind, payload, e.engine, locator, arena, body, library::StyleChain());
  Outcome out;
  if (!pairs) {
    out.error = std::string(pairs.error()[0].message.view());
    return out;
  }
  if (!e.sink.delayed().empty()) out.error = std::string(e.sink.delayed()[0].message.view());
  out.pairs = pairs->size();
  return out;
}

// Paragraphs of 100 words with strong and emphasized words, a heading
// before every tenth paragraph.
std::string words(size_t count) {
  static constexpr std::string_view kWords[] = {"the", "salt", "road", "ran", "west", "along", "a", "grey",
                                                "coast", "where", "carts", "went", "slowly", "past", "old", "farms"};
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i % 1000 == 0) out += "= Chapter " + std::to_string(i / 1000 + 1) + "\n\n";
    std::string_view w = kWords[(i * 7 + i / 16) % 16];
    if (i % 37 == 5)
      out.append("*").append(w).append("*");
    else if (i % 41 == 9)
      out.append("_").append(w).append("_");
    else
      out.append(w);
    out += (i % 100 == 99) ? "\n\n" : " ";
  }
  return out;
}

constexpr std::string_view kRules =
    "#set text(size: 11pt)\n"
    "#set par(justify: true)\n"
    "#set heading(numbering: \"1.\")\n"
    "#show heading: set text(size: 14pt)\n"
    "#show strong: set text(fill: red)\n"
    "#show emph: set text(fill: blue)\n"
    "#show link: set text(fill: green)\n"
    "#show raw: set text(size: 9pt)\n"
    "#show list: set text(size: 10pt)\n"
    "#show enum: set text(size: 10pt)\n"
    "#show quote: set text(size: 10pt)\n"
    "#show footnote: set text(size: 8pt)\n"
    "#show terms: set text(size: 10pt)\n";

void realize_markup(benchmark::State& state, const std::string& markup, library::RealizationKind kind) {
  auto content = evaluate(markup);
  if (!content) {
    state.SkipWithError(("evaluation failed: " + content.error()).c_str());
    return;
  }
  const library::ContentValue body{*content};
  Engine engine;
  Outcome once = realize_once(engine, body, kind);
  if (!once.error.empty() || once.pairs == 0) {
    state.SkipWithError(("realization failed: " + once.error).c_str());
    return;
  }
  state.counters["pairs"] = static_cast<double>(once.pairs);
  for (auto _ : state) {
    Outcome o = realize_once(engine, body, kind);
    benchmark::DoNotOptimize(o);
  }
}

void BM_Realize100kWordsTenShowThreeSet(benchmark::State& state) {
  realize_markup(state, std::string(kRules) + words(100000), library::RealizationKind::Document);
}
BENCHMARK(BM_Realize100kWordsTenShowThreeSet)->Unit(benchmark::kMillisecond);

void BM_RealizeTwentyWordFragment(benchmark::State& state) {
  std::string text = words(20);
  text = text.substr(text.find("\n\n") + 2);  // no heading
  realize_markup(state, text, library::RealizationKind::Fragment);
}
BENCHMARK(BM_RealizeTwentyWordFragment);

void BM_Realize100kWordsRegexShowRule(benchmark::State& state) {
  realize_markup(state, "#show regex(\"s[a-z]+t\"): \"SALT\"\n" + words(100000), library::RealizationKind::Document);
}
BENCHMARK(BM_Realize100kWordsRegexShowRule)->Unit(benchmark::kMillisecond);

}  // namespace
