/*
 * Converts and hashes spacing amounts, supplies the vertical spacing element's handling of its
 * attach flag, and builds ready-made horizontal spacings. The shared element helpers work through
 * the field list, and attach is added by hand beside them in set, hash, debug and eq. A change to
 * attach therefore has to be carried through each of these.
 */
#include "orvel-library/layout/spacing.h"

#include <bit>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

template const ElementRecord& element_record<HElem>();
template const ElementRecord& element_record<VElem>();

// Picks the narrowest kind: 0% + 2pt becomes a length and 50% + 0pt a ratio. If both halves are
// zero the result is a length, because the ratio is tested first.
Value spacing_to_value(const Spacing& s) {
  if (s.kind == Spacing::Kind::Fr) return Value::fraction(s.fr);
  if (s.rel.ratio.v == 0) return Value::length(s.rel.len);
  if (s.rel.len.abs == 0 && s.rel.len.em == 0) return Value::ratio(s.rel.ratio);
  return Value::relative(s.rel);
}

void hash_spacing(DynHasher& h, const Spacing& s) {
  h.write_u64(static_cast<uint64_t>(s.kind));
  if (s.kind == Spacing::Kind::Rel)
    FieldType<Rel>::hash(h, s.rel);
  else
    h.write_u64(std::bit_cast<uint64_t>(s.fr.v));
}

namespace {

using VFields = std::make_index_sequence<element_detail::kFieldCount<VElem>>;

std::string debug_opt_bool(const std::optional<bool>& b) {
  if (!b) return "None";
  return *b ? "Some(true)" : "Some(false)";
}

}  // namespace

SourceResult<Value> VElem::construct(EngineContext&, Args& args) {
  VElem e;
  LW_TRY(e.amount, args.expect<Spacing>("amount"));
  LW_TRY(e.weak, args.take_named<bool>("weak"));
  // An explicit false, not an unset flag, so v_attach_get_or_style stops at the element and does
  // not consult the styles.
  e.attach = false;
  return make_content(std::move(e));
}

SourceResult<Styles> VElem::set(EngineContext& engine, Args& args) {
  LW_TRY(Styles out, element_detail::set<VElem>(engine, args, VFields{}));
  // Spacing below a set rule is never attached unless its own element says so.
  out.push_back(make_property<bool>(element_record<VElem>(), kAttachField, false, args.span));
  return out;
}

void VElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<VElem>(c, h, VFields{});
  const auto& attach = static_cast<const VElem&>(c).attach;
  // The presence flag separates an unset attach from one set to false.
  h.write_len(attach ? 1 : 0);
  if (attach) h.write_u8(*attach ? 1 : 0);
}

std::string VElem::debug(const ContentHeader& c) {
  std::string out = element_detail::debug<VElem>(c, VFields{});
  // Cuts the closing two characters so that attach can be appended inside the braces; this depends
  // on the helper's text ending in exactly " }".
  out.resize(out.size() - 2);  // " }"
  return out + ", attach: " + debug_opt_bool(static_cast<const VElem&>(c).attach) + " }";
}

bool VElem::eq(const ContentHeader& a, const ContentHeader& b) {
  for (const FieldRecord& f : element_record<VElem>().fields)
    if (!f.eq(a, b)) return false;
  return static_cast<const VElem&>(a).attach == static_cast<const VElem&>(b).attach;
}

bool v_attach_get_or_style(const VElem& v, const StyleChain& chain) {
  if (v.attach) return *v.attach;
  const bool* styled = style_find_typed<bool>(chain, element_record<VElem>(), VElem::kAttachField);
  return styled ? *styled : false;
}

// The content is built on the first call and then shared by reference for the rest of the program.
const Value& shared_weak_zero_spacing() {
  static const Value shared = [] {
    HElem h;
    h.amount = Spacing::of_rel(Rel{});
    h.weak = true;
    return make_content(std::move(h));
  }();
  return shared;
}

void define_math_spacings(Scope& scope) {
  struct Named {
    std::string_view name;
    double em;
  };
  static constexpr Named kSpacings[] = {
      {"thin", 1.0 / 6.0}, {"med", 2.0 / 9.0}, {"thick", 5.0 / 18.0}, {"quad", 1.0}, {"wide", 2.0},
  };
  for (const Named& n : kSpacings) {
    HElem h;
    // The absolute part is zero, so these widths scale with the font size: "thin" is a sixth of an
    // em.
    h.amount = Spacing::of_rel(Rel{Length{0, n.em}, {}});
    define_constant(scope, n.name, make_content(std::move(h)));
  }
}

}  // namespace orvel::library
