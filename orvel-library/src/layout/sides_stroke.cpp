/*
 * Casts, folds, hashes and prints the strokes of four sides, where each side is unset, explicitly
 * none, or a shared stroke with a mask of the parts it sets. Unset lets an outer setting through,
 * while none is a decision that blocks it, and the functions here keep the two apart. A cast reads
 * either one stroke for all sides or a dictionary keyed by edge. The styled read gathers pointers
 * to the settings of each edge from the chain and then fills missing parts in place, using the
 * masks to skip settings that add nothing.
 */
#include "orvel-library/layout/sides_stroke.h"

#include <array>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

constexpr std::array<std::string_view, 7> kEdgeKeys = {"left", "top", "right", "bottom",
                                                       "x",    "y",   "rest"};

// A dictionary may describe edges or a single stroke. One edge key is enough to have it read as
// edges, and its other keys must then be edge keys as well.
bool has_edge_key(const Value& dict) {
  for (const auto& entry : dict.as_dict()->map)
    for (std::string_view k : kEdgeKeys)
      if (entry.key.view() == k) return true;
  return false;
}

// A value of none arrives as an empty optional, which the SideStroke constructor turns into the
// none state. The side is therefore set, not unset.
HintedResult<SideStroke> cast_side(Value v) {
  LW_TRY(auto s, cast_optional_stroke(std::move(v)));
  return SideStroke(std::move(s));
}

// A present key is given even when its value is none, and hides the keys
// after it in its row.
const SideStroke& first_given(std::initializer_list<const SideStroke*> options) {
  static const SideStroke kUnset;
  for (const SideStroke* o : options)
    if (o->is_set()) return *o;
  return kUnset;
}

// With {left: none, rest: 1pt} the left side becomes none and the other three get the 1pt stroke,
// because a none under "left" still counts as given.
HintedResult<SidesStroke> read_edges(Value dict) {
  // Taking order; each side then looks through its row.
  std::array<SideStroke, 7> got;  // rest, x, y, left, top, right, bottom
  constexpr std::array<std::string_view, 7> kOrder = {"rest", "x",     "y",     "left",
                                                      "top",  "right", "bottom"};
  for (size_t i = 0; i < kOrder.size(); ++i) {
    auto taken = dict_take(dict, kOrder[i]);
    // The slot stays unset, so first_given passes over it.
    if (!taken) continue;  // absent
    LW_TRY(got[i], cast_side(std::move(*taken)));
  }
  // Has to follow the takes, since it judges the keys that they left in the dictionary.
  auto finished = dict_finish(dict, std::span<const std::string_view>(kEdgeKeys));
  if (!finished) return support::err(hinted(std::move(finished).error()));
  const auto& [rest, x, y, left, top, right, bottom] = got;
  return SidesStroke{first_given({&left, &x, &rest}), first_given({&top, &y, &rest}),
                     first_given({&right, &x, &rest}), first_given({&bottom, &y, &rest})};
}

// Sets one bit for each field that is not auto. The mask must match the stroke it was made from:
// folding trusts it to decide which fields to copy and when a side is complete.
uint8_t parts_of(const LengthStroke& s) {
  return (s.paint.is_auto() ? 0 : SideStroke::kPaint) |
         (s.thickness.is_auto() ? 0 : SideStroke::kThickness) |
         (s.cap.is_auto() ? 0 : SideStroke::kCap) | (s.join.is_auto() ? 0 : SideStroke::kJoin) |
         (s.dash.is_auto() ? 0 : SideStroke::kDash) |
         (s.miter_limit.is_auto() ? 0 : SideStroke::kMiterLimit);
}

}  // namespace

// An empty optional means none, whereas the default constructor leaves the side unset.
SideStroke::SideStroke(std::optional<LengthStroke> s) {
  if (s) {
    *this = of(std::move(*s));
  } else {
    state_ = State::None;
  }
}

SideStroke SideStroke::none() { return SideStroke(std::nullopt); }

SideStroke SideStroke::of(LengthStroke s) {
  SideStroke side;
  // The mask is read before the next line moves the stroke away.
  side.parts_ = parts_of(s);
  side.stroke_ = utils::make_rc<Shared>(std::move(s));
  side.state_ = State::Stroke;
  return side;
}

std::optional<LengthStroke> SideStroke::optional_stroke() const {
  // Gives an empty optional for an unset side as well as for none; a caller that must tell them
  // apart has to ask is_set first.
  return stroke() ? std::optional<LengthStroke>(*stroke()) : std::nullopt;
}

LengthStroke SideStroke::take_stroke() && {
  // The stroke is moved out only if nobody else shares it; otherwise it is copied, so the other
  // holders keep theirs. The side must hold a stroke when this is called, and it is unset
  // afterwards.
  LengthStroke s = stroke_.unique() ? std::move(stroke_->s) : stroke_->s;
  *this = SideStroke();
  return s;
}

