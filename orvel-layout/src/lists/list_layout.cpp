// The settings of a bullet list or an enumeration turned into the pairs of
// marker and body that the item layout places.
#include <cmath>

#include "orvel-layout/lists/lists.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-library/text/text_elem.h"
#include "../rules/rule_support.h"

namespace orvel::layout {

using namespace library;
using rules::as;
using rules::chain_get;
using rules::field_property;

namespace {

// Picks the distance between items. A custom spacing wins. With auto or nothing set, a tight list
// takes the paragraph's leading, so its items sit as close as lines of one paragraph, and a loose
// one takes the paragraph spacing. The template parameters name the element's own tight and
// spacing fields, which lets bullet lists and enumerations share one rule.
template <auto Tight, auto Spacing, class E>
Length list_gutter(const E& elem, const StyleChain& styles) {
  Smart<Length> spacing = field_get_or_style<Spacing>(elem, styles).value_or(Smart<Length>::auto_());
  if (spacing.custom) return *spacing.custom;
  // Tight counts as true when neither the element nor the styles set it, the same default the two
  // layout functions below use. The two must agree, or the gutter and the paragraph breaks in the
  // bodies would follow different modes.
  bool tight = field_get_or_style<Tight>(elem, styles).value_or(true);
  return tight ? chain_get<&ParElem::leading>(styles) : chain_get<&ParElem::spacing>(styles);
}

// Turns an optional length into a plain number. An unset length counts as zero, and a NaN from the
// resolution becomes 0, so it can't spread into the positions of the items.
double resolved(const std::optional<Length>& l, const StyleChain& styles) {
  double v = resolve_length(l.value_or(Length{}), styles);
  return std::isnan(v) ? 0 : v;
}

// A loose item gets a paragraph break after its body, while a tight body passes through as it is.
// The nesting property is styled onto the body and not onto the marker, so it reaches lists nested
// in the item but leaves this item's own label alone.
Value item_body(const Value& body, bool tight, Property nesting) {
  Value b = tight ? body : join_content(body, shared_parbreak_content());
  return pdf_marker_list_item_body(content_styled(std::move(b), std::move(nesting)));
}

ListItemsConfig config_for(SpanBits span, Length gutter, double indent, double body_indent,
                           Alignment align, const StyleChain& styles) {
  ListItemsConfig config;
  config.span = span;
  config.gutter = gutter;
  config.indent = indent;
  config.body_indent = body_indent;
  // The baselines of marker and body are lined up only if the alignment has no vertical part. The
  // default, a bare horizontal end, therefore gives true, while an alignment that also names a
  // vertical position gives false.
  config.baseline_aligned = !align.y().has_value();
  config.rtl = text_dir_in(styles) == Dir::Rtl;
  return config;
}

}  // namespace

// Resolves the bullet once, at the depth the styles give for this list, and pairs that one label
// with each child's body. The depth property goes onto the bodies, so a nested list that reads its
// depth from the styles can choose another marker.
SourceResult<FrameList> lay_out_list(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions) {
  const auto& list = as<ListElem>(elem.v);
  const bool tight = field_get_or_style<&ListElem::tight>(list, styles).value_or(true);
  const Alignment align = field_get_or_style<&ListElem::marker_align>(list, styles)
                              .value_or(Alignment::horizontal(HorizontalAlignment::End));
  const BulletMarker marker_setting =
      field_get_or_style<&ListElem::marker>(list, styles).value_or(default_bullet_marker());
  // A failure here ends the layout before an item is built.
  LW_TRY(Value marker, resolve_bullet_marker(marker_setting, list_depth_in(styles), engine, styles,
                                             elem.v.span()));
  // The alignment is styled onto the marker before it is wrapped as a label, so the marker tag
  // encloses the aligned content.
  marker = content_styled(std::move(marker), field_property<&AlignElem::alignment>(align));

  // Every item's label is one content: the item layout then knows the
  // markers alike without comparing them.
  const Value label = pdf_marker_list_item_label(marker);
  std::vector<ListItemPair> items;
  for (const Value& child : list.children.items) {
    const Value& body = as<ListItem>(child).body.v;
    items.push_back({ContentValue{label},
                     ContentValue{item_body(body, tight, list_depth_property(1))}});
  }
  ListItemsConfig config = config_for(
      elem.v.span(), list_gutter<&ListElem::tight, &ListElem::spacing>(list, styles),
      resolved(field_get_or_style<&ListElem::indent>(list, styles), styles),
      resolved(field_get_or_style<&ListElem::body_indent>(list, styles), styles), align, styles);
  return lay_out_list_items(config, items, engine, locator, styles, regions);
}

// Works like the bullet list, but each item needs a label of its own. The numbers are settled for
// the whole list first, because an item's number can depend on the start, the direction and the
// numbers set on other items. Labels are built after that.
SourceResult<FrameList> lay_out_enum(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions) {
  const auto& list = as<EnumElem>(elem.v);
  const bool tight = field_get_or_style<&EnumElem::tight>(list, styles).value_or(true);
  const bool full = field_get_or_style<&EnumElem::full>(list, styles).value_or(false);
  const bool reversed = field_get_or_style<&EnumElem::reversed>(list, styles).value_or(false);
  const Numbering numbering =
      field_get_or_style<&EnumElem::numbering>(list, styles).value_or(default_enum_numbering());
  const EnumNumber start =
      field_get_or_style<&EnumElem::start>(list, styles).value_or(EnumNumber::auto_());
  const Alignment align = field_get_or_style<&EnumElem::number_align>(list, styles)
                              .value_or(Alignment::horizontal(HorizontalAlignment::End));
  // The numbers of the enclosing enumerations, read from the styles. They are handed to each label
  // along with the item's own number and the full setting.
  const std::vector<uint64_t> parents = enum_parents_in(styles);

  // One entry per child in child order, auto where an item sets no number. The loop below indexes
  // the resulting numbers by child, so this list must not skip any.
  std::vector<EnumNumber> own;
  for (const Value& child : list.children.items)
    own.push_back(field_get_or_style<&EnumItem::number>(as<EnumItem>(child), styles)
                      .value_or(EnumNumber::auto_()));
  const std::vector<uint64_t> numbers = enum_item_numbers(start, reversed, own);

  std::vector<ListItemPair> items;
  for (size_t i = 0; i < list.children.items.size(); ++i) {
    const Value& child = list.children.items[i];
    LW_TRY(Value label,
           enum_item_label(numbering, full, parents, numbers[i], engine, styles, child.span()));
    label = content_styled(std::move(label), field_property<&AlignElem::alignment>(align));
    // Overhang is switched off for the label, and this has to happen before the label is moved
    // into its marker tag.
    label = content_styled(std::move(label), text_property(text_field::kOverhang, false));
    const Value& body = as<EnumItem>(child).body.v;
    // The item's number travels down with its body as a parent number, which is where a nested
    // enumeration finds it through enum_parents_in.
    items.push_back({ContentValue{pdf_marker_list_item_label(std::move(label))},
                     ContentValue{item_body(body, tight, enum_parents_property(numbers[i]))}});
  }
  ListItemsConfig config = config_for(
      elem.v.span(), list_gutter<&EnumElem::tight, &EnumElem::spacing>(list, styles),
      resolved(field_get_or_style<&EnumElem::indent>(list, styles), styles),
      resolved(field_get_or_style<&EnumElem::body_indent>(list, styles), styles), align, styles);
  return lay_out_list_items(config, items, engine, locator, styles, regions);
}

}  // namespace orvel::layout
