// The record behind a closure value: the syntax it runs, the defaults of
// its named parameters and the variables it captured when it was made.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "closure_syntax.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/records.h"
#include "orvel-syntax/node.h"

namespace orvel::eval {

// The kinds a captured binding carries; they decide the read-only message.
inline constexpr uint8_t kCapturerFunction = 0;
inline constexpr uint8_t kCapturerContext = 1;

class Closure final : public library::ClosureRecord {
 public:
  enum class Origin : uint8_t { Expression = 0, Context = 1 };

  std::optional<std::string_view> name() const override;
  utils::Hash128 compute_hash() const override;

  Origin origin = Origin::Expression;
  // The whole closure node, or a context expression's body; a shared
  // handle, so the tree outlives its source file.
  syntax::SyntaxNode node;
  std::shared_ptr<const ClosureSyntax> facts;  // of `node`
  std::vector<library::Value> defaults;        // one per named parameter, in order
  library::Scope captured;
  std::size_t positional = 0;
};

// The bindings the analysed body reads from `outer` (every free name as
// none when there are no outer scopes), marked with the capturer.
library::Scope captures_of(const ClosureSyntax& syntax, const library::Scopes* outer,
                           uint8_t capturer);

}  // namespace orvel::eval
