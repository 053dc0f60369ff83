// The document information filled from set rules; the rest of realization
// lives in orvel-realize.
#include "orvel-library/foundations/realization.h"

#include <string>
#include <type_traits>

#include "orvel-library/foundations/element.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

static_assert(std::is_trivially_destructible_v<StyleChain>,
              "the arena never destroys the chains it stores");

namespace {

// The document element's record, found through the properties themselves:
// the chain can only hold document properties once that element exists.
const ElementRecord* document_record_in(const StyleChain& chain) {
  // The walk goes from the given link outward and stops at the first property whose element is
  // named document; entries that hold no property are passed over.
  for (const StyleChain* link = &chain; link; link = link->outer())
    for (size_t i = 0; i < link->size(); ++i)
      if (const Property* p = link->begin()[i].property(); p && p->element->name == "document")
        return p->element;
  return nullptr;
}

bool chain_holds(const StyleChain& chain, const ElementRecord* element, uint8_t field) {
  bool found = false;
  chain.for_each_match(element, field, [&](const PropertyValue&) {
    found = true;
    return false;
  });
  return found;
}

// Content without any text still gives an empty string, while a value that is not content gives no
// value at all.
std::optional<Str> optional_plain_text(const Value& v) {
  if (!v.is(ValueKind::Content)) return std::nullopt;
  std::string text;
  content_plain_text(v, text);
  return Str(text);
}

// A lone string becomes a list of one. In an array the members that are not strings are dropped,
// and any other kind gives an empty list.
std::vector<Str> string_list(const Value& v) {
  std::vector<Str> out;
  if (v.is(ValueKind::Str)) out.push_back(v.as_str());
  if (v.is(ValueKind::Array))
    for (const Value& item : v.as_array())
      if (item.is(ValueKind::Str)) out.push_back(item.as_str());
  return out;
}

}  // namespace

// Each field is written only if the chain sets it, so what info held before survives for the rest;
// without a document record nothing changes.
void document_info_from_styles(DocumentInfo& info, const StyleChain& chain) {
  const ElementRecord* document = document_record_in(chain);
  if (!document) return;
  auto read = [&](std::string_view name) -> std::optional<Value> {
    if (!document->field_id) return std::nullopt;
    std::optional<uint8_t> id = document->field_id(name);
    // The id is checked against the field table before it is used as an index, and chain_holds
    // keeps an unset field from overwriting info.
    if (!id || *id >= document->fields.size() || !chain_holds(chain, document, *id))
      return std::nullopt;
    return document->fields[*id].get_from_styles(chain);
  };
  if (auto v = read("title")) info.title = optional_plain_text(*v);
  if (auto v = read("author")) info.author = string_list(*v);
  if (auto v = read("description")) info.description = optional_plain_text(*v);
  if (auto v = read("keywords")) info.keywords = string_list(*v);
  if (auto v = read("date")) {
    if (v->is(ValueKind::Datetime)) {
      info.date_kind = DocumentInfo::DateKind::Given;
      info.date = v->as_datetime();
    } else {
      // None asks for no date, and every other value that is not a datetime counts as automatic.
      info.date_kind =
          v->is(ValueKind::None) ? DocumentInfo::DateKind::None : DocumentInfo::DateKind::Auto;
    }
  }
}

void document_info_fill_locale(DocumentInfo& info, const StyleChain& chain) {
  // A locale already present wins over the styles.
  if (info.locale) return;
  const Lang* lang = text_property_in<Lang>(chain, text_field::kLang);
  const OptRegion* region = text_property_in<OptRegion>(chain, text_field::kRegion);
  if (!lang && !region) return;
  // One of the two is enough; the missing half is filled with its default-constructed value.
  info.locale = Locale{lang ? *lang : Lang{}, region ? *region : OptRegion{}};
}

}  // namespace orvel::library
