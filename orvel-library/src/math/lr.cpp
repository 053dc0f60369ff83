/*
 * Builds math groups whose body is one joined sequence of content. The constructor joins its
 * positional arguments with commas, while wrap_in_delimiters puts a left and a right character
 * around a finished body.
 */
#include "orvel-library/math/lr.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

template const ElementRecord& element_record<math::LrElem>();
template const ElementRecord& element_record<math::MidElem>();

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

std::string utf8(char32_t c) {
  std::string out;
  utils::append_utf8(out, c);
  return out;
}

}  // namespace

SourceResult<Value> LrElem::construct(EngineContext&, Args& args) {
  LW_TRY(auto size, args.take_named<Rel>("size"));
  LW_TRY(auto parts, args.take_all_positional<ContentValue>());
  Value body = empty_content();
  for (size_t i = 0; i < parts.size(); ++i) {
    // The first part replaces the empty body and later ones follow a comma: the parts a, b and c
    // give "a,b,c", and no parts leave the body empty.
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

Value wrap_in_delimiters(Value body, char32_t left, char32_t right, std::optional<Rel> size) {
  // Read before body is moved into the parts, so that the new group can carry the span of what it
  // encloses.
  SpanBits span = body.span();
  EcoVec<Value> parts;
  parts.push_back(symbol_element_content(utf8(left)));
  parts.push_back(std::move(body));
  parts.push_back(symbol_element_content(utf8(right)));
  LrElem e;
  e.size = size;
  e.body = {content_sequence(std::move(parts))};
  Value group = make_content(std::move(e));
  group.set_span(span);
  return group;
}

}  // namespace orvel::library::math
