// Reading a side-file record whose "content" may be a whole document.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "lw-json/json.h"
#include "support/result.h"

namespace lw::store {

// Reads a record whose "content" may be a whole document: the value is
// moved into the record rather than copied by `from_json`.
template <class R, class FromJson>
support::Result<R, std::string> parse_record_with_content(std::string_view bytes,
                                                          FromJson from_json) {
  auto value = json::parse(bytes);
  if (!value) return support::err(value.error().text());
  json::Value content;
  auto it = value->is_object() ? value->find("content") : value->end();
  if (it != value->end()) std::swap(content, *it);  // leaves null, which any type accepts
  auto record = from_json(*value);
  if (record) record->content = std::move(content);
  return record;
}

}  // namespace lw::store
