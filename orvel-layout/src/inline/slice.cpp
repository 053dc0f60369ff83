// Line slices of shaped text and the hyphen.
#include "orvel-layout/inline/slice.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "orvel-layout/inline/font_select.h"
#include "orvel-layout/inline/shape.h"
#include "orvel-library/text/shaping.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

constexpr std::string_view kSoftHyphen = "\u00AD";
constexpr std::string_view kHardHyphen = "-";

ShapedText empty_like(const ShapedText& text) {
  ShapedText out;
  out.base = text.base;
  out.dir = text.dir;
  out.lang = text.lang;
  out.region = text.region;
  out.variant = text.variant;
  out.styles = text.styles;
  out.fonts = text.fonts;
  return out;
}

std::optional<ShapedText> hyphen_from_font(EngineContext& engine, size_t face,
                                           const ShapedText& like, bool soft, size_t base) {
  double size = text_size_in(like.styles);
  Rc<const FontInstance> font =
      instance_face(engine, face, like.variant, size, text_variations_in(like.styles));
  if (!font) return std::nullopt;
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font->face(), '-', &glyph)) return std::nullopt;
  hb_position_t advance = hb_font_get_glyph_h_advance(font->face(), glyph);
  if (advance < 0 || advance > UINT16_MAX) return std::nullopt;
  std::string_view text = soft ? kSoftHyphen : kHardHyphen;
  ShapedText out = empty_like(like);
  out.base = base;
  out.text = text;
  ShapedGlyph g;
  g.font = like.fonts->index_of(font);
  g.x_advance = advance / font->font().units_per_em();
  g.size = size;
  g.range_start = static_cast<uint32_t>(base);
  g.range_end = static_cast<uint32_t>(base + text.size());
  g.c = soft ? 0xAD : '-';
  g.glyph_id = static_cast<uint16_t>(glyph);
  g.safe_to_break = true;
  g.is_justifiable = false;
  g.script = script::kCommon;
  out.set_glyphs({g});
  return out;
}

bool coverage_allows_hyphen(const FontFamily& family) {
  if (!family.covers) return true;
  if (family.covers->kind == FontCoverage::Kind::LatinInCjk) return true;  // "-" is Latin
  return family.covers->regex->is_match("-");
}

std::optional<ShapedText> find_hyphen(EngineContext& engine, bool fallback,
                                      const ShapedText& like, bool soft, size_t base) {
  const FontBook& book = world_font_book(engine);
  FontFamilies families = resolve_font_list(like.styles);
  for (auto list : {families.list, families.fallback}) {
    for (const FontFamily& family : list) {
      if (!coverage_allows_hyphen(family)) continue;
      std::optional<size_t> face = font_book_select(book, family.name.view(), like.variant);
      if (!face) continue;
      if (std::optional<ShapedText> h = hyphen_from_font(engine, *face, like, soft, base))
        return h;
    }
  }
  if (fallback)
    if (std::optional<size_t> face = font_book_select_fallback(book, nullptr, like.variant, "-"))
      return hyphen_from_font(engine, *face, like, soft, base);
  return std::nullopt;
}

}  // namespace

