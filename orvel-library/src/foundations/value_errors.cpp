/*
 * Builds the wording of errors raised around values: missing dictionary keys and arguments,
 * unknown variables, constants and fields. Most functions just return a message, and the
 * unknown-variable ones add hints chosen from the spelling of the name. The last two functions
 * instead pass their message to fatal.
 */
#include "orvel-library/foundations/value_errors.h"

#include <algorithm>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

Str dict_missing_key_error(std::string_view key) {
  return "dictionary does not contain key " + repr_string_literal(key);
}

Str dict_key_no_default_error(std::string_view key) {
  return "dictionary does not contain key " + repr_string_literal(key) +
         " and no default value was specified";
}

// The alternative held by the variant picks the wording: an integer is a position, a string a
// name. Index 2 gives "no positional argument at index 2 and no default value was specified".
Str args_key_no_default_error(const std::variant<int64_t, std::string_view>& key) {
  if (const int64_t* index = std::get_if<int64_t>(&key))
    return "no positional argument at index " + std::to_string(*index) +
           " and no default value was specified";
  return "no named argument " + repr_string_literal(std::get<std::string_view>(key)) +
         " and no default value was specified";
}

// A name with minus signs may have been meant as a subtraction, so the hint shows it spaced out:
// `a-b` becomes `a - b`. Without a minus there is no hint.
HintedMessage unknown_variable_error(std::string_view name) {
  Str message("unknown variable: " + std::string(name));
  size_t minus = static_cast<size_t>(std::count(name.begin(), name.end(), '-'));
  if (minus == 0) return hinted(std::move(message));
  std::string spaced;
  for (char c : name) {
    if (c == '-')
      spaced += " - ";
    else
      spaced += c;
  }
  std::string hint = "if you meant to use subtraction, try adding spaces around the minus sign";
  // The hint so far ends in "sign", so the added letter makes the plural: `a-b-c` has two minus
  // signs and reads "signs: `a - b - c`".
  if (minus >= 2) hint += "s";
  return hinted(std::move(message), Str(hint + ": `" + spaced + "`"));
}

// The cases are tried in order and the first match returns: literal keywords, then names found in
// the global scope, then the general advice on letters and quotes. A literal therefore gets the
// hash hint whatever in_global_scope says.
HintedMessage unknown_math_variable_error(std::string_view name, bool in_global_scope) {
  std::string n(name);
  HintedMessage m = hinted(Str("unknown variable: " + n));
  if (name == "false" || name == "none" || name == "auto" || name == "true") {
    m.push_back(Str("if you meant to use a literal, try adding a hash before it: `#" + n + "`"));
    return m;
  }
  if (in_global_scope) {
    m.push_back(Str("`" + n + "` is not available directly in math, but is in the standard library"));
    m.push_back(Str("to access `" + n + "` in code mode you can add a hash: `#" + n + "`"));
    m.push_back(Str("or access `" + n + "` in math mode by using the `std` module: `std." + n + "`"));
    return m;
  }
  // One space before every code point but the first: a UTF-8 lead byte is
  // any byte that is not a continuation byte.
  std::string letters;
  // For `abc` this gives `a b c`. In a two-byte character such as C3 A9, the second byte masks to
  // 0x80 and is appended without a space, so the character stays in one piece.
  for (size_t i = 0; i < name.size(); ++i) {
    bool continuation = (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
    if (i > 0 && !continuation) letters += ' ';
    letters += name[i];
  }
  m.push_back(Str(
      "if you meant to display multiple letters as is, try adding spaces between each letter: `" +
      letters + "`"));
  m.push_back(
      Str("or if you meant to display this as text, try placing it in quotes: `\"" + n + "\"`"));
  return m;
}

Str constant_mutation_error(std::string_view name) {
  return "cannot mutate a constant: " + std::string(name);
}

Str fields_on_type_error(Type type) {
  return "cannot access fields on type " + std::string(type.long_name());
}

Str missing_field_error(Type type, std::string_view field) {
  return std::string(type.long_name()) + " does not contain field \"" + std::string(field) + "\"";
}

void style_value_type_mismatch(const ElementRecord& element, uint8_t field,
                               const PropertyValue& value) {
  // Field number 255 stands for the label and is tested before the table lookup. Other numbers
  // index element.fields only when in range; with three fields, 3 is already past the end and
  // reads "internal".
  std::string name = field == 255                    ? "label"
                     : field < element.fields.size() ? std::string(element.fields[field].name)
                                                     : "internal";
  fatal("attempted to read a value of a different type than was written " +
        std::string(element.name) + "." + name + ": " + value.debug());
}

void content_ref_count_overflow(Value content) {
  // Drops the reference held by this parameter before reporting, so the function no longer holds
  // the content when fatal runs.
  content = Value();
  fatal("reference count overflow");
}

}  // namespace orvel::library
