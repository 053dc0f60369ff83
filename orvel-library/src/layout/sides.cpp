/*
 * Casts values into relative lengths, sizings, spacings, optional paints and records of four sides
 * or corners, and turns such records back into values, hashes and debug texts. Most casts rest on
 * as_rel, which doubles as the test for what counts as a relative length. The sides and corners
 * casts share cast_four, which gives a dictionary to a KeyTaker; the reader takes the recognised
 * keys out of it and rejects whatever is left. A part that nobody set stays empty after the cast,
 * and the folded reads fill it later from outer style settings and last from a fallback.
 */
#include "orvel-library/layout/sides.h"

#include <array>
#include <bit>
#include <cmath>
#include <string_view>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

// NaN goes to fatal instead of being compared: it is unequal even to itself, so a record holding
// one would not equal its own copy.
bool same_float(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) fatal("float is NaN");
  return a == b;
}

CastInfo rel_info() { return CastInfo::of(ValueKind::Relative); }
CastInfo sides_info() { return rel_info() + CastInfo::of(ValueKind::Dict); }

// A plain length or ratio is widened by leaving the other half at its default. Any other kind
// gives nothing rather than an error, so each caller can go on to try further kinds and word its
// own mismatch.
std::optional<Rel> as_rel(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Length:
      return Rel{v.as_length(), {}};
    case ValueKind::Ratio:
      return Rel{{}, v.as_ratio()};
    case ValueKind::Relative:
      return v.as_relative();
    default:
      return std::nullopt;
  }
}

// A dictionary's entries as the cast takes them out one by one.
class KeyTaker {
 public:
  // The collected names are views into the dictionary held by held_, not copies, so they must not
  // be used after the taker is gone. The errors built from left() are made while the taker still
  // lives.
  explicit KeyTaker(Value dict) : held_(std::move(dict)) {
    for (const auto& entry : held_.as_dict()->map) left_.push_back(entry.key.view());
  }
  // Looks only at names not yet taken, so the answer can change after a take. cast_four asks
  // before the first take, when left_ still names every entry.
  bool has_any(std::span<const std::string_view> keys) const {
    for (std::string_view k : left_)
      for (std::string_view known : keys)
        if (k == known) return true;
    return false;
  }
  // The key's value cast to a relative length; nothing when absent.
  HintedResult<std::optional<Rel>> take(std::string_view key) {
    for (size_t i = 0; i < left_.size(); ++i) {
      if (left_[i] != key) continue;
      // The name is struck off before its value is cast, so left_ ends up holding exactly the keys
      // that no take asked for. The dictionary itself is not changed, which is why the lookup on
      // the next line still finds the entry.
      left_.erase(left_.begin() + static_cast<ptrdiff_t>(i));
      const Value& v = *held_.as_dict()->map.find(key);
      // A present key must hold a relative length. Any other kind, auto and none included, is an
      // error here and is not treated as an absent key.
      if (auto r = as_rel(v)) return std::optional<Rel>(*r);
      return support::err(cast_mismatch_error(rel_info(), v));
    }
    return std::optional<Rel>();
  }
  const std::vector<std::string_view>& left() const { return left_; }

 private:
  Value held_;  // keeps the key texts alive
  std::vector<std::string_view> left_;
};

// Returns a reference either to one of the caller's options or to the static empty one, never to a
// temporary. The options must outlive the use of the result; the callers copy it straight into the
// record they build.
const std::optional<Rel>& first_given(std::initializer_list<const std::optional<Rel>*> options) {
  static const std::optional<Rel> kUnset;
  for (const auto* o : options)
    if (o->has_value()) return *o;
  return kUnset;
}

