// Value hashing: the feeds of every variant and record into the engine's
// hash stream (or its dynamic hasher), in their fixed order.
// Equal values may hash differently (dictionary order, decimal scale, 1 and
// 1.0): never key a value_equal container by these hashes.
#pragma once

#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/value.h"

namespace orvel::library {

void hash_value(Hasher& h, const Value& v);
void hash_value_dyn(DynHasher& h, const Value& v);
void hash_color(Hasher& h, const Color& c);
void hash_color_dyn(DynHasher& h, const Color& c);
// The name (presence, kind, custom bytes), then the fallback's space tag and
// canonical components.
void hash_spot_colorant_dyn(DynHasher& h, const SpotColorant& s);
void hash_content(Hasher& h, const ContentRef& c);
void hash_content_dyn(DynHasher& h, const ContentRef& c);
void hash_func(Hasher& h, const FuncRef& f);
void hash_func_dyn(DynHasher& h, const FuncRef& f);
void hash_scope(Hasher& h, const Scope& s);

// A fresh stream over one value.
Hash128 hash128_of(const Value& v);

// The cached hash of a byte container (its length, then its bytes).
Hash128 bytes_hash(const ByteSource& b);
// The cached hash of a content's element data.
Hash128 content_data_hash(const ContentRef& c);

}  // namespace orvel::library
