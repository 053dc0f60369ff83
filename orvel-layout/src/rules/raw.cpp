/*
 * Turns a raw element into its lines joined by line breaks, inline as they are or wrapped in an
 * aligned block. Prepared lines are preferred, and the plain text is split only when there are
 * none.
 */
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-syntax/lexer.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

SourceResult<Value> paged_show_rule_raw(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& raw = as<lib::RawElem>(elem);
  // The highlighted lines (raw.line elements, shown through their own
  // rules), apart by line breaks; an element that was never prepared shows
  // its text's lines plainly.
  lib::EcoVec<Value> lines;
  if (raw.lines) {
    lines = raw.lines->v.as_array();
  } else {
    // Kept in a local because the loop below works on a view of this text.
    lib::Str text = raw.text.joined();
    for (std::string_view line : syntax::split_lines(text.view()))
      lines.push_back(lib::text_element_content(lib::Str(line)));
  }
  lib::EcoVec<Value> items;
  for (const Value& line : lines) {
    // Breaks go only between lines: three lines give five items, one line gives one, none gives an
    // empty sequence.
    if (!items.empty()) items.push_back(lib::shared_linebreak_content());
    items.push_back(line);
  }
  Value joined = lib::content_sequence(std::move(items));
  // Unset counts as inline, which skips alignment and block.
  if (!lib::field_get_or_style<&lib::RawElem::block>(raw, styles).value_or(false)) return joined;
  lib::Alignment align = *lib::field_get_or_style<&lib::RawElem::align>(raw, styles);
  // Alignment is set as a style on the content, not by wrapping it in an AlignElem.
  Value aligned =
      lib::content_styled(std::move(joined), field_property<&lib::AlignElem::alignment>(align));
  Value block = block_of_content(std::move(aligned));
  block.set_span(elem.span());
  return block;
}

}  // namespace orvel::layout
