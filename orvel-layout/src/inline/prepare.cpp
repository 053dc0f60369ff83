// The shaping pass: bidi levels, runs, shaping, the item table and the
// spacing between CJK and Latin text.
#include "orvel-layout/inline/prepare.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

#include "orvel-layout/inline/linebreak/breakers.h"
#include "orvel-layout/inline/shape.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

// Turns a paragraph's text and segments into a Preparation: a list of items with byte ranges that
// cover the text, and a table from byte to item. prepare_paragraph_text drives it. It gets bidi
// levels where they can matter, walks the segments in order, lets shape_text_run cut text at level
// and script changes and hand the pieces to shape_run, and moves other items across as they are.
// Spacing between CJK and Latin comes last, since it edits glyphs across item borders. ICU works
// in UTF-16, so both bidi entry points map its results back to byte offsets.
struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
using BidiPtr = std::unique_ptr<UBiDi, BidiDeleter>;

// The text as UTF-16 with, per code unit, the byte offset of its character.
struct Utf16Copy {
  std::vector<UChar> units;
  // As long as `units`; both halves of a surrogate pair hold the same offset.
  std::vector<uint32_t> byte_of;
};

// The byte count is enough room, as no UTF-8 character takes more UTF-16 units than bytes. For
// "aé😀" the units are a, é and a pair, and byte_of is 0, 1, 3, 3.
Utf16Copy to_utf16(std::string_view text) {
  Utf16Copy out;
  out.units.reserve(text.size());
  out.byte_of.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    uint32_t at = static_cast<uint32_t>(i);
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // A malformed sequence still gets one unit, so its bytes have a level to take.
    if (c < 0) c = 0xFFFD;
    if (U_IS_BMP(c)) {
      out.units.push_back(static_cast<UChar>(c));
      out.byte_of.push_back(at);
    } else {
      out.units.push_back(U16_LEAD(c));
      out.units.push_back(U16_TRAIL(c));
      out.byte_of.push_back(at);
      out.byte_of.push_back(at);
    }
  }
  return out;
}

// ICU keeps a pointer to the units instead of copying them, so `u` must outlive the returned
// object and stay unchanged.
BidiPtr run_bidi(const Utf16Copy& u, uint8_t level) {
  UErrorCode status = U_ZERO_ERROR;
  BidiPtr bidi(ubidi_openSized(static_cast<int32_t>(u.units.size()), 0, &status));
  support::expect(U_SUCCESS(status), "a bidi object");
  ubidi_setPara(bidi.get(), u.units.data(), static_cast<int32_t>(u.units.size()), level, nullptr,
                &status);
  support::expect(U_SUCCESS(status), "the bidi algorithm to run");
  return bidi;
}

