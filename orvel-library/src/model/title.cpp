/*
 * Constructs titles, turns set rules for them into styles, supplies their default look and decides
 * what a title shows. The constructor and the set rule share take_title_body, which tells a body
 * that was not given from an explicit auto. resolve_title_body depends on that difference when it
 * chooses between the title's own body, a set rule and the document title.
 */
#include "orvel-library/model/title.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/document.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<TitleElem>();

namespace {

// Removes the first positional argument that can be a body and casts it.
SourceResult<std::optional<Smart<ContentValue>>> take_title_body(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    const Arg& a = args.items[i];
    // Named arguments and values that cannot be a body are stepped over and stay in args.
    if (a.name || !Cast<Smart<ContentValue>>::accepts(a.value)) continue;
    // Removal changes the list that a refers into, so a is not used after this line and the loop
    // ends in either case below.
    Arg arg = args.items.remove(i);
    auto body = Cast<Smart<ContentValue>>::cast(std::move(arg.value));
    if (!body) return support::err(hinted_error_at(arg.value_span, std::move(body).error()));
    return std::optional<Smart<ContentValue>>(std::move(*body));
  }
  // Empty means that no body was given, which is not the same as a given auto.
  return std::optional<Smart<ContentValue>>();
}

}  // namespace

SourceResult<Value> TitleElem::construct(EngineContext&, Args& args) {
  TitleElem title;
  LW_TRY(title.body, take_title_body(args));
  return make_content(std::move(title));
}

SourceResult<Styles> TitleElem::set(EngineContext&, Args& args) {
  LW_TRY(std::optional<Smart<ContentValue>> body, take_title_body(args));
  Styles out;
  // Index 0 is the body field, the same index resolve_title_body looks up in the styles. Without a
  // body no property is made, so an outer set rule remains in force.
  if (body) out.push_back(make_property(element_record<TitleElem>(), 0, std::move(*body), args.span));
  return out;
}

Styles TitleElem::show_styles(const ContentRef&, const StyleChain&) {
  const ElementRecord& block = element_record<BlockElem>();
  auto spacing = [](double em) {
    return Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, em}, {}}));
  };
  Styles out;
  // The size is relative: 1.7em makes 17pt out of a surrounding 10pt.
  out.push_back(Style(text_property(text_field::kSize, TextSize{Length{0, 1.7}})));
  out.push_back(Style(text_property(text_field::kWeight, FontWeight{700})));
  out.push_back(make_property(block, field_index<BlockElem>("above"), spacing(1.125), kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("below"), spacing(0.75), kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("sticky"), true, kDetachedSpan));
  return out;
}

HintedResult<Value> resolve_title_body(const std::optional<Smart<ContentValue>>& body,
                                       const StyleChain& styles) {
  // A body given on the element itself comes before anything from the styles.
  if (body && body->custom) return body->custom->v;
  // An explicit auto passes over a title set rule for the document title.
  if (!body) {
    Smart<ContentValue> set = *element_detail::lookup<TitleElem, 0>(styles);
    // A set rule of auto has no custom content and falls through to the document title as well.
    if (set.custom) return set.custom->v;
  }
  OptionalText document =
      *element_detail::lookup<DocumentElem, element_detail::kIndexOf<&DocumentElem::title>>(styles);
  // A title that is not content counts as not set, and the error offers both ways to supply one.
  if (document.v.is(ValueKind::Content)) return document.v;
  HintedMessage m = hinted(Str("document title was not set"),
                           Str("set the title with `set document(title: [...])`"));
  m.push_back(Str("or provide an explicit body with `title[..]`"));
  return support::err(std::move(m));
}

}  // namespace orvel::library
