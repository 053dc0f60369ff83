/*
 * Implements the style names and deparenthesized flags of fractions and the argument parsing of
 * binomials. The table kStyles drives the cast, its description, the value and the debug text of
 * FracStyle. The two flags live outside the field records, so hash, eq and debug add them after
 * the generic field handling. Layout code can ask for a flag through the accessors, which also
 * consult the styles.
 */
#include "orvel-library/math/frac.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/attach.h"

namespace orvel::library {

template const ElementRecord& element_record<math::FracElem>();
template const ElementRecord& element_record<math::BinomElem>();

namespace {

struct StyleNames {
  std::string_view name, debug, docs;
};

// The order must match the enumerators of FracStyle, since the cast turns a row index into the
// enum and the other methods index back: "skewed" is row 1 and becomes value 1.
constexpr std::array<StyleNames, 3> kStyles = {{
    {"vertical", "Vertical", "Stacked numerator and denominator with a bar."},
    {"skewed", "Skewed", "Numerator and denominator separated by a slash."},
    {"horizontal", "Horizontal",
     "Numerator and denominator placed inline and parentheses are not absorbed."},
}};

}  // namespace

HintedResult<math::FracStyle> Cast<math::FracStyle>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    for (size_t i = 0; i < kStyles.size(); ++i)
      if (v.as_str().view() == kStyles[i].name) return static_cast<math::FracStyle>(i);
  }
  // Reached for unknown strings as well as for values of other kinds.
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<math::FracStyle>::describe() {
  std::vector<CastInfo> members;
  for (const StyleNames& s : kStyles) members.push_back(CastInfo::value(Value::str(Str(s.name)), s.docs));
  return CastInfo::union_of(std::move(members));
}

Value FieldType<math::FracStyle>::to_value(math::FracStyle s) {
  return Value::str(Str(kStyles[static_cast<size_t>(s)].name));
}

std::string FieldType<math::FracStyle>::debug(math::FracStyle s) {
  return std::string(kStyles[static_cast<size_t>(s)].debug);
}

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

using FracFields = std::make_index_sequence<element_detail::kFieldCount<FracElem>>;

const FracElem& frac_of(const ContentHeader& c) { return static_cast<const FracElem&>(c); }

// Writes three distinct forms: 0 for unset, 1 then 0 for false, 1 then 1 for true. Unset has to
// differ from false because only unset lets a style decide.
void hash_flag(DynHasher& h, std::optional<bool> flag) {
  h.write_len(flag ? 1 : 0);
  if (flag) h.write_u8(*flag ? 1 : 0);
}

std::string debug_flag(std::optional<bool> flag) {
  if (!flag) return "None";
  return *flag ? "Some(true)" : "Some(false)";
}

bool flag_in(std::optional<bool> own, const StyleChain& chain, uint8_t index) {
  // The element's own flag wins, even when false; next comes the style chain, and if neither sets
  // it the answer is false.
  if (own) return *own;
  const bool* styled = style_find_typed<bool>(chain, element_record<FracElem>(), index);
  return styled && *styled;
}

}  // namespace

void FracElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<FracElem>(c, h, FracFields{});
  hash_flag(h, frac_of(c).num_deparenthesized);
  hash_flag(h, frac_of(c).denom_deparenthesized);
}

bool FracElem::eq(const ContentHeader& a, const ContentHeader& b) {
  const ElementRecord& rec = element_record<FracElem>();
  // The records compare the regular fields, and the flags are compared separately below. A new
  // member without a record would have to be added there, and in hash and debug too.
  for (const FieldRecord& f : rec.fields)
    if (!f.eq(a, b)) return false;
  return frac_of(a).num_deparenthesized == frac_of(b).num_deparenthesized &&
         frac_of(a).denom_deparenthesized == frac_of(b).denom_deparenthesized;
}

std::string FracElem::debug(const ContentHeader& c) {
  std::string out = element_detail::debug<FracElem>(c, FracFields{});
  out.resize(out.size() - 2);  // " }"
  out += ", num_deparenthesized: " + debug_flag(frac_of(c).num_deparenthesized);
  out += ", denom_deparenthesized: " + debug_flag(frac_of(c).denom_deparenthesized);
  return out + " }";
}

bool frac_num_deparenthesized(const FracElem& e, const StyleChain& chain) {
  return flag_in(e.num_deparenthesized, chain, kFracNumDeparenthesized);
}

bool frac_denom_deparenthesized(const FracElem& e, const StyleChain& chain) {
  return flag_in(e.denom_deparenthesized, chain, kFracDenomDeparenthesized);
}

SourceResult<Value> BinomElem::construct(EngineContext&, Args& args) {
  BinomElem e;
  LW_TRY(e.upper, args.expect<ContentValue>("upper"));
  // Must follow the read of upper, because it takes all positional arguments that are left:
  // binom(n, a, b) gives upper n and lower a, b.
  std::vector<ValueWithSpan> lower = args_take_all_positional(args);
  // At the whole list, without the hint a named `lower` would earn: the
  // lower indices are never named.
  if (lower.empty()) return support::err(error_at(args.span, Str("missing argument: lower")));
  e.lower.reserve(lower.size());
  // Lower entries may be any value, so each is converted to displayable content, in the order
  // given.
  for (ValueWithSpan& v : lower) e.lower.push_back({value_display(std::move(v.value))});
  return make_content(std::move(e));
}

}  // namespace orvel::library::math
