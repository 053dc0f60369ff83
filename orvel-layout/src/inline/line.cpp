// Line building: one candidate line of a prepared paragraph, with what
// depends on where it ends (trimmed breaks, hyphens, edge spacing).
#include "orvel-layout/inline/line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "orvel-layout/inline/cjk.h"
#include "orvel-layout/inline/linebreak/segmenter.h"
#include "orvel-utils/finite.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

// Per thread, so that counting costs the parallel layout no shared line.
thread_local size_t t_lines_built = 0, t_lines_measured = 0;

bool one_of(char32_t c, std::initializer_list<char32_t> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

using utils::finite_or_zero;

constexpr std::initializer_list<char32_t> kOpening = {0xFF08, 0xFF3B, 0xFF5B, 0x3008,
                                                      0x300A, 0x300C, 0x300E, 0x3010,
                                                      0x3014, 0x3016, 0x2018, 0x201C};
constexpr std::initializer_list<char32_t> kClosing = {
    0x2019, 0x201D, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0x3009, 0x300B, 0x300D, 0x300F,
    0x3011, 0x3015, 0x3017, 0xFF09, 0xFF3D, 0xFF5D, 0xFF1F, 0xFF01, 0x3001, 0x3002};

bool is_cj_script(uint8_t s, char32_t c) {
  return s == script::kHan || s == script::kHiragana || s == script::kKatakana || c == 0x30FC;
}
// No Han, Hiragana or Katakana character lies below U+2E80, so most text
// is answered without asking ICU for its script.
bool is_cj_char(char32_t c) { return c >= 0x2E80 && is_cj_script(script_of(c), c); }

// Languages that repeat a hyphen-minus at the start of the next line.
bool repeats_hyphen(const Lang& lang, std::string_view next) {
  std::string_view code = lang.text();
  for (std::string_view l : {"cs", "dsb", "hr", "pl", "pt", "sk"})
    if (code == l) return true;
  return code == "es" && !next.empty() && !is_uppercase(char_after(next, 0).c);
}

std::optional<Dash> dash_of(std::string_view range, Breakpoint bp, bool* add_hyphen) {
  *add_hyphen = false;
  if (bp.is_hyphen() || (range.size() > 1 && range.ends_with("\u00AD"))) {
    *add_hyphen = true;
    return Dash::Soft;
  }
  if (range.ends_with("-")) return Dash::Hard;
  if (range.ends_with("\u2013") || range.ends_with("\u2014")) return Dash::Other;
  return std::nullopt;
}

size_t trimmed_end(std::string_view text, size_t start, size_t end, Breakpoint bp) {
  if (bp.is_hyphen()) return end;
  auto trims = [&](char32_t c) {
    return bp.is_mandatory() ? lb_is_mandatory(c) : is_white_space(c) || is_default_ignorable(c);
  };
  while (end > start) {
    CharAt ch = char_before(text, end);
    if (!trims(ch.c)) break;
    end -= ch.len;
  }
  return end;
}

// The last (or first) entry that is not a tag.
template <class It>
It skip_tags(It begin, It end) {
  return std::find_if(begin, end, [](const LineItem& e) { return e.item().kind() != ParItem::Kind::Tag; });
}
LineItem* last_non_tag(std::vector<LineItem>& items) {
  auto it = skip_tags(items.rbegin(), items.rend());
  return it == items.rend() ? nullptr : &*it;
}
const LineItem* last_non_tag(const std::vector<LineItem>& items) {
  auto it = skip_tags(items.rbegin(), items.rend());
  return it == items.rend() ? nullptr : &*it;
}
LineItem* first_non_tag(std::vector<LineItem>& items) {
  auto it = skip_tags(items.begin(), items.end());
  return it == items.end() ? nullptr : &*it;
}

// Changes one glyph of the entry's window (first or last) when `change`
// returns true for a copy of it; the glyph list is copied only then.
template <class F>
void edit_edge_glyph(LineItem* entry, bool last, F&& change) {
  if (!entry || !entry->item().as_text() || entry->item().as_text()->glyph_count() == 0) return;
  std::span<const ShapedGlyph> now = entry->item().as_text()->glyphs();
  ShapedGlyph g = last ? now.back() : now.front();
  if (!change(g)) return;
  std::span<ShapedGlyph> out = make_line_item_owned(*entry)->glyphs_mut();
  (last ? out.back() : out.front()) = g;
}

// The runs of [start, end) in visual order, each with its level: rule L2 of
// the bidirectional algorithm over the paragraph's byte levels, with the
// line's trailing white space at the paragraph level (rule L1).
struct VisualRun {
  size_t start, end;
  uint8_t level;
};
std::vector<VisualRun> visual_runs(const BidiInfo& bidi, std::string_view text, size_t start,
                                   size_t end) {
  size_t tail = end;
  while (tail > start) {
    CharAt ch = char_before(text, tail);
    if (!is_white_space(ch.c) && !is_default_ignorable(ch.c) && !lb_is_mandatory(ch.c)) break;
    tail -= ch.len;
  }
  // Every bidi paragraph of the text has the paragraph's own level.
  const uint8_t base = bidi.paragraph_level;
  auto level_at = [&](size_t i) { return i >= tail ? base : bidi.levels[i]; };
  std::vector<VisualRun> runs;
  uint8_t highest = 0, lowest_odd = 0xFF;
  for (size_t i = start; i < end;) {
    size_t j = i + 1;
    const uint8_t level = level_at(i);
    while (j < end && level_at(j) == level) ++j;
    runs.push_back({i, j, level});
    highest = std::max(highest, level);
    if (level % 2) lowest_odd = std::min(lowest_odd, level);
    i = j;
  }
  for (uint8_t level = highest; level >= lowest_odd && level > 0; --level) {
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<ptrdiff_t>(i), runs.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

// Calls slice(run_start, run_end, reverse) for the line's runs in visual
// order.
template <class F>
void for_each_visual_run(const Preparation& prep, size_t start, size_t end, F&& slice) {
  if (!prep.bidi || start == end) {
    slice(start, end, prep.config->dir == Dir::Rtl);
    return;
  }
  for (const VisualRun& run : visual_runs(*prep.bidi, prep.view(), start, end))
    slice(run.start, run.end, run.level % 2 == 1);
}

void collect_items(EngineContext& engine, const Preparation& prep, size_t start, size_t end,
                   size_t trimmed, std::vector<LineItem>& items, LineMemory* memory) {
  std::optional<ShapedText> fallback;
  const Trim trim{trimmed, end};
  for_each_visual_run(prep, start, end, [&](size_t from, size_t to, bool reverse) {
    reshape_slice(engine, prep, from, to, trim, items, fallback, reverse, memory);
  });
  const bool has_text = std::any_of(items.begin(), items.end(), [](const LineItem& e) {
    return e.item().kind() == ParItem::Kind::Text;
  });
  // A line without text still takes its height from the font it would use.
  if (!has_text && fallback)
    items.push_back(LineItem{prep.item_index_at(start), nullptr,
                             std::make_unique<ParItem>(ParItem::text(std::move(*fallback)))});
}

bool is_weak_spacing(const LineItem& e) {
  const SpacingItem* s = e.item().as_spacing();
  return s && s->weak;
}

void trim_weak_spacing(std::vector<LineItem>& items) {
  auto first = std::find_if_not(items.begin(), items.end(), is_weak_spacing);
  items.erase(items.begin(), first);
  auto last = std::find_if_not(items.rbegin(), items.rend(), is_weak_spacing);
  items.erase(last.base(), items.end());
}

// Whether a line starting (ending) with `c` may have its first (last)
// glyph compressed; every mark that may lies at U+2018 or above.
bool cjk_start_may_compress(const ParagraphConfig& config, char32_t c) {
  return c >= 0x2018 && (one_of(c, kOpening) || (config.cjk_latin_spacing && is_cj_char(c)));
}
bool cjk_end_may_compress(const ParagraphConfig& config, char32_t c) {
  return c >= 0x2018 && (one_of(c, kClosing) || (config.cjk_latin_spacing && is_cj_char(c)));
}

void compress_cjk_start(const ParagraphConfig& config, char32_t c, std::vector<LineItem>& items) {
  if (!cjk_start_may_compress(config, c)) return;
  edit_edge_glyph(first_non_tag(items), false, [&](ShapedGlyph& g) {
    if (cjk_punct_opening(g.c, g.x_advance + g.adjustability.stretch_left)) {
      const double shrink = g.adjustability.shrink_left;
      if (shrink == 0) return false;
      g.x_advance -= shrink;
      g.x_offset -= shrink;
      g.adjustability.shrink_left = 0;
      return true;
    }
    if (config.cjk_latin_spacing && is_cj_script(g.script, g.c) && g.x_offset > 0) {
      // The gap Latin text before it left is no use at a line start.
      g.x_advance -= g.x_offset;
      g.x_offset = 0;
      g.adjustability.shrink_left = 0;
      return true;
    }
    return false;
  });
}

void compress_cjk_end(const ParagraphConfig& config, char32_t c, std::vector<LineItem>& items) {
  if (!cjk_end_may_compress(config, c)) return;
  LineItem* entry = last_non_tag(items);
  if (!entry || !entry->item().as_text()) return;
  const ShapedText& text = *entry->item().as_text();
  const CjkPunctStyle style = cjk_punct_style(text.lang, text.region);
  edit_edge_glyph(entry, true, [&](ShapedGlyph& g) {
    if (cjk_punct_left_aligned(g.c, g.x_advance, g.adjustability.stretch_right, style)) {
      if (g.adjustability.shrink_right == 0) return false;
      g.x_advance -= g.adjustability.shrink_right;
      g.adjustability.shrink_right = 0;
      return true;
    }
    if (config.cjk_latin_spacing && is_cj_script(g.script, g.c) && g.x_advance - g.x_offset > 1) {
      g.x_advance = g.x_offset + 1;
      g.adjustability.shrink_right = 0;
      return true;
    }
    return false;
  });
}

bool tracking_adjusts(const JustificationLimits& limits) {
  if (!limits.tracking) return false;
  const Limits<Length>& t = *limits.tracking;
  return t.min.abs != 0 || t.min.em != 0 || t.max.abs != 0 || t.max.em != 0;
}

double entry_width(const Preparation& prep, const LineItem& e, LineMemory* memory) {
  const ParItem& item = e.item();
  switch (item.kind()) {
    case ParItem::Kind::Text: return text_entry_width(prep, e.index, item.as_text()->glyphs(), memory);
    case ParItem::Kind::Spacing: return item.as_spacing()->amount;
    case ParItem::Kind::Frame: return item.as_frame()->size.x;
    default: return 0;
  }
}

// The text the previous line ended with when this line, of text `range`,
// starts with a repeated hyphen styled like it.
const ShapedText* repeated_hyphen_like(const InlineLine* prev, std::string_view range) {
  if (!prev || prev->dash != Dash::Hard) return nullptr;
  const LineItem* last = last_non_tag(prev->items);
  const ShapedText* like = last ? last->item().as_text() : nullptr;
  return like && repeats_hyphen(like->lang, range) ? like : nullptr;
}

}  // namespace

size_t build_line_calls() { return t_lines_built; }
size_t line_width_calls() { return t_lines_measured; }

double line_width(EngineContext& engine, const Preparation& prep, size_t start, size_t end,
                  Breakpoint bp, const InlineLine* prev, LineMemory* memory) {
  ++t_lines_measured;
  const ParagraphConfig& config = *prep.config;
  const std::string_view text = prep.view();
  support::expect(start <= end && end <= text.size(), "a line range inside the paragraph");
  const size_t trimmed = trimmed_end(text, start, end, bp);
  // An edge glyph the CJK rules compress changes the width; such lines are
  // rare enough to be built.
  if (start < trimmed && (cjk_start_may_compress(config, char_after(text, start).c) ||
                          cjk_end_may_compress(config, char_before(text, trimmed).c)))
    return build_line(engine, prep, start, end, bp, prev, memory).width;
  const std::string_view range = text.substr(start, end - start);
  bool add_hyphen = false;
  dash_of(range, bp, &add_hyphen);

  std::vector<SliceWidth> own;
  std::vector<SliceWidth>& entries = memory ? memory->entries : own;
  entries.clear();
  if (const ShapedText* like = repeated_hyphen_like(prev, range))
    if (std::optional<double> w = hyphen_width(engine, prep, config.fallback, *like, false))
      entries.push_back({*w, ParItem::Kind::Text, false, like});

  const ShapedText* fallback = nullptr;
  const Trim trim{trimmed, end};
  for_each_visual_run(prep, start, end, [&](size_t from, size_t to, bool reverse) {
    slice_widths(engine, prep, from, to, trim, entries, fallback, reverse, memory);
  });
  const bool has_text = std::any_of(entries.begin(), entries.end(), [](const SliceWidth& e) {
    return e.kind == ParItem::Kind::Text;
  });
  if (!has_text && fallback) entries.push_back({0, ParItem::Kind::Text, false, fallback});

  if (add_hyphen) {
    auto last = std::find_if(entries.rbegin(), entries.rend(),
                             [](const SliceWidth& e) { return e.kind != ParItem::Kind::Tag; });
    if (last != entries.rend() && last->kind == ParItem::Kind::Text)
      if (std::optional<double> w = hyphen_width(engine, prep, config.fallback, *last->like, true))
        entries.push_back({*w, ParItem::Kind::Text, false, last->like});
  }

  // The weak spacing at both edges goes, as the built line's does.
  auto weak = [](const SliceWidth& e) { return e.weak; };
  auto first = std::find_if_not(entries.begin(), entries.end(), weak);
  auto stop = std::find_if_not(entries.rbegin(), std::make_reverse_iterator(first), weak).base();
  double width = 0;
  for (auto it = first; it != stop; ++it) width += it->width;
  return width;
}

InlineLine build_line(EngineContext& engine, const Preparation& prep, size_t start, size_t end,
                      Breakpoint bp, const InlineLine* prev, LineMemory* memory) {
  ++t_lines_built;
  const ParagraphConfig& config = *prep.config;
  const std::string_view text = prep.view();
  support::expect(start <= end && end <= text.size(), "a line range inside the paragraph");
  const std::string_view range = text.substr(start, end - start);
  InlineLine line;
  // A line of one run with both hyphens fits without growing.
  line.items.reserve(3);
  line.justify = range.ends_with("\u2028") || (config.justify && !bp.is_mandatory());
  bool add_hyphen = false;
  line.dash = dash_of(range, bp, &add_hyphen);
  const size_t trimmed = trimmed_end(text, start, end, bp);

  if (const ShapedText* like = repeated_hyphen_like(prev, range))
    if (std::optional<ShapedText> h = shape_hyphen(engine, prep, config.fallback, *like, false, start))
      line.items.push_back(LineItem{0, nullptr, std::make_unique<ParItem>(ParItem::text(std::move(*h)))});

  collect_items(engine, prep, start, end, trimmed, line.items, memory);

  if (add_hyphen) {
    const LineItem* last = last_non_tag(line.items);
    const ShapedText* like = last ? last->item().as_text() : nullptr;
    if (like)
      if (std::optional<ShapedText> h = shape_hyphen(engine, prep, config.fallback, *like, true, trimmed))
        line.items.push_back(
            LineItem{kEndHyphenIndex, nullptr, std::make_unique<ParItem>(ParItem::text(std::move(*h)))});
  }

  trim_weak_spacing(line.items);

  if (start < trimmed) {
    compress_cjk_start(config, char_after(text, start).c, line.items);
    compress_cjk_end(config, char_before(text, trimmed).c, line.items);
  }

  if (tracking_adjusts(config.justification_limits))
    edit_edge_glyph(last_non_tag(line.items), true, [](ShapedGlyph& g) {
      // Tracking after the line's last glyph would only move the margin.
      if (g.adjustability == Adjustability{}) return false;
      g.adjustability = Adjustability{};
      return true;
    });

  for (const LineItem& e : line.items) line.width += entry_width(prep, e, memory);
  return line;
}

namespace {

void add_totals(std::span<const ShapedGlyph> glyphs, size_t from, LineTotals& out) {
  for (size_t k = from; k < glyphs.size(); ++k) {
    const ShapedGlyph& g = glyphs[k];
    const Adjustability& a = g.adjustability;
    out.stretch += finite_or_zero((a.stretch_left + a.stretch_right) * g.size);
    out.shrink += finite_or_zero((a.shrink_left + a.shrink_right) * g.size);
    out.justifiables += g.is_justifiable ? 1 : 0;
  }
}

// The totals of the entries from `first` on, added to `out`, with the
// one-glyph CJK exception at the line's end.
LineTotals finish_totals(const std::vector<LineItem>& items, size_t first, LineTotals out) {
  for (size_t k = first; k < items.size(); ++k)
    if (const ShapedText* t = items[k].item().as_text()) add_totals(t->glyphs(), 0, out);
  const LineItem* last = last_non_tag(items);
  const ShapedText* t = last ? last->item().as_text() : nullptr;
  if (out.justifiables > 0 && t && t->glyph_count() > 0) {
    const ShapedGlyph& g = t->glyphs().back();
    if (is_cj_script(g.script, g.c) || is_cjk_punctuation(g)) --out.justifiables;
  }
  return out;
}

}  // namespace

LineTotals line_totals(const std::vector<LineItem>& items) { return finish_totals(items, 0, {}); }

LineTotals line_totals(const std::vector<LineItem>& items, const Preparation& prep,
                       LineMemory& memory) {
  // Entries before the first text entry add nothing, so its sums start
  // from zero, as a kept window's did.
  size_t first = 0;
  while (first < items.size() && !items[first].item().as_text()) ++first;
  if (first == items.size()) return finish_totals(items, 0, {});
  const std::span<const ShapedGlyph> glyphs = items[first].item().as_text()->glyphs();
  LineMemory::Item* run = kept_window(prep, items[first].index, glyphs, memory);
  if (!run) return finish_totals(items, 0, {});
  LineTotals out;
  size_t from = 0;
  if (run->totals_from == glyphs.data() && run->totals_count <= glyphs.size()) {
    out = {run->stretch, run->shrink, run->justifiables};
    from = run->totals_count;
  }
  add_totals(glyphs, from, out);
  run->totals_from = glyphs.data();
  run->totals_count = glyphs.size();
  run->stretch = out.stretch;
  run->shrink = out.shrink;
  run->justifiables = out.justifiables;
  return finish_totals(items, first + 1, out);
}

size_t count_justifiables(const std::vector<LineItem>& items) {
  return line_totals(items).justifiables;
}

LineAdjustability line_adjustability(const std::vector<LineItem>& items) {
  const LineTotals t = line_totals(items);
  return {t.stretch, t.shrink};
}

}  // namespace orvel::layout