// Whether a left-to-right text can hold an odd level at all: only strong
// right-to-left characters, Arabic numbers and right-to-left controls
// raise one.
bool may_need_bidi(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // Skipping is enough here: to_utf16 turns these into U+FFFD, a neutral character that raises
    // no level.
    if (c < 0) continue;
    switch (u_charDirection(c)) {
      case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_ARABIC_NUMBER:
      case U_RIGHT_TO_LEFT_EMBEDDING: case U_RIGHT_TO_LEFT_OVERRIDE: case U_RIGHT_TO_LEFT_ISOLATE:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Spaces, most punctuation and combining marks have no script of their own and must not cut a run.
bool real_script(uint8_t s) {
  return s != script::kCommon && s != script::kInherited && s != script::kUnknown;
}

size_t item_text_len(const ParItem& item) { return par_item_text_form(item).size(); }

// Cuts [start, end) into pieces of one bidi level and at most one real script, and appends one
// text item for each. Offsets are bytes of the whole paragraph text.
void shape_text_run(EngineContext& engine, Preparation& prep, const std::vector<uint8_t>& levels,
                    size_t start, size_t end, const StyleChain& styles) {
  // An empty run shapes nothing; at the paragraph's end its start is one
  // past the last bidi level, so it must not be read.
  if (start == end) return;
  Lang lang = text_get<Lang>(styles, text_field::kLang, Lang{});
  OptRegion region = text_get<OptRegion>(styles, text_field::kRegion, OptRegion{});
  const SmartScript* set = text_property_in<SmartScript>(styles, text_field::kScript);
  // With a script set in the styles each character counts as common below, so only levels cut.
  bool script_set = set && set->custom;
  std::string_view text = prep.view();
  // Empty levels stand for a paragraph that is left-to-right throughout.
  auto level_at = [&](size_t i) -> uint8_t { return levels.empty() ? 0 : levels[i]; };
  auto flush = [&](size_t from, size_t to) {
    if (from == to) return;
    Dir dir = level_at(from) % 2 ? Dir::Rtl : Dir::Ltr;
    ShapedText run = shape_run(engine, prep.fonts, from, text.substr(from, to - from), styles, dir,
                               lang, region);
    prep.items.push_back(PreparedItem{from, to, ParItem::text(std::move(run))});
  };
  size_t run_start = start;
  uint8_t run_level = level_at(start);
  uint8_t run_script = script::kCommon;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  for (int32_t i = static_cast<int32_t>(start); i < static_cast<int32_t>(end);) {
    size_t at = static_cast<size_t>(i);
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(end), c);
    uint8_t level = level_at(at);
    uint8_t sc = script_set || c < 0 ? script::kCommon : script_of(static_cast<char32_t>(c));
    // In "ab, 漢字" the comma and space stay with the Latin letters and the cut falls at 漢, which
    // gives the pieces 0 to 4 and 4 to 10.
    bool cut = level != run_level || (real_script(run_script) && real_script(sc) && sc != run_script);
    if (cut) {
      flush(run_start, at);
      run_start = at;
      run_level = level;
      run_script = script::kCommon;
    }
    // Common characters at the start of a piece join the first real script after them, so "(漢"
    // stays whole.
    if (!real_script(run_script) && real_script(sc)) run_script = sc;
  }
  flush(run_start, end);
}

// U+30FC, the prolonged sound mark, is tested by itself because Unicode gives it the common
// script.
bool is_cjk(const ShapedGlyph& g) {
  return g.script == script::kHan || g.script == script::kHiragana ||
         g.script == script::kKatakana || g.c == 0x30FC;
}

// Digits and these signs have the common script too, so they are matched by character.
bool is_latin_like(const ShapedGlyph& g) {
  return g.script == script::kLatin || g.script == script::kGreek ||
         g.script == script::kCyrillic || (g.c >= '0' && g.c <= '9') || g.c == '#' ||
         g.c == '$' || g.c == '%' || g.c == '&';
}

// One glyph of the paragraph in stored order with its sub/superscript
// state, or a separator (null glyph) for a non-text item.
struct GlyphRef {
  ShapedGlyph* glyph = nullptr;
  // 2 means neither sub- nor superscript; other values are the shift's kind.
  uint8_t state = 2;
};

// The pointers reach into the items' own glyphs, so no item or glyph may be added or removed while
// they are in use. Tags are left out, which lets the text on both sides of a tag count as
// adjacent.
std::vector<GlyphRef> paragraph_glyphs_mut(std::vector<PreparedItem>& items) {
  std::vector<GlyphRef> out;
  for (PreparedItem& p : items) {
    if (p.item.kind() == ParItem::Kind::Tag) continue;
    ShapedText* text = p.item.as_text_mut();
    if (!text) {
      out.push_back(GlyphRef{});
      continue;
    }
    std::optional<ShiftSettings> shift = text_script_shift_in(text->styles);
    uint8_t state = shift ? static_cast<uint8_t>(shift->kind) : 2;
    for (ShapedGlyph& g : text->glyphs_mut()) out.push_back(GlyphRef{&g, state});
  }
  return out;
}

// Only the CJK glyph of a pair is widened, so each border gets its quarter em once. A 漢 of advance
// 1 between two Latin letters ends with advance 1.5 and offset 0.25. Half of each gap may be
// shrunk away again.
void add_cjk_latin_spacing(std::vector<PreparedItem>& items) {
  std::vector<GlyphRef> glyphs = paragraph_glyphs_mut(items);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    ShapedGlyph* g = glyphs[i].glyph;
    if (!g || !is_cjk(*g)) continue;
    uint8_t state = glyphs[i].state;
    const GlyphRef* next = i + 1 < glyphs.size() ? &glyphs[i + 1] : nullptr;
    const GlyphRef* prev = i > 0 ? &glyphs[i - 1] : nullptr;
    if (next && next->glyph && is_latin_like(*next->glyph) && next->state == state) {
      g->x_advance += 0.25;
      g->adjustability.shrink_right += 0.125;
    }
    if (prev && prev->glyph && is_latin_like(*prev->glyph) && prev->state == state) {
      g->x_advance += 0.25;
      // Space on the left needs the glyph itself moved as well; a wider advance alone would put it
      // on the right.
      g->x_offset += 0.25;
      g->adjustability.shrink_left += 0.125;
      // The gap follows the Latin glyph, so that glyph must be able to stretch; CJK glyphs are
      // marked so when shaped.
      prev->glyph->is_justifiable = true;
    }
  }
}

}  // namespace

