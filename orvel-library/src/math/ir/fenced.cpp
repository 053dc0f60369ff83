/*
 * Resolves `lr` into fenced components. The body is resolved onto the shared entry list and taken
 * off again, its outermost delimiters are split off and asked to stretch, and the rest is
 * processed as a run. A body without line breaks becomes one `Fenced`; one with breaks becomes a
 * row of segments that share a `FencedGroup`. Delimiters must be split off before the run is
 * processed, since they aren't part of the body.
 */
#include <cmath>
#include <memory>

#include "compound.h"
#include "orvel-library/math/ir/multiline.h"
#include "orvel-library/math/ir/process.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library::math {

namespace {

// Tags and ignorant components take no part in choosing the delimiters.
bool is_passed_over(const MathIrEntry& e) {
  // Line breaks and align points aren't items, so one at the edge stops the search and a delimiter
  // behind it isn't found.
  if (!e.is_item()) return false;
  if (e.item().is_tag()) return true;
  const MathComponent* c = e.as_component();
  return c && c->ignorant;
}

bool is_delimiter(const MathIrEntry& e) {
  const MathComponent* c = e.as_component();
  // The class decides, not the character, so a component of another kind can be a delimiter too.
  return c && (c->cls == MathClass::Opening || c->cls == MathClass::Closing ||
               c->cls == MathClass::Fence);
}

// What a delimiter of the group asks for: the body height scaled by the size.
StretchRequest delimiter_request(const Rel& size, const StyleChain& styles) {
  double em = size.len.em == 0 ? 0 : size.len.em * text_size_in(styles);
  if (!std::isfinite(em)) em = 0;
  // The delimiter may stay 0.1em short of its target. At 120% the ratio is 1.2 and `size` is
  // recorded as well; at plain 100% `size` stays unset.
  StretchRequest r = StretchRequest::plain({size.ratio.v, size.len.abs + em}, 0.1);
  if (!is_default_size(size)) r.size = size;
  return r;
}

void make_delimiter(MathIrItem& item, MathClass cls, const StretchRequest& request) {
  MathComponent* c = item.as_component();
  if (!c) return;
  // Position settles the class: a bar of class `Fence` becomes opening on the left and closing on
  // the right. The glyph's own copy is set below to agree with it.
  c->cls = cls;
  if (c->kind.kind() != MathIrKind::Kind::Glyph) return;
  c->kind.glyph().cls = cls;
  c->kind.glyph().v_stretch = request;
}

// Leaves the class alone, unlike `make_delimiter`, because these delimiters already belong to a
// finished fence.
void stretch_delimiter(std::optional<MathIrItem>& item, const StretchRequest& request) {
  if (!item) return;
  MathComponent* c = item->as_component();
  if (c && c->kind.kind() == MathIrKind::Kind::Glyph) c->kind.glyph().v_stretch = request;
}

// A comma or similar just before the closing delimiter keeps a thin space
// from it, as in running text.
void space_final_punctuation(InlineEntries& items) {
  // Walks back to the last entry that counts and looks no further. Testing before the decrement
  // ends the loop at 0 without wrapping, also for an empty list.
  for (size_t i = items.size(); i-- > 0;) {
    MathIrEntry& e = items[i];
    if (is_passed_over(e) || e.is_align_point() || e.is_linebreak()) continue;
    MathComponent* c = e.as_component();
    if (!c) return;
    if (c->kind.kind() == MathIrKind::Kind::Fenced && !c->cls) return;
    // Script sizes get no space, and an `rspace` already set is kept. The sixth is in em, so 2pt
    // at 12pt text.
    if (c->cls == MathClass::Punctuation &&
        (c->size == MathSize::Text || c->size == MathSize::Display) && !c->rspace)
      c->rspace = 1.0 / 6.0;
    return;
  }
}

MathIrItem fenced_component(const StyleChain& styles, SpanBits span,
                            std::unique_ptr<FencedItem> fenced) {
  fenced->from_lr = true;
  return make_component(styles, std::nullopt, span, MathIrKind(std::move(fenced)));
}

// A group over several lines becomes one segment per cell, all sharing the
// flattened cells; the markers between them let the enclosing run break and
// align where the group does.
void append_segments(MathResolveContext& ctx, InlineEntries& processed,
                     std::optional<MathIrItem> open, std::optional<MathIrItem> close,
                     const StyleChain& styles, SpanBits span) {
  // Shared by the segments, so it lives as long as one of them does. It is filled completely
  // before the first segment is made, because the number of cells decides which one is last.
  auto group = std::make_shared<FencedGroup>();
  group->styles = styles;
  std::vector<size_t> row_widths;
  std::span<MathIrEntry> all(processed.begin(), processed.size());
  size_t pos = 0;
  while (auto row = next_math_row(all, pos)) {
    MathItems cells = split_at_align_points(*row, styles);
    // The cells go into one flat list and `row_widths` keeps the shape: rows of 2 and 3 cells give
    // widths 2 and 3 and cells 0 to 4, so the second row starts at cell 2.
    row_widths.push_back(cells.size());
    for (MathIrItem& cell : cells) group->cells.push_back(std::move(cell));
  }
  uint32_t cell = 0;
  const uint32_t last = static_cast<uint32_t>(group->cells.size()) - 1;
  for (size_t r = 0; r < row_widths.size(); ++r) {
    if (r > 0) ctx.entries.push_back(MathIrEntry::linebreak());
    for (size_t c = 0; c < row_widths[r]; ++c, ++cell) {
      if (c > 0) ctx.entries.push_back(MathIrEntry::align_point());
      auto segment = std::make_unique<FencedItem>();
      // The first segment takes the opening delimiter and the last one the closing; each is moved
      // from once, as `cell` passes each number once.
      if (cell == 0 && open) segment->open.emplace(std::move(*open));
      if (cell == last && close) segment->close.emplace(std::move(*close));
      segment->group = group;
      segment->cell = cell;
      ctx.entries.emplace_back(fenced_component(styles, span, std::move(segment)));
    }
  }
}

}  // namespace

