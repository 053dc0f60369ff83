/*
 * Defines a function that loads a file and returns its contents as a string or as raw bytes. It
 * takes its own arguments, first the path and then the encodings, and rejects whatever is left
 * before anything is loaded. Decoding comes last, and its failure is reported through
 * `loaded_to_str`, which can point at the offending bytes.
 */
#include "named_listed.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

namespace {

CastInfo read_path_input() {
  return CastInfo::type(Type{&path_type_record()}) + CastInfo::of(ValueKind::Str);
}

// Serves both as the parameter's published input and as the expectation named in the mismatch
// error of `take_encoding`.
CastInfo encoding_input() {
  return CastInfo::value(Value::str(Str("utf8")), "The Unicode UTF-8 encoding.") +
         CastInfo::of(ValueKind::None);
}

// Every named `encoding`, the last one deciding: true for UTF-8 text.
SourceResult<bool> take_encoding(Args& args) {
  bool utf8 = true;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "encoding") {
      ++i;
      continue;
    }
    // Removing the argument moves the next one to place i, so i does not advance. Given `none` and
    // then "utf8" the result is true, but a bad value fails at once, even when a good one follows.
    Arg arg = args.items.remove(i);
    if (arg.value.is(ValueKind::None)) {
      utf8 = false;
    } else if (arg.value.is(ValueKind::Str) && arg.value.as_str().view() == "utf8") {
      utf8 = true;
    } else {
      return support::err(
          hinted_error_at(arg.value_span, cast_mismatch_error(encoding_input(), arg.value)));
    }
  }
  return utf8;
}

struct Read {
  static constexpr NativeInfo info{
      .name = "read",
      .title = "Read",
      .docs =
          "Reads plain text or data from a file.\n\nBy default, the file is read as UTF-8 "
          "and returned as a string.",
      .qualified_name = "read"};
  static constexpr bool kReadsArgs = true;
  // The default listed for the encoding is only published, so it has to agree with the starting
  // value in `take_encoding`.
  static auto params() {
    return std::tuple{
        Listed{"path", "Path to a file.", read_path_input, true},
        NamedListed{"encoding",
                    "The encoding to read the file with.\n\nIf set to `none`, this function "
                    "returns raw bytes.",
                    encoding_input, [] { return Value::str(Str("utf8")); }}};
  }
  static CastInfo returns() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Bytes);
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<PathOrStr> path, args_expect_path(args));
    LW_TRY(bool utf8, take_encoding(args));
    LW_TRY_VOID(args.reject_unused());
    LW_TRY(LoadedData data,
           resolve_load_path(Spanned<LoadSource>{LoadSource(std::move(path.value)), path.span},
                             call.engine));
    Value bytes = Value::bytes(data.data);
    if (!utf8) return bytes;
    if (std::optional<Str> text = bytes_to_str(bytes)) return Value::str(std::move(*text));
    // Called for its diagnostic alone. The error is taken without a test, so both conversions must
    // agree on which bytes are valid UTF-8.
    auto failed = loaded_to_str(data);
    DiagList list;
    list.push_back(std::move(failed).error());
    return support::err(std::move(list));
  }
};

}  // namespace

const FunctionRecord& read_function() { return native_record<Read>(); }

}  // namespace orvel::library
