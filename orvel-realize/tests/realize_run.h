// Markup through the evaluator and realization for the tests: the routine
// table with the evaluator's slots and realization's entry, a world over a
// chosen library, and the outcome as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-utils/hash.h"

namespace orvel::realize::testing {

// The evaluator's routines with `realize` filled.
const library::Routines& test_routines();

// A world of no files over a library (the interim one unless given).
class StringWorld : public library::World {
 public:
  explicit StringWorld(const library::Library* lib = nullptr) : lib_(lib) {}
  const library::Library& library() const override;
  library::SourceAnswer source(syntax::FileId id) const override;

 private:
  const library::Library* lib_;
};

struct RealizeOptions {
  library::RealizationKind kind = library::RealizationKind::Document;
  const library::Library* lib = nullptr;
  library::Styles base;  // the outermost chain's one list
  bool keep = false;     // keep each pair's content past the realization
};

struct Realized {
  std::vector<std::string> pairs;  // describe_pair of each
  std::string shape;               // `shape` of each pair, joined by " | "
  std::string errors;              // "message | hint" lines
  std::string delayed;
  std::string warnings;
  // Each pair's kept data hash, and the pairs (or their start tags'
  // elements) whose kept hash differs from one computed afresh, as "i" or
  // "i tag".
  std::vector<utils::Hash128> hashes;
  std::vector<std::string> stale_hashes;
  // The end tags of paragraphs whose key differs from the hash of a
  // paragraph as grouping makes one (no field given, no location) over the
  // same body, as "i".
  std::vector<std::string> stale_paragraph_keys;
  // The room of the list of pairs the realization returned.
  size_t room = 0;
  library::FragmentKind fragment = library::FragmentKind::Block;
  library::DocumentInfo info;
  // Each pair's content, when asked to keep them, held after the arena and
  // everything else of the realization went.
  std::vector<library::Value> kept;
};

// A short form of content for assertions: text as 'a', a space as _, a
// start tag as <name and an end tag as >, a paragraph as par[...], a list
// as list(tight)[...], styled content as {...}, other elements by name.
std::string shape(const library::Value& content);

// One line per diagnostic: the message, then " | " and each hint.
std::string describe_diagnostics(const std::vector<library::Diagnostic>& list);

// Evaluates `markup` (failing the test on evaluation errors) and realizes it.
Realized realize_markup(std::string_view markup, const RealizeOptions& options = {});
// Realizes content made by hand.
Realized realize_content(const library::Value& content, const RealizeOptions& options = {});

// The content of a markup string, evaluated over the interim library.
library::Value eval_markup(std::string_view markup, const library::Library* lib = nullptr);

}  // namespace orvel::realize::testing
