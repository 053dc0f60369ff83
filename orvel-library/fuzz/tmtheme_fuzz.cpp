// A theme from arbitrary bytes: it parses or fails with a description, and a
// parsed theme styles scope stacks without a crash.
#include <cstdint>
#include <cstdlib>

#include "../src/text/highlight/highlighter.h"

using namespace orvel::library::highlight;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto theme = parse_theme({data, size});
  if (!theme) {
    if (theme.error().message.empty()) std::abort();
    return 0;
  }
  ScopeStack stack;
  for (const char* name : {"source.x", "meta.block.x", "string.quoted.double.x", "constant.character.escape"}) {
    stack.push(*Scope::parse(name));
    Style s = (*theme)->style_for(stack);
    if (!((*theme)->style_for(stack) == s)) std::abort();
  }
  return 0;
}
