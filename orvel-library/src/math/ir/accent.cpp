/*
 * Resolves accent and stretch elements into math items and appends them to ctx.entries. Both
 * resolve their body first and then set stretch requests on a glyph, the accent on its mark and
 * the stretch element on the body itself. Items that are not glyphs get no request. Relative sizes
 * have their em part converted with the font size of the given styles.
 */
#include <cmath>
#include <memory>
#include <string>

#include <unicode/uchar.h>

#include "compound.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/text/opentype.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/utf8.h"

namespace orvel::library::math {

namespace {

// em times the font size in force, as an absolute length; a NaN or infinite
// product counts as 0.
double em_to_abs(double em, const StyleChain& styles) {
  if (em == 0) return 0;
  double product = em * text_size_in(styles);
  return std::isfinite(product) ? product : 0;
}

bool is_bottom_accent(char32_t c) {
  // The listed characters are spacing bottom brackets, which have no combining class of their own;
  // class 220 is Unicode's class for marks placed below.
  return c == 0x23B5 || c == 0x23DD || c == 0x23DF || c == 0x23E1 ||
         u_getCombiningClass(static_cast<UChar32>(c)) == 220;
}

}  // namespace

SourceResult<void> resolve_accent(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  const AccentElem& accent = static_cast<const AccentElem&>(*elem.as_content().header);
  const char32_t c = accent.accent.c;
  const bool bottom = is_bottom_accent(c);
  const bool dotless = field_get_or_style<&AccentElem::dotless>(accent, styles).value_or(true);

  const StyleChain* base_chain = &styles;
  // Only a mark above affects the base: it is set cramped and, if dotless is on, with the dtls
  // feature so that i and j lose their dots.
  if (!bottom) {
    Styles list;
    list.push_back(cramped_math_style());
    if (dotless)
      list.push_back(Style(text_property(
          text_field::kFeatures, FontFeatures{{OpenTypeTag::of("dtls"), 1}})));
    // The arena holds the extended chain because base_chain is still used after this block, when
    // the local list is gone.
    base_chain = &ctx.arena.extend(styles, std::move(list));
  }
  LW_TRY(MathIrItem base, resolve_to_item(ctx, accent.base.v, *base_chain));

  std::string text;
  utils::append_utf8(text, c);
  LW_TRY(MathIrItem mark, resolve_to_item(ctx, symbol_content(ctx, text, elem.span()), styles));
  if (MathComponent* m = mark.as_component(); m && m->kind.kind() == MathIrKind::Kind::Glyph) {
    const Rel size =
        field_get_or_style<&AccentElem::size>(accent, styles).value_or(Rel{{}, {1.0}});
    GlyphItem& g = m->kind.glyph();
    // With 100% + 0.5em at font size 10, the target is ratio 1 plus an absolute 5. The request is
    // horizontal, and the vertical one is reset.
    g.h_stretch = StretchRequest::plain(
        {size.ratio.v, size.len.abs + em_to_abs(size.len.em, styles)}, 0.5);
    g.v_stretch = StretchRequest{};
  }

  // Must be read before base is moved into the payload below.
  std::optional<MathClass> cls = class_of_wrapped(base);
  auto payload = std::make_unique<AccentItem>(
      AccentItem{std::move(base), std::move(mark), bottom, dotless, false});
  ctx.entries.emplace_back(make_component(styles, cls, kDetachedSpan, MathIrKind(std::move(payload))));
  return {};
}

namespace {

void stretch_axis(StretchRequest& req, const Rel& size, double resolved_abs) {
  const double r = size.ratio.v;
  // The first stretch on this axis starts a fresh request; a default size is not recorded in
  // req.size.
  if (!req.present()) {
    req = StretchRequest::plain({r, resolved_abs}, 0);
    req.outer_ratio = r;
    req.outer_abs = resolved_abs;
    if (!is_default_size(size)) req.size = size;
    return;
  }
  req.mode = StretchMode::Nested;
  req.outer_ratio = r;
  req.outer_abs = resolved_abs;
  if (!is_default_size(size)) {
    if (req.size) {
      // Applied again, the sizes compound.
      req.size->len.abs = req.size->len.abs * r + size.len.abs;
      req.size->len.em = req.size->len.em * r + size.len.em;
      req.size->ratio.v = req.size->ratio.v * r;
    } else {
      req.size = size;
    }
  }
  req.short_fall = 0;
  req.explicit_ = true;
}

}  // namespace

SourceResult<void> resolve_stretch(MathResolveContext& ctx, const Value& elem,
                                   const StyleChain& styles) {
  const StretchElem& stretch = static_cast<const StretchElem&>(*elem.as_content().header);
  // Inner stretches are resolved here first, so their requests are already on the glyph when
  // stretch_axis runs, which is how it detects nesting.
  LW_TRY(MathIrItem body, resolve_to_item(ctx, stretch.body.v, styles));
  if (MathComponent* c = body.as_component(); c && c->kind.kind() == MathIrKind::Kind::Glyph) {
    const Rel size =
        field_get_or_style<&StretchElem::size>(stretch, styles).value_or(Rel{{}, {1.0}});
    const double resolved = size.len.abs + em_to_abs(size.len.em, styles);
    GlyphItem& g = c->kind.glyph();
    stretch_axis(g.h_stretch, size, resolved);
    stretch_axis(g.v_stretch, size, resolved);
  }
  ctx.entries.emplace_back(std::move(body));
  return {};
}

}  // namespace orvel::library::math
