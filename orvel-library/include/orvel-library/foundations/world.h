// The World: how the library reaches the files of a compilation. Library
// functions ask it through the tracked handle of their EngineContext, so a
// memoized result that depended on a file is checked again when the file's
// answer changes.
#pragma once

#include <optional>

#include "orvel-library/foundations/scalars.h"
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
  // Today's date at the UTC offset, or at the local offset when none is
  // given; nothing when the world has no clock (the default).
  virtual std::optional<Datetime> today(std::optional<Duration> offset) const;
};

// The answer hash of a source lookup: whether a source was found, then its
// file id and text (the tree is a function of the text).
utils::Hash128 hash_source_result(const std::optional<syntax::SourceFile>& result);

// The answer hash of a date query: whether a date was given, then its
// kind and fields.
utils::Hash128 hash_today_result(const std::optional<Datetime>& result);

// One question asked of the world: a source by file id, or today's date at
// an offset.
struct WorldCall {
  enum class Kind : uint8_t { Source, Today };
  Kind kind = Kind::Source;
  syntax::FileId id{};
  std::optional<Duration> offset;
};

// The tracked lookups: each asks the world and records the answer's hash.
std::optional<syntax::SourceFile> world_source(const utils::Tracked<World>& world,
                                               syntax::FileId id);
std::optional<Datetime> world_today(const utils::Tracked<World>& world,
                                    std::optional<Duration> offset);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::World> {
  using Call = orvel::library::WorldCall;
  static void hash_call(Hasher& h, const Call& c) {
    h.write_u8(static_cast<uint8_t>(c.kind));
    if (c.kind == Call::Kind::Source) {
      h.write_u16(c.id.value);
      return;
    }
    h.write_u8(c.offset ? 1 : 0);
    if (c.offset) {
      h.write_u64(static_cast<uint64_t>(c.offset->seconds));
      h.write_u32(static_cast<uint32_t>(c.offset->nanoseconds));
    }
  }
  static Hash128 answer(const orvel::library::World& w, const Call& c) {
    if (c.kind == Call::Kind::Source) return orvel::library::hash_source_result(w.source(c.id));
    return orvel::library::hash_today_result(w.today(c.offset));
  }
};
