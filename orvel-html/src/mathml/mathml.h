// The MathML writer of equations: math items in, MathML Core elements out,
// written so that a browser's own MathML rendering reproduces the engine's
// math layout.
//
// Contract: one `MathmlContext` per equation, used on one thread and passed
// by reference to every step. A renderer infers script level, display style
// and math shift from the elements around an item, and operator forms from
// row positions; the context tracks that inference (`style`) so that an
// attribute, a class token or a CSS property is written only where the
// engine's choice differs. Every step that changes the context's style
// state, applied links or output list restores them before it returns, on
// failure too; failures of nested steps pass up unchanged, and what the
// failing levels built is dropped. Contents are shared values: they are made
// exclusively owned before any change. Warnings go to the engine's sink.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/math/ir/item.h"
#include "mathml/operator_dictionary.h"

namespace orvel::html {

namespace math = library::math;
using library::EcoVec;
using library::SourceResult;
using library::Value;

// Where an item sits in its row: 0 to 2 a form fixed by the writer, 3 the
// first of several members, 4 one between, 5 the last, 255 alone.
using RowPosition = uint8_t;
inline constexpr RowPosition kRowFirst = 3, kRowMiddle = 4, kRowLast = 5, kRowAlone = 255;
// No explicit operator form.
inline constexpr uint8_t kNoForm = 255;

// The spacing an embellished operator hands to its core operator.
struct PendingOperator {
  std::optional<double> lspace, rspace;  // em
  bool has_limits = false;
  RowPosition position = kRowAlone;
};

struct MathStyleState {
  uint32_t script_level = 0;
  bool compact = true;  // not display style
  bool cramped = false;
};

struct MathmlContext {
  explicit MathmlContext(library::EngineContext& engine) : engine(engine) {}

  library::EngineContext& engine;
  std::optional<PendingOperator> pending;
  EcoVec<Value> output;
  MathStyleState style;
  // Links of the style chain whose styles the enclosing elements apply.
  size_t applied_links = 0;
};

// The contents of the item's members: a row's children, else the item
// itself, each at its row position (a lone member at `alone`).
SourceResult<EcoVec<Value>> encode_item_children_at(MathmlContext& ctx, const math::MathIrItem& item,
                                                    RowPosition alone);
inline SourceResult<EcoVec<Value>> encode_item_children(MathmlContext& ctx,
                                                        const math::MathIrItem& item) {
  return encode_item_children_at(ctx, item, kRowAlone);
}
// One content: a single one as it is, any other list as an `mrow`.
Value make_mathml_row(EcoVec<Value> contents);
SourceResult<Value> encode_item_row_at(MathmlContext& ctx, const math::MathIrItem& item,
                                       RowPosition alone);
inline SourceResult<Value> encode_item_row(MathmlContext& ctx, const math::MathIrItem& item) {
  return encode_item_row_at(ctx, item, kRowAlone);
}
// Encodes one item and appends its contents to the context's output.
SourceResult<void> encode_equation_mathml(MathmlContext& ctx, const math::MathIrItem& item,
                                          RowPosition position);

bool is_embellished_operator(const math::MathIrItem& item);
bool embellished_has_limits(const math::MathIrItem& item);
bool is_space_like(const math::MathIrItem& item);

// ---- Pieces the builders share ----

// A MathML element without attributes; `children` joined as its body.
Value mathml_elem(std::string_view tag, EcoVec<Value> children);
Value mathml_elem(std::string_view tag, Value body);
void push_html_attr(Value& elem, std::string_view name, std::string value);
void push_static_attr(Value& elem, std::string_view name, std::string_view value);
// The HtmlElem below any styled wrappers, which are made exclusively
// owned on the way down, or null.
library::HtmlElem* innermost_html_elem(Value& content);
// The shortest text that reads back as `x`, in fixed form.
void write_shortest(std::string& out, double x);

// Runs `f` with the context's style state set to `state`, restored after.
template <class F>
auto with_style(MathmlContext& ctx, MathStyleState state, F&& f) {
  struct Restore {
    MathmlContext& ctx;
    MathStyleState saved;
    ~Restore() { ctx.style = saved; }
  } restore{ctx, ctx.style};
  ctx.style = state;
  return f();
}

// ---- Builders of one kind each (step 9 of encoding an item) ----

SourceResult<Value> encode_fraction(MathmlContext& ctx, const math::FractionItem& frac);
SourceResult<Value> encode_radical(MathmlContext& ctx, const math::RadicalItem& radical);
SourceResult<Value> encode_fenced(MathmlContext& ctx, const math::FencedItem& fenced);
SourceResult<Value> encode_scripts(MathmlContext& ctx, const math::ScriptsItem& scripts);
SourceResult<Value> encode_accent(MathmlContext& ctx, const math::AccentItem& accent);
// An attachment or accent: a lone member at postfix, without `form`,
// `lspace` and `rspace` on an operator.
SourceResult<Value> encode_script(MathmlContext& ctx, const math::MathIrItem& item);

SourceResult<Value> encode_lines(MathmlContext& ctx, const math::LinesItem& lines);
SourceResult<Value> encode_table(MathmlContext& ctx, const math::TableItem& table);
SourceResult<Value> mathml_cell(MathmlContext& ctx, const math::MathIrItem& cell);

// What a glyph's stretch requests say to the operator builder.
struct StretchSide {
  bool stretchy = false;
  std::optional<library::Rel> size;
};
struct StretchSettings {
  std::optional<StretchSide> inline_axis, block_axis;
};
StretchSettings stretch_settings_of(const math::GlyphItem& glyph);

struct OperatorFlags {
  uint8_t form = kNoForm;
  bool fence = false, separator = false, largeop = false;
};
// One `mo`; cannot fail.
Value mathml_operator(std::string_view text, library::SpanBits span, MathmlContext& ctx,
                      const math::MathComponent& item, RowPosition position, OperatorFlags flags,
                      const std::optional<StretchSettings>& stretch);

}  // namespace orvel::html
