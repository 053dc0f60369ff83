/*
 * Supplies default answers for a World and the functions that record what was asked of it. The
 * tracked functions ask the world, record the question with a hash of the answer, and hand the
 * answer on. world_call_answer puts a recorded question to a world again and returns the hash of
 * its present answer, so both sides must hash an answer in the same way.
 */
#include "orvel-library/foundations/world.h"

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-syntax/file_id.h"
#include "support/expect.h"

namespace orvel::library {

// A world whose library is asked for must override this. The abort keeps control from running off
// the end of a function that has to return a reference.
const Library& World::library() const {
  support::expect(false, "a world with a standard library");
  std::abort();
}

const FontBook& World::font_book() const {
  // The static handle keeps the empty book alive, so the returned reference stays valid after the
  // call.
  static const Rc<const FontBook> empty = FontBook::build({});
  return *empty;
}

FileAnswer World::file(syntax::FileId id) const {
  return support::err(
      FileError{FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
}

std::optional<Font> World::font(std::size_t) const { return std::nullopt; }

std::optional<Datetime> World::today(std::optional<Duration>) const { return std::nullopt; }

// The leading byte keeps successes and errors apart. A source is represented by its id and text
// hash, so a change to its text changes the result.
utils::Hash128 hash_source_result(const SourceAnswer& result) {
  utils::Hasher h;
  h.write_u8(result ? 0 : 1);
  if (result) {
    h.write_u16(result->id().value);
    h.write_hash(result->text_hash());
  } else {
    result.error().hash(h);
  }
  return h.finish();
}

// The kind goes in first, and date and time only where present, so a value without a time does not
// depend on its unused time fields.
utils::Hash128 hash_today_result(const std::optional<Datetime>& result) {
  utils::Hasher h;
  h.write_u8(result ? 0 : 1);
  if (result) {
    h.write_u32(result->kind);
    if (result->has_date()) h.write_u32(static_cast<uint32_t>(result->date));
    if (result->has_time()) {
      h.write_u8(result->hour);
      h.write_u8(result->minute);
      h.write_u8(result->second);
      h.write_u32(result->nanosecond);
    }
  }
  return h.finish();
}

// Each case must write the same bytes as the matching tracked function. If Main here hashed more
// than the u16 that world_main_tracked writes, an unchanged world would seem to give a different
// answer.
utils::Hash128 world_call_answer(const World& world, const WorldCall& call) {
  using Op = WorldCall::Op;
  switch (call.op) {
    case Op::Library:
      return world.library().hash();
    case Op::FontBook: {
      // The book is built once per world; its face count and identity stand
      // for its contents.
      const FontBook& book = world.font_book();
      return utils::hash128([&](utils::Hasher& h) {
        // An address has meaning only within one run of the program, so this hash cannot be
        // compared with one from another run.
        h.write_u64(reinterpret_cast<uintptr_t>(&book));
        h.write_len(book.infos().size());
      });
    }
    case Op::Main:
      return utils::hash128([&](utils::Hasher& h) { h.write_u16(world.main().value); });
    case Op::Source:
      // Undoes the widening done when the question was recorded: arg was filled from a file id's
      // value.
      return hash_source_result(world.source(syntax::FileId{static_cast<uint16_t>(call.arg)}));
    case Op::File:
      return hash_file_result(world.file(syntax::FileId{static_cast<uint16_t>(call.arg)}));
    case Op::Font: {
      auto font = world.font(call.arg);
      return utils::hash128([&](utils::Hasher& h) {
        h.write_bool(font.has_value());
        if (font) h.write_hash(font->hash());
      });
    }
    case Op::Today:
      return hash_today_result(world.today(call.offset));
  }
  return {};
}

// Failures are recorded as well as successes, so a source that could not be read and later can
// gives a different answer hash.
SourceAnswer world_source_tracked(const utils::Tracked<World>& world, syntax::FileId id) {
  SourceAnswer source = world.get().source(id);
  world.record(WorldCall{WorldCall::Op::Source, id.value, std::nullopt},
               hash_source_result(source));
  return source;
}

FileAnswer world_file_tracked(const utils::Tracked<World>& world, syntax::FileId id) {
  FileAnswer file = world.get().file(id);
  world.record(WorldCall{WorldCall::Op::File, id.value, std::nullopt}, hash_file_result(file));
  return file;
}

const Library& world_library_tracked(const utils::Tracked<World>& world) {
  const Library& library = world.get().library();
  if (utils::Tracked<World>::Recorder* recorder = world.recorder()) {
    // Asked by nearly every memoized layout's key: the question's hash is
    // worked out once rather than at each asking.
    static const WorldCall call{WorldCall::Op::Library, 0, std::nullopt};
    static const utils::Hash128 call_hash = utils::Tracked<World>::call_hash(call);
    const utils::Tracked<World>::Query query{call, call_hash, library.hash()};
    // Both arguments refer to the local query, which lives only until the end of this block.
    recorder->add(query, &query.call_hash);
  }
  return library;
}

syntax::FileId world_main_tracked(const utils::Tracked<World>& world) {
  syntax::FileId id = world.get().main();
  world.record(WorldCall{WorldCall::Op::Main, 0, std::nullopt},
               utils::hash128([&](utils::Hasher& h) { h.write_u16(id.value); }));
  return id;
}

std::optional<Datetime> world_today(const utils::Tracked<World>& world,
                                    std::optional<Duration> offset) {
  std::optional<Datetime> today = world.get().today(offset);
  // The offset is part of the recorded question, so asking with two different offsets makes two
  // separate questions.
  world.record(WorldCall{WorldCall::Op::Today, 0, offset}, hash_today_result(today));
  return today;
}

// For callers that do not need the reason for a failure: an error becomes nullopt, though
// world_source_tracked has already recorded it.
std::optional<syntax::SourceFile> world_source(const utils::Tracked<World>& world,
                                               syntax::FileId id) {
  auto source = world_source_tracked(world, id);
  if (!source) return std::nullopt;
  return std::move(*source);
}

}  // namespace orvel::library
