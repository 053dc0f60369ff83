/*
 * Reads the math properties of an equation from a style chain and makes the styles that change
 * size and cramping. The readers go through equation_property and supply a fallback where the
 * chain sets nothing, so callers needn't handle a missing property. The size styles are computed
 * from the size in the chain they are given, so they must be made from the styles around the
 * content, not from ones already reduced. The remaining functions turn sizes, scales and variants
 * into values or debug text.
 */
#include "orvel-library/math/properties.h"

#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"

namespace orvel::library {

namespace {

// Returns null when the chain doesn't set the field. T has to be the type the property was stored
// with, such as std::optional<bool> for the slant rather than plain bool.
template <class T>
const T* equation_property(const StyleChain& chain, uint8_t index) {
  return style_find_typed<T>(chain, element_record<EquationElem>(), index);
}

// The debug names of the alphabets, in stored order.
constexpr std::string_view kVariantNames[] = {"Plain",        "Fraktur",  "SansSerif", "Monospace",
                                              "DoubleStruck", "Chancery", "Roundhand"};
// The names given out as values, indexed by the enum like kVariantNames, so both must keep the
// same order: index 5 is "Chancery" there and "calligraphic" here.
constexpr std::string_view kVariantValues[] = {"serif",     "fraktur",      "sans",  "monospace",
                                               "double-struck", "calligraphic", "script"};

// Each size step is a fresh entry of its own.
Style size_style(MathSize size) {
  return make_property(element_record<EquationElem>(), kEquationMathSize, size, kDetachedSpan);
}

}  // namespace

std::string FieldType<MathSize>::debug(MathSize s) {
  // Indexed by the enum value, from the smallest size to the largest, so the order must follow
  // MathSize.
  constexpr std::string_view kNames[] = {"ScriptScript", "Script", "Text", "Display"};
  return std::string(kNames[static_cast<int>(s)]);
}

Value FieldType<ScriptScale>::to_value(ScriptScale s) {
  EcoVec<Value> items;
  items.push_back(Value::integer(s.script));
  items.push_back(Value::integer(s.script_script));
  return Value::array(std::move(items));
}

std::string FieldType<ScriptScale>::debug(ScriptScale s) {
  return "(" + std::to_string(s.script) + ", " + std::to_string(s.script_script) + ")";
}

Value FieldType<std::optional<MathVariant>>::to_value(std::optional<MathVariant> v) {
  if (!v) return Value();
  return Value::str(Str(kVariantValues[static_cast<int>(*v)]));
}

std::string FieldType<std::optional<MathVariant>>::debug(std::optional<MathVariant> v) {
  if (!v) return "None";
  return "Some(" + std::string(kVariantNames[static_cast<int>(*v)]) + ")";
}

// Keeps "no size set" apart from Text; math_size_or_text merges the two for callers that only need
// a size to work with.
std::optional<MathSize> math_size_in(const StyleChain& chain) {
  const MathSize* size = equation_property<MathSize>(chain, kEquationMathSize);
  if (!size) return std::nullopt;
  return *size;
}

MathSize math_size_or_text(const StyleChain& chain) {
  return math_size_in(chain).value_or(MathSize::Text);
}

// A chain without a variant and one that sets it to none both give nullopt, so the caller can't
// tell them apart.
std::optional<MathVariant> math_variant_in(const StyleChain& chain) {
  const auto* v = equation_property<std::optional<MathVariant>>(chain, kEquationMathVariant);
  return v ? *v : std::nullopt;
}

bool math_cramped_in(const StyleChain& chain) {
  const bool* v = equation_property<bool>(chain, kEquationCramped);
  return v && *v;
}

bool math_bold_in(const StyleChain& chain) {
  const bool* v = equation_property<bool>(chain, kEquationBoldField);
  return v && *v;
}

std::optional<bool> math_italic_in(const StyleChain& chain) {
  const auto* v = equation_property<std::optional<bool>>(chain, kEquationItalic);
  return v ? *v : std::nullopt;
}

ScriptScale math_script_scale_in(const StyleChain& chain) {
  const ScriptScale* v = equation_property<ScriptScale>(chain, kEquationScriptScale);
  return v ? *v : ScriptScale{};
}

// Goes down one level, whereas script_math_size_style goes straight to script level: Display gives
// Text here but Script there. Both stop at ScriptScript, so deeper nesting shrinks no further.
Style smaller_math_size_style(const StyleChain& chain) {
  switch (math_size_or_text(chain)) {
    case MathSize::Display: return size_style(MathSize::Text);
    case MathSize::Text: return size_style(MathSize::Script);
    case MathSize::Script:
    case MathSize::ScriptScript: break;
  }
  return size_style(MathSize::ScriptScript);
}

Style script_math_size_style(const StyleChain& chain) {
  switch (math_size_or_text(chain)) {
    case MathSize::Display:
    case MathSize::Text: return size_style(MathSize::Script);
    case MathSize::Script:
    case MathSize::ScriptScript: break;
  }
  return size_style(MathSize::ScriptScript);
}

Style cramped_math_style() {
  // One detached entry with its hash filled: each copy shares the value and
  // carries the hash instead of allocating and hashing its own.
  static const Style kCramped = [] {
    Style s = make_property(element_record<EquationElem>(), kEquationCramped, true, kDetachedSpan);
    s.hash();
    return s;
  }();
  return kCramped;
}

}  // namespace orvel::library
