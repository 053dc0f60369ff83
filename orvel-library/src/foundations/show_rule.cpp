#include "orvel-library/foundations/show_rule.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/model/terms.h"
#include "support/expect.h"

namespace orvel::library {

SourceResult<Value> apply_transformation(const Recipe& recipe, EngineContext& engine,
                                         CallContext& context, Value content) {
  Value out;
  if (recipe.transform.is(ValueKind::Styles)) {
    out = style_content(std::move(content), recipe.transform.as_styles());
  } else if (recipe.transform.is(ValueKind::Func)) {
    LW_TRY(Value v, call_func_with_value(recipe.transform, engine, context, std::move(content)));
    out = value_display(std::move(v));
  } else {
    out = recipe.transform;
  }
  if (out.is(ValueKind::Content) && out.span() == kDetachedSpan) out.set_span(recipe.span);
  return out;
}

void style_content_in_place(Value& content, Styles styles) {
  if (styles.empty()) return;
  content = style_content(std::move(content), std::move(styles));
}

void style_two_content_fields(Value& term_item, const Styles& styles) {
  if (styles.empty()) return;
  support::expect(term_item.as_content().elem == &element_record<TermItem>(), "a term item");
  auto& item = static_cast<TermItem&>(*make_content_unique(term_item));
  item.hash.clear();
  style_content_in_place(item.term.v, styles);
  style_content_in_place(item.description.v, styles);
}

void content_set_location(Value& content, Location location) {
  ContentHeader* h = make_content_unique(content);
  h->location = location;
  h->hash.clear();
}

}  // namespace orvel::library
