// Outlines: the title heading, then the tagged entries, one per listed
// element; each entry a link to its element around the indented prefix and
// inner content, read aloud as its number, quoted body and page.
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/link_current.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/page_word.h"
#include "orvel-library/text/smart_quotes.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/text_elem.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

SourceResult<Value> paged_show_rule_outline(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  lib::EcoVec<Value> parts;
  if (auto title = lib::outline_resolve_title(elem, elem.span(), styles))
    parts.push_back(std::move(*title));
  lib::OutlineCollection found = lib::outline_collect_entries(elem, engine, styles);
  lib::EcoVec<Value> entries;
  for (const Value& e : found.elements) {
    LW_TRY(lib::OutlineStep step, lib::outlinable_entry_of(found, e));
    if (step.included) entries.push_back(std::move(step.entry));
  }
  // Tagged even when empty, so the outline keeps its place in the tags.
  Value body = lib::content_sequence(std::move(entries));
  Value tagged = lib::pdf_marker_outline_body(body);
  tagged.set_span(body.span());
  parts.push_back(std::move(tagged));
  return lib::content_sequence(std::move(parts));
}

namespace {

std::string plain(const Value& content) {
  std::string out;
  lib::content_plain_text(content, out);
  return out;
}

// What a reader hears for an entry: `1.1 "Body" page 3`, in the double
// quotation marks of the text language.
std::string entry_alt(const std::optional<Value>& prefix, const Value& body, const Value& page,
                      const StyleChain& styles) {
  static const lib::SmartQuoteElem unset;
  lib::SmartQuotes quotes =
      lib::field_get_or_style<&lib::SmartQuoteElem::quotes>(unset, styles).value_or(lib::SmartQuotes::auto_());
  bool alternative =
      lib::field_get_or_style<&lib::SmartQuoteElem::alternative>(unset, styles).value_or(false);
  lib::SmartQuoteMarks marks = lib::select_smart_quotes(
      quotes.custom, lib::text_get<lib::Lang>(styles, lib::text_field::kLang, lib::Lang{}),
      lib::text_get<lib::OptRegion>(styles, lib::text_field::kRegion, lib::OptRegion{}),
      alternative);
  std::string alt = prefix ? plain(*prefix) : std::string();
  alt += ' ';
  alt += marks.double_open;
  alt += plain(body);
  alt += marks.double_close;
  alt += ' ';
  alt += lib::localized_page_word(styles);
  alt += ' ';
  alt += plain(page);
  return alt;
}

}  // namespace

SourceResult<Value> paged_show_rule_outline_entry(const Value& elem, EngineContext& engine,
                                                  StyleChain styles) {
  const auto& entry = as<lib::OutlineEntry>(elem);
  LW_TRY(std::optional<Value> prefix, lib::outline_entry_prefix(elem, engine, styles, elem.span()));
  LW_TRY(Value body, lib::outline_entry_body(elem, elem.span()));
  LW_TRY(Value page, lib::outline_entry_page(elem, engine, styles, elem.span()));
  std::string alt = entry_alt(prefix, body, page, styles);
  LW_TRY(Value inner, lib::outline_entry_inner(elem, engine, styles, elem.span()));
  Value line;
  if (entry.element.v.as_content().elem == &lib::element_record<lib::EquationElem>()) {
    // Equations stand unindented: their number and the rest side by side.
    line = block_of_content(
        lib::join_content(prefix ? std::move(*prefix) : lib::empty_content(), std::move(inner)));
    line.set_span(elem.span());
  } else {
    LW_TRY(line, lib::outline_entry_indented(elem, std::move(prefix), std::move(inner),
                                             lib::Length{0, 0.5}, engine, styles, elem.span()));
  }
  LW_TRY(lib::Location location, lib::outline_entry_location(elem, elem.span()));
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = location;
  return lib::link_marker_content(std::move(line), std::move(dest), lib::Str(alt));
}

}  // namespace orvel::layout