SourceResult<void> resolve_lr(MathResolveContext& ctx, const Value& elem,
                              const StyleChain& styles) {
  const LrElem& lr = static_cast<const LrElem&>(*elem.as_content().header);
  const Rel size = field_get_or_style<&LrElem::size>(lr, styles).value_or(Rel{{}, {1.0}});
  const Value* body = &lr.body.v;
  // An `lr` whose body is itself an `lr` of default size is looked through, one level deep, so the
  // outer size governs the inner delimiters.
  if (body->is(ValueKind::Content) && body->as_content().elem == &element_record<LrElem>()) {
    const LrElem& inner = static_cast<const LrElem&>(*body->as_content().header);
    if (is_default_size(field_get_or_style<&LrElem::size>(inner, styles).value_or(Rel{{}, {1.0}})))
      body = &inner.body.v;
  }

  const size_t from = ctx.entries.size();
  LW_TRY_VOID(resolve_math_ir(ctx, *body, styles));
  std::vector<MathIrEntry> entries = drain_entries(ctx, from);
  const StretchRequest request = delimiter_request(size, styles);

  // The body is already a single fence, such as a binomial. Its delimiters take this request and
  // no second fence is wrapped around it.
  if (entries.size() == 1 && entries[0].as_component() &&
      entries[0].as_component()->kind.kind() == MathIrKind::Kind::Fenced) {
    FencedItem& fenced = entries[0].as_component()->kind.fenced();
    stretch_delimiter(fenced.open, request);
    stretch_delimiter(fenced.close, request);
    ctx.entries.push_back(std::move(entries[0]));
    return {};
  }

  // With a tag, `(`, `x`, `)` and a tag, `begin` is 1 and `end` is 4, so the delimiters are found
  // at 1 and 3.
  size_t begin = 0, end = entries.size();
  while (begin < end && is_passed_over(entries[begin])) ++begin;
  while (end > begin && is_passed_over(entries[end - 1])) --end;

  std::optional<MathIrItem> open, close;
  // Entries passed over keep their place inside the body.
  std::vector<MathIrEntry> inside;
  inside.reserve(entries.size());
  // The entry count stands for "none", an index the loop below doesn't reach.
  size_t open_at = entries.size(), close_at = entries.size();
  if (begin < end && is_delimiter(entries[begin])) open_at = begin;
  // A lone delimiter counts as the opening one: with `begin` 0 and `end` 1 the test is 1 > 1 and
  // fails. It also keeps `end - 1` from being used on an empty range.
  if (end > begin + (open_at == begin) && is_delimiter(entries[end - 1])) close_at = end - 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == open_at) {
      open.emplace(std::move(entries[i]).take_item());
      make_delimiter(*open, MathClass::Opening, request);
    } else if (i == close_at) {
      close.emplace(std::move(entries[i]).take_item());
      make_delimiter(*close, MathClass::Closing, request);
    } else {
      // A `mid` at this level grows like the delimiters. One nested in another component isn't
      // reached.
      if (MathComponent* c = entries[i].as_component();
          c && c->kind.kind() == MathIrKind::Kind::Glyph &&
          c->kind.glyph().mid == MidState::Pending) {
        GlyphItem& g = c->kind.glyph();
        g.v_stretch = request;
        g.h_stretch = StretchRequest{};
        g.mid = MidState::Stretched;
      }
      inside.push_back(std::move(entries[i]));
    }
  }

  ProcessedRun run = process_math_run(inside, false);
  if (close) space_final_punctuation(run.items);
  if (run.linebreaks > 0) {
    append_segments(ctx, run.items, std::move(open), std::move(close), styles, elem.span());
    return {};
  }
  MathItems items;
  items.reserve(run.items.size());
  // Without a line break there are no rows to align, so align points are dropped here.
  for (MathIrEntry& e : run.items)
    if (e.is_item()) items.push_back(std::move(e).take_item());
  auto fenced = std::make_unique<FencedItem>();
  fenced->open = std::move(open);
  fenced->close = std::move(close);
  // A lone item is the body itself; several, or none, are wrapped in a run.
  if (items.size() == 1) fenced->body.emplace(std::move(items.front()));
  else fenced->body.emplace(make_component(styles, std::nullopt, kDetachedSpan, MathIrKind(std::move(items))));
  ctx.entries.emplace_back(fenced_component(styles, elem.span(), std::move(fenced)));
  return {};
}

}  // namespace orvel::library::math