// Steps shared by sides and corners: empty dictionary, recognised keys,
// a relative length for all four, unrecognised keys, mismatch.
template <class Record, class ReadDict>
HintedResult<Record> cast_four(Value v, std::span<const std::string_view> known,
                               ReadDict&& read_dict) {
  // The order of the tests decides the outcome. An empty dictionary gives a record with nothing
  // set, and one recognised key is enough to send the whole dictionary to read_dict, which then
  // rejects unknown keys beside it.
  if (v.is(ValueKind::Dict)) {
    if (v.as_dict()->map.empty()) return Record{};
    KeyTaker taker(v);
    if (taker.has_any(known)) return read_dict(taker);
  }
  // One relative length fills all four parts. A dictionary falls through this line, since as_rel
  // gives nothing for it.
  if (auto r = as_rel(v)) return Record::splat(OptRel{*r});
  // Reached by a non-empty dictionary without a single recognised key, such as one holding only
  // "foo". The error gets no list of valid keys here, whereas leftover_error passes one.
  if (v.is(ValueKind::Dict)) {
    KeyTaker taker(v);
    return support::err(hinted(unexpected_key_error(taker.left(), nullptr)));
  }
  return support::err(cast_mismatch_error(sides_info(), v));
}

// Slot i of the result belongs to order[i], and an absent key leaves its slot empty. The first
// value that fails to cast ends the loop, so with several bad values the order of taking decides
// which one is reported.
template <size_t N>
HintedResult<std::array<std::optional<Rel>, N>> take_all(KeyTaker& taker,
                                                        const std::array<std::string_view, N>& order) {
  std::array<std::optional<Rel>, N> out;
  for (size_t i = 0; i < N; ++i) {
    LW_TRY(out[i], taker.take(order[i]));
  }
  return out;
}

HintedMessage leftover_error(const KeyTaker& taker, std::span<const std::string_view> valid) {
  return hinted(unexpected_key_error(taker.left(), &valid));
}

// This order serves recognition and the list of valid keys in errors. Taking uses its own order,
// starting with "rest", so the two lists must hold the same names but need not line up.
constexpr std::array<std::string_view, 7> kSideKeys = {"left", "top", "right", "bottom",
                                                       "x",    "y",   "rest"};
constexpr std::array<std::string_view, 9> kCornerKeys = {
    "top-left", "top-right", "bottom-right", "bottom-left", "left", "top", "right", "bottom", "rest"};

void debug_fr(DebugFormatter& f, Fr fr) { debug_value(f, Value::fraction(fr)); }

// The formatter writes into a local string, which is returned once write has finished; write must
// not keep the formatter.
std::string with_formatter(auto&& write) {
  std::string out;
  DebugFormatter f(out);
  write(f);
  return out;
}

// Folds matching settings as the chain yields them, with the accumulated record as the inner side,
// so a part once set is not replaced by a later match. The fallback is folded last and fills only
// what is still empty. If the matches are {left: 1pt} and then {left: 2pt, top: 3pt}, over a
// fallback of 0pt on all sides, the result is left 1pt, top 3pt, right 0pt and bottom 0pt.
template <class Record, class Read>
Record fold_chain(const StyleChain& chain, const ElementRecord* element, uint8_t field,
                  const Record& fallback, Read&& fold) {
  std::optional<Record> acc;
  chain.for_each_match(element, field, [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<Record>::id())
      style_value_type_mismatch(*element, field, pv);
    // The cast from the opaque pointer checks nothing, so the type id has to be compared first.
    const Record& outer = *static_cast<const Record*>(pv.as_opaque());
    acc = acc ? fold(*acc, outer) : outer;
    return true;
  });
  if (!acc) return fallback;
  return fold(*acc, fallback);
}

// The inner value wins as a whole; its length and ratio are not merged with the outer ones. An
// inner zero is still a set value and hides the outer.
OptRel or_else(const OptRel& inner, const OptRel& outer) { return inner.v ? inner : outer; }

Value rel_value(const Rel& r) { return Value::relative(r); }

}  // namespace

bool rel_eq(const Rel& a, const Rel& b) {
  return same_float(a.ratio.v, b.ratio.v) && same_float(a.len.abs, b.len.abs) &&
         same_float(a.len.em, b.len.em);
}

// Only the member selected by the kind is compared, so whatever sits in the unused one cannot make
// two equal sizings differ.
bool operator==(const Sizing& a, const Sizing& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Sizing::Kind::Auto:
      return true;
    case Sizing::Kind::Rel:
      return rel_eq(a.rel, b.rel);
    case Sizing::Kind::Fr:
      return same_float(a.fr.v, b.fr.v);
  }
  return false;
}

