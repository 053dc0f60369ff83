// Path resolution and binding the whole symbol tree into scopes.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/path.h"
#include "orvel-library/foundations/symbol_tree.h"
#include "orvel-symbols/tables.h"

using namespace orvel;
using namespace orvel::library;

namespace {

void BM_ResolveRootedPath(benchmark::State& state) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse("/chapters/one.orv");
  syntax::FileId in = syntax::intern_file_id(std::move(key));
  PathOrStr text(Str("../assets/images/cover.png"));
  for (auto _ : state) {
    auto r = resolve_rooted_path(text, in);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolveRootedPath);

// The global scope's `emoji` and `sym` modules and the math scope's direct
// members, as the standard library is built.
void BM_BindSymbolTree(benchmark::State& state) {
  for (auto _ : state) {
    Scope global, math;
    define_symbol_tree(global, symbols::symbol_root().data(), symbols::symbol_root().size());
    define_symbol_tree(math, symbols::sym_entries().data(), symbols::sym_entries().size());
    benchmark::DoNotOptimize(global.bindings.size() + math.bindings.size());
  }
}
BENCHMARK(BM_BindSymbolTree);

}  // namespace
