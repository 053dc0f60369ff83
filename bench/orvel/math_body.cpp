/*
 * Turns one string of math markup into an equation element, along with the engine context and
 * styles that layout or resolution takes. Construction points the engine at the shared font world
 * and at the object's own sink and route, evaluates the text, takes the equation's body out of the
 * result and derives its show styles last. Text that yields no equation ends the process through
 * fail, so nothing is timed on a broken setup.
 */
#include "math_body.h"

#include <cstdio>
#include <cstdlib>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "support/test_paths.h"

namespace orvel::bench {

namespace lib = orvel::library;

void fail(const std::string& why) {
  std::fprintf(stderr, "math benchmark: %s\n", why.c_str());
  std::abort();
}

const tool::TestWorld& math_font_world() {
  static const tool::TestWorld world = [] {
    tool::TestWorldOptions o;
    o.library = &standard_library();
    o.root = support::source_dir("/orvel-library/tests/fixtures/fonts");
    o.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
    o.font_dirs.push_back(
        support::source_dir("/orvel-library/tests/fixtures/fonts/latin-modern-math"));
    // The id is worked out from o.root, so it has to exist before o is moved into the world.
    auto main = tool::project_file_id(o.root, o.root / "main.orv");
    if (!main) fail(main.error());
    return tool::TestWorld(std::move(o), *main);
  }();
  return world;
}

MathBody::MathBody(const std::string& body, bool block)
    : tracked_world_(math_font_world()), tracked_sink_(sink_), tracked_route_(route_) {
  engine_.routines = &engine_routines();
  // These are addresses of this object's own members, so the engine is good only as long as the
  // object lives.
  engine_.world = &tracked_world_;
  engine_.sink = &tracked_sink_;
  engine_.route = &tracked_route_;
  lib::CallContext context;
  auto value = eval::evaluate_text_source(tracked_world_, standard_library(), tracked_sink_,
                                          tracked_route_, context, body,
                                          eval::StringSpans::fixed(lib::kDetachedSpan),
                                          eval::EvalMode::Math, lib::Scope());
  if (!value || !value->is(lib::ValueKind::Content)) fail("the body does not evaluate: " + body);
  // Math-mode text evaluates to an inline equation; its body is the one a
  // document's equation would hold, not the equation itself.
  if (value->as_content().elem != &lib::element_record<lib::math::EquationElem>())
    fail("the body does not evaluate to an equation: " + body);
  equation_.body = static_cast<const lib::math::EquationElem&>(*value->as_content().header).body;
  // Set before show_styles reads the equation, or a block would get inline styles.
  if (block) equation_.block = true;
  shown_ = lib::math::EquationElem::show_styles(lib::make_content(equation_).as_content(),
                                                lib::StyleChain(none_));
}

}  // namespace orvel::bench
