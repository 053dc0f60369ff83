// TOML both ways: toml++ reads, our own writer writes.
//
// Contract: the reader takes UTF-8 text and gives the root table as a
// dictionary, entries in document order (toml++ keeps them sorted, so they
// are put back in the order of their keys in the text). Datetimes become
// the one-entry dictionary "$__toml_private_datetime" to their RFC 3339
// text, which `datetime_from_toml_dict` turns into a datetime where it can;
// the root itself never becomes one. A failure carries toml++'s message and
// the byte range of its region. Text nesting more than 1000 levels deep
// (header and key segments, arrays and inline tables counted on the way to
// a place) fails with "recursion limit exceeded" where it passes the limit,
// before toml++, which recurses through its tree, sees it.
//
// The writer keeps dictionary order: a table is written as a [section]
// where only sections follow it in its parent, inline otherwise. Entries
// whose value is none are left out at any depth; a none in an array fails
// with "unsupported None value". Pretty output puts each element of an
// array of more than one element on its own line, four spaces in per level,
// each followed by a comma; arrays inside inline tables stay on one line.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

support::Result<Value, DataReadError> read_toml(std::string_view text);

// `v` must be a dictionary.
support::Result<std::string, std::string> encode_toml(const Value& v, bool pretty);

}  // namespace orvel::library
