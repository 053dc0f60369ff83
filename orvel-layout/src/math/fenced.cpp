// Delimited groups: the body measured, the delimiters (and the mid
// delimiters the group claimed) stretched to its size, and all parts
// appended one after the other, so an inline group can still break.
#include <algorithm>

#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/run.h"
#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

double relative_size(bool from_lr, const MathContext& ctx, const StyleChain& styles,
                     const MathRun& run) {
  double d = 0;
  for (const MathFragment& f : run) d = std::max(d, delimiter_extent(from_lr, ctx, styles, f));
  return finite_or_zero(d);
}

// The vertical request of a glyph component, when it has one.
StretchRequest* vertical_request(MathIrItem& item) {
  MathComponent* c = item.as_component();
  if (!c || c->kind.kind() != MathIrKind::Kind::Glyph) return nullptr;
  StretchRequest& v = c->kind.glyph().v_stretch;
  return v.present() ? &v : nullptr;
}

void refer_to(MathIrItem& item, double d) {
  if (StretchRequest* v = vertical_request(item); v && !v->reference_size) v->reference_size = d;
}

// Sets the mid delimiters of the body to the group's size; whether any was
// found.
bool refer_mids(MathIrItem& body, double d) {
  auto visit = [d](MathIrItem& item) {
    MathComponent* c = item.as_component();
    if (!c || c->kind.kind() != MathIrKind::Kind::Glyph) return false;
    if (c->kind.glyph().mid != MidState::Stretched) return false;
    refer_to(item, d);
    return true;
  };
  MathComponent* c = body.as_component();
  if (!c || c->kind.kind() != MathIrKind::Kind::Run) return visit(body);
  bool found = false;
  for (MathIrItem& item : c->kind.run()) found |= visit(item);
  return found;
}

SourceResult<void> push_delimiter(std::optional<MathIrItem>& delim, double d, MathContext& ctx,
                                  const StyleChain& styles) {
  if (!delim) return {};
  refer_to(*delim, d);
  LW_TRY(MathFragment f, ctx.layout_into_fragment(*delim, styles));
  ctx.push_fragment(std::move(f));
  return {};
}

}  // namespace

SourceResult<void> layout_fenced(FencedItem& p, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader&) {
  double d = 0;
  MathRun measured;
  MathIrItem* body = nullptr;
  const bool shared = p.group != nullptr;
  if (shared) {
    FencedGroup& group = *p.group;
    // The first segment laid out measures every line of the group, so all
    // segments size their delimiters alike.
    if (!group.measured) {
      double size = 0;
      for (MathIrItem& cell : group.cells) {
        LW_TRY(MathRun run, ctx.layout_into_run(cell, group.styles));
        size = std::max(size, relative_size(p.from_lr, ctx, group.styles, run));
      }
      group.measured = size;
    }
    d = *group.measured;
    support::expect(p.cell < group.cells.size(), "a delimited segment inside its group");
    body = &group.cells[p.cell];
  } else if (p.body) {
    body = &*p.body;
    LW_TRY(measured, ctx.layout_into_run(*body, styles));
    d = relative_size(p.from_lr, ctx, styles, measured);
  }

  const bool mid = body && refer_mids(*body, d);
  LW_TRY_VOID(push_delimiter(p.open, d, ctx, styles));
  if (body && (mid || shared)) {
    LW_TRY(measured, ctx.layout_into_run(*body, styles));
  }
  for (MathFragment& f : measured) ctx.push_fragment(std::move(f));
  return push_delimiter(p.close, d, ctx, styles);
}

}  // namespace orvel::layout::math
