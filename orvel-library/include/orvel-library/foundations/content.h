// Content: the sequence and styled elements, the text and symbol elements
// the value model makes, and the operations that build, join, style and
// cast content.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

class SequenceElem : public ContentHeader {
 public:
  ContentList children;

  static constexpr ElementInfo info{"sequence", "Sequence", "A sequence of content.",
                                    "SequenceElem", "foundations/content/mod"};
  static auto fields() {
    return FieldList{Required<&SequenceElem::children>{"children", "The elements."}};
  }
  static std::string repr(const ContentHeader& c);
  static std::string debug(const ContentHeader& c);
};

class StyledElem : public ContentHeader {
 public:
  ContentValue child;
  ValueOf<ValueKind::Styles> styles;

  static constexpr ElementInfo info{"styled", "Styled", "Content alongside styles.", "StyledElem",
                                    "foundations/content/mod"};
  static auto fields() {
    return FieldList{Required<&StyledElem::child>{"child", "The content."},
                     Required<&StyledElem::styles>{"styles", "The styles."}};
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
  static std::string repr(const ContentHeader& c);
  static std::string debug(const ContentHeader& c);
};

// The text element (text/text_elem.h): its properties are read only where
// text is set, so its declaration stays out of this header.
class TextElem;

class SymbolElem : public ContentHeader {
 public:
  Str text;
  static constexpr ElementInfo info{"symbol", "Symbol", "A single character.", "SymbolElem",
                                    "foundations/symbol"};
  static auto fields() {
    return FieldList{Required<&SymbolElem::text>{"text", "The symbol's value."}};
  }
  static void plain_text(const ContentRef& c, std::string& out);
  // The text as a string or a symbol's text (text/symbol_elem.cpp).
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static std::string repr(const ContentHeader& c);
};

// The process-wide empty content (a sequence without children), made once.
const Value& empty_content();

bool is_sequence(const Value& content);
bool is_styled(const Value& content);

// Zero contents: the empty content; one: that content; more: a sequence.
Value content_sequence(EcoVec<Value> contents);
Value join_content(Value a, Value b);
void append_content(Value& held, Value other);
HintedResult<Value> value_to_content(Value v);
Value text_element_content(Str text);
Value symbol_element_content(std::string_view text);
// Applies a style list; a styled element takes the list in front of its own.
Value style_content(Value content, Styles styles);
// Applies one property, in front of the entries of a styled element.
Value content_styled(Value content, Property property);

extern template const ElementRecord& element_record<SequenceElem>();
extern template const ElementRecord& element_record<StyledElem>();
extern template const ElementRecord& element_record<TextElem>();
extern template const ElementRecord& element_record<SymbolElem>();

}  // namespace orvel::library
