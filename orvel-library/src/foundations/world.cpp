#include "orvel-library/foundations/world.h"

namespace orvel::library {

utils::Hash128 hash_source_result(const std::optional<syntax::SourceFile>& result) {
  utils::Hasher h;
  h.write_u8(result ? 0 : 1);
  if (result) {
    h.write_u16(result->id().value);
    std::string_view text = result->text();
    h.write_len(text.size());
    h.write_bytes(text.data(), text.size());
  }
  return h.finish();
}

std::optional<Datetime> World::today(std::optional<Duration>) const { return std::nullopt; }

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

std::optional<syntax::SourceFile> world_source(const utils::Tracked<World>& world,
                                               syntax::FileId id) {
  std::optional<syntax::SourceFile> source = world.get().source(id);
  world.record(WorldCall{WorldCall::Kind::Source, id, std::nullopt}, hash_source_result(source));
  return source;
}

std::optional<Datetime> world_today(const utils::Tracked<World>& world,
                                    std::optional<Duration> offset) {
  std::optional<Datetime> today = world.get().today(offset);
  world.record(WorldCall{WorldCall::Kind::Today, {}, offset}, hash_today_result(today));
  return today;
}

}  // namespace orvel::library
