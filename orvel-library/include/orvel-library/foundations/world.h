// The World: the engine's window on everything outside the document (the
// standard library, fonts, the main file, sources, data files and the
// date). Library functions and the evaluator ask it through the tracked
// handle of their EngineContext, so a memoized result that depended on an
// answer is checked again when the answer changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/file_error.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-syntax/source.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/memo.h"
#include "support/result.h"

namespace orvel::library {

struct Library;
class FontBook;
class Font;

using SourceAnswer = support::Result<syntax::SourceFile, FileError>;
using FileAnswer = support::Result<Rc<ByteSource>, FileError>;

// The operations in slot order. Every one but `source` has a default for
// worlds that supply less (tests): no library, an empty font book, no main
// file, no data files, no fonts and no clock.
class World {
 public:
  virtual ~World() = default;
  virtual const Library& library() const;
  virtual const FontBook& font_book() const;
  virtual syntax::FileId main() const { return {}; }
  virtual SourceAnswer source(syntax::FileId id) const = 0;
  virtual FileAnswer file(syntax::FileId id) const;
  virtual std::optional<Font> font(std::size_t index) const;
  // Today's date at the UTC offset, or at the local offset when none is
  // given.
  virtual std::optional<Datetime> today(std::optional<Duration> offset) const;
};

// The answer hashes (a file's is `hash_file_result` in path.h): whether the
// lookup succeeded, then the file id and text of a source (its tree is a
// function of the text) or the error; whether a date was given, then its
// kind and fields.
utils::Hash128 hash_source_result(const SourceAnswer& result);
utils::Hash128 hash_today_result(const std::optional<Datetime>& result);

// One question to the world: the operation's slot and its argument.
struct WorldCall {
  enum class Op : uint8_t { Library, FontBook, Main, Source, File, Font, Today };
  Op op;
  uint64_t arg = 0;                // file id or font index
  std::optional<Duration> offset;  // of today
};
utils::Hash128 world_call_answer(const World& world, const WorldCall& call);

// The tracked operations: each asks the world and records the answer's hash.
SourceAnswer world_source_tracked(const utils::Tracked<World>& world, syntax::FileId id);
FileAnswer world_file_tracked(const utils::Tracked<World>& world, syntax::FileId id);
const Library& world_library_tracked(const utils::Tracked<World>& world);
syntax::FileId world_main_tracked(const utils::Tracked<World>& world);
std::optional<Datetime> world_today(const utils::Tracked<World>& world,
                                    std::optional<Duration> offset);
// A source, or nothing on failure.
std::optional<syntax::SourceFile> world_source(const utils::Tracked<World>& world,
                                               syntax::FileId id);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::World> {
  using Call = orvel::library::WorldCall;
  static void hash_call(Hasher& h, const Call& c) {
    h.write_u8(static_cast<uint8_t>(c.op));
    h.write_u64(c.arg);
    h.write_u8(c.offset ? 1 : 0);
    if (c.offset) {
      h.write_u64(static_cast<uint64_t>(c.offset->seconds));
      h.write_u32(static_cast<uint32_t>(c.offset->nanoseconds));
    }
  }
  static Hash128 answer(const orvel::library::World& w, const Call& c) {
    return orvel::library::world_call_answer(w, c);
  }
};
