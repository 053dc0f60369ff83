/*
 * Finds the font for a family name and hands it out as an instance for a variant, size and set of
 * variations. The font book turns the family into a face index, the world turns the index into a
 * font, and the instance comes from a cache. Both reads of the world are recorded together with
 * their answers. Where the world, the family or the font is missing, the caller gets an empty
 * result.
 */
#include "orvel-layout/inline/font_select.h"

#include "orvel-library/foundations/world.h"
#include "orvel-utils/memo.h"

namespace orvel::layout {

using namespace library;

const FontBook& world_font_book(EngineContext& engine) {
  if (!engine.world) {
    // Static because the function returns a reference, which must outlive the call.
    static const Rc<const FontBook> empty = FontBook::build({});
    return *empty;
  }
  const World& world = engine.world->get();
  WorldCall call{WorldCall::Op::FontBook, 0, std::nullopt};
  engine.world->record(call, world_call_answer(world, call));
  return world.font_book();
}

std::optional<Font> world_font(EngineContext& engine, size_t index) {
  if (!engine.world) return std::nullopt;
  const World& world = engine.world->get();
  std::optional<Font> font = world.font(index);
  WorldCall call{WorldCall::Op::Font, index, std::nullopt};
  engine.world->record(call, utils::hash128([&](utils::Hasher& h) {
                         // A missing font is recorded too, and the flag gives that answer a hash
                         // of its own.
                         h.write_bool(font.has_value());
                         if (font) h.write_hash(font->hash());
                       }));
  return font;
}

Rc<const FontInstance> instance_face(EngineContext& engine, size_t face,
                                     const FontVariant& variant, double size,
                                     const FontVariations& variations) {
  std::optional<Font> font = world_font(engine, face);
  if (!font) return {};
  return font_instance_cached(*font, variant, size, variations);
}

Rc<const FontInstance> select_family_font(EngineContext& engine, const FontVariant& variant,
                                          double size, const FontVariations& variations,
                                          const FontFamily& family) {
  std::optional<size_t> face =
      font_book_select(world_font_book(engine), family.name.view(), variant);
  if (!face) return {};
  return instance_face(engine, *face, variant, size, variations);
}

}  // namespace orvel::layout
