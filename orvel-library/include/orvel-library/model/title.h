// The document's title element.
//
//   #set document(title: [The *Salt* Road])
//   #title()      // shows the document title, emphasis and all
//
// Contract: a title looks the way it does through its show styles alone,
// so set and show rules change it in every target; `resolve_title_body`
// never fails when the title has a body of its own.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/model/figure.h"  // Smart<ContentValue>

namespace orvel::library {

class TitleElem : public ContentHeader {
 public:
  std::optional<Smart<ContentValue>> body;

  static constexpr ElementInfo info{
      "title", "Title",
      "A document title.\n\nShould be used once per document, for its title: level-one "
      "headings are for the top-level sections. Further front matter, such as a list of "
      "authors, does not belong in its body. In HTML export it becomes an `h1` element, while "
      "level-one headings become `h2` elements.",
      "TitleElem", "model/title"};
  static auto fields() {
    return FieldList{PositionalSettable<&TitleElem::body>{
        "body", "The content of the title. When auto, the document's title.",
        [] { return Smart<ContentValue>::auto_(); }}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // The first positional argument that is auto, none, a string, a symbol
  // or content; other positional arguments stay for the caller to reject.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // Text size 1.7em, weight 700, block above 1.125em, below 0.75em, sticky.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
};
extern template const ElementRecord& element_record<TitleElem>();

// What a title shows: its own content; else a title set rule's content
// unless its own body is auto; else the document title as it was given.
// Fails with "document title was not set" and two hints, without a span.
HintedResult<Value> resolve_title_body(const std::optional<Smart<ContentValue>>& body,
                                       const StyleChain& styles);

}  // namespace orvel::library