// Every kind other than Rel is read as a fraction here, so a further kind of spacing would need
// its own branch.
bool operator==(const Spacing& a, const Spacing& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Spacing::Kind::Rel) return rel_eq(a.rel, b.rel);
  return same_float(a.fr.v, b.fr.v);
}

// ---- Casts ----

HintedResult<Smart<Rel>> cast_smart_rel_length(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<Rel>::auto_();
  if (auto r = as_rel(v)) return Smart<Rel>::of(*r);
  return support::err(cast_mismatch_error(rel_info() + CastInfo::of(ValueKind::Auto), v));
}

// Also used by cast_sizing for its mismatch error, so the accepted kinds are listed in one place.
CastInfo Cast<Sizing>::describe() {
  return CastInfo::of(ValueKind::Auto) + rel_info() + CastInfo::of(ValueKind::Fraction);
}

HintedResult<Sizing> cast_sizing(const Value& v) {
  if (v.is(ValueKind::Auto)) return Sizing::auto_();
  if (auto r = as_rel(v)) return Sizing::of_rel(*r);
  if (v.is(ValueKind::Fraction)) return Sizing::of_fr(v.as_fraction());
  return support::err(cast_mismatch_error(Cast<Sizing>::describe(), v));
}

HintedResult<Spacing> cast_spacing(const Value& v) {
  if (auto r = as_rel(v)) return Spacing::of_rel(*r);
  if (v.is(ValueKind::Fraction)) return Spacing::of_fr(v.as_fraction());
  return support::err(cast_mismatch_error(rel_info() + CastInfo::of(ValueKind::Fraction), v));
}

HintedResult<Smart<Spacing>> cast_smart_spacing(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<Spacing>::auto_();
  // The kind is tested before cast_spacing is called so that a mismatch is reported below, with
  // auto among the expected kinds. The error from cast_spacing itself would leave auto out.
  if (as_rel(v) || v.is(ValueKind::Fraction)) {
    LW_TRY(Spacing s, cast_spacing(v));
    return Smart<Spacing>::of(s);
  }
  return support::err(cast_mismatch_error(
      rel_info() + CastInfo::of(ValueKind::Fraction) + CastInfo::of(ValueKind::Auto), v));
}

HintedResult<std::optional<Paint>> cast_optional_paint(const Value& v) {
  if (v.is(ValueKind::None)) return std::optional<Paint>();
  // The kinds are tested here rather than left to cast_paint, so that the mismatch below can name
  // none as accepted too.
  if (v.is(ValueKind::Color) || v.is(ValueKind::Gradient) || v.is(ValueKind::Tiling)) {
    LW_TRY(Paint p, cast_paint(v));
    return std::optional<Paint>(std::move(p));
  }
  return support::err(cast_mismatch_error(
      CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Gradient) +
          CastInfo::of(ValueKind::Tiling) + CastInfo::of(ValueKind::None),
      v));
}

HintedResult<SidesRel> cast_sides_rel(Value v) {
  return cast_four<SidesRel>(std::move(v), kSideKeys, [](KeyTaker& taker) -> HintedResult<SidesRel> {
    LW_TRY(auto got, take_all<7>(taker, {"rest", "x", "y", "left", "top", "right", "bottom"}));
    // The names are bound by position and must follow the taking order in the line above; swapping
    // two of them would compile and silently exchange sides.
    const auto& [rest, x, y, left, top, right, bottom] = got;
    // Checked after all the takes, so a bad value under a known key is reported ahead of an
    // unknown key.
    if (!taker.left().empty()) return support::err(leftover_error(taker, kSideKeys));
    // Each side looks at its own key, then its axis, then "rest". For {x: 1pt, left: 2pt, rest:
    // 3pt} this gives left 2pt, top 3pt, right 1pt and bottom 3pt.
    return SidesRel{{first_given({&left, &x, &rest})},
                    {first_given({&top, &y, &rest})},
                    {first_given({&right, &x, &rest})},
                    {first_given({&bottom, &y, &rest})}};
  });
}

