// Invariants that cannot fail in a correct program. A broken one stops the
// current operation by throwing InvariantFailure, which only job and command
// boundaries catch; they log it and answer with the user sentence.
#pragma once

#include <exception>
#include <string>

namespace support {

class InvariantFailure : public std::exception {
 public:
  explicit InvariantFailure(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

[[noreturn]] inline void fail(const char* expectation) {
  throw InvariantFailure(std::string("expected ") + expectation);
}

[[noreturn]] inline void fail(const std::string& expectation) { fail(expectation.c_str()); }

// expect(cond, "what was expected"): stops the operation when cond is false.
inline void expect(bool cond, const char* expectation) {
  if (!cond) [[unlikely]]
    fail(expectation);
}

}  // namespace support
