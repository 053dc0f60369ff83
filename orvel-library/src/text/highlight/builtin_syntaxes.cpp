/*
 * Parses the embedded syntax definitions into one set on the first call; later calls return the
 * same shared pointer.
 */
#include "support/embedded_file.h"
#include "support/expect.h"

#include "internal.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> highlight_syntaxes();
}  // namespace lw::embedded

namespace orvel::library::highlight {

const std::shared_ptr<const SyntaxSet>& builtin_syntax_set() {
  // Initialisation of a function-local static runs once, so threads that arrive during loading
  // wait for it to finish.
  static const std::shared_ptr<const SyntaxSet> set = [] {
    std::vector<DefinitionSource> sources;
    for (const support::EmbeddedFile& f : lw::embedded::highlight_syntaxes()) {
      sources.push_back(DefinitionSource{f.name, {reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()}});
    }
    auto loaded = load_syntax_set(sources);
    support::expect(loaded.ok(), "the built-in syntax definitions load");
    return *loaded;
  }();
  return set;
}

}  // namespace orvel::library::highlight
