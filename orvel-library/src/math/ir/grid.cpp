/*
 * Turns matrix, vector and cases elements into fenced tables in the math IR. resolve_grid picks a
 * resolver by element record; that resolver borrows the cells as rows of value pointers, gathers
 * gaps, alignment and alternation into GridSettings, and has resolve_cells build the table.
 * fence_item then resolves the delimiters and appends the result to ctx.entries. Fields come from
 * the element or its styles, with a default when neither sets them. An error returns early, before
 * the fence is appended.
 */
#include "orvel-library/math/ir/grid.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "compound.h"
#include "orvel-library/foundations/resolve_alignment.h"
#include "orvel-library/math/ir/multiline.h"
#include "orvel-library/math/matrix.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/utf8.h"

namespace orvel::library::math {

namespace {

constexpr uint8_t kAlignStart = 0, kAlignCenter = 1, kAlignEnd = 2;
// These codes are copied unchanged into the table's alternation field: matrices and vectors use
// the right mode, cases uses none.
constexpr uint8_t kAlternateNone = 0, kAlternateRight = 2;

ResolvedRel resolve_rel(const Rel& r, const StyleChain& styles) {
  double em = 0;
  // The em part scales with the text size in force: 0.5em at size 10 plus 2 absolute gives 7. A
  // product that is not finite counts as 0, so the absolute part stands alone.
  if (r.len.em != 0) {
    em = r.len.em * text_size_in(styles);
    if (!std::isfinite(em)) em = 0;
  }
  double abs = r.len.abs + em;
  // An infinite absolute length passes through; NaN alone is replaced.
  if (std::isnan(abs)) abs = 0;
  return {r.ratio.v, abs};
}

// Start and end follow the text direction; left and right are fixed. The
// grid keeps the fixed alignment as its code.
static_assert(kAlignStart == static_cast<uint8_t>(FixedAlignment::Start) &&
              kAlignCenter == static_cast<uint8_t>(FixedAlignment::Center) &&
              kAlignEnd == static_cast<uint8_t>(FixedAlignment::End));
uint8_t horizontal_alignment_code(HorizontalAlignment a, const StyleChain& styles) {
  return static_cast<uint8_t>(resolve_alignment_by_dir(Alignment::horizontal(a), styles).x);
}

// Accepted when -count <= offset <= count. Compared without negating the
// offset, whose magnitude may not exist as an integer.
bool offset_fits(int64_t offset, size_t count) {
  const int64_t n = static_cast<int64_t>(count);
  return offset >= -n && offset <= n;
}

// Checks the line offsets against the grid size, then copies both lists as they are, so negative
// offsets reach the table still negative. With 3 rows, -3 to 3 pass and 4 is an error. The first
// bad offset ends the work, and horizontal ones are checked first.
SourceResult<std::shared_ptr<const ResolvedAugment>> resolve_augment(
    const Augment& augment, size_t rows, size_t columns, const StyleChain& styles, SpanBits span) {
  auto out = std::make_shared<ResolvedAugment>();
  if (augment.stroke.custom) out->stroke = Smart<AbsStroke>::of(resolve_stroke(*augment.stroke.custom, styles));
  for (int64_t offset : augment.hline) {
    if (!offset_fits(offset, rows))
      return support::err(error_at(
          span, Str("cannot draw a horizontal line at offset " + std::to_string(offset) +
                    " in a matrix with " + std::to_string(rows) + " rows")));
  }
  for (int64_t offset : augment.vline) {
    if (!offset_fits(offset, columns))
      return support::err(error_at(
          span, Str("cannot draw a vertical line at offset " + std::to_string(offset) +
                    " in a matrix with " + std::to_string(columns) + " columns")));
  }
  out->hline = augment.hline;
  out->vline = augment.vline;
  return std::shared_ptr<const ResolvedAugment>(std::move(out));
}

// Makes one single-cell row per child. The pointers borrow from children, so that list must
// outlive the grid and stay unchanged meanwhile.
std::vector<std::vector<const Value*>> column_grid(const std::vector<ContentValue>& children) {
  std::vector<std::vector<const Value*>> grid;
  grid.reserve(children.size());
  for (const ContentValue& child : children) grid.push_back({&child.v});
  return grid;
}

SourceResult<void> resolve_mat(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles) {
  const MatElem& mat = static_cast<const MatElem&>(*elem.as_content().header);
  std::vector<std::vector<const Value*>> grid;
  grid.reserve(mat.rows.size());
  for (const MatRow& row : mat.rows) {
    std::vector<const Value*>& cells = grid.emplace_back();
    cells.reserve(row.cells.size());
    for (const ContentValue& cell : row.cells) cells.push_back(&cell.v);
  }
  // The first row sets the column count that vertical lines are checked against; resolve_cells
  // later expects the other rows to match it. With no rows the count is 0, and 0 is then the one
  // offset that passes.
  const size_t columns = grid.empty() ? 0 : grid.front().size();

  GridSettings settings;
  // The field may be unset, or set to no augmentation. value_or folds both cases into an empty
  // augment, and the table then gets no lines.
  std::optional<Augment> augment =
      field_get_or_style<&MatElem::augment>(mat, styles).value_or(std::nullopt);
  if (augment) {
    // Done before any cell is resolved, so a bad offset fails without touching ctx.entries.
    LW_TRY(settings.augment, resolve_augment(*augment, grid.size(), columns, styles, elem.span()));
  }
  settings.align = horizontal_alignment_code(
      field_get_or_style<&MatElem::align>(mat, styles).value_or(HorizontalAlignment::Center), styles);
  settings.column_gap =
      resolve_rel(field_get_or_style<&MatElem::column_gap>(mat, styles).value_or(em_gap(0.5)), styles);
  settings.row_gap =
      resolve_rel(field_get_or_style<&MatElem::row_gap>(mat, styles).value_or(em_gap(0.2)), styles);
  settings.alternation = kAlternateRight;
  settings.cell_name = "cells";
  // settings is moved away here and must not be read afterwards.
  LW_TRY(MathIrItem table, resolve_cells(ctx, styles, grid, elem.span(), std::move(settings)));
  const DelimiterPair delim = field_get_or_style<&MatElem::delim>(mat, styles).value_or(parens());
  return fence_item(ctx, styles, std::move(table), delim.open(), delim.close(), elem.span());
}

SourceResult<void> resolve_vec(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles) {
  const VecElem& vec = static_cast<const VecElem&>(*elem.as_content().header);
  GridSettings settings;
  // A vector is a grid of one column, so no column gap is set and the default of GridSettings
  // stands.
  settings.align = horizontal_alignment_code(
      field_get_or_style<&VecElem::align>(vec, styles).value_or(HorizontalAlignment::Center), styles);
  settings.row_gap =
      resolve_rel(field_get_or_style<&VecElem::gap>(vec, styles).value_or(em_gap(0.2)), styles);
  settings.alternation = kAlternateRight;
  settings.cell_name = "elements";
  LW_TRY(MathIrItem table,
         resolve_cells(ctx, styles, column_grid(vec.children), elem.span(), std::move(settings)));
  const DelimiterPair delim = field_get_or_style<&VecElem::delim>(vec, styles).value_or(parens());
  return fence_item(ctx, styles, std::move(table), delim.open(), delim.close(), elem.span());
}

SourceResult<void> resolve_cases(MathResolveContext& ctx, const Value& elem,
                                 const StyleChain& styles) {
  const CasesElem& cases = static_cast<const CasesElem&>(*elem.as_content().header);
  GridSettings settings;
  // Branches read from the left whatever the text direction.
  settings.align = kAlignStart;
  settings.row_gap =
      resolve_rel(field_get_or_style<&CasesElem::gap>(cases, styles).value_or(em_gap(0.2)), styles);
  settings.alternation = kAlternateNone;
  settings.cell_name = "branches";
  LW_TRY(MathIrItem table,
         resolve_cells(ctx, styles, column_grid(cases.children), elem.span(), std::move(settings)));
  const DelimiterPair delim = field_get_or_style<&CasesElem::delim>(cases, styles).value_or(braces());
  const bool reverse = field_get_or_style<&CasesElem::reverse>(cases, styles).value_or(false);
  // One side is fenced. Normally the opening delimiter stands before the branches; reversed, the
  // closing one stands after them and the opening side is empty.
  std::optional<char32_t> open = reverse ? std::nullopt : delim.open();
  std::optional<char32_t> close = reverse ? delim.close() : std::nullopt;
  return fence_item(ctx, styles, std::move(table), open, close, elem.span());
}

SourceResult<std::optional<MathIrItem>> fence_delimiter(MathResolveContext& ctx,
                                                        const StyleChain& styles,
                                                        std::optional<char32_t> c, SpanBits span) {
  // A missing character is a success with an empty result, so fence_item can treat both sides
  // alike.
  if (!c) return std::optional<MathIrItem>();
  std::string text;
  utils::append_utf8(text, *c);
  LW_TRY(MathIrItem item, resolve_to_item(ctx, symbol_content(ctx, text, span), styles));
  // Stretch requests are set on glyphs alone. If the symbol resolved to another kind of item, it
  // is kept as it came.
  if (MathComponent* m = item.as_component(); m && m->kind.kind() == MathIrKind::Kind::Glyph) {
    m->kind.glyph().v_stretch = StretchRequest::plain({1.1, 0}, 0.1);
    m->kind.glyph().h_stretch = StretchRequest{};
  }
  return std::optional<MathIrItem>(std::move(item));
}

}  // namespace

// Wraps body in one Fenced component and appends it to ctx.entries. Both delimiters are resolved
// first, so a failure in either appends no fence. An absent side stays empty in the item.
SourceResult<void> fence_item(MathResolveContext& ctx, const StyleChain& styles, MathIrItem body,
                              std::optional<char32_t> open, std::optional<char32_t> close,
                              SpanBits span) {
  LW_TRY(std::optional<MathIrItem> open_item, fence_delimiter(ctx, styles, open, span));
  LW_TRY(std::optional<MathIrItem> close_item, fence_delimiter(ctx, styles, close, span));
  auto fenced = std::make_unique<FencedItem>();
  fenced->open = std::move(open_item);
  fenced->close = std::move(close_item);
  fenced->body.emplace(std::move(body));
  // No class is passed here. When a fence has none, keeps_space in process.cpp takes one from its
  // delimiters: a closing side makes it act as Closing towards what follows.
  ctx.entries.emplace_back(make_component(styles, std::nullopt, span, MathIrKind(std::move(fenced))));
  return {};
}

// Records are compared by address. Whatever is neither a matrix nor a vector is cast to CasesElem
// unchecked, so callers must pass one of these three elements.
SourceResult<void> resolve_grid(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles) {
  const ElementRecord* record = elem.as_content().elem;
  if (record == &element_record<MatElem>()) return resolve_mat(ctx, elem, styles);
  if (record == &element_record<VecElem>()) return resolve_vec(ctx, elem, styles);
  return resolve_cases(ctx, elem, styles);
}

}  // namespace orvel::library::math
