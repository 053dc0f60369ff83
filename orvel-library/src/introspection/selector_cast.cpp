/*
 * Turns language values into selectors, or into an error with hints where the value cannot be one.
 * value_to_selector dispatches on the value: strings and symbols go through make_text_selector,
 * which escapes them into a literal regex, and ready regexes go through check_regex_selector.
 * Element functions, labels, locations and existing selectors map directly.
 */
#include "orvel-library/introspection/selector_cast.h"

#include <string>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/introspection/location_value.h"

namespace orvel::library {

namespace {

bool is_pattern_character(char c) {
  switch (c) {
    case '\\': case '.': case '+': case '*': case '?': case '(': case ')': case '|':
    case '[': case ']': case '{': case '}': case '^': case '$': case '#': case '&':
    case '-': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

HintedResult<Selector> make_text_selector(std::string_view text) {
  if (text.empty()) return support::err(hinted(Str("text selector is empty")));
  std::string pattern;
  // Enough for the worst case, in which each byte gets a backslash.
  pattern.reserve(text.size() * 2);
  for (char c : text) {
    // Makes the text match literally: "a.b" becomes "a\.b", so the dot no longer stands for any
    // character. Only ASCII characters are escaped, so the bytes of longer UTF-8 sequences pass
    // through unchanged.
    if (is_pattern_character(c)) pattern += '\\';
    pattern += c;
  }
  auto re = compile_regex(pattern);
  if (!re) return support::err(hinted(std::move(re).error()));
  return Selector::regex(std::move(*re));
}

HintedResult<Selector> check_regex_selector(const Rc<RegexRecord>& regex) {
  if (regex->pattern().view().empty()) return support::err(hinted(Str("regex selector is empty")));
  // Refuses patterns that can match nothing at all: "a*" is rejected, "a+" is accepted. An empty
  // pattern would fail here as well, but is caught above for a clearer message.
  if (regex->is_match("")) return support::err(hinted(Str("regex matches empty text")));
  return Selector::regex(regex);
}

HintedResult<Selector> value_to_selector(Value v) {
  if (const auto* s = dyn_cast<SelectorValue>(v)) return s->selector;
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol: {
      // The value is moved from here and in the function case, and both leave the function, so the
      // checks after the switch still see it whole.
      LW_TRY(Str text, cast_value_to_str(std::move(v)));
      return make_text_selector(text.view());
    }
    case ValueKind::Func:
    case ValueKind::Type: {
      LW_TRY(Value f, func_from_value(std::move(v)));
      if (f.as_func().kind != FuncKind::Element)
        return support::err(hinted(Str("only element functions can be used as selectors")));
      return Selector::elem(f.as_func().element());
    }
    case ValueKind::Label:
      return Selector::label(v.as_label());
    default:
      break;
  }
  if (const auto* re = dyn_cast<RegexRecord>(v))
    // Shares the compiled form; the record never changes once made.
    return check_regex_selector(Rc<RegexRecord>(const_cast<RegexRecord*>(re)));
  if (const auto* loc = dyn_cast<LocationValue>(v)) return Selector::location(loc->location);
  // Serves only the error text; the decision has been made by the checks above.
  CastInfo accepted = CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Func) +
                      CastInfo::of(ValueKind::Label) +
                      CastInfo::type(Type{&regex_type_record()}) +
                      CastInfo::type(Type{&location_type_record()}) +
                      CastInfo::type(Type{&selector_type_record()});
  return support::err(cast_mismatch_error(accepted, v));
}

}  // namespace orvel::library
