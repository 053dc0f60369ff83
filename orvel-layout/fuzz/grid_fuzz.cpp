// The grid layouter's model check driven by the input bytes (each byte one
// choice, zeros once the input runs out): a random grid over a random
// region sequence must lay out with every frame finite, every stroke and
// fill inside its region frame, every cell's frames in the regions of its rows
// and each cell drawn once. A broken invariant of the layouter escapes as
// an exception, which the fuzzer reports; a run that does not end trips
// its timeout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/grid/random_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  orvel::layout::testing::RandomGrids gen([&](std::size_t n) -> std::size_t {
    return at < size ? data[at++] % (n + 1) : 0;
  });
  orvel::layout::testing::GridSpec spec = gen.grid();
  orvel::library::Regions regions = gen.regions();
  if (auto problem = orvel::layout::testing::check_grid_layout(spec, regions)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