HintedResult<CornersRel> cast_corners_rel(Value v) {
  return cast_four<CornersRel>(
      std::move(v), kCornerKeys, [](KeyTaker& taker) -> HintedResult<CornersRel> {
        LW_TRY(auto got, take_all<9>(taker, {"rest", "left", "top", "right", "bottom", "top-left",
                                             "top-right", "bottom-right", "bottom-left"}));
        const auto& [rest, left, top, right, bottom, tl, tr, br, bl] = got;
        if (!taker.left().empty()) return support::err(leftover_error(taker, kCornerKeys));
        // A corner's own key comes first, then top or bottom, then left or right, then "rest".
        // With {top: 1pt, left: 2pt} both top corners get 1pt, the bottom left gets 2pt and the
        // bottom right stays unset.
        return CornersRel{{first_given({&tl, &top, &left, &rest})},
                          {first_given({&tr, &top, &right, &rest})},
                          {first_given({&br, &bottom, &right, &rest})},
                          {first_given({&bl, &bottom, &left, &rest})}};
      });
}

// ---- Back to values ----

namespace {

template <size_t N>
Value four_to_value(const std::array<const OptRel*, N>& parts,
                    const std::array<std::string_view, N>& keys, bool uniform) {
  // When uniform is true the first part stands for all of them. Four unset parts are uniform too,
  // but have no single value; they become an empty dictionary, which cast_four reads back as a
  // record with nothing set.
  if (uniform && parts[0]->v) return rel_value(*parts[0]->v);
  OrderedMap<Value> map;
  for (size_t i = 0; i < N; ++i)
    if (parts[i]->v) map.insert(Str(keys[i]), rel_value(*parts[i]->v));
  return make_dict(std::move(map));
}

}  // namespace

Value sides_rel_to_value(const SidesRel& s) {
  return four_to_value<4>({&s.left, &s.top, &s.right, &s.bottom},
                          {"left", "top", "right", "bottom"}, s.is_uniform());
}

Value corners_rel_to_value(const CornersRel& c) {
  return four_to_value<4>({&c.top_left, &c.top_right, &c.bottom_right, &c.bottom_left},
                          {"top-left", "top-right", "bottom-right", "bottom-left"},
                          c.is_uniform());
}

// A relative sizing stays a relative value even when its ratio or length is zero, unlike in
// spacing_to_value, which narrows it.
Value FieldType<Sizing>::to_value(const Sizing& v) {
  switch (v.kind) {
    case Sizing::Kind::Auto:
      return Value::auto_();
    case Sizing::Kind::Rel:
      return Value::relative(v.rel);
    case Sizing::Kind::Fr:
      return Value::fraction(v.fr);
  }
  return Value::auto_();
}

// ---- Folded reads ----

SidesRel fold_sides_rel(const SidesRel& inner, const SidesRel& outer) {
  return {or_else(inner.left, outer.left), or_else(inner.top, outer.top),
          or_else(inner.right, outer.right), or_else(inner.bottom, outer.bottom)};
}

CornersRel fold_corners_rel(const CornersRel& inner, const CornersRel& outer) {
  return {or_else(inner.top_left, outer.top_left), or_else(inner.top_right, outer.top_right),
          or_else(inner.bottom_right, outer.bottom_right),
          or_else(inner.bottom_left, outer.bottom_left)};
}

SidesRel style_get_folded_sides_rel(const StyleChain& chain, const ElementRecord* element,
                                    uint8_t field, const SidesRel& fallback) {
  return fold_chain(chain, element, field, fallback, fold_sides_rel);
}

CornersRel style_get_folded_corners_rel(const StyleChain& chain, const ElementRecord* element,
                                        uint8_t field, const CornersRel& fallback) {
  return fold_chain(chain, element, field, fallback, fold_corners_rel);
}

// ---- Hashing ----

void hash_opt_rel(DynHasher& h, const OptRel& r) {
  // The flag goes in first, so an unset value and a set zero feed different input to the hasher.
  h.write_u64(r.v ? 1 : 0);
  if (r.v) FieldType<Rel>::hash(h, *r.v);
}

// The kind is written before the payload, so a relative length and a fraction are told apart. Auto
// adds nothing beyond its kind.
void hash_sizing(DynHasher& h, const Sizing& s) {
  h.write_u64(static_cast<uint64_t>(s.kind));
  if (s.kind == Sizing::Kind::Rel) FieldType<Rel>::hash(h, s.rel);
  if (s.kind == Sizing::Kind::Fr) h.write_u64(std::bit_cast<uint64_t>(s.fr.v));
}

