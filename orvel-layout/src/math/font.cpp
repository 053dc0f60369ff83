// MATH data through HarfBuzz. The instance's face keeps HarfBuzz's default
// scale, units per em, so the API's scaled values are the font's own.
#include "orvel-layout/math/font.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "orvel-layout/inline/font_select.h"

namespace orvel::layout::math {

using namespace library;

namespace {

hb_direction_t direction_of(Axis axis) {
  return axis == Axis::Vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
}

hb_face_t* face_of(const FontInstance& font) { return hb_font_get_face(font.face()); }

hb_ot_math_kern_t kern_of(Corner c) {
  switch (c) {
    case Corner::TopLeft: return HB_OT_MATH_KERN_TOP_LEFT;
    case Corner::TopRight: return HB_OT_MATH_KERN_TOP_RIGHT;
    case Corner::BottomRight: return HB_OT_MATH_KERN_BOTTOM_RIGHT;
    case Corner::BottomLeft: return HB_OT_MATH_KERN_BOTTOM_LEFT;
  }
  return HB_OT_MATH_KERN_TOP_RIGHT;
}

unsigned variant_count(const FontInstance& font, GlyphId glyph, Axis axis) {
  return hb_ot_math_get_glyph_variants(font.face(), glyph, direction_of(axis), 0, nullptr,
                                       nullptr);
}

unsigned part_count(const FontInstance& font, GlyphId glyph, Axis axis) {
  return hb_ot_math_get_glyph_assembly(font.face(), glyph, direction_of(axis), 0, nullptr,
                                       nullptr, nullptr);
}

}  // namespace

Corner opposite_corner(Corner c) {
  switch (c) {
    case Corner::TopLeft: return Corner::BottomRight;
    case Corner::TopRight: return Corner::BottomLeft;
    case Corner::BottomRight: return Corner::TopLeft;
    case Corner::BottomLeft: return Corner::TopRight;
  }
  return c;
}

bool has_math_table(const FontInstance& font) { return hb_ot_math_has_data(face_of(font)); }

bool has_construction(const FontInstance& font, GlyphId glyph, Axis axis) {
  return variant_count(font, glyph, axis) > 0 || part_count(font, glyph, axis) > 0;
}

std::vector<GlyphVariant> glyph_variants(const FontInstance& font, GlyphId glyph, Axis axis) {
  std::vector<GlyphVariant> out;
  const unsigned total = variant_count(font, glyph, axis);
  if (total == 0) return out;
  std::vector<hb_ot_math_glyph_variant_t> raw(total);
  unsigned n = total;
  hb_ot_math_get_glyph_variants(font.face(), glyph, direction_of(axis), 0, &n, raw.data());
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    out.push_back(GlyphVariant{static_cast<GlyphId>(raw[i].glyph),
                               static_cast<double>(raw[i].advance)});
  return out;
}

std::optional<GlyphAssembly> glyph_assembly(const FontInstance& font, GlyphId glyph, Axis axis) {
  const unsigned total = part_count(font, glyph, axis);
  if (total == 0) return std::nullopt;
  std::vector<hb_ot_math_glyph_part_t> raw(total);
  unsigned n = total;
  hb_position_t italics = 0;
  hb_ot_math_get_glyph_assembly(font.face(), glyph, direction_of(axis), 0, &n, raw.data(),
                                &italics);
  GlyphAssembly out;
  out.italics_correction = italics;
  out.parts.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    out.parts.push_back(GlyphPart{static_cast<GlyphId>(raw[i].glyph),
                                  static_cast<double>(raw[i].start_connector_length),
                                  static_cast<double>(raw[i].end_connector_length),
                                  static_cast<double>(raw[i].full_advance),
                                  (raw[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0});
  return out;
}

double min_connector_overlap(const FontInstance& font, Axis axis) {
  return hb_ot_math_get_min_connector_overlap(font.face(), direction_of(axis));
}

double glyph_italics_correction(const FontInstance& font, GlyphId glyph) {
  return hb_ot_math_get_glyph_italics_correction(font.face(), glyph);
}

std::optional<double> glyph_top_accent_attachment(const FontInstance& font, GlyphId glyph) {
  // HarfBuzz answers half the advance for a glyph the table does not
  // cover; that answer is taken as absent, so the caller's own fallback
  // (which counts the italics correction) applies.
  const hb_position_t v = hb_ot_math_get_glyph_top_accent_attachment(font.face(), glyph);
  if (v == hb_font_get_glyph_h_advance(font.face(), glyph) / 2) return std::nullopt;
  return static_cast<double>(v);
}

bool is_extended_shape(const FontInstance& font, GlyphId glyph) {
  return hb_ot_math_is_glyph_extended_shape(face_of(font), glyph);
}

std::optional<double> math_kern_value(const FontInstance& font, GlyphId glyph, Corner corner,
                                      double height_em) {
  KernValues v;
  math_kern_values(font, glyph, corner, height_em, height_em, v);
  if (!v.found[0]) return std::nullopt;
  return v.value[0];
}

namespace {

// The kern tables last read on this thread, by font, glyph and corner, each
// height already in em: equations ask the same few glyphs again and again,
// and the font's own lookup plus a division per entry cost more than the
// rest of a kern. A slot holds a reference to its HarfBuzz font, so no
// other font can reuse the address while the slot names it. Tables of more
// entries than a slot holds are read each time.
struct KernSlot {
  static constexpr unsigned kEntries = 8;
  hb_font_t* font = nullptr;
  GlyphId glyph = 0;
  Corner corner = Corner::TopLeft;
  unsigned count = 0;  // entries; the last has no height
  std::array<double, kEntries> height_em{};
  std::array<double, kEntries> value{};
};

struct KernSlots {
  std::array<KernSlot, 64> slots;
  KernSlots() = default;
  KernSlots(const KernSlots&) = delete;
  KernSlots& operator=(const KernSlots&) = delete;
  ~KernSlots() {
    for (KernSlot& s : slots)
      if (s.font) hb_font_destroy(s.font);
  }
};

KernSlot& kern_slot(hb_font_t* font, GlyphId glyph, Corner corner) {
  thread_local KernSlots cache;
  const uintptr_t key = (reinterpret_cast<uintptr_t>(font) >> 4) ^ (uintptr_t{glyph} << 2) ^
                        static_cast<uintptr_t>(corner);
  return cache.slots[key % cache.slots.size()];
}

// Reads the whole table into the slot; false when it holds more entries
// than a slot can.
bool fill_kern_slot(KernSlot& slot, const FontInstance& font, GlyphId glyph, Corner corner) {
  std::array<hb_ot_math_kern_entry_t, KernSlot::kEntries> raw;
  unsigned n = raw.size();
  const unsigned total = hb_ot_math_get_glyph_kernings(font.face(), glyph, kern_of(corner), 0,
                                                       &n, raw.data());
  if (total > raw.size()) return false;
  const double upem = font.font().units_per_em();
  if (slot.font) hb_font_destroy(slot.font);
  slot.font = hb_font_reference(font.face());
  slot.glyph = glyph;
  slot.corner = corner;
  slot.count = n;
  for (unsigned k = 0; k < n; ++k) {
    slot.height_em[k] = k + 1 < total ? raw[k].max_correction_height / upem : 0;
    slot.value[k] = raw[k].kern_value;
  }
  return true;
}

// The entry of the first correction height at or above `height_em`; the
// last entry, which has no height, answers every height above the others.
unsigned kern_entry_at(const double* heights_em, unsigned count, double height_em) {
  unsigned k = 0;
  while (k + 1 < count && !(heights_em[k] >= height_em)) ++k;
  return k;
}

void kern_values_uncached(const FontInstance& font, GlyphId glyph, Corner corner,
                          double height1_em, double height2_em, KernValues& out) {
  // Only tables longer than a slot come here, and fonts have few: reading
  // one whole keeps a single selection rule for both paths.
  const hb_ot_math_kern_t kern = kern_of(corner);
  unsigned n = hb_ot_math_get_glyph_kernings(font.face(), glyph, kern, 0, nullptr, nullptr);
  if (n == 0) return;
  std::vector<hb_ot_math_kern_entry_t> raw(n);
  hb_ot_math_get_glyph_kernings(font.face(), glyph, kern, 0, &n, raw.data());
  const double upem = font.font().units_per_em();
  std::vector<double> heights_em(n);
  for (unsigned k = 0; k + 1 < n; ++k) heights_em[k] = raw[k].max_correction_height / upem;
  out.value[0] = raw[kern_entry_at(heights_em.data(), n, height1_em)].kern_value;
  out.value[1] = raw[kern_entry_at(heights_em.data(), n, height2_em)].kern_value;
  out.found[0] = out.found[1] = true;
}

}  // namespace

void math_kern_values(const FontInstance& font, GlyphId glyph, Corner corner, double height1_em,
                      double height2_em, KernValues& out) {
  // The answer is written in place: building it in optionals and copying
  // them out stalled on the partial stores.
  out = KernValues{};
  KernSlot& slot = kern_slot(font.face(), glyph, corner);
  const bool cached = slot.font == font.face() && slot.glyph == glyph && slot.corner == corner;
  if (!cached && !fill_kern_slot(slot, font, glyph, corner)) {
    kern_values_uncached(font, glyph, corner, height1_em, height2_em, out);
    return;
  }
  if (slot.count == 0) return;
  out.value[0] = slot.value[kern_entry_at(slot.height_em.data(), slot.count, height1_em)];
  out.value[1] = slot.value[kern_entry_at(slot.height_em.data(), slot.count, height2_em)];
  out.found[0] = out.found[1] = true;
}

std::optional<GlyphBox> glyph_bounds(const FontInstance& font, GlyphId glyph) {
  hb_glyph_extents_t e{};
  if (!hb_font_get_glyph_extents(font.face(), glyph, &e)) return std::nullopt;
  if (e.width == 0 && e.height == 0) return std::nullopt;
  // HarfBuzz measures from the top-left bearing with a negative height.
  GlyphBox box;
  box.x_min = std::min(e.x_bearing, e.x_bearing + e.width);
  box.x_max = std::max(e.x_bearing, e.x_bearing + e.width);
  box.y_max = std::max(e.y_bearing, e.y_bearing + e.height);
  box.y_min = std::min(e.y_bearing, e.y_bearing + e.height);
  return box;
}

double glyph_h_advance(const FontInstance& font, GlyphId glyph) {
  return hb_font_get_glyph_h_advance(font.face(), glyph);
}

std::optional<double> glyph_v_advance(const FontInstance& font, GlyphId glyph) {
  hb_blob_t* vmtx = hb_face_reference_table(face_of(font), HB_TAG('v', 'm', 't', 'x'));
  const bool has = hb_blob_get_length(vmtx) > 0;
  hb_blob_destroy(vmtx);
  if (!has) return std::nullopt;
  // HarfBuzz's vertical advances run down the page as negative y.
  return -static_cast<double>(hb_font_get_glyph_v_advance(font.face(), glyph));
}

bool has_gsub_feature(const FontInstance& font, OpenTypeTag tag) {
  hb_face_t* face = face_of(font);
  const unsigned total =
      hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
  if (total == 0) return false;
  std::vector<hb_tag_t> tags(total);
  unsigned n = total;
  hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &n, tags.data());
  tags.resize(n);
  return std::binary_search(tags.begin(), tags.end(), tag.number());
}

Rc<const FontInstance> math_font_of_family(EngineContext& engine, const FontVariant& variant,
                                           double size, const FontVariations& variations,
                                           const FontFamily& family) {
  std::optional<size_t> face =
      font_book_select(world_font_book(engine), family.name.view(), variant);
  if (!face) return {};
  std::optional<Font> font = world_font(engine, *face);
  if (!font) return {};
  if (family.covers) return {};
  return font_instance_cached(*font, variant, size, variations);
}

}  // namespace orvel::layout::math
