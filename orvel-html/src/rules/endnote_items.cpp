// The items of the endnote list, one per footnote that carries a note.
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/footnote.h"
#include "rule_helpers.h"
#include "support/expect.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

std::optional<Value> next_endnote_item(EndnoteItems& items) {
  while (items.next < items.footnotes.size()) {
    const Value& footnote = items.footnotes[items.next++];
    support::expect(footnote.as_content().elem == &lib::element_record<lib::FootnoteElem>(),
                    "the endnote query finds only footnotes");
    const auto& note = static_cast<const lib::FootnoteElem&>(*footnote.as_content().header);
    // A footnote that repeats another's number lists nothing of its own.
    if (note.body.is_reference()) continue;
    support::expect(note.location.has_value(), "a listed footnote has a location");
    Value item = html_elem_with(pico_constant("li"), std::nullopt, lib::footnote_entry_for(footnote));
    lib::make_content_unique(item)->location = lib::footnote_entry_location(*note.location);
    return item;
  }
  return std::nullopt;
}

}  // namespace orvel::html
