/*
 * Flattens an element's attributes into one line that tests can compare, in list order; an unset
 * list and an empty one both give the empty string.
 */
#pragma once

#include <string>

#include "orvel-library/html/html_elem.h"
#include "orvel-utils/pico.h"

namespace orvel::html::testing {

// An HTML element's attributes as `name=value` pairs, space-separated.
inline std::string attrs_text(const library::Value& content) {
  const library::HtmlElem& e = library::html_elem_of(content);
  std::string out;
  if (!e.attrs) return out;
  for (const library::HtmlAttr& a : e.attrs->list) {
    if (!out.empty()) out += ' ';
    out += std::string(orvel::utils::resolve_pico_string(a.name).as_str()) + "=" + std::string(a.value.view());
  }
  return out;
}

}  // namespace orvel::html::testing