// Auto writes a single 0. A custom spacing writes 1, its kind and then only the member that the
// kind selects.
void hash_smart_spacing(DynHasher& h, const Smart<Spacing>& s) {
  h.write_u64(s.custom ? 1 : 0);
  if (!s.custom) return;
  h.write_u64(static_cast<uint64_t>(s.custom->kind));
  if (s.custom->kind == Spacing::Kind::Rel)
    FieldType<Rel>::hash(h, s.custom->rel);
  else
    h.write_u64(std::bit_cast<uint64_t>(s.custom->fr.v));
}

// ---- Debug texts ----

std::string debug_rel(const Rel& r) { return FieldType<Rel>::debug(r); }

std::string debug_opt_rel(const OptRel& r) {
  return with_formatter([&](DebugFormatter& f) { debug_optional_rel(f, r.v); });
}

namespace {

template <size_t N>
std::string debug_four(std::string_view name, const std::array<const OptRel*, N>& parts,
                       const std::array<std::string_view, N>& fields, bool uniform) {
  // Four equal parts shorten to one splat text, also when all are unset. Otherwise each field is
  // written, unset ones included, so the record form shows all four.
  if (uniform) return std::string(name) + "::splat(" + debug_opt_rel(*parts[0]) + ")";
  return with_formatter([&](DebugFormatter& f) {
    auto b = DebugBuilder::record(f, name);
    for (size_t i = 0; i < N; ++i)
      b.field(fields[i], [&](DebugFormatter& g) { debug_optional_rel(g, parts[i]->v); });
    b.finish();
  });
}

}  // namespace

std::string debug_sides_rel(const SidesRel& s) {
  return debug_four<4>("Sides", {&s.left, &s.top, &s.right, &s.bottom},
                       {"left", "top", "right", "bottom"}, s.is_uniform());
}

std::string debug_corners_rel(const CornersRel& c) {
  return debug_four<4>("Corners", {&c.top_left, &c.top_right, &c.bottom_right, &c.bottom_left},
                       {"top_left", "top_right", "bottom_right", "bottom_left"}, c.is_uniform());
}

std::string debug_sizing(const Sizing& s) {
  switch (s.kind) {
    case Sizing::Kind::Auto:
      return "Auto";
    case Sizing::Kind::Rel:
      return "Rel(" + debug_rel(s.rel) + ")";
    case Sizing::Kind::Fr:
      return "Fr(" + with_formatter([&](DebugFormatter& f) { debug_fr(f, s.fr); }) + ")";
  }
  return {};
}

std::string debug_spacing(const Spacing& s) {
  if (s.kind == Spacing::Kind::Rel) return "Rel(" + debug_rel(s.rel) + ")";
  return "Fr(" + with_formatter([&](DebugFormatter& f) { debug_fr(f, s.fr); }) + ")";
}

std::string debug_smart_rel(const Smart<Rel>& s) {
  if (!s.custom) return "Auto";
  return "Custom(" + debug_rel(*s.custom) + ")";
}

std::string debug_smart_spacing(const Smart<Spacing>& s) {
  if (!s.custom) return "Auto";
  return "Custom(" + debug_spacing(*s.custom) + ")";
}

// These let code written against the Cast template reach the free functions above. The sides and
// corners casts take their value by value, so it is moved on to them; the others only read it.
HintedResult<Spacing> Cast<Spacing>::cast(Value v) { return cast_spacing(v); }
HintedResult<Smart<Spacing>> Cast<Smart<Spacing>>::cast(Value v) { return cast_smart_spacing(v); }
HintedResult<Smart<Rel>> Cast<Smart<Rel>>::cast(Value v) { return cast_smart_rel_length(v); }
HintedResult<OptionalPaint> Cast<OptionalPaint>::cast(Value v) { return cast_optional_paint(v); }
HintedResult<SidesRel> Cast<SidesRel>::cast(Value v) { return cast_sides_rel(std::move(v)); }
HintedResult<CornersRel> Cast<CornersRel>::cast(Value v) { return cast_corners_rel(std::move(v)); }
HintedResult<Sizing> Cast<Sizing>::cast(Value v) { return cast_sizing(v); }

}  // namespace orvel::library
