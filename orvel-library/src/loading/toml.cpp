/*
 * Defines two natives: one reads TOML text into a dictionary, the other writes a dictionary as
 * TOML text. Each struct is a bundle of static parts (info, parameters, return type, call) that
 * native_record turns into a FunctionRecord, and the accessors at the end hand those records out.
 * Reading is passed on to read_toml through call_text_reader, while encoding takes its arguments
 * apart here and leaves the text to encode_toml. The encoder is reached both through the scope of
 * `toml` and through its own accessor.
 */
#include "encode_args.h"
#include "named_listed.h"
#include "text_reader_call.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

namespace {

// Shared by the declared parameter and the mismatch error in TomlEncode::call, so both name the
// same expected type.
CastInfo dict_input() { return CastInfo::of(ValueKind::Dict); }

struct TomlEncode {
  static constexpr NativeInfo info{.name = "encode",
                                   .title = "Encode TOML",
                                   .docs = "Encodes structured data into a TOML string.",
                                   .qualified_name = "toml::encode"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"value",
               "Value to be encoded.\n\nTOML documents are tables. Therefore, only "
               "dictionaries are suitable.",
               dict_input, true},
        NamedListed{"pretty", "Whether to pretty-print the resulting TOML.",
                    [] { return CastInfo::of(ValueKind::Bool); },
                    [] { return Value::boolean(true); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(ValueWithSpan value, expect_value_arg(args));
    // The value is checked before anything else is looked at.
    if (!value.value.is(ValueKind::Dict))
      return support::err(hinted_error_at(value.span, cast_mismatch_error(dict_input(), value.value)));
    // An absent `pretty` falls to true at value_or below, the same default that params() declares;
    // the two must change together.
    LW_TRY(std::optional<bool> pretty, args.take_named<bool>("pretty"));
    LW_TRY_VOID(args.reject_unused());
    auto text = encode_toml(value.value, pretty.value_or(true));
    // The encoder's error is a bare message without a position, so it is placed at the span of the
    // whole value.
    if (!text) return support::err(encode_failure(value.span, "TOML", text.error()));
    return Value::str(Str(*text));
  }
};

struct Toml {
  static constexpr NativeInfo info{
      .name = "toml",
      .title = "TOML",
      .docs =
          "Reads structured data from a TOML file.\n\nThe file must contain a valid TOML "
          "table. Tables become dictionaries, arrays arrays, strings strings, integers "
          "integers, floats floats, booleans booleans and datetimes datetimes where they "
          "have no fraction of seconds and no offset other than UTC.",
      .qualified_name = "toml"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to a TOML file or raw TOML bytes.", source_arg_input, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "encode", native_record<TomlEncode>());
    return s;
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    return call_text_reader(call, args, &read_toml, "failed to parse TOML");
  }
};

}  // namespace

const FunctionRecord& toml_function() { return native_record<Toml>(); }
const FunctionRecord& toml_encode_function() { return native_record<TomlEncode>(); }

}  // namespace orvel::library
