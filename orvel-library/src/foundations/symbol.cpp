/*
 * Implements the constructor of the symbol type, which makes a symbol value from user-given
 * variants. Each argument first passes through parse_variant, which keeps its span; validate then
 * checks the variants together and collects the errors at those spans. Only a list without errors
 * is moved into a new SymbolRecord.
 */
#include "orvel-library/foundations/symbol.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-syntax/chars.h"

namespace orvel::library {

namespace {

// One variant as given by the user. Empty modifiers mark the default variant, and the span lets
// validate point at the argument at fault.
struct VariantInput {
  Str modifiers;
  Str value;
  SpanBits span = kDetachedSpan;
};

CastInfo variant_input() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Array); }

// A string or symbol becomes a variant without modifiers, while an array is read as modifiers,
// then value: ("dot.big", "x") gives modifiers "dot.big" and value "x".
HintedResult<VariantInput> parse_variant(Value v, SpanBits span) {
  VariantInput in;
  in.span = span;
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(in.value, cast_value_to_str(std::move(v)));
    return in;
  }
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(variant_input(), v));
  const EcoVec<Value>& pair = v.as_array();
  if (pair.size() != 2)
    return support::err(error_from_message("variant array must contain exactly two entries"));
  LW_TRY(in.modifiers, cast_value_to_str(pair[0]));
  LW_TRY(in.value, cast_value_to_str(pair[1]));
  return in;
}

// The first cluster has to reach the end of the text. A letter with a combining accent passes
// although it is two codepoints; "ab" fails, as its first cluster ends at 1 of 2 bytes.
bool is_one_cluster(std::string_view text) {
  return !text.empty() && syntax::grapheme_end(text, 0) == text.size();
}

// Empty parts are kept, so "a..b" gives "a", "" and "b" and validate gets to test the empty name
// as well. Empty text gives no parts at all. The views point into text, which has to outlive them.
std::vector<std::string_view> split_modifiers(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  for (size_t start = 0;;) {
    size_t dot = text.find('.', start);
    out.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

Diagnostic error(SpanBits span, std::string message, std::vector<Str> hints = {}) {
  Diagnostic d;
  d.span = span;
  d.message = Str(message);
  return add_hints_to_diagnostic(std::move(d), std::move(hints));
}

// Checks every variant and reports every failure, in argument order.
DiagList validate(const std::vector<VariantInput>& variants) {
  DiagList errors;
  // Modifier sets are unordered: the key is the sorted names joined by ".".
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < variants.size(); ++i) {
    const VariantInput& v = variants[i];
    // There is no continue here: the modifiers are still checked, so one variant can report both a
    // bad value and a bad modifier.
    if (!is_one_cluster(v.value.view()))
      errors.push_back(error(v.span, "invalid variant value: " + repr_string_literal(v.value.view()),
                             {Str("variant value must be exactly one grapheme cluster")}));
    std::vector<std::string_view> names = split_modifiers(v.modifiers.view());
    auto bad = std::find_if(names.begin(), names.end(),
                            [](std::string_view n) { return !syntax::is_identifier(n); });
    if (bad != names.end()) {
      errors.push_back(error(v.span, "invalid symbol modifier: " + repr_string_literal(*bad)));
      // Skipping the rest keeps this variant out of seen, so later ones are not reported as
      // duplicates of it.
      continue;
    }
    // Sorting puts equal names side by side for adjacent_find and makes the key independent of
    // order: "b.a" and "a.b" both become "a.b".
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end()) {
      errors.push_back(error(v.span, "duplicate modifier within variant: " + repr_string_literal(*twice),
                             {Str("modifiers are not ordered, so each one may appear only once")}));
      continue;
    }
    std::string key;
    for (std::string_view n : names) key.append(key.empty() ? "" : ".").append(n);
    // When the key is already there, emplace leaves the entry alone, so it->second is the index of
    // the first variant with this set.
    auto [it, fresh] = seen.emplace(std::move(key), i);
    if (fresh) continue;
    if (names.empty()) {
      errors.push_back(error(v.span, "duplicate default variant"));
    } else if (variants[it->second].modifiers.view() == v.modifiers.view()) {
      errors.push_back(error(v.span, "duplicate variant: " + repr_string_literal(v.modifiers.view())));
    } else {
      // Same set but written differently, such as "b.a" after "a.b", so the hint explains why the
      // two clash.
      errors.push_back(error(v.span, "duplicate variant: " + repr_string_literal(v.modifiers.view()),
                             {Str("variants with the same modifiers are identical, regardless of "
                                  "their order")}));
    }
  }
  return errors;
}

struct SymbolConstruct {
  static constexpr NativeInfo info{
      .name = "symbol",
      .title = "Construct",
      .docs = "Create a custom symbol with modifiers.",
      .qualified_name = "Symbol::construct",
  };
  static auto params() {
    return std::tuple{ConvertedVariadic<VariantInput, parse_variant, variant_input>{
        "variants",
        "The variants of the symbol.\n\nCan be a just a string consisting of a single grapheme "
        "cluster, or an array with two strings, the first of which contains the modifiers "
        "separated by dots and the second of which is the value. When a symbol is shown, the "
        "first variant that has all attached modifiers and the fewest other modifiers is "
        "displayed."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Symbol); }
  static SourceResult<Value> call(Call& call, std::vector<VariantInput> variants) {
    // Checked apart from validate, which finds no error in an empty list.
    if (variants.empty()) return support::err(error_at(call.span, "expected at least one variant"));
    DiagList errors = validate(variants);
    if (!errors.empty()) return support::err(std::move(errors));
    auto record = make_rc<SymbolRecord>();
    record->owned.reserve(variants.size());
    // The strings are moved only now, since validate works on views into them. Argument order is
    // kept because it breaks ties: best_of in symbol_modifier.cpp keeps the earlier of two equally
    // good variants.
    for (VariantInput& v : variants)
      record->owned.push_back(OwnedSymbolVariant{std::move(v.modifiers), std::move(v.value), {}});
    return Value::symbol_modified(std::move(record));
  }
};

}  // namespace

const FunctionRecord* symbol_type_constructor() { return &native_record<SymbolConstruct>(); }

}  // namespace orvel::library
