/*
 * Opens a HarfBuzz font over raw file bytes at given coordinates and measures it in em units.
 * measure_font reads the OS/2, hhea, post and head tables, adds variation deltas where coordinates
 * are set, and falls back from one table to another or to fixed values when a table is absent.
 * Later metrics build on earlier ones, so the order of the assignments matters. measure_face joins
 * both steps for callers that need only the numbers.
 */
#include <hb-ot.h>

#include <cmath>
#include <vector>

#include "face_at_coords.h"

namespace orvel::library {
namespace {

// The bytes of one table of the font's face; empty when it has none.
class TableBlob {
 public:
  // Takes a reference to the table's blob, which the destructor gives back; copying is disabled so
  // that it is not given back twice. Data returned by data() must not be used after that.
  TableBlob(hb_font_t* font, uint32_t tag)
      : blob_(hb_face_reference_table(hb_font_get_face(font), tag)) {}
  ~TableBlob() { hb_blob_destroy(blob_); }
  TableBlob(const TableBlob&) = delete;
  TableBlob& operator=(const TableBlob&) = delete;
  TableData data() const {
    unsigned len = 0;
    const char* p = hb_blob_get_data(blob_, &len);
    return TableData(reinterpret_cast<const uint8_t*>(p), p ? len : 0);
  }

 private:
  hb_blob_t* blob_;
};

// Raw font units to em. With a units-per-em of 0 the quotient is infinite
// or NaN; either would reach layout and the PDF, so it counts 0.
class EmScale {
 public:
  explicit EmScale(double units_per_em) : upem_(units_per_em) {}
  double operator()(double raw) const {
    const double q = raw / upem_;
    return std::isfinite(q) ? q : 0;
  }

 private:
  double upem_;
};

}  // namespace

// Returns a font the caller must release with hb_font_destroy. The local blob and face references
// are dropped at once, as the face keeps the blob alive and the font keeps the face.
hb_font_t* open_face_at(TableData file, uint32_t index, const VariationCoords& coords) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()),
                                   static_cast<unsigned>(std::min<size_t>(file.size(), UINT32_MAX)),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  if (!coords.empty()) {
    std::vector<hb_variation_t> variations;
    variations.reserve(coords.size());
    for (const auto& c : coords) variations.push_back({c.tag.number(), c.value});
    hb_font_set_variations(font, variations.data(), static_cast<unsigned>(variations.size()));
  }
  // Has to follow the variations, because setters are ignored on an immutable font.
  hb_font_make_immutable(font);
  return font;
}

// The varied flag says whether coordinates were set on the font; without them the delta lookups
// are skipped. With 1000 units per em, a raw 700 and a delta of 20 give 0.72.
FontMetrics measure_font(hb_font_t* font, bool varied) {
  const TableBlob os2_blob(font, font_tag("OS/2")), hhea_blob(font, font_tag("hhea")),
      post_blob(font, font_tag("post")), head_blob(font, font_tag("head"));
  const bool has_os2 = !os2_blob.data().empty(), has_post = !post_blob.data().empty();
  const Os2Table os2 = read_os2(os2_blob.data());
  const HheaTable hhea = read_hhea(hhea_blob.data());
  const PostTable post = read_post(post_blob.data());

  FontMetrics m;
  m.units_per_em = read_head(head_blob.data()).units_per_em;
  const EmScale em(m.units_per_em);
  // A raw value moved by the face's MVAR delta at the coordinates, in em.
  auto var = [&](int16_t raw, hb_ot_metrics_tag_t tag) {
    return em(raw + (varied ? hb_ot_metrics_get_variation(font, tag) : 0.0f));
  };

  // The hhea fallback is scaled without a variation delta, unlike the OS/2 values.
  m.ascender = has_os2 ? var(os2.typo_ascender, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER)
                       : em(hhea.ascender);
  m.descender = has_os2 ? var(os2.typo_descender, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER)
                        : em(hhea.descender);
  // sxHeight ends at byte 88 of the table, sCapHeight at 90.
  auto edge = [&](int16_t raw, hb_ot_metrics_tag_t tag, size_t end) {
    // Falls back to the ascender when the table's version or length does not reach the field,
    // which is why m.ascender must be set before this is called.
    if (!has_os2 || os2.version < 2 || os2.length < end) return m.ascender;
    const double v = var(raw, tag);
    // A height of zero or less also counts as not given: with 1000 units per em, a raw 0 yields
    // the ascender and a raw 500 yields 0.5.
    return v > 0 ? v : m.ascender;
  };
  m.cap_height = edge(os2.cap_height, HB_OT_METRICS_TAG_CAP_HEIGHT, 90);
  m.x_height = edge(os2.x_height, HB_OT_METRICS_TAG_X_HEIGHT, 88);

  const double post_underline_thickness =
      var(post.underline_thickness, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  const double os2_strikeout_size = var(os2.strikeout_size, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  // OS/2 gives position and thickness. Without it the line sits 0.25 em above the baseline and
  // borrows the underline thickness from post, or takes 0.06 em if that is absent too.
  m.strikethrough = has_os2 ? LineMetrics{var(os2.strikeout_position,
                                              HB_OT_METRICS_TAG_STRIKEOUT_OFFSET),
                                          os2_strikeout_size}
                            : LineMetrics{0.25, has_post ? post_underline_thickness : 0.06};
  // The mirror image of the strikethrough rule: without post, the line lies 0.2 em below the
  // baseline with the OS/2 strikeout thickness, or 0.06 em.
  m.underline = has_post ? LineMetrics{var(post.underline_position,
                                           HB_OT_METRICS_TAG_UNDERLINE_OFFSET),
                                       post_underline_thickness}
                         : LineMetrics{-0.2, has_os2 ? os2_strikeout_size : 0.06};
  // Derived from the cap height and underline already stored: a cap height of 0.7 em puts the line
  // at 0.8 em.
  m.overline = {m.cap_height + 0.1, m.underline.thickness};

  // Without OS/2, both script metrics keep the state they have in a fresh FontMetrics.
  if (has_os2) {
    m.subscript = ScriptMetrics{
        var(os2.subscript_x_size, HB_OT_METRICS_TAG_SUBSCRIPT_EM_X_SIZE),
        var(os2.subscript_y_size, HB_OT_METRICS_TAG_SUBSCRIPT_EM_Y_SIZE),
        var(os2.subscript_x_offset, HB_OT_METRICS_TAG_SUBSCRIPT_EM_X_OFFSET),
        // The table counts the subscript's offset downward.
        -var(os2.subscript_y_offset, HB_OT_METRICS_TAG_SUBSCRIPT_EM_Y_OFFSET)};
    m.superscript = ScriptMetrics{
        var(os2.superscript_x_size, HB_OT_METRICS_TAG_SUPERSCRIPT_EM_X_SIZE),
        var(os2.superscript_y_size, HB_OT_METRICS_TAG_SUPERSCRIPT_EM_Y_SIZE),
        var(os2.superscript_x_offset, HB_OT_METRICS_TAG_SUPERSCRIPT_EM_X_OFFSET),
        var(os2.superscript_y_offset, HB_OT_METRICS_TAG_SUPERSCRIPT_EM_Y_OFFSET)};
  }
  return m;
}

FontMetrics measure_face(TableData file, uint32_t index, const VariationCoords& coords) {
  hb_font_t* font = open_face_at(file, index, coords);
  FontMetrics m = measure_font(font, !coords.empty());
  // The metrics are plain results by now, so neither the font nor the file bytes are needed after
  // the return.
  hb_font_destroy(font);
  return m;
}

}  // namespace orvel::library
