/*
 * Takes known entries out of a dictionary, reports those left over, and formats ratios as
 * percentages. A caller takes each key it knows with dict_take and calls dict_finish last, because
 * whatever remains by then counts as unexpected. Both need a value that is already a dictionary,
 * as neither checks the kind.
 */
#include "orvel-library/text/dict_take.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

support::Result<Value, Str> dict_take(Value& dict, std::string_view key) {
  // Asked first: an absent key changes nothing, so a shared dictionary is
  // not copied for it.
  if (!dict.as_dict()->map.find(key))
    return support::err(Str("dictionary does not contain key " + repr_string_literal(key)));
  // The lookup above guarantees that the key is there, so the result can be dereferenced.
  return std::move(*dict.dict_mut().make_mut().map.take(key));
}

support::Result<void, Str> dict_finish(const Value& dict, std::span<const std::string_view> valid) {
  const auto& map = dict.as_dict()->map;
  if (map.empty()) return {};
  std::vector<std::string_view> left;
  left.reserve(map.size());
  for (const auto& entry : map) left.push_back(entry.key.view());
  return support::err(unexpected_key_error(left, &valid));
}

Str unexpected_key_error(std::span<const std::string_view> keys,
                         const std::span<const std::string_view>* valid) {
  std::string out = keys.size() == 1 ? "unexpected key " : "unexpected keys ";
  out += join_quoted_list(keys);
  if (valid) out += ", valid keys are " + join_quoted_list(*valid);
  return Str(out);
}

std::string join_quoted_list(std::span<const std::string_view> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // Two names give "a" and "b"; three give "a", "b", and "c".
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += '"';
    out += names[i];
    out += '"';
  }
  return out;
}

std::string ratio_display(double ratio, bool sign_plus) {
  std::string out;
  DebugFlags flags;
  flags.sign_plus = sign_plus;
  DebugFormatter f(out, flags);
  // Shift the ratio's own shortest digits by two places rather than
  // multiply, so 1e-7 shows as 1e-5% and not 9.999999999999999e-6%.
  double percent = ratio * 100;
  // Infinities and NaN have no exponent to shift, so they keep the plain product.
  if (std::isfinite(ratio) && ratio != 0) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, ratio, std::chars_format::scientific);
    std::string text(buf, r.ptr);
    size_t e = text.find('e');
    // For 1e-7 the exponent -7 becomes -5 while the digits stay as they are, and the text is then
    // read back as the nearest double.
    int exponent = std::stoi(text.substr(e + 1)) + 2;
    percent = std::strtod((text.substr(0, e) + "e" + std::to_string(exponent)).c_str(), nullptr);
  }
  debug_float(f, percent);
  return out + "%";
}

}  // namespace orvel::library
