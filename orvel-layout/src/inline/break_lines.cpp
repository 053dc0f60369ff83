// The line breakers over a prepared paragraph: its opportunities, its real
// lines and the running totals the approximate pass reads.
#include <cmath>

#include "orvel-layout/inline/line.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

// Empty both when no language is found at the offset and when the one found has no hyphenation
// language.
std::optional<HyphLang> hyphenation_of(const Preparation& prep, size_t offset) {
  std::optional<Lang> lang = hyphenation_lang_at(prep, offset);
  return lang ? hyph_lang_of(lang->text()) : std::nullopt;
}

// Tells an explicit on or off in the item's own styles from auto, and text from everything else.
// The empty check comes first because the index lookup needs an item to find.
ItemHyphenate item_hyphenate_at(const Preparation& prep, size_t offset) {
  if (prep.items.empty()) return ItemHyphenate::NotText;
  const ShapedText* text = prep.items[prep.item_index_at(offset)].item.as_text();
  if (!text) return ItemHyphenate::NotText;
  std::optional<bool> own =
      text_get<SmartBool>(text->styles, text_field::kHyphenate, SmartBool::auto_()).custom;
  if (!own) return ItemHyphenate::Auto;
  return *own ? ItemHyphenate::On : ItemHyphenate::Off;
}

using utils::finite_or_zero;

// The breakers' view of a prepared paragraph.
class PreparedLines {
 public:
  using Line = InlineLine;

  // Copies the paragraph's configuration into the breakers' input and settings. The engine and the
  // preparation are held by reference and must outlive this object.
  PreparedLines(EngineContext& engine, const Preparation& prep) : engine_(engine), prep_(prep) {
    const ParagraphConfig& c = *prep.config;
    // A paragraph-wide language is every word's: asked once, not per word.
    if (c.lang) paragraph_lang_ = hyphenation_of(prep, 0);
    breaks_.text = prep.view();
    // Values other than 0 and 1 mean the setting differs within the paragraph, so it is asked per
    // item through item_hyphenate.
    breaks_.hyphenate = c.hyphenate == 0   ? HyphenateMode::Off
                        : c.hyphenate == 1 ? HyphenateMode::On
                                           : HyphenateMode::Varies;
    breaks_.justify = c.justify;
    breaks_.cj = c.lang && (c.lang->text() == "ja" || c.lang->text() == "zh");
    breaks_.context = this;
    // The callbacks capture nothing and get this object back through the context pointer.
    breaks_.lang_at = [](const void* self, size_t offset) {
      const auto& lines = *static_cast<const PreparedLines*>(self);
      if (lines.paragraph_lang_) return *lines.paragraph_lang_;
      return hyphenation_of(lines.prep_, offset);
    };
    breaks_.item_hyphenate = [](const void* self, size_t offset) {
      return item_hyphenate_at(static_cast<const PreparedLines*>(self)->prep_, offset);
    };
    settings_.justify = c.justify;
    settings_.optimized = c.linebreaks == 1;
    settings_.font_size = c.font_size;
    // A cost that is not configured leaves the default in the settings.
    if (c.costs.hyphenation) settings_.hyphenation_factor = c.costs.hyphenation->v;
    if (c.costs.runt) settings_.runt_factor = c.costs.runt->v;
  }

  // The walk's input points back at this model.
  PreparedLines(const PreparedLines&) = delete;
  PreparedLines& operator=(const PreparedLines&) = delete;

  // The copy still carries the context pointer, so it may be used only while this object lives.
  BreakText breaks() const { return breaks_; }

  // Returns the walk's break opportunities, from the preparation's cache when it has one. The
  // result may refer to own, so the caller has to keep own alive as long as it reads the list.
  const std::vector<Opportunity>& opportunities(std::vector<Opportunity>& own) const {
    if (!prep_.opportunities) return own = collect_opportunities(breaks_);
    // The paragraph's language is the one thing the walk reads beyond its
    // input and the preparation's items.
    uint64_t lang = 0;
    // 0 stands for no paragraph-wide language, 1 for one that has no hyphenation language, and 2
    // plus the index for the rest, so index 0 becomes 2 and the three cases stay distinct.
    if (paragraph_lang_) lang = *paragraph_lang_ ? 2 + (*paragraph_lang_)->index : 1;
    return prep_.opportunities->get(breaks_, lang, own);
  }
  BreakerSettings settings() const { return settings_; }

