// Font: one loaded face of a font file, shared and immutable.
//
//   std::optional<Font> f = Font::load(bytes, 0, info);
//   GlyphId g = f->glyph('x').value_or(0);
//   std::optional<GlyphBox> box = f->glyph_box(g);   // font units, y up
//
// The file's bytes are held, never copied; the face is parsed once when the
// font is loaded and every query after that is read-only, so one Font may
// be used from many threads at once. Copies share the record. The identity
// hash is the content hash of the bytes, then the face index: two loads of
// the same face are equal. Glyph metrics are in font units at the face's
// default variation coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/text/font_info.h"
#include "orvel-library/text/font_tables.h"

namespace orvel::library {

using GlyphId = uint16_t;

struct GlyphBox {
  int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  friend bool operator==(const GlyphBox&, const GlyphBox&) = default;
};

// Receives a glyph's outline, in font units with y up.
class OutlineSink {
 public:
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;

 protected:
  ~OutlineSink() = default;
};

class Font {
 public:
  // Nothing when the bytes hold no face at `index` or the face has no
  // usable head table (units per em outside 16..16384).
  static std::optional<Font> load(Rc<ByteSource> bytes, uint32_t index, FontInfo info);

  Font(const Font&);
  Font(Font&&) noexcept;
  Font& operator=(const Font&);
  Font& operator=(Font&&) noexcept;
  ~Font();

  const Rc<ByteSource>& bytes() const;
  uint32_t index() const;
  const FontInfo& info() const;
  double units_per_em() const;
  // The fvar axes as the font stores them.
  const std::vector<VariationAxis>& axes() const;
  Hash128 hash() const;
  const FaceTables& tables() const;

  std::optional<GlyphId> glyph(char32_t c) const;
  int32_t advance(GlyphId glyph) const;
  // Nothing for a glyph without ink (a space) or one the font lacks.
  std::optional<GlyphBox> glyph_box(GlyphId glyph) const;
  // False when the glyph does not exist; an empty glyph draws nothing.
  bool glyph_outline(GlyphId glyph, OutlineSink& sink) const;

  friend bool operator==(const Font& a, const Font& b);

  struct Record;

 private:
  explicit Font(Rc<const Record> rec);
  Rc<const Record> rec_;
};

}  // namespace orvel::library
