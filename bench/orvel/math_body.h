// What the equation benchmarks share: the fixture fonts' world (Latin Modern
// Math among them, the main file "main.orv" in the font folder), a verdict
// that stops a benchmark whose setup went wrong instead of timing nothing,
// and one math body evaluated on the calling thread with the engine that
// evaluated it, ready to be resolved or laid out as a document's equation
// would be.
#pragma once

#include <string>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/equation.h"
#include "orvel-utils/memo.h"
#include "test_world.h"

namespace orvel::bench {

[[noreturn]] void fail(const std::string& why);

const tool::TestWorld& math_font_world();

class MathBody {
 public:
  // Fails unless `body`, read as math, evaluates to an equation, whose body
  // this holds; `block` makes it a block equation with the block's styles.
  explicit MathBody(const std::string& body, bool block = false);
  MathBody(const MathBody&) = delete;
  MathBody& operator=(const MathBody&) = delete;

  library::EngineContext& engine() { return engine_; }
  const library::math::EquationElem& equation() const { return equation_; }
  const library::Value& body() const { return equation_.body.v; }
  // The equation's own styles, as its show rule sets them, over an empty
  // chain; it lives as long as this body.
  library::StyleChain chain() const { return outer_.chain(shown_); }

 private:
  utils::Tracked<library::World> tracked_world_;
  library::DiagnosticSink sink_;
  utils::TrackedMut<library::DiagnosticSink> tracked_sink_;
  library::NestingRoute route_;
  utils::Tracked<library::NestingRoute> tracked_route_;
  library::EngineContext engine_;
  library::math::EquationElem equation_;
  library::Styles none_;
  library::Styles shown_;
  const library::StyleChain outer_{none_};
};

}  // namespace orvel::bench