// Copies just the parts that outer sets and this side lacks. If this side sets paint and outer
// sets paint and thickness, only thickness is gained and the paint stays. This side must already
// hold a stroke, and a non-zero gain implies that outer holds one.
bool SideStroke::fill_parts_from(const SideStroke& outer) {
  const uint8_t gain = outer.parts_ & ~parts_;
  if (!gain) return false;
  // Comes after the test for gain, so a fold that adds nothing does not ask for write access to a
  // stroke that may be shared.
  LengthStroke& in = stroke_.make_mut().s;
  const LengthStroke& out = outer.stroke_->s;
  if (gain & kPaint) in.paint = out.paint;
  if (gain & kThickness) in.thickness = out.thickness;
  if (gain & kCap) in.cap = out.cap;
  if (gain & kJoin) in.join = out.join;
  if (gain & kDash) in.dash = out.dash;
  if (gain & kMiterLimit) in.miter_limit = out.miter_limit;
  parts_ |= gain;
  return true;
}

bool operator==(const SideStroke& a, const SideStroke& b) {
  if (a.is_set() != b.is_set()) return false;
  if (!a.is_set()) return true;
  // Both sides are set from here on. Settling none first guarantees that both strokes exist for
  // the comparison below.
  if (a.is_none() || b.is_none()) return a.is_none() == b.is_none();
  return stroke_eq(*a.stroke(), *b.stroke());
}

CastInfo optional_stroke_cast_info() { return stroke_cast_info() + CastInfo::of(ValueKind::None); }

HintedResult<SidesStroke> cast_sides_stroke(Value v) {
  if (v.is(ValueKind::Dict)) {
    if (v.as_dict()->map.empty()) return SidesStroke{};
    if (has_edge_key(v)) return read_edges(std::move(v));
  }
  // Reached by a dictionary without edge keys too, which is then read as one stroke for all four
  // sides. Testing first lets a mismatch name none among the expected kinds.
  if (Cast<SidesStroke>::accepts(v)) {
    LW_TRY(SideStroke side, cast_side(std::move(v)));
    return SidesStroke::splat(side);
  }
  return support::err(cast_mismatch_error(optional_stroke_cast_info(), v));
}

// An unset inner takes the outer whole, even if that is none. A none on either side otherwise
// leaves the inner as it is, so fold_stroke runs only when both hold strokes.
SideStroke fold_sides_stroke(SideStroke inner, const SideStroke& outer) {
  if (!inner.is_set()) return outer;
  if (!outer.is_set() || inner.is_none() || outer.is_none()) return inner;
  return SideStroke::of(fold_stroke(std::move(inner).take_stroke(), *outer.stroke()));
}

SidesStroke fold_sides_stroke(SidesStroke inner, const SidesStroke& outer) {
  return {fold_sides_stroke(std::move(inner.left), outer.left),
          fold_sides_stroke(std::move(inner.top), outer.top),
          fold_sides_stroke(std::move(inner.right), outer.right),
          fold_sides_stroke(std::move(inner.bottom), outer.bottom)};
}

namespace {

// `fold_sides_stroke` in place: only the parts the inner edge leaves unset
// are copied, so a long chain copies each stroke part at most once. True
// when the inner edge changed.
inline bool fold_side_into(SideStroke& inner, const SideStroke& outer) {
  if (!outer.is_set() || inner.is_none()) return false;
  if (!inner.is_set()) {
    inner = outer;
    return true;
  }
  if (outer.is_none()) return false;
  // Most folds add nothing; the masks tell without reading either stroke.
  if (!(outer.set_parts() & ~inner.set_parts())) return false;
  return inner.fill_parts_from(outer);
}

// An edge that is none, or a stroke with every part set, is final: no
// outer setting changes it.
bool side_is_final(const SideStroke& s) {
  return s.is_none() || s.set_parts() == SideStroke::kAllParts;
}

// The order must match the one in which style_get_folded_sides_stroke fills its edges, since both
// are reached through the same index.
constexpr SideStroke SidesStroke::*kEdges[] = {&SidesStroke::left, &SidesStroke::top,
                                               &SidesStroke::right, &SidesStroke::bottom};

}  // namespace

void fold_sides_stroke_into(SidesStroke& inner, const SidesStroke& outer) {
  for (SideStroke SidesStroke::*edge : kEdges) fold_side_into(inner.*edge, outer.*edge);
}

