// The debug text of an element with its kebab-case field names written as
// the internal snake_case names (`fill-rule` as `fill_rule`).
#pragma once

#include <string>

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template <class E>
std::string debug_with_internal_names(const ContentHeader& c) {
  std::string out = element_detail::debug<E>(c, std::make_index_sequence<element_detail::kFieldCount<E>>{});
  for (const FieldRecord& f : element_detail::fields<E>()) {
    if (f.name.find('-') == std::string_view::npos) continue;
    std::string from = std::string(f.name) + ": ";
    std::string to = from;
    for (char& ch : to) ch = ch == '-' ? '_' : ch;
    // Field names stand after "{ " or ", "; a value's own text never ends
    // in one followed by ": " at that depth.
    for (const char* lead : {"{ ", ", "}) {
      for (size_t at = 0; (at = out.find(lead + from, at)) != std::string::npos; at += to.size())
        out.replace(at + 2, from.size(), to);
    }
  }
  return out;
}

}  // namespace orvel::library
