// The keys of located elements other than paragraphs (strong and
// emphasized text, headings, figures), remembered on each thread by the
// words they are hashed from: the next layout pass realizes the same
// elements again, and each key was a stream of the engine's hash. Private
// to the library.
#pragma once

#include "orvel-library/foundations/value.h"
#include "orvel-utils/hash.h"

namespace orvel::realize {

// The element's key: the engine's hash of its words, as `hash_content`
// feeds them.
utils::Hash128 element_key(const library::Value& elem);

}  // namespace orvel::realize
