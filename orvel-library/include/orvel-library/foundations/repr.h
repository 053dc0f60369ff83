// The code representation of values: a text in the language's syntax that,
// where the language allows, evaluates back to an equal value.
#pragma once

#include <string>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

Str repr_value(const Value& v);
// The same text as a std::string, for building larger representations.
std::string repr_string(const Value& v);

// Representations and debug texts show what lies deeper than kMaxReprDepth
// nested values as "..": the parser reads no deeper nesting back, and every
// level indents all the levels inside it, so the text would grow with the
// square of the depth.
inline constexpr int kMaxReprDepth = 256;
// One level of a representation on this thread, for the texts that nest.
class ReprLevel {
 public:
  ReprLevel();
  ~ReprLevel();
  ReprLevel(const ReprLevel&) = delete;
  ReprLevel& operator=(const ReprLevel&) = delete;
  bool too_deep() const;
};

std::string repr_label(uint64_t pico_id);
std::string repr_dict(const OrderedMap<Value>& map);
std::string repr_dict_entry(const Str& key, const Value& value);
std::string color_repr(const ProcessColor& c);
std::string spot_color_repr(const SpotColorant& colorant, double tint);
std::string spot_colorant_repr(const SpotColorant& colorant);

}  // namespace orvel::library
