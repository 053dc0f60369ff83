#include "orvel-library/visualize/arg_readers.h"

#include "orvel-library/foundations/intake.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

SourceResult<std::optional<Smart<Length>>> take_named_auto_length(Args& args,
                                                                 std::string_view name) {
  return take_named_with<Smart<Length>>(args, name, [](Value v) { return cast_auto_length(v); });
}

SourceResult<std::optional<std::optional<Str>>> take_named_optional_str(Args& args,
                                                                       std::string_view name) {
  return take_named_with<std::optional<Str>>(
      args, name, [](Value v) -> HintedResult<std::optional<Str>> {
        if (v.is(ValueKind::None)) return std::optional<Str>();
        if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
          return support::err(cast_mismatch_error(
              CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None), v));
        LW_TRY(Str s, cast_value_to_str(std::move(v)));
        return std::optional<Str>(std::move(s));
      });
}

}  // namespace orvel::library
