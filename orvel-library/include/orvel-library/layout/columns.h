// The columns element, which divides its container into equal columns for
// its body, and the column break.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"

namespace orvel::library {

class ColumnsElem : public ContentHeader {
 public:
  // PositiveInt is a plain struct that does not check its number, so code that fills this
  // directly, not through the cast, must keep it above zero itself.
  std::optional<PositiveInt> count;
  // The default is no fixed length plus a ratio of 0.04, so against a base of 500pt the gap is
  // 20pt.
  std::optional<Rel> gutter;
  // Not optional, unlike the other two fields: it is listed as Required, with no default to fall
  // back on.
  ContentValue body;

  static constexpr ElementInfo info{"columns", "Columns",
                                    "Separates a region into multiple equally sized columns.",
                                    "ColumnsElem", "layout/columns"};
  static auto fields() {
    return FieldList{
        PositionalSettable<&ColumnsElem::count>{"count", "The number of columns.",
                                                [] { return PositiveInt{2}; }},
        Settable<&ColumnsElem::gutter>{"gutter", "The size of the gutter space between each column.",
                                       [] { return Rel{{}, {0.04}}; }},
        Required<&ColumnsElem::body>{"body", "The content that should be layouted into the columns."},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

class ColbreakElem : public ContentHeader {
 public:
  // Unset reads as false, so a plain column break also takes effect in a column that is still
  // empty.
  std::optional<bool> weak;

  static constexpr ElementInfo info{"colbreak", "Column Break", "Forces a column break.",
                                    "ColbreakElem", "layout/columns"};
  static auto fields() {
    return FieldList{Settable<&ColbreakElem::weak>{
        "weak", "If `true`, the column break is skipped if the current column is already empty.",
        [] { return false; }}};
  }
};

// As with the box, each record needs one explicit instantiation in a source file.
extern template const ElementRecord& element_record<ColumnsElem>();
extern template const ElementRecord& element_record<ColbreakElem>();

}  // namespace orvel::library
