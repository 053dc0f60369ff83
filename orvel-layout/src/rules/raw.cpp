#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/text_elem.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

SourceResult<Value> paged_show_rule_raw(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& raw = as<lib::RawElem>(elem);
  // The element holds its lines as strings; each shows as plain text, the
  // lines apart by line breaks.
  lib::EcoVec<Value> items;
  for (const Value& line : raw.text.v.as_array()) {
    if (!line.is(lib::ValueKind::Str)) continue;
    if (!items.empty()) items.push_back(lib::shared_linebreak_content());
    items.push_back(lib::text_element_content(line.as_str()));
  }
  Value joined = lib::content_sequence(std::move(items));
  if (!lib::field_get_or_style<&lib::RawElem::block>(raw, styles).value_or(false)) return joined;
  Value aligned = lib::content_styled(
      std::move(joined), field_property<&lib::AlignElem::alignment>(
                             lib::Alignment::horizontal(lib::HorizontalAlignment::Start)));
  Value block = block_of_content(std::move(aligned));
  block.set_span(elem.span());
  return block;
}

}  // namespace orvel::layout
