/*
 * Converts values to strings and assembles the string type's constructor and scope. A constructor
 * argument first passes through `convert_to_text`, which turns everything but integers into text;
 * integers stay numbers until `StrConstruct::call` knows the base. The helpers at the top serve
 * parameters that take text, and `str_type_scope` gathers the three groups of string methods.
 */
#include <string>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/number_format.h"
#include "orvel-library/foundations/str.h"
#include "orvel-utils/pico.h"
#include "str_methods.h"

namespace orvel::library {

// Accepts whatever `cast_value_to_str` does and passes its error on unchanged, so text parameters
// and direct casts follow the same rules.
HintedResult<TextArg> Cast<TextArg>::cast(Value v) {
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  return TextArg{std::move(text)};
}

SourceResult<Str> take_required_str(Args& args, std::string_view name) {
  LW_TRY(TextArg text, args.expect<TextArg>(name));
  return std::move(text.v);
}

// Appends to `out` without clearing it. Components 1, 2, 3 give "1.2.3", and an empty list adds
// nothing.
void version_display(const EcoVec<uint32_t>& components, std::string& out) {
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string(components[i]);
  }
}

namespace {

// The value to convert: an integer waits for the base, anything else is
// text already.
struct StrInput {
  // Its presence marks the input as an integer, and `text` is then left empty; `call` tests this
  // field to decide whether a base makes sense.
  std::optional<int64_t> integer;
  Str text;
};

// Describes the accepted kinds for the parameter and for the mismatch error. Symbols are converted
// too, though they are not listed.
CastInfo str_value_input() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Float) +
         CastInfo::of(ValueKind::Decimal) + CastInfo::of(ValueKind::Version) +
         CastInfo::of(ValueKind::Bytes) + CastInfo::of(ValueKind::Label) +
         CastInfo::of(ValueKind::Type) + CastInfo::of(ValueKind::Str);
}

HintedResult<StrInput> convert_to_text(Value v, SpanBits) {
  std::string out;
  switch (v.kind()) {
    case ValueKind::Int:
      return StrInput{v.as_int(), {}};
    case ValueKind::Float:
      return StrInput{std::nullopt, format_float(v.as_float())};
    case ValueKind::Version:
      version_display(v.as_version(), out);
      return StrInput{std::nullopt, Str(out)};
    case ValueKind::Bytes: {
      // Decoding can fail, since bytes need not be UTF-8; that is reported as an error and nothing
      // is replaced.
      auto text = bytes_to_str(v);
      if (!text) return support::err(error_from_message("bytes are not valid UTF-8"));
      return StrInput{std::nullopt, std::move(*text)};
    }
    case ValueKind::Label: {
      // A label value carries only an id, so its name has to be looked up. `name` is kept in a
      // local so that it lives while the string is built from it.
      auto name = utils::resolve_pico_string(utils::PicoString::from_id(v.as_label()));
      return StrInput{std::nullopt, Str(name.as_str())};
    }
    case ValueKind::Decimal:
      decimal_display(v.as_decimal(), out);
      return StrInput{std::nullopt, Str(out)};
    case ValueKind::Type:
      return StrInput{std::nullopt, Str(v.as_type().long_name())};
    case ValueKind::Str:
    case ValueKind::Symbol: {
      LW_TRY(Str text, cast_value_to_str(std::move(v)));
      return StrInput{std::nullopt, std::move(text)};
    }
    default:
      return support::err(cast_mismatch_error(str_value_input(), v));
  }
}

struct StrConstruct {
  static constexpr NativeInfo info{
      .name = "str",
      .title = "Construct",
      .docs = "Converts a value to a string.\n\n- Integers are formatted in base 10. This can "
              "be overridden with the optional `base` parameter.\n- Floats are formatted in "
              "base 10 and never in exponential notation.\n- Negative integers and floats are "
              "formatted with the Unicode minus sign (\"−\" U+2212) instead of the ASCII minus "
              "sign (\"-\" U+002D).\n- From labels the name is extracted.\n- Bytes are decoded "
              "as UTF-8.",
      .qualified_name = "Str::construct",
  };
  static auto params() {
    return std::tuple{
        ConvertedPositional<StrInput, convert_to_text, str_value_input>{
            "value", "The value that should be converted to a string."},
        BaseParam{"base", "The base (radix) to display integers in, between 2 and 36."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, StrInput input, std::optional<Spanned<int64_t>> base) {
    if (!input.integer) {
      // A base given for text is an error and not ignored, and it is reported at the base
      // argument, not at the whole call.
      if (base) return support::err(error_at(base->span, "base is only supported for integers"));
      return Value::str(std::move(input.text));
    }
    int64_t n = *input.integer;
    if (!base) return Value::str(format_int_with_base(n, 10));
    int64_t b = base->value;
    // Base 1 gets a hint for positive integers only, because repeating "1" can write those: for 5
    // the hint is `"1" * 5`. Zero and negative integers fall through to the plain range error.
    if (b == 1 && n > 0) {
      return support::err(hinted_error_at(
          base->span, hinted("base must be between 2 and 36",
                             "generate a unary representation with `\"1\" * " +
                                 std::to_string(n) + "`")));
    }
    // Must come before the cast to uint32_t below, which would turn a negative base into a large
    // positive one.
    if (b < 2 || b > 36) return support::err(error_at(base->span, "base must be between 2 and 36"));
    return Value::str(format_int_with_base(n, static_cast<uint32_t>(b)));
  }
};

}  // namespace

const FunctionRecord* str_type_constructor() { return &native_record<StrConstruct>(); }

const Scope* str_type_scope() {
  // Built on the first call, and only once even if threads race, as the language guarantees for
  // local statics. The scope is never deleted, so the returned pointer stays valid until the
  // program ends.
  static const Scope* scope = [] {
    auto* s = new Scope();
    str_detail::define_access_methods(*s);
    str_detail::define_search_methods(*s);
    str_detail::define_transform_methods(*s);
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
