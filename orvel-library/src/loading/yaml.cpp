/*
 * Defines two native functions, one that parses loaded YAML bytes into a value and one that writes
 * a value out as YAML text. Both take their one argument, refuse leftovers and only then do the
 * work. A parse failure is reported at a position in the loaded data, an encoding failure at the
 * span of the argument. The encoder can be reached through the decoder's scope as well as through
 * its own accessor.
 */
#include "encode_args.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/yaml_format.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

namespace {

CastInfo any_input() { return CastInfo::any(); }

struct YamlEncode {
  static constexpr NativeInfo info{.name = "encode",
                                   .title = "Encode YAML",
                                   .docs = "Encode structured data into a YAML string.",
                                   .qualified_name = "yaml::encode"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{Listed{"value", "Value to be encoded.", any_input, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(ValueWithSpan value, expect_value_arg(args));
    // Must follow the read above: the value has to be taken from args before whatever remains
    // counts as unused.
    LW_TRY_VOID(args.reject_unused());
    auto text = encode_yaml(value.value);
    if (!text) return support::err(encode_failure(value.span, "YAML", text.error()));
    return Value::str(Str(*text));
  }
};

struct Yaml {
  static constexpr NativeInfo info{
      .name = "yaml",
      .title = "YAML",
      .docs =
          "Reads structured data from a YAML file.\n\nThe file must contain a valid YAML "
          "object or array. Mappings become dictionaries, sequences arrays, strings strings, "
          "numbers integers or floats, booleans booleans and null becomes `none`.",
      .qualified_name = "yaml"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to a YAML file or raw YAML bytes.", source_arg_input, true}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  // Allocates a new Scope on every call and keeps no pointer to it, so its lifetime is in the
  // caller's hands.
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "encode", native_record<YamlEncode>());
    return s;
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
    LW_TRY_VOID(args.reject_unused());
    // Runs after the argument checks, so a call with a stray argument fails before the source is
    // resolved. The result stays in a local because the error path needs it again to place the
    // reader's position.
    LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
    auto value = read_yaml(data.data->bytes());
    if (value) return std::move(*value);
    DiagList list;
    list.push_back(report_load_error(data, value.error().pos,
                                     reader_message("failed to parse YAML", value.error().detail)));
    return support::err(std::move(list));
  }
};

}  // namespace

const FunctionRecord& yaml_function() { return native_record<Yaml>(); }
const FunctionRecord& yaml_encode_function() { return native_record<YamlEncode>(); }

}  // namespace orvel::library
