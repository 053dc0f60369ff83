// Names of chapter files in units/: the chapter number they start with, the
// names the store makes, and the check that a name is safe to use as a path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw::store {

// The chapter number of a file name: the text before the first "-" (all of
// it without one), an optional "+" and decimal digits only, at most
// 4294967295. "0003-intro.json" gives 3; "intro.json" and "12.json" none.
std::optional<std::uint32_t> parse_unit_number(std::string_view file);

// The name the store gives a chapter file: the number zero-padded to 4
// digits (all digits above 9999), "-", the slug of the title, ".json".
std::string unit_file_name(std::uint64_t number, std::string_view title);

// True for 5 to 120 bytes of ASCII letters, digits, "-", "." and "_", ending
// in ".json", not starting with "." and without "..".
bool is_unit_file_name(std::string_view name);

}  // namespace lw::store
