/*
 * Loads one face of a font file into an immutable, reference-counted record and answers glyph
 * queries on it through HarfBuzz. Font::load checks the tables, creates the HarfBuzz font and
 * computes an identity hash; copies of a Font then share that record. Glyph lookup, advances,
 * boxes and outlines read the record's font, which has no variation coordinates set. Lengths come
 * back in font units, because a HarfBuzz font is scaled to its units-per-em by default.
 */
#include "orvel-library/text/font.h"

#include <hb.h>

#include "face_tables_impl.h"
#include "orvel-library/foundations/hash.h"

namespace orvel::library {

// The state shared by copies of a Font. Its destructor releases the HarfBuzz font first; the
// members then go in reverse order, so the face in tables is dropped before the bytes it points
// into.
struct Font::Record : RcObject {
  Record(Rc<ByteSource> b, FaceTables t) : bytes(std::move(b)), tables(std::move(t)) {}
  ~Record() { hb_font_destroy(font); }

  Rc<ByteSource> bytes;  // declared before the face that reads it
  FaceTables tables;
  hb_font_t* font = nullptr;
  FontInfo info;
  std::vector<VariationAxis> axes;
  double units_per_em = 0;
  unsigned glyph_count = 0;
  Hash128 hash;
};

// Returns nothing for null bytes, for a face that cannot be opened, or for a units-per-em outside
// 16 to 16384, the range OpenType allows.
std::optional<Font> Font::load(Rc<ByteSource> bytes, uint32_t index, FontInfo info) {
  if (!bytes) return std::nullopt;
  TableData data(bytes->bytes().data(), bytes->size());
  std::optional<FaceTables> tables = FaceTables::open(data, index);
  if (!tables) return std::nullopt;
  const HeadTable head = read_head(tables->table(font_tag("head")));
  if (head.units_per_em < 16 || head.units_per_em > 16384) return std::nullopt;

  // Passes a copy of the Rc, as the bytes are hashed further down. The tables already point into
  // this buffer, and the record's share of it keeps those pointers valid.
  auto rec = make_rc<Record>(bytes, std::move(*tables));
  rec->units_per_em = head.units_per_em;
  rec->axes = read_fvar_axes(rec->tables.table(font_tag("fvar")));
  rec->info = std::move(info);
  rec->glyph_count = hb_face_get_glyph_count(rec->tables.face().face);
  rec->font = hb_font_create(rec->tables.face().face);
  // Later setter calls on the font have no effect after this, which lets sharers of the record
  // rely on an unchanged font.
  hb_font_make_immutable(rec->font);
  Hasher h;
  // Identity is file content plus face index. The index is needed because the faces of one
  // collection file have the same bytes; the FontInfo does not take part.
  h.write_hash(bytes_hash(*bytes));
  h.write_u32(index);
  rec->hash = h.finish();
  return Font(Rc<const Record>(std::move(rec)));
}

Font::Font(Rc<const Record> rec) : rec_(std::move(rec)) {}
Font::Font(const Font&) = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(const Font&) = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

const Rc<ByteSource>& Font::bytes() const { return rec_->bytes; }
uint32_t Font::index() const { return rec_->tables.index(); }
const FontInfo& Font::info() const { return rec_->info; }
double Font::units_per_em() const { return rec_->units_per_em; }
const std::vector<VariationAxis>& Font::axes() const { return rec_->axes; }
Hash128 Font::hash() const { return rec_->hash; }
const FaceTables& Font::tables() const { return rec_->tables; }

std::optional<GlyphId> Font::glyph(char32_t c) const {
  hb_codepoint_t g = 0;
  // Glyph 0 is the missing-glyph slot, so it counts as not found, and larger ids than 0xFFFF would
  // be cut off by GlyphId.
  if (!hb_font_get_nominal_glyph(rec_->font, c, &g) || g == 0 || g > 0xFFFF) return std::nullopt;
  return static_cast<GlyphId>(g);
}

int32_t Font::advance(GlyphId glyph) const {
  if (glyph >= rec_->glyph_count) return 0;
  return hb_font_get_glyph_h_advance(rec_->font, glyph);
}

std::optional<GlyphBox> Font::glyph_box(GlyphId glyph) const {
  hb_glyph_extents_t e{};
  if (glyph >= rec_->glyph_count || !hb_font_get_glyph_extents(rec_->font, glyph, &e))
    return std::nullopt;
  // Glyphs without ink, such as a space, have no box. A box that is flat in one direction only is
  // kept.
  if (e.width == 0 && e.height == 0) return std::nullopt;
  // HarfBuzz measures height downwards from the top bearing.
  const int32_t x1 = e.x_bearing, x2 = e.x_bearing + e.width;
  const int32_t y1 = e.y_bearing + e.height, y2 = e.y_bearing;
  // With a y bearing of 700 and a height of -710, the box runs from -10 to 700. Taking min and max
  // keeps the corners ordered if an extent has the opposite sign.
  return GlyphBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

namespace {

OutlineSink& sink_of(void* data) { return *static_cast<OutlineSink*>(data); }

hb_draw_funcs_t* outline_funcs() {
  // Built once, on first use, with the thread-safe initialisation of a local static, and kept
  // until the process ends. It holds no sink; that arrives as draw data with each call.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { sink_of(d).move_to(x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { sink_of(d).line_to(x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          sink_of(d).quad_to(cx, cy, x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
           float y, void*) { sink_of(d).cubic_to(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { sink_of(d).close(); }, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

// False means only that the id is out of range. A glyph with no contours returns true and may
// leave the sink without a single call.
bool Font::glyph_outline(GlyphId glyph, OutlineSink& sink) const {
  if (glyph >= rec_->glyph_count) return false;
  hb_font_get_glyph_shape(rec_->font, glyph, outline_funcs(), &sink);
  return true;
}

bool operator==(const Font& a, const Font& b) {
  // The pointer test is a shortcut for copies; separately loaded fonts match by hash, even if
  // their FontInfo differs.
  return a.rec_ == b.rec_ || a.rec_->hash == b.rec_->hash;
}

}  // namespace orvel::library
