// Text pieces of the code representation: number formatting, string
// literals, labels, dictionary keys and the parenthesized list layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::library {

// Shortest round-trip text of x. With `places`, x is rounded first. With
// `force_fraction`, at least one fraction digit and the exponent form at
// magnitudes >= 1e16 or below 1e-4. NaN and infinities read "float.nan" and
// "float.inf" (" * 1" + suffix when a suffix is given).
std::string format_float_repr(double x, std::optional<int16_t> places, bool force_fraction,
                              std::string_view suffix);

// The shortest round-trip digits of a finite x without exponent ("12",
// "0.25", "100000000000000000000000" for 1e23).
std::string shortest_fixed_text(double x);

// A length given by its absolute part (units of 1/127 pt) and its em part.
// Stops with "float is NaN" on a NaN part.
std::string length_repr(double abs_units, double em);
// A relative length: ratio part (1.0 = 100%) plus a length.
std::string rel_length_repr(double ratio, double abs_units, double em);

// The text as a double-quoted string literal that reads back as the text.
std::string repr_string_literal(std::string_view text);
void append_string_literal(std::string& out, std::string_view text);

// Whether a label name may be written as <name>.
bool is_label_literal(std::string_view name);
// "<name>" or label("...").
std::string repr_label_name(std::string_view name);
// Whether a dictionary key may be written bare (an identifier).
bool is_bare_dict_key(std::string_view key);

// "(a, b)" or the vertical form when the pieces add up to more than 50 bytes.
std::string repr_paren_list(const std::vector<std::string>& pieces, bool trailing_comma);

// "a", "a or b", "a, b, or c".
std::string describe_accepted_types(const std::vector<std::string>& parts, std::string_view word);

struct DurationParts {
  int64_t weeks, days, hours, minutes, seconds;
};
DurationParts repr_duration(int64_t seconds);

// Stops the current operation with a fatal message (a broken invariant).
[[noreturn]] void fatal(std::string message);

}  // namespace orvel::library
