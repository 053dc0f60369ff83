/*
 * Converts page margins, bleeds and page bindings between script values and their typed form, and
 * folds, compares, hashes and prints them. Margins and bleeds share templates that take the
 * handling of one side as a callable; a margin side may be auto, while a bleed side is a plain
 * relative length. Sides may be unset, and an optional flag records whether left and right stand
 * for inside and outside.
 */
#include "orvel-library/layout/margin.h"

#include <array>
#include <string_view>

#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

constexpr std::array<std::string_view, 9> kMarginKeys = {
    "left", "top", "right", "bottom", "outside", "inside", "x", "y", "rest"};

// The dictionary rules of margins and bleeds, over a side cast.
template <class S, class CastSide>
HintedResult<Margin<S>> read_margin_dict(Value dict, CastSide&& cast_side) {
  // Sides are cast in this order, so it decides which bad value is reported first. The structured
  // binding below relies on it too: got[0] is `rest` and got[8] is `right`.
  constexpr std::array<std::string_view, 9> kOrder = {"rest", "x", "y", "top", "bottom",
                                                      "outside", "inside", "left", "right"};
  std::array<std::optional<S>, 9> got;
  for (size_t i = 0; i < kOrder.size(); ++i) {
    // Most keys are absent: asking first spares the message an absent key
    // would be taken with.
    if (!dict.as_dict()->map.find(kOrder[i])) continue;
    auto taken = dict_take(dict, kOrder[i]);
    if (!taken) continue;
    LW_TRY(S side, cast_side(*taken));
    got[i] = std::move(side);
  }
  auto& [rest, x, y, top, bottom, outside, inside, left, right] = got;
  auto first = [](std::initializer_list<const std::optional<S>*> options) {
    for (const auto* o : options)
      if (*o) return *o;
    return std::optional<S>();
  };
  // Looks at the keys as given, before `x` and `rest` fill any gaps: `inside` with `rest` passes,
  // `inside` with `left` does not.
  if ((inside || outside) && (left || right))
    return support::err(
        hinted(Str("`inside` and `outside` are mutually exclusive with `left` and `right`")));
  // Has to follow the loop, which has taken the nine known keys out by now, so that what remains
  // in `dict` is unexpected.
  auto finished = dict_finish(dict, std::span<const std::string_view>(kMarginKeys));
  if (!finished) return support::err(hinted(std::move(finished).error()));
  Margin<S> m;
  // The more specific key wins: {rest: 1, x: 2, left: 3} gives left 3, right 2, and 1 for top and
  // bottom.
  auto dx = first({&x, &rest});
  auto dy = first({&y, &rest});
  m.sides.top = first({&top, &dy});
  m.sides.bottom = first({&bottom, &dy});
  // `inside` shares the left slot and `outside` the right one; two_sided tells later readers which
  // pair is meant.
  m.sides.left = first({&inside, &left, &dx});
  m.sides.right = first({&outside, &right, &dx});
  // With neither pair given, as in {x: 2}, the flag stays unset, which equality and hashing keep
  // distinct from false.
  if (inside || outside)
    m.two_sided = true;
  else if (left || right)
    m.two_sided = false;
  return m;
}

bool smart_rel_eq(const Smart<Rel>& a, const Smart<Rel>& b) {
  return FieldType<Smart<Rel>>::eq(a, b);
}

// Two unset sides are equal; an unset side never equals a set one.
template <class S, class Eq>
bool side_eq(const std::optional<S>& a, const std::optional<S>& b, Eq&& eq) {
  if (!a || !b) return a.has_value() == b.has_value();
  return eq(*a, *b);
}

// Four unset sides count as uniform too, so a caller that wants the common value has to check that
// there is one.
template <class S, class Eq>
bool sides_uniform(const Sides<std::optional<S>>& s, Eq&& eq) {
  return side_eq(s.top, s.left, eq) && side_eq(s.right, s.left, eq) &&
         side_eq(s.bottom, s.left, eq);
}

template <class S, class Eq>
bool margin_eq(const Margin<S>& a, const Margin<S>& b, Eq&& eq) {
  return a.two_sided == b.two_sided && side_eq(a.sides.left, b.sides.left, eq) &&
         side_eq(a.sides.top, b.sides.top, eq) && side_eq(a.sides.right, b.sides.right, eq) &&
         side_eq(a.sides.bottom, b.sides.bottom, eq);
}

