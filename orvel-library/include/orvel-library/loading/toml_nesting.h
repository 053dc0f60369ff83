// How deep a TOML text nests, found before toml++ parses it: toml++ walks
// and frees its tree by recursion, and bounds only its arrays and inline
// tables, so a long dotted key or table header (a 2 MB line makes a million
// levels) would overflow the stack. The scan reads the text once, skipping
// strings and comments, and counts the levels a place lies under: a table
// header's segments, then each key segment, array and inline table on the
// way to it. The count may exceed the tree's depth (an inline table counts
// as a level and its key as another), and an array of tables may add a hidden
// level to each header segment, so the tree is at most twice as deep as the
// limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::library {

inline constexpr uint32_t kTomlNestingLimit = 1000;

// The byte offset in `text` where a place first lies more than `limit`
// levels deep, or none. Text that is not TOML is scanned the same way;
// whatever it gives, the parser then reports its own errors.
std::optional<size_t> toml_too_deep_at(std::string_view text,
                                       uint32_t limit = kTomlNestingLimit);

}  // namespace orvel::library