SidesStroke style_get_folded_sides_stroke(const StyleChain& chain, const ElementRecord& element,
                                          uint8_t field, const SidesStroke& fallback) {
  // The walk collects, innermost first, each edge's settings; then each
  // edge folds through its own and stops once it is final. Most lists set
  // one or two edges, so an edge never looks at lists that leave it unset.
  constexpr size_t kInline = 32;
  // Holds pointers into the chain's properties rather than copies. The slots of first are not
  // initialised, so only indexes below count may be read.
  struct Edge {
    std::array<const SideStroke*, kInline> first;
    std::vector<const SideStroke*> more;
    size_t count = 0;

    [[gnu::always_inline]] void add(const SideStroke& s) {
      if (!s.is_set()) return;
      if (count < kInline) [[likely]]
        first[count] = &s;
      else
        overflow(s);
      ++count;
    }
    [[gnu::noinline]] void overflow(const SideStroke& s) { more.push_back(&s); }
    // Entries past the inline ones continue in more: index 31 is the last in first, and index 33
    // is more[1].
    const SideStroke& operator[](size_t i) const { return i < kInline ? *first[i] : *more[i - kInline]; }
  };
  std::array<Edge, 4> edges;
  bool matched = false;
  chain.for_each_match(&element, field, [&](const PropertyValue& pv) {
    // The dynamic type answers the usual case without a virtual call.
    if (typeid(pv) != typeid(TypedProperty<SidesStroke>) && pv.type_id() != TypedProperty<SidesStroke>::id())
      style_value_type_mismatch(element, field, pv);
    // This downcast is unchecked and relies on the type test just above it.
    const SidesStroke& outer = static_cast<const TypedProperty<SidesStroke>&>(pv).value;
    edges[0].add(outer.left);
    edges[1].add(outer.top);
    edges[2].add(outer.right);
    edges[3].add(outer.bottom);
    matched = true;
    return true;
  });
  if (!matched) return fallback;
  SidesStroke acc;
  for (size_t e = 0; e < edges.size(); ++e) {
    SideStroke& side = acc.*kEdges[e];
    const Edge& settings = edges[e];
    // Finality is tested only after a fold that changed the side, as an unchanged side cannot have
    // become final. With settings of paint, none and thickness, the side keeps its paint, ignores
    // the none, gains the thickness and takes the remaining parts from the fallback.
    bool final = false;
    for (size_t i = 0; i < settings.count && !final; ++i)
      if (fold_side_into(side, settings[i])) final = side_is_final(side);
    if (!final) fold_side_into(side, fallback.*kEdges[e]);
  }
  return acc;
}

namespace {

Value side_value(const SideStroke& s) {
  // An unset side would come out as none too, so the callers check is_set first.
  return s.stroke() ? stroke_into_value(*s.stroke()) : Value::none();
}

}  // namespace

Value sides_stroke_to_value(const SidesStroke& s) {
  // Four unset sides are uniform, but must not turn into none, which would block outer settings
  // when cast again. They give an empty dictionary instead.
  if (sides_stroke_is_uniform(s) && s.left.is_set()) return side_value(s.left);
  OrderedMap<Value> map;
  const std::array<std::pair<std::string_view, const SideStroke*>, 4> sides = {
      {{"left", &s.left}, {"top", &s.top}, {"right", &s.right}, {"bottom", &s.bottom}}};
  for (const auto& [key, side] : sides)
    if (side->is_set()) map.insert(Str(key), side_value(*side));
  return make_dict(std::move(map));
}

bool sides_stroke_eq(const SidesStroke& a, const SidesStroke& b) { return a == b; }
bool sides_stroke_is_uniform(const SidesStroke& s) { return s.is_uniform(); }

void hash_sides_stroke(DynHasher& h, const SidesStroke& s) {
  for (const SideStroke* side : {&s.left, &s.top, &s.right, &s.bottom}) {
    // Unset writes 0, none writes 1 and 0, and a stroke writes 1 and 1 before its own content, so
    // the three states stay distinct.
    h.write_u64(side->is_set() ? 1 : 0);
    if (!side->is_set()) continue;
    h.write_u64(side->stroke() ? 1 : 0);
    if (side->stroke()) hash_stroke_dyn(*side->stroke(), h);
  }
}

namespace {

// Prints two levels of option: a bare "None" is an unset side, while an explicit none is wrapped
// in "Some(...)".
void debug_side(DebugFormatter& f, const SideStroke& s) {
  if (!s.is_set()) {
    f.write("None");
    return;
  }
  f.write("Some(");
  debug_optional_stroke(f, s.optional_stroke());
  f.write(")");
}

}  // namespace

std::string debug_sides_stroke(const SidesStroke& s) {
  std::string out;
  DebugFormatter f(out);
  if (s.is_uniform()) {
    f.write("Sides::splat(");
    debug_side(f, s.left);
    f.write(")");
    return out;
  }
  auto b = DebugBuilder::record(f, "Sides");
  b.field("left", [&](DebugFormatter& g) { debug_side(g, s.left); });
  b.field("top", [&](DebugFormatter& g) { debug_side(g, s.top); });
  b.field("right", [&](DebugFormatter& g) { debug_side(g, s.right); });
  b.field("bottom", [&](DebugFormatter& g) { debug_side(g, s.bottom); });
  b.finish();
  return out;
}

HintedResult<SidesStroke> Cast<SidesStroke>::cast(Value v) {
  return cast_sides_stroke(std::move(v));
}

}  // namespace orvel::library
