// Value equality: the meaning of `==`, of `in` on arrays, and the equality
// of every record that holds values.
#pragma once

#include <span>

#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

bool value_equal(const Value& a, const Value& b);
bool array_equal(const EcoVec<Value>& a, const EcoVec<Value>& b);
bool dict_equal(const OrderedMap<Value>& a, const OrderedMap<Value>& b);
bool args_equal(const EcoVec<Arg>& a, const EcoVec<Arg>& b);
bool func_equal(const FuncRef& a, const FuncRef& b);
bool module_equal(const Value& a, const Value& b);
bool content_equal(const ContentRef& a, const ContentRef& b);
bool symbol_equal(const Value& a, const Value& b);
// The named items of an argument list; a repeated name keeps its first place
// and takes the later value.
OrderedMap<Value> args_named_dict(std::span<const Arg> items);

inline bool operator==(const Value& a, const Value& b) { return value_equal(a, b); }

}  // namespace orvel::library
