// An in-memory world for the evaluator's tests: sources by path, a hand-made
// global scope, a sink per run.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"

namespace orvel::eval::testing {

class MemoryWorld : public library::World {
 public:
  // Adds or replaces a project file; the id is that of its path.
  syntax::FileId add(const std::string& path, std::string text);

  // The test library.
  const library::Library& library() const override;
  syntax::FileId main() const override { return main_; }
  library::SourceAnswer source(syntax::FileId id) const override;

 private:
  mutable std::mutex mutex_;
  std::map<uint16_t, syntax::SourceFile> sources_;
  syntax::FileId main_;
};

// A global scope of a few natives and types, for calls in tests.
const library::Library& test_library();

// The id of a project path.
syntax::FileId project_file(const std::string& path);

}  // namespace orvel::eval::testing
