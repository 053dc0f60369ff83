// The log: standard error, one line per event, each "larkwell: " + message.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace support {

// Writes "larkwell: " + message + "\n" as one write, so lines from several
// threads never interleave.
inline void log_line(std::string_view message) {
  std::string line = "larkwell: ";
  line.append(message);
  line.push_back('\n');
  const char* p = line.data();
  std::size_t left = line.size();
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

}  // namespace support
