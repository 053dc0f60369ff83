// The layout schemata: fractions, roots, delimited groups, attachments and
// accents. Each part is encoded in the style a renderer gives that child
// position by itself, so that only the engine's departures from it are
// written.
#include <utility>

#include "mathml/mathml.h"
#include "orvel-library/foundations/content.h"

namespace orvel::html {

namespace lib = library;
using math::MathIrItem;
using utils::pico_constant;

namespace {

MathStyleState state(uint32_t level, bool compact, bool cramped) {
  return MathStyleState{level, compact, cramped};
}

// The text-style step of a fraction's parts: one level deeper unless the
// fraction is in display style.
uint32_t frac_level(const MathStyleState& s) { return s.compact ? s.script_level + 1 : s.script_level; }

// An initializer list hands out const elements, so the values are copied, not moved.
EcoVec<Value> list(std::initializer_list<Value> items) {
  EcoVec<Value> out;
  out.reserve(items.size());
  for (const Value& v : items) out.push_back(v);
  return out;
}

}  // namespace

// Both parts lose display style; the numerator keeps the surrounding cramping and the denominator
// is cramped. A display fraction at level 0 has parts at level 0 in compact style, so a fraction
// nested in one of them puts its own parts at level 1.
SourceResult<Value> encode_fraction(MathmlContext& ctx, const math::FractionItem& frac) {
  const MathStyleState own = ctx.style;
  LW_TRY(Value num, with_style(ctx, state(frac_level(own), true, own.cramped),
                               [&] { return encode_item_row(ctx, frac.num); }));
  LW_TRY(Value denom, with_style(ctx, state(frac_level(own), true, true),
                                 [&] { return encode_item_row(ctx, frac.denom); }));
  Value elem = mathml_elem("mfrac", lib::join_content(std::move(num), std::move(denom)));
  // `mfrac` draws a line by default, so its absence has to be stated.
  if (!frac.rule) push_static_attr(elem, "linethickness", "0");
  return elem;
}

// The radicand keeps level and size but is cramped; the index goes two levels deeper and is
// compact.
SourceResult<Value> encode_radical(MathmlContext& ctx, const math::RadicalItem& radical) {
  const MathStyleState own = ctx.style;
  LW_TRY(EcoVec<Value> radicand, with_style(ctx, state(own.script_level, own.compact, true), [&] {
           return encode_item_children(ctx, radical.radicand);
         }));
  // `msqrt` treats its children as one row, so they can go in directly. `mroot` takes exactly two
  // children, which is why the radicand is wrapped into a row below.
  if (!radical.index) return mathml_elem("msqrt", std::move(radicand));
  LW_TRY(Value index, with_style(ctx, state(own.script_level + 2, true, true),
                                 [&] { return encode_item_row(ctx, *radical.index); }));
  return mathml_elem("mroot", lib::join_content(make_mathml_row(std::move(radicand)), std::move(index)));
}

SourceResult<Value> encode_fenced(MathmlContext& ctx, const math::FencedItem& fenced) {
  EcoVec<Value> parts;
  if (fenced.open) {
    // Position 1 makes default_form imply prefix, and 2 for the closing side implies postfix,
    // whatever the delimiter's place among the parts. A missing delimiter adds no child.
    LW_TRY(Value open, encode_item_row_at(ctx, *fenced.open, 1));
    parts.push_back(std::move(open));
  }
  // A segment of a group across lines holds its body among the group's
  // cells.
  const MathIrItem* body = fenced.body ? &*fenced.body
                           : fenced.group ? &fenced.group->cells.at(fenced.cell)
                                          : nullptr;
  if (body) {
    LW_TRY(Value row, encode_item_row(ctx, *body));
    parts.push_back(std::move(row));
  } else {
    // An absent body still takes up a child, as an empty `mrow` between the delimiters.
    parts.push_back(mathml_elem("mrow", Value()));
  }
  if (fenced.close) {
    LW_TRY(Value close, encode_item_row_at(ctx, *fenced.close, 2));
    parts.push_back(std::move(close));
  }
  return mathml_elem("mrow", std::move(parts));
}

// Encodes a script or accent mark as a postfix operator, the form a renderer infers for a child
// after the base. If that gives an `mo`, its form and spacing are removed, since they concern
// placement in a row; `stretchy`, `minsize` and the others stay.
SourceResult<Value> encode_script(MathmlContext& ctx, const MathIrItem& item) {
  LW_TRY(Value content, encode_item_row_at(ctx, item, 2));
  lib::HtmlElem* html = innermost_html_elem(content);
  if (html && html->tag == pico_constant("mo") && html->attrs) {
    // The element is edited in place, so a hash stored for its former attributes must not survive.
    static_cast<lib::ContentHeader&>(*html).hash.clear();
    lib::HtmlAttrs kept;
    for (const lib::HtmlAttr& a : html->attrs->list)
      if (a.name != pico_constant("form") && a.name != pico_constant("lspace") &&
          a.name != pico_constant("rspace"))
        kept.push(a.name, a.value);
    // An emptied list is removed altogether, giving the same bare `mo` that mathml_operator builds
    // when it has nothing to write.
    if (kept.list.empty()) html->attrs.reset();
    else html->attrs = std::move(kept);
  }
  return content;
}

// Encodes the base, then each script present, and nests the results: corner scripts go around the
// base first, and top and bottom go around that. With `t` and `tr` set, the result is a `mover`
// whose base is an `msup`.
SourceResult<Value> encode_scripts(MathmlContext& ctx, const math::ScriptsItem& s) {
  const MathStyleState own = ctx.style;
  LW_TRY(EcoVec<Value> base_list, encode_item_children(ctx, s.base));
  Value base = make_mathml_row(std::move(base_list));
  // Scripts are one level deeper and compact. Upper ones keep the surrounding cramping, lower ones
  // are always cramped.
  const MathStyleState up = state(own.script_level + 1, true, own.cramped);
  const MathStyleState down = state(own.script_level + 1, true, true);
  std::optional<Value> t, tr, tl, b, br, bl;
  auto script = [&](const std::optional<MathIrItem>& item, const MathStyleState& st,
                    std::optional<Value>& out) -> SourceResult<void> {
    if (!item) return {};
    LW_TRY(Value v, with_style(ctx, st, [&] { return encode_script(ctx, *item); }));
    out = std::move(v);
    return {};
  };
  LW_TRY_VOID(script(s.t, up, t));
  LW_TRY_VOID(script(s.tr, up, tr));
  LW_TRY_VOID(script(s.tl, up, tl));
  LW_TRY_VOID(script(s.b, down, b));
  LW_TRY_VOID(script(s.br, down, br));
  LW_TRY_VOID(script(s.bl, down, bl));

  auto or_empty = [](std::optional<Value>& v) { return v ? std::move(*v) : mathml_elem("mrow", Value()); };
  Value core;
  // One left script is enough to need `mmultiscripts`, which reads its children by position in
  // pairs of lower and upper. Empty slots must be filled: with `tl` alone the children are the
  // base, two empty rows, `mprescripts`, another empty row and `tl`.
  if (tl || bl) {
    core = mathml_elem("mmultiscripts",
                       list({base, or_empty(br), or_empty(tr), mathml_elem("mprescripts", Value()),
                             or_empty(bl), or_empty(tl)}));
  } else if (tr && br) {
    core = mathml_elem("msubsup", list({base, *br, *tr}));
  } else if (br) {
    core = mathml_elem("msub", list({base, *br}));
  } else if (tr) {
    core = mathml_elem("msup", list({base, *tr}));
  } else {
    core = std::move(base);
  }
  // The lower script comes before the upper one, as `munderover` expects.
  if (t && b) return mathml_elem("munderover", list({core, *b, *t}));
  if (b) return mathml_elem("munder", list({core, *b}));
  if (t) return mathml_elem("mover", list({core, *t}));
  return core;
}

SourceResult<Value> encode_accent(MathmlContext& ctx, const math::AccentItem& accent) {
  const MathStyleState own = ctx.style;
  // An accent above cramps its base; one below leaves the cramping as it was.
  LW_TRY(Value base, with_style(ctx, state(own.script_level, own.compact, accent.bottom ? own.cramped : true),
                                [&] { return encode_item_row(ctx, accent.base); }));
  // Encoded in the surrounding style, not a script level deeper: the accent attribute set below
  // tells the renderer not to shrink the mark.
  LW_TRY(Value mark, encode_script(ctx, accent.accent));
  Value elem = mathml_elem(accent.bottom ? "munder" : "mover",
                           lib::join_content(std::move(base), std::move(mark)));
  push_static_attr(elem, accent.bottom ? "accentunder" : "accent", "true");
  if (!accent.bottom && !accent.dotless && !accent.extend_frame)
    push_static_attr(elem, "class", "dotted");
  return elem;
}

}  // namespace orvel::html
