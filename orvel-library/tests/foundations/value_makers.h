// Short constructors of the values the tests pass as arguments and compare
// with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/model/plain_text.h"

namespace orvel::library::testing {

// One point in frame units.
inline constexpr double kPt = kUnitsPerPt;

inline Value I(int64_t v) { return Value::integer(v); }
inline Value F(double v) { return Value::float_(v); }
// The parse result is dereferenced unchecked, so the text must be a valid decimal.
inline Value D(std::string_view text) { return Value::decimal(*decimal_parse(text)); }
inline Value S(const char* text) { return Value::str(text); }

inline Value str(const char* s) { return Value::str(Str(s)); }
inline Value pt(double v) { return Value::length(Length::pt(v)); }
// Only the font-relative part is set; the absolute part stays zero.
inline Value em(double v) { return Value::length(Length{0, v}); }
inline Value ratio(double v) { return Value::ratio(Ratio{v}); }
// Takes percent where `ratio` takes the plain factor: `pct(50)` equals `ratio(0.5)`.
inline Value pct(double v) { return Value::ratio(Ratio{v / 100}); }
inline Value fr(double v) { return Value::fraction(Fr{v}); }

inline Value array(std::initializer_list<Value> items) {
  EcoVec<Value> v;
  // Items of an initializer list are const, so they are copied in; counted values gain a holder
  // for as long as the list lives, which matters to tests that look at use counts.
  for (const Value& i : items) v.push_back(i);
  return Value::array(std::move(v));
}
// Takes its items by value and moves them on, so a caller that moves its values in leaves no extra
// holder behind.
inline Value pair(Value a, Value b) {
  EcoVec<Value> items;
  items.push_back(std::move(a));
  items.push_back(std::move(b));
  return Value::array(std::move(items));
}
inline Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  OrderedMap<Value> map;
  // Entries go in one by one in the order listed.
  for (const auto& [k, v] : entries) map.insert(Str(k), v);
  return make_dict(std::move(map));
}

// A text element holding `s`.
inline Value text(const char* s) { return text_element_content(Str(s)); }

// Content's plain text, as the outline and references read it.
inline std::string plain_text_of(const Value& content) {
  // Starts empty, since the function writes into a string it is given.
  std::string out;
  content_plain_text(content, out);
  return out;
}

}  // namespace orvel::library::testing
