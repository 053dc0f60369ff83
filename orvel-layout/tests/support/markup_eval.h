// Markup evaluated for the layout tests: over the interim library (or a
// given one) in a world without files, failing the test on an evaluation
// error.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/world.h"

namespace orvel::layout::testing {

class NoFilesWorld : public library::World {
 public:
  const library::Library& library() const override;
  library::SourceAnswer source(syntax::FileId) const override;
};

// The content of the markup; the empty content (and a test failure) when it
// does not evaluate.
library::Value eval_markup_in(std::string_view markup);
// The same without a test: nothing when it does not evaluate.
std::optional<library::Value> try_eval_markup(std::string_view markup);

}  // namespace orvel::layout::testing
