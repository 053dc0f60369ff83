// Evaluates arbitrary bytes as math source, wraps the result in an equation
// shown with its show styles and lays it out through both entry points in
// Latin Modern Math: nothing may crash or stop on a broken invariant, and
// every frame (and every inline spacing) must be finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvel-eval/eval.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/math/equation.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/equation.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "support/expect.h"
#include "support/test_paths.h"
#include "test_world.h"

using namespace orvel;
namespace lib = orvel::library;

namespace {

// Recurses into group frames, so a bad number at any nesting depth fails the whole tree. Entries
// of other kinds have just their position checked. A frame without entries passes as soon as its
// own size, and its baseline if it has one, are finite.
bool finite(const lib::Frame& frame) {
  if (!std::isfinite(frame.size.x) || !std::isfinite(frame.size.y)) return false;
  // The baseline is optional, and a frame without one is valid, so it is tested before it is read.
  if (frame.baseline && !std::isfinite(*frame.baseline)) return false;
  for (const lib::FrameEntry& e : frame.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() == lib::FrameItem::Kind::Group && !finite(e.item.as_group().frame))
      return false;
  }
  return true;
}

// Builds the equation by hand around the evaluated body, since nothing here realizes it. That is
// why the location is set and the show styles are computed and chained explicitly before either
// layout entry point is called.
void lay_out(lib::EngineContext& engine, const lib::Value& body, bool block) {
  lib::EquationElem eq;
  eq.body = lib::ContentValue{body};
  eq.block = block;
  eq.location = lib::Location{utils::Hash128{1, 1}};
  lib::Value content = lib::make_content(eq);
  lib::Styles none;
  const lib::StyleChain outer(none);
  const lib::Styles shown = lib::EquationElem::show_styles(content.as_content(), outer);
  const lib::StyleChain chain = outer.chain(shown);
  constexpr double kPt = 127;
  if (!block) {
    // The inline region is 300 * 127 = 38100 wide and 400 * 127 = 50800 high.
    auto items = layout::math::layout_equation_inline(eq, lib::kDetachedSpan, engine,
                                                      lib::Locator{}, chain,
                                                      lib::Size{300 * kPt, 400 * kPt});
    // Layout may refuse an input with ordinary errors. That is an accepted outcome, and there is
    // nothing to measure then.
    if (!items) return;
    // The amount and the frame are tested on every piece, whichever of the two it really uses.
    for (const auto& p : items->pieces)
      if (!std::isfinite(p.amount) || !finite(p.frame)) std::abort();
    return;
  }
  lib::Regions regions;
  // The heights differ on purpose of the test: 40 * 127 = 5080 first, then 12700 from the backlog,
  // then 50800. A tall equation therefore meets a region too low for it before it meets roomier
  // ones.
  regions.size = lib::Size{300 * kPt, 40 * kPt};
  regions.full = regions.size.y;
  regions.backlog = {100 * kPt};
  regions.last = 400 * kPt;
  auto frames = layout::math::layout_equation_block(eq, lib::kDetachedSpan, engine,
                                                    lib::Locator{}, chain, regions);
  if (!frames) return;
  // A layout that succeeds has to give at least one frame, so an empty list counts as a failure
  // and not as an empty equation.
  if (frames->empty()) std::abort();
  for (const lib::Frame& f : *frames)
    if (!finite(f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept for the life of the process, so the fonts are not loaded
  // again for every input.
  static const tool::TestWorld world = [] {
    tool::TestWorldOptions options;
    options.library = &standard_library();
    options.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
    options.font_dirs.push_back(
        support::source_dir("/orvel-library/tests/fixtures/fonts/latin-modern-math"));
    return tool::TestWorld(std::move(options), syntax::FileId{});
  }();
  // The length is passed explicitly, so zero bytes inside the input stay part of the source text.
  std::string text(reinterpret_cast<const char*>(data), size);
  utils::Tracked<lib::World> tracked(world);
  lib::DiagnosticSink sink;
  utils::TrackedMut<lib::DiagnosticSink> tsink(sink);
  lib::NestingRoute route;
  utils::Tracked<lib::NestingRoute> troute(route);
  try {
    lib::CallContext context;
    auto value = eval::evaluate_text_source(tracked, standard_library(), tsink, troute, context,
                                            text, eval::StringSpans::fixed(lib::kDetachedSpan),
                                            eval::EvalMode::Math, lib::Scope());
    // Inputs that fail to evaluate, or give a value other than content, end here without a layout.
    // Only content can be the body of an equation.
    if (value && value->is(lib::ValueKind::Content)) {
      lib::EngineContext engine;
      engine.routines = &engine_routines();
      engine.world = &tracked;
      engine.sink = &tsink;
      engine.route = &troute;
      // Both layouts get the same value, sink and route, the inline one first.
      lay_out(engine, *value, false);
      lay_out(engine, *value, true);
    }
  } catch (const support::InvariantFailure& e) {
    // Only a broken invariant is caught and named. The abort that follows is what makes the fuzzer
    // record the input.
    std::fprintf(stderr, "broken invariant: %s\n", e.what());
    std::abort();
  }
  // The memo caches outlive the call, so they are trimmed after each input, also after one that
  // did not evaluate.
  utils::memo_evict(30);
  return 0;
}
