/*
 * Sets up memory reuse, then hands over to run.
 */
#include "app/shell.h"
#include "support/allocator.h"

int main(int argc, char** argv) {
  support::keep_freed_memory_for_reuse();
  return lw::app::run(argc, argv);
}
