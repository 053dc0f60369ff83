// toml++ configured as toml_parser.h does, but reading each float through a
// string stream, as toml++ does by default with GCC: a float below the
// smallest subnormal reads as zero, and one past the largest double fails
// with the stream's message. The including file sees the namespace `toml`
// as `toml_stream_floats` (a macro: include this first, and no other
// configuration of toml++), so this build of the parser's inline functions
// and the one reading floats with from_chars never share a name.
#pragma once

#define TOML_FLOAT_CHARCONV 0
#define toml toml_stream_floats
#include "orvel-library/loading/toml_parser.h"