namespace {

// The first glyph of `g` that is not before `i`, galloping out from `hint`
// (the glyphs before `i` come first).
template <class Before>
size_t first_not_before(std::span<const ShapedGlyph> g, Before before, size_t hint) {
  const size_t n = g.size();
  hint = std::min(hint, n);
  size_t lo = 0, hi = n;  // before(g[k]) for every k < lo, for no k >= hi
  // A candidate line's end moves a word on at a time: the few glyphs up to
  // the answer are walked one by one before the gallop's probes, whose
  // branches the processor cannot foresee.
  constexpr size_t kWalked = 12;
  if (hint < n && before(g[hint])) {
    lo = hint + 1;
    for (size_t left = kWalked; lo < n && left > 0; ++lo, --left)
      if (!before(g[lo])) return lo;
    for (size_t step = 1; lo < n; step *= 2) {
      const size_t probe = std::min(n, lo + step) - 1;
      if (!before(g[probe])) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else {
    hi = hint;
    for (size_t left = kWalked; hi > 0 && left > 0; --hi, --left)
      if (before(g[hi - 1])) return hi;
    for (size_t step = 1; hi > 0; step *= 2) {
      const size_t probe = hi - std::min(hi, step);
      if (before(g[probe])) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  return static_cast<size_t>(std::partition_point(g.begin() + static_cast<ptrdiff_t>(lo),
                                                  g.begin() + static_cast<ptrdiff_t>(hi), before) -
                             g.begin());
}

// No safe cut; an answer in a plain integer, since returning an optional
// from the hot search stalled on the flag's narrow store read back wide.
constexpr size_t kNoSafeCut = SIZE_MAX;

// The direction is a template argument, so that the searches' loops do not
// test it at every glyph.
template <bool kLtr>
size_t safe_cut_in(const ShapedText& text, size_t i, std::string_view paragraph, size_t* hint) {
  std::span<const ShapedGlyph> g = text.glyphs();
  const size_t n = g.size();
  constexpr bool ltr = kLtr;
  if (i == text.base) return ltr ? 0 : n;
  if (i == text.base + text.text.size()) return ltr ? n : 0;
  // Range starts ascend in stored order for left-to-right text, descend for
  // right-to-left text.
  auto before = [i](const ShapedGlyph& glyph) {
    return ltr ? glyph.range_start < i : glyph.range_start > i;
  };
  size_t k = hint ? first_not_before(g, before, *hint)
                  : static_cast<size_t>(std::partition_point(g.begin(), g.end(), before) - g.begin());
  if (hint) *hint = k;
  if (k == n || g[k].range_start != i) {
    if (k > 0 && g[k - 1].range_end == i && i < paragraph.size() && paragraph[i] == '\n') return k;
    return kNoSafeCut;
  }
  if constexpr (!ltr)
    while (k + 1 < n && g[k + 1].range_start == i) ++k;
  if (!g[k].safe_to_break) return kNoSafeCut;
  return ltr ? k : k + 1;
}

size_t safe_cut(const ShapedText& text, size_t i, std::string_view paragraph, size_t* hint) {
  return text.dir != Dir::Rtl ? safe_cut_in<true>(text, i, paragraph, hint)
                              : safe_cut_in<false>(text, i, paragraph, hint);
}

}  // namespace

std::optional<size_t> find_safe_to_break(const ShapedText& text, size_t i,
                                         std::string_view paragraph, size_t* hint) {
  const size_t k = safe_cut(text, i, paragraph, hint);
  return k == kNoSafeCut ? std::nullopt : std::optional<size_t>(k);
}

namespace {

// The glyphs of `g` a line keeps when its text is trimmed at `trim_start`:
// from the first to the last glyph that starts before it. The trimmed
// glyphs sit at one edge, so both searches stop after a few glyphs instead
// of walking the whole line.
std::pair<size_t, size_t> kept_glyphs(std::span<const ShapedGlyph> g, size_t trim_start) {
  auto kept = [&](size_t k) { return g[k].range_start < trim_start; };
  size_t lo = 0, hi = g.size();
  while (lo < hi && !kept(lo)) ++lo;
  while (hi > lo && !kept(hi - 1)) --hi;
  if (lo >= hi) lo = hi = 0;
  return {lo, hi};
}

// One text item's part of a slice.
struct SlicePiece {
  size_t index;
  const ShapedText* text;
  size_t lo, hi;    // its glyphs, when cut without reshaping
  size_t from, to;  // its bytes in the slice
  bool whole;       // the item lies wholly inside
  bool trimmed;     // the line's trim cuts into it
};

// Walks the items of the slice [start, end) of `prep`, telling `visit` what
// each becomes:
//   other(i)        an item that is no text, as it is
//   empty(text)     a text with nothing left in the slice
//   window(piece)   glyphs [lo, hi) of the text, cut where the shaper
//                   marked it safe, or the whole item when it lies inside
//   reshape(piece)  the text's bytes [from, to), shaped anew
template <class Visit>
void walk_slice(const Preparation& prep, size_t start, size_t end, Trim trim, LineMemory* memory,
                Visit& visit) {
  std::string_view paragraph = prep.view();
  size_t i = start == 0 ? 0 : prep.item_index_at(start);
  for (; i < prep.items.size(); ++i) {
    const PreparedItem& p = prep.items[i];
    if (!(p.start < end || p.end <= end)) break;
    const ShapedText* text = p.item.as_text();
    if (!text) {
      visit.other(i);
      continue;
    }
    size_t from = std::max(p.start, start);
    size_t to = std::min({p.end, end, trim.end});
    if (from >= to) {
      visit.empty(*text);
      continue;
    }
    SlicePiece piece{i, text, 0, text->glyph_count(), from, to, true, trim.start < to};
    if (start <= p.start && to >= p.end) {
      visit.window(piece);
      continue;
    }
    piece.whole = false;
    LineMemory::Item* kept = memory ? &memory->at(i, prep.items.size()) : nullptr;
    size_t* from_hint = kept ? &kept->start_hint : nullptr;
    size_t* to_hint = kept ? &kept->end_hint : nullptr;
    size_t a = kNoSafeCut, b = kNoSafeCut;
    if (text->dir != Dir::Rtl) {
      a = safe_cut(*text, from, paragraph, from_hint);
      if (a != kNoSafeCut) b = safe_cut(*text, to, paragraph, to_hint);
    } else {
      b = safe_cut(*text, to, paragraph, to_hint);
      if (b != kNoSafeCut) a = safe_cut(*text, from, paragraph, from_hint);
    }
    if (a != kNoSafeCut && b != kNoSafeCut) {
      piece.lo = text->dir != Dir::Rtl ? a : b;
      piece.hi = std::max(piece.lo, text->dir != Dir::Rtl ? b : a);
      visit.window(piece);
    } else {
      visit.reshape(piece);
    }
  }
}

ShapedText reshaped(EngineContext& engine, const Preparation& prep, const SlicePiece& piece) {
  const ShapedText& text = *piece.text;
  const std::string_view bytes = prep.view().substr(piece.from, piece.to - piece.from);
  ShapedText cut = shape_run(engine, text.fonts, piece.from, bytes, text.styles, text.dir,
                             text.lang, text.region);
  cut.base = piece.from;
  cut.text = bytes;
  return cut;
}

struct SliceBuilder {
  EngineContext& engine;
  const Preparation& prep;
  Trim trim;
  std::vector<LineItem>& items;
  std::optional<ShapedText>& fallback;

  void other(size_t i) { items.push_back(LineItem{i, &prep.items[i].item, nullptr}); }
  void empty(const ShapedText& text) { fallback = empty_like(text); }
  void window(const SlicePiece& piece) {
    if (piece.whole) {
      items.push_back(LineItem{piece.index, &prep.items[piece.index].item, nullptr});
    } else {
      ShapedText cut = empty_like(*piece.text);
      cut.borrow_glyphs(*piece.text, piece.lo, piece.hi);
      cut.base = piece.from;
      cut.text = prep.view().substr(piece.from, piece.to - piece.from);
      push_owned(piece, std::move(cut));
    }
    if (piece.trimmed) narrow_to_trim();
  }
  void reshape(const SlicePiece& piece) {
    push_owned(piece, reshaped(engine, prep, piece));
    if (piece.trimmed) narrow_to_trim();
  }
  void push_owned(const SlicePiece& piece, ShapedText cut) {
    items.push_back(LineItem{piece.index, nullptr, std::make_unique<ParItem>(ParItem::text(std::move(cut)))});
  }
  void narrow_to_trim() {
    ShapedText* own = make_line_item_owned(items.back());
    const auto [lo, hi] = kept_glyphs(own->glyphs(), trim.start);
    own->narrow(lo, hi);
  }
};

// The same walk, measured.
struct SliceMeasurer {
  EngineContext& engine;
  const Preparation& prep;
  Trim trim;
  std::vector<SliceWidth>& out;
  const ShapedText*& fallback;
  LineMemory* memory;

  void other(size_t i) {
    const ParItem& item = prep.items[i].item;
    SliceWidth e;
    e.kind = item.kind();
    if (const SpacingItem* s = item.as_spacing()) {
      e.width = s->amount;
      e.weak = s->weak;
    } else if (const Frame* f = item.as_frame()) {
      e.width = f->size.x;
    }
    out.push_back(e);
  }
  void empty(const ShapedText& text) { fallback = &text; }
  void window(const SlicePiece& piece) {
    std::span<const ShapedGlyph> g = piece.text->glyphs().subspan(piece.lo, piece.hi - piece.lo);
    if (piece.trimmed) g = trimmed(g);
    text(piece, text_entry_width(prep, piece.index, g, memory));
  }
  void reshape(const SlicePiece& piece) {
    const ShapedText cut = reshaped(engine, prep, piece);
    std::span<const ShapedGlyph> g = cut.glyphs();
    text(piece, glyphs_width(piece.trimmed ? trimmed(g) : g));
  }
  std::span<const ShapedGlyph> trimmed(std::span<const ShapedGlyph> g) const {
    const auto [lo, hi] = kept_glyphs(g, trim.start);
    return g.subspan(lo, hi - lo);
  }
  // Its text's styles are the item's, whether cut or shaped anew.
  void text(const SlicePiece& piece, double width) {
    out.push_back(SliceWidth{width, ParItem::Kind::Text, false, piece.text});
  }
};

}  // namespace

void slice_widths(EngineContext& engine, const Preparation& prep, size_t start, size_t end,
                  Trim trim, std::vector<SliceWidth>& out, const ShapedText*& fallback,
                  bool reverse, LineMemory* memory) {
  const size_t first_new = out.size();
  SliceMeasurer measurer{engine, prep, trim, out, fallback, memory};
  walk_slice(prep, start, end, trim, memory, measurer);
  if (reverse) std::reverse(out.begin() + static_cast<ptrdiff_t>(first_new), out.end());
}

double glyphs_width(std::span<const ShapedGlyph> glyphs, size_t from, double sum) {
  for (size_t k = from; k < glyphs.size(); ++k) {
    const double w = glyphs[k].x_advance * glyphs[k].size;
    sum += std::isfinite(w) ? w : 0;
  }
  return sum;
}

LineMemory::Item* kept_window(const Preparation& prep, size_t index,
                              std::span<const ShapedGlyph> glyphs, LineMemory& memory) {
  if (index >= prep.items.size() || glyphs.empty()) return nullptr;
  const ShapedText* source = prep.items[index].item.as_text();
  if (!source) return nullptr;
  const std::span<const ShapedGlyph> all = source->glyphs();
  const auto at = reinterpret_cast<uintptr_t>(glyphs.data());
  const auto lo = reinterpret_cast<uintptr_t>(all.data());
  if (at < lo || at + glyphs.size_bytes() > lo + all.size_bytes()) return nullptr;
  return &memory.at(index, prep.items.size());
}

double text_entry_width(const Preparation& prep, size_t index, std::span<const ShapedGlyph> glyphs,
                        LineMemory* memory) {
  LineMemory::Item* run = memory ? kept_window(prep, index, glyphs, *memory) : nullptr;
  if (!run) return glyphs_width(glyphs);
  const bool extends = run->from == glyphs.data() && run->count <= glyphs.size();
  const double w = extends ? glyphs_width(glyphs, run->count, run->sum) : glyphs_width(glyphs);
  run->from = glyphs.data();
  run->count = glyphs.size();
  run->sum = w;
  return w;
}

void reshape_slice(EngineContext& engine, const Preparation& prep, size_t start, size_t end,
                   Trim trim, std::vector<LineItem>& items, std::optional<ShapedText>& fallback,
                   bool reverse, LineMemory* memory) {
  const size_t first_new = items.size();
  SliceBuilder builder{engine, prep, trim, items, fallback};
  walk_slice(prep, start, end, trim, memory, builder);
  if (reverse) std::reverse(items.begin() + static_cast<ptrdiff_t>(first_new), items.end());
}

ShapedText* make_line_item_owned(LineItem& entry) {
  if (!entry.owned) {
    if (!entry.borrowed || !entry.borrowed->as_text()) return nullptr;
    entry.owned = std::make_unique<ParItem>(*entry.borrowed);
    entry.borrowed = nullptr;
  }
  return entry.owned->as_text_mut();
}

namespace {

CachedHyphen& cached_hyphen(EngineContext& engine, const Preparation& prep, bool fallback,
                            const ShapedText& like, bool soft) {
  CachedHyphen* hit = nullptr;
  for (CachedHyphen& h : prep.hyphens)
    if (h.styles_begin == like.styles.begin() && h.styles_size == like.styles.size() &&
        h.styles_outer == like.styles.outer() && h.dir == like.dir && h.soft == soft) {
      hit = &h;
      break;
    }
  if (!hit) {
    prep.hyphens.push_back(CachedHyphen{like.styles.begin(), like.styles.size(),
                                        like.styles.outer(), like.dir, soft,
                                        find_hyphen(engine, fallback, like, soft, 0),
                                        std::nullopt});
    hit = &prep.hyphens.back();
  }
  return *hit;
}

}  // namespace

std::optional<double> hyphen_width(EngineContext& engine, const Preparation& prep, bool fallback,
                                   const ShapedText& like, bool soft) {
  const CachedHyphen& hit = cached_hyphen(engine, prep, fallback, like, soft);
  if (!hit.hyphen) return std::nullopt;
  return glyphs_width(hit.hyphen->glyphs());
}

std::optional<ShapedText> shape_hyphen(EngineContext& engine, const Preparation& prep,
                                       bool fallback, const ShapedText& like, bool soft,
                                       size_t base) {
  CachedHyphen* hit = &cached_hyphen(engine, prep, fallback, like, soft);
  if (!hit->hyphen) return std::nullopt;
  if (base == 0) {
    ShapedText out = *hit->hyphen;
    out.lang = like.lang;
    out.region = like.region;
    return out;
  }
  // The breakers ask at every candidate line and drop most answers before
  // the next question, so one placed copy serves them all.
  std::optional<ShapedText>& placed = hit->placed;
  if (!placed || placed->borrows()) placed = *hit->hyphen;
  placed->base = base;
  ShapedGlyph& g = placed->glyphs_mut()[0];
  g.range_start = static_cast<uint32_t>(base);
  g.range_end = static_cast<uint32_t>(base + placed->text.size());
  ShapedText out = *placed;
  out.lang = like.lang;
  out.region = like.region;
  return out;
}

}  // namespace orvel::layout
