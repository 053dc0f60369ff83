/*
 * Builds LrElem content in two ways: from call arguments, and from a body with a delimiter
 * character on each side. Both end with a single body value and an optional size in the element.
 * The delimiters are part of that body, as symbols before and after the content, not separate
 * fields.
 */
#include "orvel-library/lr.h"

#include "orvel-library/content.h"

namespace orvel::library {

namespace {

// The lead byte carries the top bits and each following byte six more: U+27E8 becomes E2 9F A8.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

SourceResult<Value> LrElem::construct(EngineContext&, Args& args) {
  LW_TRY(auto size, args.take_named<Rel>("size"));
  LW_TRY(auto parts, args.take_all_positional<ContentValue>());
  Value body = empty_content();
  // The first part replaces the empty body without a comma, so a, b, c gives "a,b,c" and no parts
  // leave the body empty.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i == 0) {
      body = std::move(parts[i].v);
      continue;
    }
    body = join_content(std::move(body), symbol_element_content(","));
    body = join_content(std::move(body), std::move(parts[i].v));
  }
  LrElem e;
  e.size = size;
  e.body = {std::move(body)};
  return make_content(std::move(e));
}

SourceResult<Value> wrap_in_delimiters(Value body, char32_t left, char32_t right,
                                       std::optional<Rel> size) {
  EcoVec<Value> parts;
  parts.push_back(symbol_element_content(utf8(left)));
  parts.push_back(std::move(body));
  parts.push_back(symbol_element_content(utf8(right)));
  LrElem e;
  e.size = size;
  e.body = {content_sequence(std::move(parts))};
  return make_content(std::move(e));
}

}  // namespace orvel::library