BidiInfo bidi_levels(std::string_view text, uint8_t paragraph_level) {
  BidiInfo info;
  info.paragraph_level = paragraph_level;
  info.levels.assign(text.size(), paragraph_level);
  if (text.empty()) return info;
  Utf16Copy u = to_utf16(text);
  BidiPtr bidi = run_bidi(u, paragraph_level);
  UErrorCode status = U_ZERO_ERROR;
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  support::expect(U_SUCCESS(status), "bidi levels");
  for (size_t k = 0; k < u.units.size(); ++k) {
    size_t from = u.byte_of[k];
    size_t to = k + 1 < u.units.size() ? u.byte_of[k + 1] : text.size();
    // The lead unit of a pair covers no bytes, since the next unit has the same offset; the trail
    // unit fills all four.
    for (size_t b = from; b < to; ++b) info.levels[b] = levels[k];
  }
  int32_t count = ubidi_countParagraphs(bidi.get());
  for (int32_t p = 0; p < count; ++p) {
    int32_t start = 0, limit = 0;
    ubidi_getParagraphByIndex(bidi.get(), p, &start, &limit, nullptr, &status);
    size_t from = u.byte_of[static_cast<size_t>(start)];
    // The last paragraph's limit is one past the final unit, where byte_of has no entry.
    size_t to = static_cast<size_t>(limit) < u.units.size() ? u.byte_of[limit] : text.size();
    info.paragraphs.push_back({from, to});
  }
  return info;
}

// Lists the byte offset of each character from left to right as displayed.
std::vector<size_t> bidi_visual_order(std::string_view text, uint8_t paragraph_level) {
  std::vector<size_t> out;
  if (text.empty()) return out;
  Utf16Copy u = to_utf16(text);
  BidiPtr bidi = run_bidi(u, paragraph_level);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ubidi_getLength(bidi.get());
  std::vector<int32_t> map(static_cast<size_t>(n));
  ubidi_getVisualMap(bidi.get(), map.data(), &status);
  support::expect(U_SUCCESS(status), "a visual map");
  for (int32_t v = 0; v < n; ++v) {
    int32_t logical = map[static_cast<size_t>(v)];
    if (logical < 0) continue;
    // A surrogate pair stands once, at its lead unit's character.
    if (U16_IS_TRAIL(u.units[static_cast<size_t>(logical)])) continue;
    out.push_back(u.byte_of[static_cast<size_t>(logical)]);
  }
  return out;
}

// Items are moved out of `segments`, and `config` is kept by pointer, so it must outlive the
// result.
Preparation prepare_paragraph_text(EngineContext& engine, const ParagraphConfig& config,
                                   std::string text, std::vector<ParSegment>& segments,
                                   SpanMap spans) {
  Preparation prep;
  prep.config = &config;
  // Held on the heap so that moving the Preparation does not move the characters under views of
  // them.
  prep.text = std::make_unique<std::string>(std::move(text));
  prep.fonts = make_rc<FontTable>();
  prep.spans = std::move(spans);
  prep.opportunities = std::make_shared<OpportunityMemo>();
  std::string_view full = prep.view();

  uint8_t level = config.dir == Dir::Rtl ? 1 : 0;
  std::vector<uint8_t> levels;
  // A right-to-left paragraph has to take this path, because empty levels would be shaped as
  // left-to-right.
  if (level == 1 || may_need_bidi(full)) {
    BidiInfo info = bidi_levels(full, level);
    // Compares parity, which is the direction: level 2 in a left-to-right paragraph still counts
    // as the same.
    size_t same = 0;
    while (same < info.levels.size() && info.levels[same] % 2 == level) ++same;
    if (same < full.size()) {
      // A copy, because shaping below reads the levels after `info` has moved into the result.
      levels = info.levels;
      prep.bidi = std::move(info);
    } else {
      levels = std::move(info.levels);
    }
  }

  prep.items.reserve(segments.size());
  size_t pos = 0;
  for (ParSegment& seg : segments) {
    if (const TextRun* run = seg.as_run()) {
      shape_text_run(engine, prep, levels, pos, pos + run->len, run->styles);
      pos += run->len;
      continue;
    }
    ParItem& item = *seg.as_item_mut();
    size_t len = item_text_len(item);
    prep.items.push_back(PreparedItem{pos, pos + len, std::move(item)});
    pos += len;
  }
  // Fails if the run lengths and item text forms do not add up to the text, as later offsets would
  // be wrong.
  support::expect(pos == full.size(), "segments that cover the paragraph text");

  // Items without bytes get no entry: the ranges 0–3, 3–3 and 3–5 give 0, 0, 0, 2, 2.
  prep.item_of_byte.assign(full.size(), 0);
  for (size_t i = 0; i < prep.items.size(); ++i)
    for (size_t b = prep.items[i].start; b < prep.items[i].end; ++b)
      prep.item_of_byte[b] = static_cast<uint32_t>(i);

  if (config.cjk_latin_spacing) add_cjk_latin_spacing(prep.items);
  return prep;
}

}  // namespace orvel::layout
