// The flow layout's model check driven by the input bytes: the first byte
// chooses a container's flow or a page's flow (with footnotes), the rest
// the regions and children. A broken promise aborts with what was broken;
// a broken invariant of the layout escapes as an exception, which the
// fuzzer reports; a run that does not end trips its timeout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/flow/random_flow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool page = (data[0] & 1) != 0;
  if (auto problem = orvel::layout::testing::check_random_flow(data + 1, size - 1, true, page)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
