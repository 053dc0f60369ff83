// Appending short text that is written at the end of a string in place.
//
// The writer appends numbers and names by the hundred thousand; through a
// buffer of their own each costs a call into the string, a copy, and a read
// of bytes just stored in pieces, which the processor cannot forward and
// waits for. Where the library has `resize_and_overwrite` (C++23; the files
// that use this are compiled as such) the text goes straight into the
// string's storage instead; elsewhere through a buffer, with the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace orvel::pdf {

// `write(char* at)` writes at most `Most` bytes (it may use all of them as
// scratch) and returns the end of what it wrote, or null to append nothing.
// Returns whether it appended.
template <std::size_t Most, class Write>
inline bool append_in_place(std::string& out, Write write) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  bool written = true;
  std::size_t size = out.size();
  // Past the capacity the string grows to at least twice its size.
  out.resize_and_overwrite(size + Most, [&](char* data, std::size_t) {
    char* end = write(data + size);
    written = end != nullptr;
    return written ? static_cast<std::size_t>(end - data) : size;
  });
  return written;
#else
  char buf[Most];
  char* end = write(buf);
  if (end == nullptr) return false;
  out.append(buf, static_cast<std::size_t>(end - buf));
  return true;
#endif
}

}  // namespace orvel::pdf
