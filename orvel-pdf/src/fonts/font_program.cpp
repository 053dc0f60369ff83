/*
 * Loads a font face through HarfBuzz, keeps the values a PDF embedding needs, and cuts subsets
 * from it on request. Loading checks for an outline table first, then the em size and glyph count,
 * and only then reads advances and descriptor values through a temporary font object. Names,
 * advances and descriptor are afterwards answered from stored copies, while subsetting goes back
 * to the face itself. The face reads the caller's bytes in place, so the owner handed to the
 * loader has to keep them alive.
 */
#include "fonts/font_program.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace orvel::pdf {

struct FontProgram::Face {
  hb_face_t* face = nullptr;
  ~Face() { hb_face_destroy(face); }
};

// Defaulted here, not in the header, because the unique_ptr can only delete Face where its
// definition is visible.
FontProgram::~FontProgram() = default;

namespace {

// HarfBuzz hands back an empty blob for an absent table, so the length decides; the reference must
// be released either way.
bool has_table(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* b = hb_face_reference_table(face, tag);
  bool found = hb_blob_get_length(b) > 0;
  hb_blob_destroy(b);
  return found;
}

// Unwanted bytes are dropped, not replaced: "My Font (Bold)" becomes "MyFontBold". A name wholly
// outside ASCII comes out empty, which the loader has to handle.
std::string clean_name(std::string_view raw) {
  std::string out;
  for (char c : raw) {
    // Name tokens end at whitespace and delimiters; '#' would read as an escape.
    if (c > 0x20 && c < 0x7F && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos) out += c;
  }
  return out;
}

std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  char buf[128];
  unsigned len = sizeof buf;
  // The return value is the name's full length, while len becomes the bytes actually written, so a
  // name too long for the buffer is cut instead of overread.
  unsigned got = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &len, buf);
  return got == 0 ? std::string() : std::string(buf, len);
}

// Reads a signed big-endian value: bytes FF 38 give -200. A missing or short table reads as 0.
std::int32_t be16(hb_blob_t* blob, unsigned offset) {
  unsigned len = 0;
  const char* d = hb_blob_get_data(blob, &len);
  if (offset + 2 > len) return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(d[offset]) << 8) | static_cast<unsigned char>(d[offset + 1]));
}

FontProgram::Descriptor read_descriptor(hb_face_t* face, hb_font_t* font) {
  FontProgram::Descriptor d;
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  // The four values are xMin, yMin, xMax and yMax, so bbox[3] and bbox[1] can stand in below for a
  // missing ascent and descent.
  for (int i = 0; i < 4; ++i) d.bbox[i] = be16(head, 36 + 2 * static_cast<unsigned>(i));
  hb_blob_destroy(head);
  hb_position_t v = 0;
  d.ascent = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v) ? v : d.bbox[3];
  d.descent = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v) ? v : d.bbox[1];
  d.cap_height = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &v) && v > 0 ? v : d.ascent;
  d.italic_angle = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
  if (!std::isfinite(d.italic_angle)) d.italic_angle = 0;
  // Weight 400 gives 10 + 220 × (350/900)², rounded to 43, and 700 gives 125; weights up to 50
  // stay at 10.
  float weight = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
  // No table gives the dominant stem width; the weight class is a fair
  // stand-in for what viewers use it for (synthesising a substitute).
  d.stem_v = static_cast<std::int32_t>(std::lround(10 + 220 * std::pow(std::max(0.0f, weight - 50) / 900.0, 2)));
  hb_blob_t* post = hb_face_reference_table(face, HB_TAG('p', 'o', 's', 't'));
  // The fixed-pitch field is 32 bits wide, so both halves are tested.
  bool fixed = be16(post, 12) != 0 || be16(post, 14) != 0;
  hb_blob_destroy(post);
  // Symbolic: the glyphs are addressed by id, never by a standard encoding.
  d.flags = 4;
  if (fixed) d.flags |= 1;
  if (d.italic_angle != 0) d.flags |= 64;
  return d;
}

}  // namespace

std::shared_ptr<const FontProgram> FontProgram::load(std::span<const std::uint8_t> bytes,
                                                     std::shared_ptr<const void> owner, std::uint32_t index,
                                                     std::string family) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The face takes its own reference to the blob, so the local one can go at once.
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  std::shared_ptr<FontProgram> p(new FontProgram());
  p->face_ = std::make_unique<Face>();
  // From here p owns the face, and the early returns below free it.
  p->face_->face = face;
  p->owner_ = std::move(owner);
  if (has_table(face, HB_TAG('g', 'l', 'y', 'f'))) {
    p->outlines_ = Outlines::TrueType;
  } else if (has_table(face, HB_TAG('C', 'F', 'F', ' '))) {
    p->outlines_ = Outlines::Cff;
  } else if (has_table(face, HB_TAG('C', 'F', 'F', '2'))) {
    p->outlines_ = Outlines::Cff2;
  } else {
    return nullptr;
  }
  unsigned upem = hb_face_get_upem(face);
  unsigned count = hb_face_get_glyph_count(face);
  // Glyph ids are 16-bit, hence the limit of 65536.
  if (upem < 16 || upem > 16384 || count == 0 || count > 65536) return nullptr;
  p->upem_ = upem;
  // A new font's scale is the face's units per em, so advances and metrics arrive in font units.
  hb_font_t* font = hb_font_create(face);
  p->advances_.resize(count);
  for (unsigned g = 0; g < count; ++g) p->advances_[g] = hb_font_get_glyph_h_advance(font, g);
  p->descriptor_ = read_descriptor(face, font);
  hb_font_destroy(font);
  p->family_ = std::move(family);
  p->postscript_name_ = clean_name(name_entry(face, HB_OT_NAME_ID_POSTSCRIPT_NAME));
  if (p->postscript_name_.empty()) p->postscript_name_ = clean_name(p->family_);
  if (p->postscript_name_.empty()) p->postscript_name_ = "Font";
  return p;
}

std::optional<std::string> FontProgram::subset(const std::vector<std::uint16_t>& glyphs) const {
  hb_subset_input_t* in = hb_subset_input_create_or_fail();
  if (!in) return std::nullopt;
  hb_set_t* set = hb_subset_input_glyph_set(in);
  hb_set_add(set, 0);
  for (std::uint16_t g : glyphs) hb_set_add(set, g);
  // Content streams already name glyphs by id: keeping the ids keeps them valid.
  hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // A PDF reader only draws outlines: the layout tables are dead weight.
  hb_set_t* drop = hb_subset_input_set(in, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                     HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                     HB_TAG('k', 'e', 'r', 'n')}) {
    hb_set_add(drop, t);
  }
  // The input is needed only for this call and is released before the result is checked.
  hb_face_t* out = hb_subset_or_fail(face_->face, in);
  hb_subset_input_destroy(in);
  if (!out) return std::nullopt;
  hb_blob_t* blob = outlines_ == Outlines::TrueType ? hb_face_reference_blob(out)
                                                    : hb_face_reference_table(out, HB_TAG('C', 'F', 'F', ' '));
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  std::optional<std::string> bytes;
  // The bytes are copied out because the blob dies with the next line. An empty blob, as for CFF2
  // outlines, which have no 'CFF ' table, yields nothing.
  if (len > 0) bytes.emplace(data, len);
  hb_blob_destroy(blob);
  hb_face_destroy(out);
  return bytes;
}

}  // namespace orvel::pdf