template <class S, class Eq, class ToValue>
Value margin_value(const Margin<S>& m, Eq&& eq, ToValue&& to_value) {
  // An unset flag is written out like false.
  const bool two_sided = m.two_sided.value_or(false);
  // One value can stand for four equal sides, but not for a two-sided margin: there the keys
  // `inside` and `outside` are what carries the flag into the result.
  if (!two_sided && m.sides.left && sides_uniform(m.sides, eq)) return to_value(*m.sides.left);
  OrderedMap<Value> map;
  auto put = [&](std::string_view key, const std::optional<S>& side) {
    if (side) map.insert(Str(key), to_value(*side));
  };
  // Unset sides are left out, so a margin with none set becomes an empty dictionary.
  put("top", m.sides.top);
  put("bottom", m.sides.bottom);
  put(two_sided ? "inside" : "left", m.sides.left);
  put(two_sided ? "outside" : "right", m.sides.right);
  return make_dict(std::move(map));
}

template <class S, class Debug>
std::string margin_debug(const Margin<S>& m, Debug&& debug_side) {
  auto side = [&](const std::optional<S>& s) {
    return s ? "Some(" + debug_side(*s) + ")" : std::string("None");
  };
  std::string sides;
  // Comparing the printed sides needs no equality callable and covers four unset sides as well,
  // which come out as a splat of None.
  if (side(m.sides.left) == side(m.sides.top) && side(m.sides.left) == side(m.sides.right) &&
      side(m.sides.left) == side(m.sides.bottom))
    sides = "Sides::splat(" + side(m.sides.left) + ")";
  else
    sides = "Sides { left: " + side(m.sides.left) + ", top: " + side(m.sides.top) +
            ", right: " + side(m.sides.right) + ", bottom: " + side(m.sides.bottom) + " }";
  std::string flag = !m.two_sided ? "None" : *m.two_sided ? "Some(true)" : "Some(false)";
  return "Margin { sides: " + sides + ", two_sided: " + flag + " }";
}

template <class S, class HashSide>
void margin_hash(DynHasher& h, const Margin<S>& m, HashSide&& hash_side) {
  for (const auto* s : {&m.sides.left, &m.sides.top, &m.sides.right, &m.sides.bottom}) {
    // The marker before each side keeps a value set only on the left apart from the same value set
    // only on top.
    h.write_u64(*s ? 1 : 0);
    if (*s) hash_side(**s);
  }
  // Three states need up to two numbers: 0 for unset, 1 and 0 for false, 1 and 1 for true. This
  // matches margin_eq, which compares the optional flag itself.
  h.write_u64(m.two_sided ? 1 : 0);
  if (m.two_sided) h.write_u64(*m.two_sided ? 1 : 0);
}

HintedResult<Rel> cast_bleed_side(const Value& v) {
  // Testing first lets a mismatch name a relative length as the expected type.
  if (!Cast<Rel>::accepts(v)) return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Relative), v));
  return Cast<Rel>::cast(v);
}

}  // namespace

HintedResult<Smart<PageMargin>> cast_margin(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<PageMargin>::auto_();
  if (Cast<Rel>::accepts(v)) {
    LW_TRY(Rel r, Cast<Rel>::cast(v));
    PageMargin m;
    // One length sets all four sides and leaves two_sided unset.
    m.sides = Sides<std::optional<Smart<Rel>>>::splat(Smart<Rel>::of(r));
    return Smart<PageMargin>::of(m);
  }
  if (v.is(ValueKind::Dict)) {
    LW_TRY(PageMargin m, read_margin_dict<Smart<Rel>>(std::move(v), cast_smart_rel_length));
    return Smart<PageMargin>::of(m);
  }
  return support::err(cast_mismatch_error(Cast<Smart<PageMargin>>::describe(), v));
}

HintedResult<BleedMargin> cast_bleed(Value v) {
  if (Cast<Rel>::accepts(v)) {
    LW_TRY(Rel r, Cast<Rel>::cast(v));
    BleedMargin m;
    m.sides = Sides<std::optional<Rel>>::splat(r);
    return m;
  }
  if (v.is(ValueKind::Dict)) return read_margin_dict<Rel>(std::move(v), cast_bleed_side);
  return support::err(cast_mismatch_error(Cast<BleedMargin>::describe(), v));
}

