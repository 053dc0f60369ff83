/*
 * Turns subscript and superscript settings into one record measured in ems and carries it through
 * the style chain. The element's fields, resolved against the chain, go to shift_settings, which
 * converts lengths at the current font size. apply_script_shift then puts the record on the body
 * as a text property, and text_script_shift_in reads it back further in.
 */
#include "orvel-library/text/script.h"

#include <cmath>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<SubElem>();
template const ElementRecord& element_record<SuperElem>();

namespace {

// abs / font_size + em, in em of the font size.
double em_of(const Length& l, double font_size) {
  // A font size of 0 makes this infinite or NaN; it then counts as 0 so the em part still stands:
  // abs 5 with em 0.2 at size 0 gives 0.2.
  double quotient = l.abs / font_size;
  if (!std::isfinite(quotient)) quotient = 0;
  const double em = quotient + l.em;
  return std::isnan(em) ? 0 : em;
}

std::string debug_em(const std::optional<double>& v) {
  if (!v) return "None";
  std::string out = "Some(Em(";
  DebugFormatter f(out);
  debug_float(f, *v);
  return out + "))";
}

}  // namespace

Value FieldType<ScriptShift>::to_value(const ScriptShift&) {
  // An internal property with no field record: never shown as a value.
  return Value();
}

void FieldType<ScriptShift>::hash(DynHasher& h, const ScriptShift& s) {
  h.write_u8(s.v ? 1 : 0);
  // The presence bytes keep a set shift with no size from hashing like a set size with no shift.
  if (!s.v) return;
  h.write_u8(s.v->typographic ? 1 : 0);
  for (const std::optional<double>* em : {&s.v->shift, &s.v->size}) {
    h.write_u8(*em ? 1 : 0);
    // The raw bits are hashed, so 0.0 and -0.0 would give different hashes.
    if (*em) h.write_u64(std::bit_cast<uint64_t>(**em));
  }
  h.write_u8(static_cast<uint8_t>(s.v->kind));
}

std::string FieldType<ScriptShift>::debug(const ScriptShift& s) {
  if (!s.v) return "None";
  return std::string("Some(ShiftSettings { typographic: ") + (s.v->typographic ? "true" : "false") +
         ", shift: " + debug_em(s.v->shift) + ", size: " + debug_em(s.v->size) +
         ", kind: " + (s.v->kind == ShiftKind::Sub ? "Sub" : "Super") + " })";
}

HintedResult<SmartTextSize> Cast<SmartTextSize>::cast(Value v) {
  LW_TRY(DecoOffset len, Cast<DecoOffset>::cast(std::move(v)));
  if (!len.v) return SmartTextSize::auto_();
  return SmartTextSize::of(TextSize{*len.v});
}

ShiftSettings shift_settings(bool typographic, DecoOffset baseline, SmartTextSize size,
                             ShiftKind kind, double font_size) {
  // At font size 10, a baseline of abs -2 and em -0.1 is -0.3 em, which is stored as a shift of
  // 0.3, upwards.
  ShiftSettings s;
  s.typographic = typographic;
  s.kind = kind;
  // The baseline setting points down, the shift up; subtracting from +0
  // keeps a zero baseline a positive zero, so it hashes as one.
  if (baseline.v) s.shift = 0.0 - em_of(*baseline.v, font_size);
  if (size.custom) s.size = em_of(size.custom->v, font_size);
  return s;
}

template <ShiftKind K>
ShiftSettings resolve_shift_settings(const ShiftElem<K>& elem, const StyleChain& chain) {
  using E = ShiftElem<K>;
  return shift_settings(field_get_or_style<&E::typographic>(elem, chain).value_or(true),
                        field_get_or_style<&E::baseline>(elem, chain).value_or(DecoOffset{}),
                        field_get_or_style<&E::size>(elem, chain).value_or(SmartTextSize{}), K,
                        text_size_in(chain));
}
template ShiftSettings resolve_shift_settings(const SubElem&, const StyleChain&);
template ShiftSettings resolve_shift_settings(const SuperElem&, const StyleChain&);

Value apply_script_shift(Value body, const ShiftSettings& settings) {
  return content_styled(std::move(body),
                        text_property(text_field::kScriptShift, ScriptShift{settings}));
}

std::optional<ShiftSettings> text_script_shift_in(const StyleChain& chain) {
  // A chain without the property and a property without settings both read as nullopt.
  const ScriptShift* s = text_property_in<ScriptShift>(chain, text_field::kScriptShift);
  return s ? s->v : std::nullopt;
}

}  // namespace orvel::library
