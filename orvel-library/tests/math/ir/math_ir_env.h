// What the math item tests share: an engine whose realization only
// flattens sequences and styled content (show rules play no part in these
// tests), a resolution context over it, and builders of content and items.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/math/ir/arena.h"
#include "orvel-library/math/ir/item.h"
#include "orvel-library/math/ir/resolve.h"

namespace orvel::library::math::testing {

struct MathEnv {
  MathEnv();

  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked_sink{sink};
  EngineContext engine;
  MathArena arena;
  Styles root_list;
  StyleChain root;  // no math properties: text size, not cramped
  MathResolveContext ctx{engine, Locator{}, arena};

  // The chain with display size (a block equation's body).
  const StyleChain& display();
  // The chain with script size.
  const StyleChain& script();

  SourceResult<MathIrItem> item(const Value& content) { return item(content, root); }
  SourceResult<MathIrItem> item(const Value& content, const StyleChain& styles);
  // The tree's text, or the joined error messages.
  std::string tree(const Value& content) { return tree(content, root); }
  std::string tree(const Value& content, const StyleChain& styles);
};

Value sym(std::string_view s);
Value txt(std::string_view s);
Value seq(std::initializer_list<Value> children);
Value space();
Value linebreak();
Value align();

// A glyph component of the class and size given, over `styles`.
MathIrItem glyph(std::string_view text, std::optional<MathClass> cls,
                 MathSize size = MathSize::Text);
MathIrEntry entry(MathIrItem item);

}  // namespace orvel::library::math::testing
