// Citation groups and bibliographies: both show what the one generation of
// the document's works rendered for their location. References with a label
// column become a two-column grid, others hanging-indent or plain blocks.
#include "orvel-layout/grid/grid.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/bib/works_memo.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/grid/cell_grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/par.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/text_dir.h"
#include "bibliography_references.h"
#include "rule_support.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

lib::Location location_of(const Value& elem) {
  const auto& location = elem.as_content().header->location;
  // The location is the key this rule later looks its references up by, so a bibliography shown
  // without one stops here instead of failing in the lookup.
  support::expect(location.has_value(), "a shown bibliography has a location");
  return *location;
}

// The reference's location goes on its content, so citations' links land.
Value placed(Value content, lib::Location location) {
  // The caller's value may share its element with the entry that the works still hold, so the
  // element is made unique before its location is written. Writing to a shared element would
  // change the other holders too.
  lib::make_content_unique(content)->location = location;
  return content;
}

std::optional<Value> title_of(const Value& elem, StyleChain styles) {
  return lib::bibliography_title(as<lib::BibliographyElem>(elem), elem.span(), styles);
}

// Builds the grid the way a call from the language would: named arguments for the tracks and
// gutters, then the cells as positional arguments in reading order. The rows follow from the two
// auto columns, so the cells must be pushed strictly as label, reference, label, reference.
SourceResult<Value> references_grid(const Value& elem, EngineContext& engine, StyleChain styles,
                                    const lib::BibliographyReferences& refs) {
  lib::Args args(elem.span(), {});
  args.push_named(lib::Str("columns"), Value::array({Value::auto_(), Value::auto_()}), elem.span());
  // A Length is its absolute part followed by its em part, so this gutter is 0.65em and grows with
  // the text size.
  args.push_named(lib::Str("column-gutter"), Value::length(lib::Length{0, 0.65}), elem.span());
  args.push_named(lib::Str("row-gutter"), Value::length(chain_get<&lib::ParElem::spacing>(styles)), elem.span());
  for (const lib::ReferenceEntry& entry : refs.entries) {
    // An entry without a label still gets an empty cell. Entries labelled "[1]", none and "[3]"
    // thus push six cells for three rows; leaving the empty one out would move the second
    // reference into the label column and shift what follows.
    Value prefix = entry.prefix ? *entry.prefix : lib::empty_content();
    // In the grid the location sits on the label cell, even an empty one, and the reference cell
    // beside it gets none. A citation's link therefore lands at the start of the row.
    args.push_positional(lib::pdf_marker_list_item_label(placed(std::move(prefix), entry.location)),
                         elem.span());
    args.push_positional(lib::pdf_marker_bib_entry(entry.reference), elem.span());
  }
  LW_TRY(Value grid, lib::GridElem::construct(engine, args));
  grid.set_span(elem.span());
  // The block below passes this grid straight to lay_out_grid, so its cells have to be resolved
  // here, after the span is set and with the bibliography's styles.
  LW_TRY_VOID(lib::resolve_grid_elem(grid, engine, styles));
  return lib::pdf_marker_bibliography(true, block_of_multi(grid, lay_out_grid));
}

// Has no step that can fail, hence the plain Value where the grid form returns a SourceResult.
// With no label to carry it, the location goes on the reference itself.
Value references_blocks(const Value& elem, StyleChain styles, const lib::BibliographyReferences& refs) {
  lib::EcoVec<Value> blocks;
  blocks.reserve(refs.entries.size());
  for (const lib::ReferenceEntry& entry : refs.entries) {
    Value content = lib::pdf_marker_bib_entry(placed(entry.reference, entry.location));
    Value block;
    if (refs.hanging_indent) {
      // The negative spacing cancels the block's inset on the first line only: that line starts at
      // 1.5em - 1.5em = 0, while the lines after it start at 1.5em. Both amounts must change
      // together.
      lib::HElem back;
      back.amount = lib::Spacing::of_rel(rel_of(0, -1.5));
      Value body = lib::join_content(lib::make_content(std::move(back)), std::move(content));
      lib::BlockElem b;
      b.body = lib::BlockBody(lib::BlockContents(lib::ContentValue{std::move(body)}));
      // The inset follows the text direction, so a right-to-left bibliography hangs from the
      // right.
      b.inset = start_side_only(lib::text_dir_in(styles), rel_of(0, 1.5));
      block = lib::make_content(std::move(b));
    } else {
      block = block_of_content(std::move(content));
    }
    block.set_span(elem.span());
    blocks.push_back(std::move(block));
  }
  return lib::pdf_marker_bibliography(false, lib::content_sequence(std::move(blocks)));
}

}  // namespace

SourceResult<Value> paged_show_rule_cite_group(const Value& elem, EngineContext& engine, StyleChain) {
  // This local reference keeps the works alive while cite_group_realize reads them through the
  // bare pointer.
  lib::Rc<const lib::BibliographyWorks> works = lib::bibliography_works_memo(engine, elem.span());
  return lib::cite_group_realize(SourceResult<const lib::BibliographyWorks*>(works.get()), elem, elem.span());
}

SourceResult<Value> paged_show_rule_bibliography(const Value& elem, EngineContext& engine,
                                                 StyleChain styles) {
  lib::Location location = location_of(elem);
  lib::EcoVec<Value> parts;
  if (auto title = title_of(elem, styles)) parts.push_back(std::move(*title));
  // refs below points into these works, so this reference must be held until the references have
  // been shown.
  lib::Rc<const lib::BibliographyWorks> works = lib::bibliography_works_memo(engine, elem.span());
  LW_TRY(const lib::BibliographyReferences* refs,
         lib::lookup_bibliography_references(*works, location, elem.span()));
  LW_TRY(Value shown, show_bibliography_references(elem, engine, styles, *refs));
  parts.push_back(std::move(shown));
  return lib::content_sequence(std::move(parts));
}

SourceResult<Value> show_bibliography_references(const Value& elem, EngineContext& engine,
                                                 StyleChain styles,
                                                 const lib::BibliographyReferences& refs) {
  bool prefixed = false;
  // One label anywhere puts the whole list into the grid. An empty list has none and goes to the
  // block form, which then yields an empty sequence.
  for (const lib::ReferenceEntry& entry : refs.entries) prefixed = prefixed || entry.prefix.has_value();
  if (prefixed) return references_grid(elem, engine, styles, refs);
  return references_blocks(elem, styles, refs);
}

SourceResult<Value> paged_show_rule_csl_light(const Value& elem, EngineContext&, StyleChain) {
  return style_weight_delta(as<lib::CslLightElem>(elem).body.v, -100);
}

SourceResult<Value> paged_show_rule_csl_indent(const Value& elem, EngineContext&, StyleChain) {
  lib::PadElem pad;
  // Only the body is set; the padding on the four sides is left to the element's own defaults and
  // styles.
  pad.body = as<lib::CslIndentElem>(elem).body;
  return lib::make_content(std::move(pad));
}

}  // namespace orvel::layout
