// Shaped text: one run of a paragraph turned into positioned glyphs of
// concrete font instances, with what line breaking, justification and glyph
// emission read of every glyph.
//
//   ShapedText run = shape_run(engine, fonts, base, text, styles, Dir::Ltr, lang, region);
//   for (const ShapedGlyph& g : run.glyphs()) width += g.x_advance * g.size;
//
// Contract: the glyphs of a run sit in one contiguous vector, shared and
// reference-counted, of which a ShapedText sees a window [start, end); a
// slice of a line borrows the vector (copying a ShapedText copies no glyph)
// and `glyphs_mut` copies the window into a vector of its own before the
// first write when another holder shares it. Glyphs are in visual order as
// the shaper returns them: range starts ascend in a left-to-right run and
// descend in a right-to-left one. A glyph names its font by an index into
// the paragraph's FontTable, so a run holds one reference per distinct
// instance rather than one per glyph; metrics are in em of the glyph's size.
// Text positions are byte offsets into the paragraph text. A ShapedText
// reads its `text` and `styles` from the paragraph it was shaped for and
// lives no longer than that paragraph's layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/font_info.h"
#include "orvel-library/text/lang.h"

namespace orvel::layout {

// How far a glyph may stretch and shrink for justification, in em; left
// and right are sides of the glyph, not logical directions.
struct Adjustability {
  double stretch_left = 0, stretch_right = 0;
  double shrink_left = 0, shrink_right = 0;
  friend bool operator==(const Adjustability&, const Adjustability&) = default;
};

// How CJK punctuation is set: chosen per run from its language and region.
enum class CjkPunctStyle : uint8_t { Simplified, Traditional, Japanese };
CjkPunctStyle cjk_punct_style(const library::Lang& lang,
                              const std::optional<library::Region>& region);

// Script codes as ICU numbers them (UScriptCode), narrowed to a byte: ICU
// 72 has fewer than 256 scripts.
namespace script {
inline constexpr uint8_t kCommon = 0, kInherited = 1, kCyrillic = 8, kGreek = 14, kHan = 17,
                         kHiragana = 20, kKatakana = 22, kLatin = 25, kUnknown = 103;
}  // namespace script
// The script of a character, Common for what ICU cannot name.
uint8_t script_of(char32_t c);

struct ShapedGlyph {
  double x_advance = 0;  // em
  double x_offset = 0;   // em
  double y_offset = 0;   // em, positive upwards
  double size = 0;       // the absolute size the glyph is drawn at
  Adjustability adjustability;
  uint32_t range_start = 0, range_end = 0;  // the cluster's bytes in the paragraph text
  char32_t c = 0;                           // the cluster's first character
  uint16_t glyph_id = 0;                    // 0 is the font's missing glyph
  uint16_t font = 0;                        // index into the paragraph's FontTable
  bool safe_to_break = true;
  bool is_justifiable = false;
  uint8_t script = script::kUnknown;
};

// The distinct font instances of one paragraph's glyphs. Filled while the
// paragraph is shaped (one thread), read afterwards.
class FontTable final : public library::RcObject {
 public:
  // The instance's index, adding it on first sight.
  uint16_t index_of(const library::Rc<const library::FontInstance>& font);
  const library::FontInstance& operator[](uint16_t i) const { return *fonts_[i]; }
  const library::Rc<const library::FontInstance>& shared(uint16_t i) const { return fonts_[i]; }
  size_t size() const { return fonts_.size(); }

 private:
  std::vector<library::Rc<const library::FontInstance>> fonts_;
};

class GlyphVec final : public library::RcObject {
 public:
  std::vector<ShapedGlyph> glyphs;
};

class ShapedText {
 public:
  size_t base = 0;        // offset of `text` in the paragraph text
  std::string_view text;  // the run's text, a slice of the paragraph text
  library::Dir dir = library::Dir::Ltr;
  library::Lang lang;
  std::optional<library::Region> region;
  library::FontVariant variant;
  library::StyleChain styles;
  library::Rc<FontTable> fonts;

  ShapedText() = default;
  // Owns `glyphs`, its window over all of them.
  void set_glyphs(std::vector<ShapedGlyph> glyphs);
  // Borrows `from`'s glyphs in [start, end) of its window.
  void borrow_glyphs(const ShapedText& from, size_t start, size_t end);

  std::span<const ShapedGlyph> glyphs() const {
    if (!vec_) return {};
    return {vec_->glyphs.data() + start_, end_ - start_};
  }
  size_t glyph_count() const { return end_ - start_; }
  // The window for writing: copied into a vector of this text's own first
  // when another text shares the vector.
  std::span<ShapedGlyph> glyphs_mut();
  // Narrows the window to [from, to) of the present window; copies nothing.
  void narrow(size_t from, size_t to);
  // Whether the glyph vector is shared with another text.
  bool borrows() const { return vec_ && !vec_.unique(); }
  // The window widened over the neighbouring glyphs of the vector whose
  // clusters lie inside `text` (those a line's trim left out of the
  // window); `*window_start` is where the window begins in it.
  std::span<const ShapedGlyph> glyphs_of_text(size_t* window_start) const;

  const library::FontInstance& font_of(const ShapedGlyph& g) const { return (*fonts)[g.font]; }
  // The sum of the advances, absolute.
  double width() const;

 private:
  library::Rc<GlyphVec> vec_;
  uint32_t start_ = 0, end_ = 0;
};

}  // namespace orvel::layout
