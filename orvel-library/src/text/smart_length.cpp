/*
 * Casts auto or a length to SmartLength and builds the text-size cast on top of it.
 */
#include "orvel-library/text/smart_length.h"

namespace orvel::library {

HintedResult<SmartLength> Cast<SmartLength>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return SmartLength::auto_();
  if (!v.is(ValueKind::Length)) return support::err(cast_mismatch_error(describe(), v));
  return SmartLength::of(v.as_length());
}

HintedResult<SmartTextSize> Cast<SmartTextSize>::cast(Value v) {
  // The inner cast checks the kind, so a mismatch is returned with the message made for
  // SmartLength.
  LW_TRY(SmartLength len, Cast<SmartLength>::cast(std::move(v)));
  if (!len.custom) return SmartTextSize::auto_();
  return SmartTextSize::of(TextSize{*len.custom});
}

SourceResult<std::optional<SmartLength>> take_named_auto_length(Args& args, std::string_view name) {
  return args.take_named<SmartLength>(name);
}

}  // namespace orvel::library
