/*
 * Exposes the CBOR codec to the library as two native functions, with the encoder also defined in
 * the decoder's scope. Decoding runs from the arguments to a source, from the source to loaded
 * bytes, and from those through `read_cbor` to a value. Each step can end the call early with its
 * own error.
 */
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

namespace {

struct CborEncode {
  static constexpr NativeInfo info{.name = "encode",
                                   .title = "Encode CBOR",
                                   .docs = "Encode structured data into CBOR bytes.",
                                   .qualified_name = "cbor::encode"};
  static auto params() { return std::tuple{Positional<Value>{"value", "Value to be encoded."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bytes); }
  // The writer has no error result to pass on, so this returns the bytes directly; the integer
  // 500, for instance, is written as 19 01 F4.
  static SourceResult<Value> call(Call&, Value value) {
    return bytes_of_vector(encode_cbor(value));
  }
};

struct Cbor {
  static constexpr NativeInfo info{
      .name = "cbor",
      .title = "CBOR",
      .docs =
          "Reads structured data from a CBOR file.\n\nThe file must contain a valid CBOR "
          "serialization. Mappings become dictionaries, arrays arrays, strings strings, "
          "byte strings bytes, numbers integers or floats, booleans booleans and null "
          "becomes `none`.",
      .qualified_name = "cbor"};
  // `call` takes the raw `Args` and reads them itself, unlike `CborEncode`, whose `call` receives
  // its value already typed.
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to a CBOR file or raw CBOR bytes.", source_arg_input, true}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "encode", native_record<CborEncode>());
    return s;
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
    // Runs after the source is taken out, so that only leftovers are refused, and before any
    // loading starts.
    LW_TRY_VOID(args.reject_unused());
    LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
    auto value = read_cbor(data.data->bytes());
    if (value) return std::move(*value);
    DiagList list;
    // The decoder's error is a bare message with no offset, so no position in the data can be
    // given.
    list.push_back(report_load_error_at_call(data, LoadErrorPosition::none(),
                                             reader_message("failed to parse CBOR", value.error())));
    return support::err(std::move(list));
  }
};

}  // namespace

const FunctionRecord& cbor_function() { return native_record<Cbor>(); }
const FunctionRecord& cbor_encode_function() { return native_record<CborEncode>(); }

}  // namespace orvel::library
