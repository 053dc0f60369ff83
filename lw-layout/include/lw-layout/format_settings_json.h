// The JSON forms of the format settings: the type-strict reader shared by the
// sent and the stored object, the stored form and the command answer.
#pragma once

#include <string>

#include "lw-json/value.h"
#include "lw-layout/format_settings.h"
#include "support/result.h"

namespace lw::layout {

// Starts from the defaults and lets every known key overwrite its field;
// other keys are skipped. A wrong JSON type (null included) or a
// "customTrim"/"customMargins" object lacking a key refuses the whole object
// with a message naming the key. Values are not checked: that is
// resolve_settings' work.
support::Result<FormatSettings, std::string> format_settings_from_json(const json::Value& value);

// The stored form: all 31 keys, numbers as floats.
json::Value format_settings_to_value(const FormatSettings& settings);

// The command answer: the 31 keys in their table order, compact.
json::Ordered format_settings_to_ordered(const FormatSettings& settings);
std::string format_settings_json(const FormatSettings& settings);

}  // namespace lw::layout
