// The grids of mathematics: column vectors, case distinctions and
// matrices, each drawn between a pair of delimiters.
//
// The elements only gather their arguments and keep their settings; the
// grid itself is built when an equation is resolved. A vector's and a
// case distinction's positional arguments are their children, one cell
// each. A matrix takes one array per row (the math call syntax makes one
// of every semicolon-separated group), or, with no array among its
// arguments, one row of them all; shorter rows are padded at the end with
// the empty content, so every row is as wide as the widest. Its `gap` is a
// shorthand for `row-gap` and `column-gap` that is never stored: either of
// those given wins over it whatever the order, and a set rule stores the
// two properties. A matrix whose padded grid would exceed the grid cap of
// `kMaxGridPositions` cells fails with "matrix has too many cells" before
// any cell is made. `augment` folds over the set rules (augment.h). All
// three are math-only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/math/augment.h"
#include "orvel-library/math/delimiter_pair.h"
#include "orvel-library/model/par_line.h"

namespace orvel::library::math {

// One row of a matrix, its cells in order.
struct MatRow {
  std::vector<ContentValue> cells;
};

// The default delimiters: parentheses, and a brace for case distinctions.
inline DelimiterPair parens() { return {Delimiter::of(U'('), Delimiter::of(U')')}; }
inline DelimiterPair braces() { return {Delimiter::of(U'{'), Delimiter::of(U'}')}; }
// `em` of the font size, nothing relative.
inline Rel em_gap(double em) { return Rel{Length{0, em}, {}}; }

}  // namespace orvel::library::math

namespace orvel::library {

template <>
struct Cast<math::MatRow> {
  static CastInfo describe() { return CastInfo::of(ValueKind::Array); }
};
// An array of the row's content; debug text "[[1], [2]]".
template <>
struct FieldType<math::MatRow> {
  static Value to_value(const math::MatRow& row);
  static void hash(DynHasher& h, const math::MatRow& row);
  static bool eq(const math::MatRow& a, const math::MatRow& b);
  static std::string debug(const math::MatRow& row);
};

}  // namespace orvel::library

namespace orvel::library::math {

class VecElem : public ContentHeader {
 public:
  DelimiterField delim;
  std::optional<HorizontalAlignment> align;
  std::optional<Rel> gap;
  std::vector<ContentValue> children;

  static constexpr ElementInfo info{
      "vec", "Vector",
      "A column vector.\n\nContent in the vector's elements can be aligned with the `align` "
      "parameter or with the `&` symbol.",
      "VecElem", "math/matrix"};
  static auto fields() {
    using E = VecElem;
    return FieldList{
        Settable<&E::delim>{"delim",
                            "The delimiters around the grid: one opening character, whose "
                            "partner closes, or an array of the two, either of which may be "
                            "`{none}`.",
                            &parens},
        Settable<&E::align>{"align", "How each element sits in the column.",
                            [] { return HorizontalAlignment::Center; }},
        Settable<&E::gap>{"gap", "The gap between elements.", [] { return em_gap(0.2); }},
        VariadicField<&E::children>{"children", "The elements of the vector."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // The named settings, then every positional argument as content; the
  // first failing cast ends construction.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

class CasesElem : public ContentHeader {
 public:
  DelimiterField delim;
  std::optional<bool> reverse;
  std::optional<Rel> gap;
  std::vector<ContentValue> children;

  static constexpr ElementInfo info{
      "cases", "Cases",
      "A case distinction.\n\nContent across different branches can be aligned with the `&` "
      "symbol.",
      "CasesElem", "math/matrix"};
  static auto fields() {
    using E = CasesElem;
    return FieldList{
        Settable<&E::delim>{"delim",
                            "The delimiters around the branches: one opening character, whose "
                            "partner closes, or an array of the two, either of which may be "
                            "`{none}`. Only one of the two is drawn, as `reverse` decides.",
                            &braces},
        Settable<&E::reverse>{"reverse", "Whether the direction of cases should be reversed.",
                              [] { return false; }},
        Settable<&E::gap>{"gap", "The gap between branches.", [] { return em_gap(0.2); }},
        VariadicField<&E::children>{"children", "The branches of the case distinction."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // As the vector's.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

class MatElem : public ContentHeader {
 public:
  DelimiterField delim;
  std::optional<HorizontalAlignment> align;
  std::optional<std::optional<Augment>> augment;
  std::optional<Rel> row_gap;
  std::optional<Rel> column_gap;
  std::vector<MatRow> rows;

  static constexpr ElementInfo info{
      "mat", "Matrix",
      "A matrix.\n\nThe elements of a row should be separated by commas, while the rows "
      "themselves should be separated by semicolons. Each semicolon-separated group reaches "
      "the matrix as one array, so a call written in code passes one array per row.",
      "MatElem", "math/matrix"};
  static auto fields() {
    using E = MatElem;
    return FieldList{
        Settable<&E::delim>{"delim",
                            "The delimiters around the grid: one opening character, whose "
                            "partner closes, or an array of the two, either of which may be "
                            "`{none}`.",
                            &parens},
        Settable<&E::align>{"align", "How each cell sits in its column.",
                            [] { return HorizontalAlignment::Center; }},
        Settable<&E::augment>{
            "augment",
            "Lines drawn inside the matrix.\n\n`{none}` draws none. An integer draws one "
            "vertical line after that column, counted from the end when negative. A dictionary "
            "may give `hline` (lines after these rows), `vline` (lines after these columns), "
            "each an integer or an array of integers, and `stroke`; with an `{auto}` stroke "
            "the lines are 0.05em thick with square caps.",
            [] { return std::optional<Augment>(); }, &fold_augment},
        External<E, Rel>{"gap",
                         "The gap between rows and between columns alike: a shorthand for "
                         "`row-gap` and `column-gap`, either of which wins when given.",
                         [] { return Rel{}; }},
        Settable<&E::row_gap>{"row-gap", "The gap between rows.", [] { return em_gap(0.2); }},
        Settable<&E::column_gap>{"column-gap", "The gap between columns.",
                                 [] { return em_gap(0.5); }},
        VariadicField<&E::rows>{
            "rows",
            "The rows, each an array of cells.\n\nArguments that are no arrays at all make "
            "one row."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // Every field but `gap` (3), which is a shorthand alone.
  static std::optional<uint8_t> field_id(std::string_view name);
  // The named settings, `gap` filling what `row-gap` and `column-gap`
  // leave, then the rows.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // One property per field given, `gap` making both gaps.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

// Every positional argument removed and cast to content in order; the
// first failing cast at its value's span.
SourceResult<std::vector<ContentValue>> take_all_positional_content(Args& args);

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::VecElem>();
extern template const ElementRecord& element_record<math::CasesElem>();
extern template const ElementRecord& element_record<math::MatElem>();

}  // namespace orvel::library
