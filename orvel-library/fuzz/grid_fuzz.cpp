// The cell-grid resolver over children drawn from the input bytes (each
// byte one choice, zeros once the input runs out): every resolution gives
// a complete grid whose merged positions name their covering cells, or one
// of the resolver's own errors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/layout/grid/random_children.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto pick = [&](std::uint64_t n) -> std::uint64_t { return at < size ? data[at++] % n : 0; };
  orvel::library::ResolverInput in = orvel::library::grid_test::random_input(pick);
  std::uint64_t columns = in.columns.empty() ? 1 : in.columns.size();
  orvel::library::grid_test::PlainFinisher finisher;
  auto grid = orvel::library::resolve_cell_grid(std::move(in), finisher);
  if (auto problem = orvel::library::grid_test::check_resolution(grid, columns)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
