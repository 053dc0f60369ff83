// CBOR (RFC 8949) both ways: one data item read into values through
// ValueVisitor, and values written with definite lengths.
//
// Contract: the reader decodes the first item and ignores any bytes after
// it. Integers follow the visitor's range rule; tags 2 and 3 over at most 16
// bytes are big numbers, every other tag fails; map keys are definite texts
// of at most 4096 bytes (tags before them skipped). 256 nested arrays and
// maps read, the 257th fails. A length in a header never reserves memory:
// strings and containers grow as their bytes and items arrive, so a short
// input claiming a huge length fails at its end. Failures carry no
// position; the detail is one of "IO error: failed to fill whole buffer",
// "syntax error", "recursion limit exceeded" or a semantic message.
//
// The writer uses the shortest integer heads and stores floats as doubles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

inline constexpr int kCborNestingBudget = 256;

support::Result<Value, std::string> read_cbor(std::span<const uint8_t> data);

std::vector<uint8_t> encode_cbor(const Value& v);

}  // namespace orvel::library
