/*
 * Implements the text element: it reads properties from call arguments, converts values to
 * property types, and reads the effective settings back from a style chain. set collects the given
 * properties into Styles, and construct wraps a body in them. Among the readers, font, fill and
 * stroke take one setting or a fallback, while size, costs, features and variations combine
 * settings from the innermost outward. The list folds and the list readers must agree on order,
 * outer entries before inner ones.
 */
#include "orvel-library/text/text_elem.h"

#include <array>
#include <cmath>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font_book.h"
#include "text_size_steps.h"

namespace orvel::library {

template const ElementRecord& element_record<TextElem>();

namespace {

// set reads the fields with index 0 to 32 from the arguments. A new property has to fall inside
// this range, or set will pass it by.
constexpr size_t kPropertyCount = 33;

bool has_named(const Args& args, std::string_view name) {
  for (const Arg& a : args.items)
    if (a.name && a.name->view() == name) return true;
  return false;
}

// A family the font book lacks is set all the same, with a warning.
void warn_unknown_families(EngineContext& engine, const FontList& list, SpanBits span) {
  // Without a world there is no font book to ask, so no warning is given.
  if (!engine.world) return;
  const World& world = engine.world->get();
  WorldCall call{WorldCall::Op::FontBook, 0, std::nullopt};
  // The warnings depend on the font book, so the query and its answer are recorded even if no
  // family turns out to be missing.
  engine.world->record(call, world_call_answer(world, call));
  const FontBook& book = world.font_book();
  for (const FontFamily& f : list) {
    if (book.family(f.name.view())) continue;
    Diagnostic warning;
    warning.severity = Severity::Warning;
    warning.span = span;
    warning.message = Str("unknown font family: " + f.name.str());
    sink_warn_tracked(engine, std::move(warning));
  }
}

template <size_t I>
SourceResult<void> set_property(EngineContext& engine, Args& args, Styles& out) {
  using T = element_detail::ValT<TextElem, I>;
  const auto& d = element_detail::desc<TextElem, I>();
  std::optional<T> given;
  if constexpr (I == text_field::kSize || I == text_field::kFill) {
    // Named, or else the first positional argument of the property's kind:
    // text(18pt) sets the size, text(blue) the fill.
    if (has_named(args, d.name)) {
      // Once the name is present the positional arguments are not searched: text(size: 12pt, 18pt)
      // leaves the 18pt for whatever reads the arguments next.
      LW_TRY(given, args.take_named<T>(d.name));
    } else {
      LW_TRY(given, args.find_positional<T>());
    }
  } else if constexpr (I == text_field::kFont) {
    // The span comes along so that a warning can point at the font argument itself.
    LW_TRY(auto spanned, take_named_spanned<T>(args, d.name));
    if (spanned) {
      warn_unknown_families(engine, spanned->value, spanned->span);
      given = std::move(spanned->value);
    }
  } else {
    LW_TRY(given, args.take_named<T>(d.name));
  }
  if (given) element_detail::push_property<TextElem, I>(out, std::move(*given), args.span);
  return {};
}

template <size_t... I>
SourceResult<Styles> set_all(EngineContext& engine, Args& args, std::index_sequence<I...>) {
  // The comma fold below runs the properties in index order. After the first error the rest are
  // skipped, so that error is the one returned.
  Styles out;
  SourceResult<void> status;
  ((status.ok() ? (void)(status = set_property<I>(engine, args, out)) : void()), ...);
  if (!status.ok()) return support::err(std::move(status).error());
  return out;
}

double never_nan(double x) { return std::isnan(x) ? 0.0 : x; }

template <class T>
const T& typed(const PropertyValue& pv, uint8_t field) {
  // The dynamic type answers the usual case without two virtual calls.
  if (typeid(pv) == typeid(TypedProperty<T>)) return static_cast<const TypedProperty<T>&>(pv).value;
  if (pv.type_id() != TypedProperty<T>::id())
    style_value_type_mismatch(element_record<TextElem>(), field, pv);
  return *static_cast<const T*>(pv.as_opaque());
}

// The settings of a folded list property, outermost first.
template <class Pairs>
Pairs concatenated_in(const StyleChain& chain, uint8_t field) {
  // Pointers to the values in the chain are gathered first, and the entries are copied once the
  // total is known. The first eight fit in the array; with ten settings, numbers 8 and 9 land in
  // many[0] and many[1].
  const Pairs* few[8];
  std::vector<const Pairs*> many;
  size_t count = 0;
  chain.for_each_match(&element_record<TextElem>(), field, [&](const PropertyValue& pv) {
    const Pairs& p = typed<Pairs>(pv, field);
    if (count < std::size(few))
      few[count] = &p;
    else
      many.push_back(&p);
    ++count;
    return true;
  });
  if (count == 0) return Pairs{};
  auto at = [&](size_t i) { return i < std::size(few) ? few[i] : many[i - std::size(few)]; };
  if (count == 1) return *at(0);
  Pairs out;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += at(i)->size();
  out.reserve(total);
  // The walk gathered the innermost setting first, so counting down puts the outermost entries at
  // the front.
  for (size_t i = count; i-- > 0;) out.append(*at(i));
  return out;
}

}  // namespace

std::optional<uint8_t> TextElem::field_id(std::string_view name) {
  const auto& f = element_detail::fields<TextElem>();
  for (size_t i = 0; i < f.size(); ++i) {
    // The body's name counts as unknown here, so asking for it gives nullopt.
    if (i == text_field::kBody) continue;
    // The position in the field table is the id, so the table's order and the text_field constants
    // must agree.
    if (f[i].name.size() == name.size() && f[i].name == name) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

SourceResult<Styles> TextElem::set(EngineContext& engine, Args& args) {
  return set_all(engine, args, std::make_index_sequence<kPropertyCount>{});
}

SourceResult<Value> TextElem::construct(EngineContext& engine, Args& args) {
  // Properties are read before the body, so that a positional size or fill is claimed first and
  // the body comes from what remains.
  LW_TRY(Styles styles, set(engine, args));
  LW_TRY(std::optional<ContentValue> body, args.take_positional<ContentValue>());
  // A missing body is an error even when properties were given; the styles read so far are
  // dropped.
  if (!body) return support::err(args.missing_argument_error("body"));
  return style_content(std::move(body->v), std::move(styles));
}

std::string TextElem::debug(const ContentHeader& c) {
  return "Text(" + static_cast<const TextElem&>(c).text.str() + ")";
}

std::string TextElem::repr(const ContentHeader& c) {
  return "[" + static_cast<const TextElem&>(c).text.str() + "]";
}

// The header must belong to a text element, as the cast does not check. text_plain_text tests the
// element record before it casts.
void TextElem::plain_text(const ContentRef& c, std::string& out) {
  out += static_cast<const TextElem&>(*c.header).text.view();
}

// Elements other than text and symbols add nothing to out.
void text_plain_text(const ContentRef& c, std::string& out) {
  if (c.elem == &element_record<TextElem>())
    out += static_cast<const TextElem&>(*c.header).text.view();
  else if (c.elem == &element_record<SymbolElem>())
    out += static_cast<const SymbolElem&>(*c.header).text.view();
}

// Inner entries go after outer ones, the same order concatenated_in produces: outer [a] and inner
// [b] give [a, b].
FontFeatures fold_font_features(FontFeatures inner, const FontFeatures& outer) {
  FontFeatures out = outer;
  out.append(inner);
  return out;
}

FontVariations fold_font_variations(FontVariations inner, const FontVariations& outer) {
  FontVariations out = outer;
  out.append(inner);
  return out;
}

// ---- Casts ----

HintedResult<TextDir> cast_text_dir(const Value& v) {
  // Auto is stored as a TextDir without a direction, which lets text_dir_in fall back to the
  // language.
  if (v.is(ValueKind::Auto)) return TextDir();
  if (auto d = dir_from_value(v)) {
    if (!dir_is_horizontal(*d)) return support::err(hinted(Str("text direction must be horizontal")));
    return TextDir(*d);
  }
  return support::err(cast_mismatch_error(Cast<TextDir>::describe(), v));
}

HintedResult<SmartBool> cast_smart_bool(const Value& v) {
  if (v.is(ValueKind::Auto)) return SmartBool::auto_();
  if (v.is(ValueKind::Bool)) return SmartBool::of(v.as_bool());
  return support::err(cast_mismatch_error(Cast<SmartBool>::describe(), v));
}

HintedResult<CjkLatinSpacing> cast_cjk_latin_spacing(const Value& v) {
  // The flag is true for none and false for auto; other values, booleans included, are refused.
  if (v.is(ValueKind::Auto)) return CjkLatinSpacing{false};
  if (v.is(ValueKind::None)) return CjkLatinSpacing{true};
  return support::err(cast_mismatch_error(Cast<CjkLatinSpacing>::describe(), v));
}

HintedResult<TextFill> cast_text_fill(const Value& v) {
  if (!Cast<TextFill>::accepts(v))
    return support::err(cast_mismatch_error(Cast<TextFill>::describe(), v));
  LW_TRY(Paint paint, cast_paint(v));
  // The record's own relative setting decides. Just an explicit self is refused; other gradients
  // and tilings pass, and a plain colour has nothing to check.
  bool relative_to_self =
      (v.is(ValueKind::Gradient) && v.as_gradient()->relative == GradientRecord::Relative::Self) ||
      (v.is(ValueKind::Tiling) && v.as_tiling()->relative == TilingRecord::Relative::Self);
  if (relative_to_self)
    return support::err(hinted(Str("gradients and tilings on text must be relative to the parent"),
                               Str("make sure to set `relative: auto` on your text fill")));
  return TextFill{std::move(paint)};
}

HintedResult<TextStroke> cast_text_stroke(Value v) {
  if (!Cast<TextStroke>::accepts(v))
    return support::err(cast_mismatch_error(Cast<TextStroke>::describe(), v));
  // The value is kept as given and not resolved to a stroke here; text_stroke_in returns it in the
  // same form.
  return TextStroke{std::move(v)};
}

bool FieldType<TextStroke>::eq(const TextStroke& a, const TextStroke& b) {
  return value_equal(a.v, b.v);
}

std::string FieldType<TextStroke>::debug(const TextStroke& s) { return FieldType<Value>::debug(s.v); }

Value FieldType<TextCase>::to_value(TextCase c) {
  if (!c.v) return Value();
  return Value::str(Str(*c.v == LetterCase::Lower ? "lower" : "upper"));
}

std::string FieldType<TextCase>::debug(TextCase c) {
  if (!c.v) return "None";
  return *c.v == LetterCase::Lower ? "Some(Lower)" : "Some(Upper)";
}

Value FieldType<SmallcapsMode>::to_value(SmallcapsMode m) {
  if (!m.v) return Value();
  return Value::str(Str(*m.v == Smallcaps::All ? "all" : "minuscules"));
}

std::string FieldType<SmallcapsMode>::debug(SmallcapsMode m) {
  if (!m.v) return "None";
  return *m.v == Smallcaps::All ? "Some(All)" : "Some(Minuscules)";
}

// ---- Readers ----

const PropertyValue* find_text_property(const StyleChain& chain, uint8_t field) {
  return chain.find(&element_record<TextElem>(), field);
}

// (a, e) is the size so far as a + e x (the size outside); a NaN step
// counts as zero and a zero em part ends the dependence.
double text_size_exact(const StyleChain& chain) {
  double a = 0, e = 1;
  chain.for_each_match(&element_record<TextElem>(), text_field::kSize,
                       [&](const PropertyValue& pv) {
                         const TextSize& s = typed<TextSize>(pv, text_field::kSize);
                         // a must be updated before e, since it needs the factor built up by the
                         // settings further in. For 1.5em inside 12pt the pair goes from (0, 1) to
                         // (0, 1.5) to (18, 0), which gives 18.
                         a = never_nan(a + never_nan(e * s.v.abs));
                         e = never_nan(e * s.v.em);
                         return e != 0;  // an absolute size ends the dependence
                       });
  // What is still relative at the end of the chain refers to 11pt: no size at all gives 11, and
  // 1.5em alone gives 16.5.
  return never_nan(a + never_nan(e * Length::pt(11).abs));
}

const TextSize& text_size_of_checked(const PropertyValue& size) {
  return typed<TextSize>(size, text_field::kSize);
}

double text_size_in(const StyleChain& chain) {
  // Static, so that the lambdas below can use it without capturing anything.
  static const ElementRecord* const text = &element_record<TextElem>();
  // The first lambda names the properties the size depends on and the second computes it. If the
  // computation came to read another property, the first would have to match that one too.
  return chain.memoized(
      ChainMemo::TextSize,
      [](const Property& p) { return p.field == text_field::kSize && p.element == text; },
      [](const StyleChain& from) {
        // Starts as 0 + 1 x the size outside, so a chain that sets no size leaves the outer size
        // unchanged.
        double a = 0, e = 1;
        from.for_each_match(text, text_field::kSize,
                            [&](const PropertyValue& pv) { return text_size_step(pv, a, e); });
        return text_size_total(a, e, from);
      });
}

Costs text_costs_in(const StyleChain& chain) {
  Costs out;
  chain.for_each_match(&element_record<TextElem>(), text_field::kCosts,
                       [&](const PropertyValue& pv) {
                         // out holds what the inner settings gave and goes in first, with the
                         // setting further out as the second argument.
                         out = fold_costs(out, typed<Costs>(pv, text_field::kCosts));
                         // The walk ends early once all four costs have a value.
                         return !(out.hyphenation && out.runt && out.widow && out.orphan);
                       });
  return out;
}

FontFeatures text_features_in(const StyleChain& chain) {
  return concatenated_in<FontFeatures>(chain, text_field::kFeatures);
}

FontVariations text_variations_in(const StyleChain& chain) {
  return concatenated_in<FontVariations>(chain, text_field::kVariations);
}

FontList text_font_in(const StyleChain& chain) {
  // The list found is returned whole; unlike features and variations, font lists from several
  // settings are not joined here.
  if (const auto* list = text_property_in<FontList>(chain, text_field::kFont)) return *list;
  return default_font_list();
}

Paint text_fill_in(const StyleChain& chain) {
  if (const auto* fill = text_property_in<TextFill>(chain, text_field::kFill)) return fill->paint;
  return Paint::black();
}

Value text_stroke_in(const StyleChain& chain) {
  if (const auto* stroke = text_property_in<TextStroke>(chain, text_field::kStroke))
    return stroke->v;
  // With no stroke set the caller gets a default Value, and has to expect that as well as a
  // stroke.
  return Value();
}

// These members forward to the free functions above, so both routes apply the same checks and give
// the same messages.
HintedResult<TextDir> Cast<TextDir>::cast(Value v) { return cast_text_dir(v); }
HintedResult<SmartBool> Cast<SmartBool>::cast(Value v) { return cast_smart_bool(v); }
HintedResult<CjkLatinSpacing> Cast<CjkLatinSpacing>::cast(Value v) {
  return cast_cjk_latin_spacing(v);
}
HintedResult<TextFill> Cast<TextFill>::cast(Value v) { return cast_text_fill(v); }
HintedResult<TextStroke> Cast<TextStroke>::cast(Value v) { return cast_text_stroke(std::move(v)); }

}  // namespace orvel::library
