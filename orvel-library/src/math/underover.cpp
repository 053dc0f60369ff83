/*
 * Reads the arguments of the BracketMark elements through one templated construct and set pair,
 * and instantiates the element records of the under and over marks.
 */
#include "orvel-library/math/underover.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/readers.h"

namespace orvel::library::math {

// The body is mandatory and taken first; the annotation is then looked for among the arguments
// that remain.
template <BracketMark K>
SourceResult<Value> BracketMarkElem<K>::construct(EngineContext&, Args& args) {
  BracketMarkElem e;
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  LW_TRY(e.annotation, find_positional_body(args));
  return make_content(std::move(e));
}

template <BracketMark K>
SourceResult<Styles> BracketMarkElem<K>::set(EngineContext&, Args& args) {
  LW_TRY(auto annotation, find_positional_body(args));
  Styles out;
  // Index 1 has to stay the annotation's field position. Without an annotation the style list is
  // empty.
  if (annotation)
    out.push_back(
        make_property(element_record<BracketMarkElem>(), 1, std::move(*annotation), args.span));
  return out;
}

}  // namespace orvel::library::math

namespace orvel::library {

// These sit outside the math namespace because an explicit instantiation must appear in a
// namespace enclosing its template.
template const ElementRecord& element_record<math::UnderlineElem>();
template const ElementRecord& element_record<math::OverlineElem>();
template const ElementRecord& element_record<math::UnderbraceElem>();
template const ElementRecord& element_record<math::OverbraceElem>();
template const ElementRecord& element_record<math::UnderbracketElem>();
template const ElementRecord& element_record<math::OverbracketElem>();
template const ElementRecord& element_record<math::UnderparenElem>();
template const ElementRecord& element_record<math::OverparenElem>();
template const ElementRecord& element_record<math::UndershellElem>();
template const ElementRecord& element_record<math::OvershellElem>();

}  // namespace orvel::library
