/*
 * Keeps shaped text as a window, start_ to end_, onto a glyph vector that several texts can share.
 * Borrowing and narrowing only move the window, so cutting a line copies no glyphs; writing goes
 * through glyphs_mut, which first detaches from a shared vector. Small lookups for scripts,
 * punctuation style and font indices sit beside it.
 */
#include "orvel-layout/inline/shaped_text.h"

#include <unicode/uscript.h>

#include "support/expect.h"

namespace orvel::layout {

using namespace library;

static_assert(USCRIPT_CODE_LIMIT <= 256, "script codes fit a byte");
// script_of casts ICU's number straight to a byte, so these constants must equal ICU's.
static_assert(script::kCommon == USCRIPT_COMMON && script::kInherited == USCRIPT_INHERITED &&
              script::kCyrillic == USCRIPT_CYRILLIC && script::kGreek == USCRIPT_GREEK &&
              script::kHan == USCRIPT_HAN && script::kHiragana == USCRIPT_HIRAGANA &&
              script::kKatakana == USCRIPT_KATAKANA && script::kLatin == USCRIPT_LATIN &&
              script::kUnknown == USCRIPT_UNKNOWN);

uint8_t script_of(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &status);
  // Tested before the cast: a negative code would wrap into a valid-looking byte.
  if (U_FAILURE(status) || s < 0 || s >= USCRIPT_CODE_LIMIT) return script::kCommon;
  return static_cast<uint8_t>(s);
}

CjkPunctStyle cjk_punct_style(const Lang& lang, const std::optional<Region>& region) {
  if (lang.text() == "ja") return CjkPunctStyle::Japanese;
  if (lang.text() == "zh" && region && (region->text() == "TW" || region->text() == "HK"))
    return CjkPunctStyle::Traditional;
  return CjkPunctStyle::Simplified;
}

// Fonts match by pointer, so equal but separate instances get separate indices.
uint16_t FontTable::index_of(const Rc<const FontInstance>& font) {
  // Paragraphs use a handful of instances: a scan beats hashing.
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].get() == font.get()) return static_cast<uint16_t>(i);
  support::expect(fonts_.size() < UINT16_MAX, "fewer than 65535 fonts in one paragraph");
  fonts_.push_back(font);
  return static_cast<uint16_t>(fonts_.size() - 1);
}

void ShapedText::set_glyphs(std::vector<ShapedGlyph> glyphs) {
  vec_ = make_rc<GlyphVec>();
  vec_->glyphs = std::move(glyphs);
  start_ = 0;
  end_ = static_cast<uint32_t>(vec_->glyphs.size());
}

void ShapedText::borrow_glyphs(const ShapedText& from, size_t start, size_t end) {
  support::expect(start <= end && end <= from.glyph_count(), "a window inside the glyphs");
  vec_ = from.vec_;
  // Offsets count from the other text's window: 2 to 5 of a window starting at 10 gives 12 to 15.
  start_ = from.start_ + static_cast<uint32_t>(start);
  end_ = from.start_ + static_cast<uint32_t>(end);
}

std::span<ShapedGlyph> ShapedText::glyphs_mut() {
  if (!vec_) return {};
  if (!vec_.unique()) {
    Rc<GlyphVec> own = make_rc<GlyphVec>();
    own->glyphs.assign(vec_->glyphs.begin() + start_, vec_->glyphs.begin() + end_);
    vec_ = std::move(own);
    // Must precede the reset of start_: window 10 to 15 becomes 0 to 5.
    end_ -= start_;
    start_ = 0;
  }
  return {vec_->glyphs.data() + start_, end_ - start_};
}

void ShapedText::narrow(size_t from, size_t to) {
  support::expect(from <= to && to <= glyph_count(), "a window inside the glyphs");
  // Uses the old start_, so it comes first. Text and base stay, letting glyphs_of_text find the
  // dropped glyphs again.
  end_ = start_ + static_cast<uint32_t>(to);
  start_ += static_cast<uint32_t>(from);
}

double ShapedText::width() const {
  double w = 0;
  for (const ShapedGlyph& g : glyphs()) w += g.x_advance * g.size;
  return w;
}

std::span<const ShapedGlyph> ShapedText::glyphs_of_text(size_t* window_start) const {
  *window_start = 0;
  if (!vec_) return {};
  const std::vector<ShapedGlyph>& all = vec_->glyphs;
  auto inside = [&](const ShapedGlyph& g) {
    return g.range_start >= base && g.range_end <= base + text.size();
  };
  // Widens over neighbours whose ranges lie within this text, stopping at the first outside it.
  uint32_t lo = start_, hi = end_;
  while (lo > 0 && inside(all[lo - 1])) --lo;
  while (hi < all.size() && inside(all[hi])) ++hi;
  *window_start = start_ - lo;
  return {all.data() + lo, hi - lo};
}

}  // namespace orvel::layout
