// The inline element: an inline-level container whose items a layout
// routine produces, so that content with a layout of its own (an inline
// equation) sits in a paragraph and may break across lines. Only the
// engine's own rules make it: it has no fields, no name in the library, and
// a call of its constructor fails.
#pragma once

#include <string>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

// What the paragraph layout hands the routine and what it gets back belong
// to the inline layout.
struct InlineLayoutContext;
struct InlineItems;
using InlineRoutine = SourceResult<InlineItems> (*)(const Value& captured, EngineContext& engine,
                                                    InlineLayoutContext& context);

struct InlineCallback {
  ContentValue captured;  // the content the routine lays out
  InlineRoutine f = nullptr;
};

class InlineElem : public ContentHeader {
 public:
  InlineCallback body;  // internal: no field reaches it

  static constexpr ElementInfo info{"inline", "Inline",
                                    "An inline-level container that lays out its content with "
                                    "a routine of its own.",
                                    "InlineElem", "layout/container"};
  static auto fields() { return FieldList{}; }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
};

extern template const ElementRecord& element_record<InlineElem>();

Value make_inline_content(InlineCallback body);

}  // namespace orvel::library
