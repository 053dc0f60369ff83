#include "orvel-library/math/ir/scripts.h"

#include <optional>

#include "compound.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/properties.h"
#include "orvel-utils/stack.h"

namespace orvel::library::math {

std::optional<Value> take_handed_down(HandedDown& first) {
  if (!first.next) return std::nullopt;
  std::optional<Value> taken = std::move(first.value);
  HandedDown* node = &first;
  while (node->next->next) {
    node->value = std::move(node->next->value);
    node = node->next;
  }
  node->value.reset();
  return taken;
}

void give_back_handed_down(HandedDown& first, std::optional<Value> value) {
  HandedDown* node = &first;
  while (value) {
    support::expect(node->next != nullptr,
                    "internal error: only called if we previously merged inward");
    std::swap(node->value, value);
    node = node->next;
  }
}

MathIrItem build_scripts(MathIrItem&& base, std::array<std::optional<MathIrItem>, 6>&& a,
                         const StyleChain& styles) {
  std::optional<MathClass> cls = class_of_wrapped(base);
  auto scripts = std::make_unique<ScriptsItem>(
      ScriptsItem{std::move(base), std::move(a[0]), std::move(a[1]), std::move(a[2]),
                  std::move(a[3]), std::move(a[4]), std::move(a[5])});
  return make_component(styles, cls, kDetachedSpan, MathIrKind(std::move(scripts)));
}

namespace {

bool is_elem_of(const Value& v, const ElementRecord& record) {
  return v.is(ValueKind::Content) && v.as_content().elem == &record;
}

// The six attachments, `t` to `br`, in one walk of the chain: a position
// the element sets (to none, too) keeps its own value, each other takes
// the innermost set rule's, else none, as reading each field alone would.
std::array<std::optional<Value>, 6> own_attachments(const AttachElem& e, const StyleChain& styles) {
  const std::array<const std::optional<OptionalContent>*, 6> own = {&e.t,  &e.b,  &e.tl,
                                                                    &e.bl, &e.tr, &e.br};
  std::array<const OptionalContent*, 6> got{};
  unsigned missing = 0;
  for (size_t i = 0; i < 6; ++i) {
    if (*own[i])
      got[i] = &**own[i];
    else
      missing |= 1u << i;
  }
  const ElementRecord* record = &element_record<AttachElem>();
  for (const StyleChain* link = &styles; link && missing; link = link->outer())
    for (size_t j = link->size(); j-- > 0 && missing;) {
      const Property* p = link->begin()[j].property();
      if (!p || p->element != record) continue;
      // Fields 1 to 6 are the positions; 0 is the base, 255 the label.
      const unsigned pos = p->field - 1u;
      if (pos >= 6 || !(missing >> pos & 1u)) continue;
      if (p->value->type_id() != TypedProperty<OptionalContent>::id())
        style_value_type_mismatch(*record, p->field, *p->value);
      got[pos] = static_cast<const OptionalContent*>(p->value->as_opaque());
      missing &= ~(1u << pos);
    }
  std::array<std::optional<Value>, 6> out;
  for (size_t i = 0; i < 6; ++i)
    if (got[i] && *got[i]) out[i] = (*got[i])->v;
  return out;
}

bool shows_limits(const MathIrItem& base, const StyleChain& styles) {
  const MathComponent* c = base.as_component();
  if (!c) return false;
  return c->limits == Limits::Always ||
         (c->limits == Limits::Display && math_size_or_text(styles) == MathSize::Display);
}

SourceResult<void> attach_with(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles, std::array<HandedDown*, 6> chains);

// Resolves an attach element whose attachments were merged with those the
// enclosing elements hand down; a nested attach base merges further inward.
SourceResult<void> attach_level(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles, std::array<HandedDown*, 6> chains) {
  const AttachElem& e = static_cast<const AttachElem&>(*elem.as_content().header);
  std::array<std::optional<Value>, 6> slots = own_attachments(e, styles);
  for (uint8_t i = 0; i < 6; ++i) {
    // A position of its own keeps the enclosing value where it was.
    if (!slots[i]) slots[i] = take_handed_down(*chains[i]);
  }

  const Value& base_content = e.base.v;
  if (is_elem_of(base_content, element_record<AttachElem>())) {
    // These nodes live until the inner levels return; they hold what this
    // level hands down.
    std::array<HandedDown, 6> nodes;
    std::array<HandedDown*, 6> inner;
    for (uint8_t i = 0; i < 6; ++i) {
      nodes[i].value = std::move(slots[i]);
      nodes[i].next = chains[i];
      inner[i] = &nodes[i];
    }
    return attach_with(ctx, base_content, styles, inner);
  }

  SourceResult<MathIrItem> base = resolve_to_item(ctx, base_content, styles);
  if (!base) return support::err(std::move(base).error());
  auto& [t, b, tl, bl, tr, br] = slots;
  if (!shows_limits(*base, styles)) {
    if (t && tr && is_elem_of(*tr, element_record<PrimesElem>())) {
      tr = join_content(std::move(*tr), std::move(*t));
      t.reset();
    } else if (t && !tr) {
      tr = std::move(t);
      t.reset();
    }
    if (b && !br) {
      br = std::move(b);
      b.reset();
    }
  }

  // Each side's chain is made only when an attachment there needs it, and
  // once for every attachment on this chain. A script resolved in between
  // may have made chains over its own, so the owner is checked each time.
  auto side_chain = [&](bool is_top) -> const StyleChain& {
    MathResolveContext::ScriptChains& sides = ctx.script_chains;
    if (sides.outer != &styles) sides = {&styles, nullptr, nullptr};
    const StyleChain*& side = is_top ? sides.top : sides.bottom;
    if (side) return *side;
    // Both sides share one size entry: the other side's first.
    const StyleChain* other = is_top ? sides.bottom : sides.top;
    Styles list;
    list.push_back(other ? other->begin()[0] : script_math_size_style(styles));
    if (!is_top) list.push_back(cramped_math_style());
    side = &ctx.arena.extend(styles, std::move(list));
    return *side;
  };

  std::array<std::optional<MathIrItem>, 6> items;
  for (uint8_t i = 0; i < 6; ++i) {
    if (!slots[i]) continue;
    const StyleChain& chain = side_chain(i % 2 == 0);
    const Value& content = ctx.arena.store(std::move(*slots[i]));
    // Straight from the result into its slot, as the base: one move, not two.
    SourceResult<MathIrItem> item = resolve_to_item(ctx, content, chain);
    if (!item) return support::err(std::move(item).error());
    items[i].emplace(std::move(*item));
  }
  ctx.entries.emplace_back(build_scripts(std::move(*base), std::move(items), styles));
  return {};
}

// One more nesting level: counted against the depth limit, with a grown
// stack, as every other re-entry of resolution.
SourceResult<void> attach_with(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles, std::array<HandedDown*, 6> chains) {
  if (ctx.depth >= kMaxMathDepth)
    return support::err(error_at(elem.span(), Str("maximum math nesting depth exceeded")));
  ++ctx.depth;
  auto grown = utils::maybe_grow_stack([&] { return attach_level(ctx, elem, styles, chains); });
  --ctx.depth;
  if (!grown.ok())
    return support::err(error_at(elem.span(), Str("maximum math nesting depth exceeded")));
  return std::move(grown).value();
}

}  // namespace

SourceResult<void> resolve_attach(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  std::array<HandedDown, 6> ends;
  std::array<HandedDown*, 6> chains;
  for (uint8_t i = 0; i < 6; ++i) chains[i] = &ends[i];
  return attach_level(ctx, elem, styles, chains);
}

}  // namespace orvel::library::math
