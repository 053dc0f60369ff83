// The World: how the library reaches the files of a compilation. Library
// functions ask it through the tracked handle of their EngineContext, so a
// memoized result that depended on a file is checked again when the file's
// answer changes.
#pragma once

#include <optional>

#include "orvel-syntax/source.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

class World {
 public:
  virtual ~World() = default;
  // The source file of `id`, or nothing when the world cannot supply it.
  virtual std::optional<syntax::SourceFile> source(syntax::FileId id) const = 0;
};

// The answer hash of a source lookup: whether a source was found, then its
// file id and text (the tree is a function of the text).
utils::Hash128 hash_source_result(const std::optional<syntax::SourceFile>& result);

struct WorldSourceCall {
  syntax::FileId id;
};

// The tracked lookup: asks the world and records the answer's hash.
std::optional<syntax::SourceFile> world_source(const utils::Tracked<World>& world,
                                               syntax::FileId id);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::World> {
  using Call = orvel::library::WorldSourceCall;
  static void hash_call(Hasher& h, const Call& c) { h.write_u16(c.id.value); }
  static Hash128 answer(const orvel::library::World& w, const Call& c) {
    return orvel::library::hash_source_result(w.source(c.id));
  }
};
