/*
 * Wraps content into the blocks, inline elements, padding and styles that show rules return as
 * their result. The block and inline helpers either take finished content or pair an element with
 * a layout routine that runs later, when the wrapper is laid out. Two helpers keep their last
 * result per thread, because documents tend to ask for the same one repeatedly. The remaining ones
 * turn optional settings into complete ones, with an unset value standing for auto, zero or no
 * change.
 */
#include "orvel-layout/rules/building_blocks.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/text_elem.h"
#include "rule_support.h"
#include "support/expect.h"

namespace orvel::layout {

using library::ContentValue;

Value block_of_content(Value body) {
  library::BlockElem block;
  block.body = library::BlockBody(library::BlockContents(ContentValue{std::move(body)}));
  return library::make_content(std::move(block));
}

// The element travels inside the block together with the routine, so the routine can read its
// fields at layout time. The same holds for the multi and inline variants below.
Value block_of_single(const Value& elem, library::BlockSingleFn f) {
  return library::block_with_single_layouter(ContentValue{elem}, f);
}

Value block_of_multi(const Value& elem, library::BlockMultiFn f) {
  return library::block_with_multi_layouter(ContentValue{elem}, f);
}

Value inline_of(const Value& elem, library::InlineRoutine f) {
  return library::make_inline_content(library::InlineCallback{ContentValue{elem}, f});
}

Value style_weight_delta(Value content, int64_t delta) {
  // Strong text asks for one delta over and over: its property is made once
  // and shared, per thread so that threads do not contend for its count.
  thread_local int64_t made_for = 0;
  thread_local library::Property made;
  // The empty property has to be tested as well: made_for starts at 0, so a first call with a
  // delta of 0 would otherwise match and apply a property that was never made.
  if (!made.value || made_for != delta) {
    made = library::text_property(library::text_field::kWeightDelta, library::WeightDelta{delta});
    made_for = delta;
  }
  // The property is passed without a move, since the cache must still hold it for the next call.
  return library::content_styled(std::move(content), made);
}

Value style_script_shift(const library::StyleChain& styles, Value body, bool typographic,
                         std::optional<library::Length> baseline,
                         std::optional<library::Length> size, library::ShiftKind kind) {
  // No size means auto, which is not the same as a size of zero.
  library::SmartTextSize smart_size =
      size ? library::SmartTextSize::of(library::TextSize{*size}) : library::SmartTextSize::auto_();
  library::ShiftSettings settings =
      library::shift_settings(typographic, library::DecoOffset{baseline}, smart_size, kind,
                              library::text_size_in(styles));
  return library::apply_script_shift(std::move(body), settings);
}

namespace {

bool rel_is_zero(const library::OptRel& side) {
  if (!side.v) return true;
  const library::Rel& r = *side.v;
  // NaN compares unequal to everything, so without this check it would pass as a real, nonzero
  // inset and reach the padding.
  support::expect(!std::isnan(r.len.abs) && !std::isnan(r.len.em) && !std::isnan(r.ratio.v),
                  "float is NaN");
  // The parts are tested one by one, not as a sum: 10pt - 1em counts as nonzero although it
  // cancels out at a text size of 10pt.
  return r.len.abs == 0 && r.len.em == 0 && r.ratio.v == 0;
}

}  // namespace

Value show_cell_content(Value body, const std::optional<library::SidesRel>& inset,
                        std::optional<library::Alignment> align) {
  library::SidesRel sides = inset.value_or(library::SidesRel{});
  // Without any real inset the body is left unwrapped, so most plain cells do not carry an extra
  // pad element.
  if (!(rel_is_zero(sides.left) && rel_is_zero(sides.top) && rel_is_zero(sides.right) &&
        rel_is_zero(sides.bottom))) {
    auto fixed = [](const library::OptRel& s) { return s.v.value_or(library::Rel{}); };
    library::PadElem pad;
    pad.left = fixed(sides.left);
    pad.top = fixed(sides.top);
    pad.right = fixed(sides.right);
    pad.bottom = fixed(sides.bottom);
    pad.body = ContentValue{std::move(body)};
    body = library::make_content(std::move(pad));
  }
  // The alignment is applied after the padding and so encloses it; content inside the pad inherits
  // it through the styles.
  if (align)
    body = library::content_styled(std::move(body),
                                   rules::field_property<&library::AlignElem::alignment>(*align));
  return body;
}

// Appends to the string and leaves what it already holds in place.
void target_display_name(library::Target target, std::string& out) {
  switch (target) {
    case library::Target::Paged:
      out += "Paged";
      return;
    case library::Target::Html:
      out += "Html";
      return;
    case library::Target::Bundle:
      out += "Bundle";
      return;
  }
}

namespace rules {

Value attached_spacing(library::Length amount) {
  // Every tight list of a document attaches the same leading: the spacing
  // is made once and shared, per thread.
  thread_local std::optional<library::Length> made_for;
  // Holds a single entry: a call with another amount replaces it, so alternating between two
  // amounts builds the spacing anew each time.
  thread_local Value made;
  // Compared bit for bit, so that -0pt keeps its own sign.
  if (made_for && std::memcmp(&*made_for, &amount, sizeof amount) == 0) return made;
  library::VElem v;
  v.amount = library::Spacing::of_rel(library::Rel{amount, {}});
  v.weak = true;
  v.attach = true;
  made = library::make_content(std::move(v));
  made_for = amount;
  return made;
}

// Sets one side and leaves the other three unset rather than zero. With right-to-left text and
// 1.5em, for example, only the right side becomes 1.5em.
library::SidesRel start_side_only(library::Dir dir, library::Rel v) {
  library::SidesRel sides;
  library::OptRel set{v};
  switch (library::dir_start_side(dir)) {
    case library::Side::Left:
      sides.left = set;
      break;
    case library::Side::Top:
      sides.top = set;
      break;
    case library::Side::Right:
      sides.right = set;
      break;
    case library::Side::Bottom:
      sides.bottom = set;
      break;
  }
  return sides;
}

}  // namespace rules
}  // namespace orvel::layout