  Line build(size_t start, size_t end, Breakpoint bp, const Line* prev) const {
    return build_line(engine_, prep_, start, end, bp, prev, &memory_);
  }

  double width(const Line& line) const { return line.width; }

  // Takes the same arguments as build and shares its memory, but yields only the width.
  double width_of(size_t start, size_t end, Breakpoint bp, const Line* prev) const {
    return line_width(engine_, prep_, start, end, bp, prev, &memory_);
  }

  LineMeasure measure(const Line& line) const {
    LineMeasure m;
    m.width = line.width;
    const LineTotals totals = line_totals(line.items, prep_, memory_);
    m.stretch = totals.stretch;
    m.shrink = totals.shrink;
    m.justifiables = totals.justifiables;
    m.justify = line.justify;
    m.dash = line.dash;
    // One negative spacing or frame width is enough to mark the line; later items cannot clear the
    // mark.
    for (const LineItem& e : line.items) {
      const ParItem& item = e.item();
      if (const SpacingItem* s = item.as_spacing()) m.has_negative |= s->amount < 0;
      if (const Frame* f = item.as_frame()) m.has_negative |= f->size.x < 0;
    }
    return m;
  }

  // T(k) sits at out[k]: the totals after whatever covers byte k - 1.
  void estimates(std::vector<Estimate>& out) const {
    const size_t n = prep_.view().size();
    out.assign(n + 1, Estimate{});
    std::vector<bool> set(n, false);
    Estimate now;
    auto record = [&](size_t from, size_t to, bool only_unset) {
      for (size_t b = from; b < to && b < n; ++b)
        if (!only_unset || !set[b]) {
          out[b + 1] = now;
          set[b] = true;
        }
    };
    for (const PreparedItem& p : prep_.items) {
      const ParItem& item = p.item;
      if (const ShapedText* t = item.as_text()) {
        for (const ShapedGlyph& g : t->glyphs()) {
          const Adjustability& a = g.adjustability;
          // A value that is not finite counts as 0, as it would otherwise spoil every total after
          // it.
          now.width += finite_or_zero(g.x_advance * g.size);
          now.stretch += finite_or_zero((a.stretch_left + a.stretch_right) * g.size);
          now.shrink += finite_or_zero((a.shrink_left + a.shrink_right) * g.size);
          now.justifiables += g.is_justifiable ? 1 : 0;
          // When several glyphs cover a byte the last one overwrites it, so the byte holds the
          // total after all of them. The range is cut to the item, whose glyphs may reach past its
          // ends.
          record(std::max<size_t>(g.range_start, p.start), std::min<size_t>(g.range_end, p.end), false);
        }
      } else if (const SpacingItem* s = item.as_spacing()) {
        now.width += s->amount;
        record(p.start, p.end, false);
      } else if (const Frame* f = item.as_frame()) {
        now.width += f->size.x;
        record(p.start, p.end, false);
      }
      // Bytes that no glyph covered take the total at the item's end. Items of other kinds add no
      // width but still get their bytes filled.
      record(p.start, p.end, true);
    }
  }

 private:
  EngineContext& engine_;
  const Preparation& prep_;
  BreakText breaks_;
  BreakerSettings settings_;
  // The outer optional says whether the paragraph has one language, the inner whether that
  // language can be hyphenated. A language that cannot is thus remembered too, not looked up again
  // for each word.
  std::optional<std::optional<HyphLang>> paragraph_lang_;
  // Mutable so that the const build, width_of and measure can share it.
  mutable LineMemory memory_;
};

}  // namespace

std::vector<InlineLine> break_into_lines(EngineContext& engine, const Preparation& prep,
                                         double available) {
  // Kept as a named local because its own input points back at it.
  const PreparedLines model(engine, prep);
  return break_into_lines(model, available);
}

}  // namespace orvel::layout
