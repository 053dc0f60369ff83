// A command's failure: the sentence the client gets back unchanged and, apart,
// a technical cause for the log.
#pragma once

#include <string>

namespace lw::shell {

struct Failure {
  std::string sentence;  // returned as the command's error
  std::string log;       // technical cause; logged once when not empty

  Failure() = default;
  Failure(std::string s) : sentence(std::move(s)) {}  // NOLINT: a bare sentence is a failure
  Failure(const char* s) : sentence(s) {}             // NOLINT
  Failure(std::string s, std::string l) : sentence(std::move(s)), log(std::move(l)) {}
};

}  // namespace lw::shell
