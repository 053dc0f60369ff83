/*
 * Hands out shared font instances, each a font fixed at certain variation coordinates together
 * with its metrics. A request first looks in a table keyed by font, variant, size and raw
 * variations. On a miss the coordinates are derived and looked up in a second table keyed by font
 * and coordinates, and only a miss there parses and measures a face. Different requests that come
 * to the same coordinates thus share one instance.
 */
#include "orvel-library/text/font/font_instance.h"

#include <hb-ot.h>

#include <bit>
#include <mutex>

#include "face_at_coords.h"
#include "orvel-utils/memo.h"

namespace orvel::library {
namespace {

using InstanceCache = utils::MemoCache<Rc<const FontInstance>>;

// One table of instances. Lookups share the cache's own lock; every
// insertion goes through `insert_`, and checks again under it, so threads
// that miss on one key together still store (and hand out) one instance.
class InstanceTable {
 public:
  explicit InstanceTable(const char* name) : cache_(name) {}

  Rc<const FontInstance> find(utils::Hash128 key) const {
    if (auto e = cache_.find(key)) return e->output;
    return {};
  }
  Rc<const FontInstance> store(utils::Hash128 key, Rc<const FontInstance> made) {
    std::lock_guard lock(insert_);
    // Another thread may have stored the key between the caller's find and this lock. Its instance
    // is then returned and the one just made is dropped.
    if (auto e = cache_.find(key)) return e->output;
    cache_.insert(key, {}, made);
    return made;
  }

 private:
  InstanceCache cache_;
  std::mutex insert_;
};

InstanceTable& request_table() {
  static InstanceTable table("font_instance_request");
  return table;
}
InstanceTable& coordinate_table() {
  static InstanceTable table("font_instance_coordinates");
  return table;
}

void hash_pairs(utils::Hasher& h, const TagPairs<float>& pairs) {
  // The count comes first so that the pairs cannot run together with what is hashed before or
  // after them.
  h.write_len(pairs.size());
  for (const auto& p : pairs) {
    h.write_u32(p.tag.number());
    h.write_u32(std::bit_cast<uint32_t>(p.value));
  }
}

// Finds or builds the instance for final coordinates. For a font without an optical size axis,
// requests at 10 and 12 points derive equal coordinates and meet here.
Rc<const FontInstance> instance_at(const Font& font, VariationCoords coords) {
  utils::Hasher h;
  h.write_hash(font.hash());
  hash_pairs(h, coords);
  const utils::Hash128 key = h.finish();
  InstanceTable& table = coordinate_table();
  if (Rc<const FontInstance> hit = table.find(key)) return hit;
  // Built outside every lock: parsing and measuring a face takes a while.
  return table.store(key, Rc<const FontInstance>(make_rc<FontInstance>(font, std::move(coords))));
}

}  // namespace

FontInstance::FontInstance(Font font, VariationCoords coords)
    : font_(std::move(font)), coords_(std::move(coords)) {
  const Rc<ByteSource>& bytes = font_.bytes();
  // The HarfBuzz font borrows the bytes, so font_ must hold them for as long as face_ lives. The
  // coordinates are read from the member, as the parameter has been moved from.
  face_ = open_face_at(TableData(bytes->bytes().data(), bytes->size()), font_.index(), coords_);
  metrics = measure_font(face_, !coords_.empty());
}

// Runs before the members are destroyed, so the bytes behind face_ are still there.
FontInstance::~FontInstance() { hb_font_destroy(face_); }

Rc<const FontInstance> font_instance_cached(const Font& font, const FontVariant& variant,
                                            double size, const FontVariations& variations) {
  utils::Hasher h;
  h.write_hash(font.hash());
  h.write_u8(static_cast<uint8_t>(variant.style));
  h.write_u16(variant.weight);
  h.write_u16(variant.stretch);
  h.write_u64(std::bit_cast<uint64_t>(size));
  // Hashed in the order given: the same variations listed differently miss here, but still meet in
  // the coordinate table if their derived coordinates agree.
  hash_pairs(h, variations);
  const utils::Hash128 key = h.finish();
  InstanceTable& table = request_table();
  if (Rc<const FontInstance> hit = table.find(key)) return hit;
  return table.store(key, instance_at(font, derive_variation_coords(font.axes(), variant, size,
                                                                    variations)));
}

}  // namespace orvel::library