// Wider than cast_binding: an alignment such as `top` is accepted here and then refused there,
// with a message that names the two valid values.
bool Cast<Smart<PageBinding>>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || Cast<Alignment>::accepts(v);
}

CastInfo Cast<Smart<PageBinding>>::describe() {
  return Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto);
}

HintedResult<Smart<PageBinding>> cast_binding(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<PageBinding>::auto_();
  auto a = alignment_from_value(v);
  if (!a) return support::err(cast_mismatch_error(Cast<Smart<PageBinding>>::describe(), v));
  if (*a == Alignment::horizontal(HorizontalAlignment::Left))
    return Smart<PageBinding>::of(PageBinding::Left);
  if (*a == Alignment::horizontal(HorizontalAlignment::Right))
    return Smart<PageBinding>::of(PageBinding::Right);
  return support::err(hinted(Str("must be `left` or `right`")));
}

// Fills the unset sides of the inner margin from the outer one; if either margin is auto as a
// whole, the inner one is returned as it is. Left 1 over an outer margin of 2 gives left 1 and 2
// elsewhere. An inner side that is set to auto counts as set and is not replaced.
Smart<PageMargin> fold_margin(Smart<PageMargin> inner, const Smart<PageMargin>& outer) {
  if (!inner.custom || !outer.custom) return inner;
  PageMargin m = std::move(*inner.custom);
  const auto& o = outer.custom->sides;
  if (!m.sides.left) m.sides.left = o.left;
  if (!m.sides.top) m.sides.top = o.top;
  if (!m.sides.right) m.sides.right = o.right;
  if (!m.sides.bottom) m.sides.bottom = o.bottom;
  // The inner flag stands even when unset: the outer one is not consulted.
  return Smart<PageMargin>::of(std::move(m));
}

Value margin_to_value(const Smart<PageMargin>& m) {
  if (!m.custom) return Value::auto_();
  return margin_value(*m.custom, smart_rel_eq,
                      [](const Smart<Rel>& s) { return FieldType<Smart<Rel>>::to_value(s); });
}

Value bleed_to_value(const BleedMargin& m) {
  return margin_value(m, rel_eq, [](const Rel& r) { return Value::relative(r); });
}

// Reverses cast_binding, so a binding comes back as `left`, `right` or auto.
Value binding_to_value(const Smart<PageBinding>& b) {
  if (!b.custom) return Value::auto_();
  return alignment_into_value(Alignment::horizontal(
      *b.custom == PageBinding::Left ? HorizontalAlignment::Left : HorizontalAlignment::Right));
}

std::string debug_margin(const PageMargin& m) { return margin_debug(m, debug_smart_rel); }
std::string debug_bleed(const BleedMargin& m) { return margin_debug(m, debug_rel); }

void FieldType<Smart<PageMargin>>::hash(DynHasher& h, const Smart<PageMargin>& v) {
  // An auto margin writes a lone 0, which sets it apart from a custom margin with no sides set.
  h.write_u64(v.custom ? 1 : 0);
  if (!v.custom) return;
  margin_hash(h, *v.custom, [&](const Smart<Rel>& s) { FieldType<Smart<Rel>>::hash(h, s); });
}

bool FieldType<Smart<PageMargin>>::eq(const Smart<PageMargin>& a, const Smart<PageMargin>& b) {
  // Two auto margins are equal, and an auto margin never equals a custom one, whatever its sides
  // hold.
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  return margin_eq(*a.custom, *b.custom, smart_rel_eq);
}

void FieldType<BleedMargin>::hash(DynHasher& h, const BleedMargin& v) {
  margin_hash(h, v, [&](const Rel& r) { FieldType<Rel>::hash(h, r); });
}

bool FieldType<BleedMargin>::eq(const BleedMargin& a, const BleedMargin& b) {
  return margin_eq(a, b, rel_eq);
}

HintedResult<Smart<PageMargin>> Cast<Smart<PageMargin>>::cast(Value v) {
  return cast_margin(std::move(v));
}
HintedResult<BleedMargin> Cast<BleedMargin>::cast(Value v) { return cast_bleed(std::move(v)); }
HintedResult<Smart<PageBinding>> Cast<Smart<PageBinding>>::cast(Value v) { return cast_binding(v); }

}  // namespace orvel::library
