// Bundle paths: where one file of a bundle lies, checked and normalized
// from the path argument of the `asset` and `document` constructors; and
// whether a link's destination lies in another document of the bundle.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/args.h"

namespace orvel::library {

// A "/"-rooted path with at least one component; no component is empty,
// ".", ".." or holds a backslash.
struct BundlePath {
  Str text;

  friend bool operator==(const BundlePath& a, const BundlePath& b) { return a.text == b.text; }
};

// "BundlePath(\"/a/b\")".
std::string debug_bundle_path(const BundlePath& path);

// The path's text alone, errors without a span.
HintedResult<BundlePath> bundle_path_from_text(std::string_view text);

// Takes the first positional argument (a string or a symbol) and checks it;
// errors lie at that argument's value.
SourceResult<BundlePath> parse_bundle_path(Args& args);

class Introspector;

// Where a location lies as seen from the document being exported: unknown,
// in this document (under its anchor), or in another one.
struct DocumentPlace {
  enum class Kind : uint8_t { Unknown, Same, Other } kind = Kind::Unknown;
  Str current_path;   // for Other
  Str location_path;  // for Other
  Str anchor;         // for Same and Other
};

// Without an anchor nothing can be said; with one, the same document when
// neither path is known or both are equal, another when both are known and
// differ, and unknown when only one is known. Keeps no state.
DocumentPlace location_in_other_document(const Introspector& introspector,
                                         const std::optional<Str>& current_path,
                                         Location location);

}  // namespace orvel::library
