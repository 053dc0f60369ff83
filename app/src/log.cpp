/*
 * Writes prefixed log lines straight to standard error.
 */
#include "app/log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace lw::app {

void log_line(std::string_view message) {
  std::string line = "larkwell: ";
  line.append(message);
  line.push_back('\n');
  const char* p = line.data();
  std::size_t left = line.size();
  // write may take only part of the line, so the loop goes on from there.
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a broken log
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace lw::app
