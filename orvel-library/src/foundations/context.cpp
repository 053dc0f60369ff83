/*
 * Defines the content element that wraps a single function value for later use. Hashing and
 * equality both take in the function's span, so two equal functions with different spans make
 * different elements. Elements are made by context_elem, while the construct entry point hands
 * over to cannot_construct.
 */
#include "orvel-library/foundations/context.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

template const ElementRecord& element_record<ContextElem>();

namespace {
// The cast is unchecked: the header must belong to a ContextElem.
const Value& func_of(const ContentHeader& c) { return static_cast<const ContextElem&>(c).func; }
}  // namespace

SourceResult<Value> ContextElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

void ContextElem::hash(const ContentHeader& c, DynHasher& h) {
  const FuncRef f = func_of(c).as_func();
  hash_func_dyn(h, f);
  // Must stay in step with eq: whatever is hashed here has to be compared there, or equal elements
  // could hash differently.
  h.write_u64(f.span);
}

bool ContextElem::eq(const ContentHeader& a, const ContentHeader& b) {
  const FuncRef x = func_of(a).as_func();
  const FuncRef y = func_of(b).as_func();
  // Comparing the spans first is cheap and skips func_equal when they differ.
  return x.span == y.span && func_equal(x, y);
}

std::string ContextElem::debug(const ContentHeader& c) {
  std::string out;
  DebugFormatter f(out);
  DebugBuilder::record(f, "ContextElem")
      .field("func", [&](DebugFormatter& g) { debug_func(g, func_of(c).as_func()); })
      .finish();
  return out;
}

Value context_elem(Value func) {
  ContextElem elem;
  elem.func = std::move(func);
  return make_content(std::move(elem));
}

}  // namespace orvel::library
