/*
 * Runs work on a new thread with the requested stack size and blocks until it ends; a nonzero
 * result is pthread_create's error number and means work never ran.
 */
#include "lw-shell/big_stack.h"

#include <pthread.h>

namespace lw::shell {

int run_on_big_stack(const std::function<void()>& work, std::size_t stack_bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The thread gets only the address of work, which stays valid because the caller waits in
  // pthread_join.
  int rc = pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc == 0) pthread_join(thread, nullptr);
  return rc;
}

}  // namespace lw::shell
