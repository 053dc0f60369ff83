/*
 * Converts the smart-quote element's settings between user values and their stored form, and
 * builds the element and its style properties from arguments. The casts are layered: the outermost
 * tells auto, dictionary and bare pair apart, the entry cast adds auto for a single pair, and the
 * innermost splits a string or array into opening and closing marks. Construct and set both read
 * the quotes through take_quotes_arg, so they accept the same values.
 */
#include "orvel-library/text/smartquote.h"

#include <string>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/text/smart_quotes.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-syntax/chars.h"

namespace orvel::library {

template const ElementRecord& element_record<SmartQuoteElem>();

namespace {

// "expected 2 characters, found 3 characters"; "found 1 character".
HintedMessage count_error(size_t found, std::string_view noun) {
  std::string m = "expected 2 " + std::string(noun) + "s, found " + std::to_string(found) + " " +
                  std::string(noun);
  if (found > 1) m += "s";
  return hinted(Str(m));
}

CastInfo array_or_string() { return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Str); }

bool is_text(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }

// The array form is one that cast_smart_quote_set accepts again.
Value pair_value(const SmartQuoteSet& s) {
  EcoVec<Value> items;
  items.push_back(Value::str(s.open));
  items.push_back(Value::str(s.close));
  return Value::array(std::move(items));
}

void hash_pair(DynHasher& h, const std::optional<SmartQuoteSet>& s) {
  // The presence byte keeps a lone double pair from hashing like a lone single pair.
  h.write_u8(s ? 1 : 0);
  if (s) {
    h.write_str(s->open);
    h.write_str(s->close);
  }
}

std::string debug_pair(const std::optional<SmartQuoteSet>& s) {
  if (!s) return "None";
  return "Some(SmartQuoteSet { open: " + FieldType<Str>::debug(s->open) +
         ", close: " + FieldType<Str>::debug(s->close) + " })";
}

}  // namespace

HintedResult<SmartQuoteSet> cast_smart_quote_set(Value v) {
  if (v.is(ValueKind::Array)) {
    const EcoVec<Value>& items = v.as_array();
    // Only the number of items is checked; each item may be a text of any length.
    if (items.size() != 2) return support::err(count_error(items.size(), "quote"));
    LW_TRY(Str open, cast_value_to_str(items[0]));
    LW_TRY(Str close, cast_value_to_str(items[1]));
    return SmartQuoteSet{std::move(open), std::move(close)};
  }
  if (!is_text(v)) return support::err(cast_mismatch_error(array_or_string(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  const std::string_view s = text.view();
  size_t clusters = 0, first_end = 0;
  // Steps by grapheme cluster, so a mark made of several code points stays whole. The start of the
  // second cluster is the end of the first: "()" sets first_end to 1 and splits into "(" and ")".
  // Counting goes on past two so that the error can name the full number.
  for (size_t at = 0; at < s.size(); at = syntax::grapheme_end(s, at)) {
    if (++clusters == 2) first_end = at;
  }
  if (clusters != 2) return support::err(count_error(clusters, "character"));
  return SmartQuoteSet{Str(s.substr(0, first_end)), Str(s.substr(first_end))};
}

HintedResult<std::optional<SmartQuoteSet>> cast_smart_quote_entry(Value v) {
  // An auto entry becomes an empty optional, the same as a missing entry.
  if (v.is(ValueKind::Auto)) return std::optional<SmartQuoteSet>();
  // The inner cast would reject these kinds too, but its message would not list auto among the
  // accepted inputs.
  if (!is_text(v) && !v.is(ValueKind::Array))
    return support::err(cast_mismatch_error(array_or_string() + CastInfo::of(ValueKind::Auto), v));
  LW_TRY(SmartQuoteSet set, cast_smart_quote_set(std::move(v)));
  return std::optional<SmartQuoteSet>(std::move(set));
}

HintedResult<SmartQuotes> cast_smart_quotes(Value v) {
  if (v.is(ValueKind::Auto)) return SmartQuotes::auto_();
  if (v.is(ValueKind::Dict)) {
    SmartQuoteDict dict;
    // A missing entry leaves that pair to the language.
    if (auto entry = dict_take(v, "double")) {
      LW_TRY(dict.double_, cast_smart_quote_entry(std::move(*entry)));
    }
    if (auto entry = dict_take(v, "single")) {
      LW_TRY(dict.single, cast_smart_quote_entry(std::move(*entry)));
    }
    // Runs after both entries are cast, so a bad entry is reported before any error from here.
    if (auto done = dict_finish(v, {"double", "single"}); !done)
      return support::err(hinted(std::move(done).error()));
    return SmartQuotes::of(std::move(dict));
  }
  if (is_text(v) || v.is(ValueKind::Array)) {
    LW_TRY(SmartQuoteSet pair, cast_smart_quote_set(std::move(v)));
    // A bare pair sets the double quotes only; the single ones stay with the language.
    return SmartQuotes::of(SmartQuoteDict{std::move(pair), std::nullopt});
  }
  return support::err(cast_mismatch_error(Cast<SmartQuotes>::describe(), v));
}

SourceResult<std::optional<SmartQuotes>> take_quotes_arg(Args& args) {
  std::optional<Arg> last;
  // The index moves on only when nothing was removed, since a removal brings the next argument to
  // the same place. With repeated `quotes` arguments the last one wins, and the earlier ones are
  // dropped without being cast, so a bad value among them raises no error.
  for (size_t i = 0; i < args.items.size();) {
    if (args.items[i].name && args.items[i].name->view() == "quotes")
      last = args.items.remove(i);
    else
      ++i;
  }
  if (!last) return std::optional<SmartQuotes>();
  auto cast = cast_smart_quotes(std::move(last->value));
  if (!cast) return support::err(hinted_error_at(last->value_span, std::move(cast).error()));
  return std::optional<SmartQuotes>(std::move(*cast));
}

Value FieldType<SmartQuotes>::to_value(const SmartQuotes& q) {
  if (q.is_auto()) return Value::auto_();
  OrderedMap<Value> map;
  // Unset pairs are left out, so a custom value with neither pair becomes an empty dictionary
  // rather than auto.
  if (q.custom->double_) map.insert(Str("double"), pair_value(*q.custom->double_));
  if (q.custom->single) map.insert(Str("single"), pair_value(*q.custom->single));
  return make_dict(std::move(map));
}

void FieldType<SmartQuotes>::hash(DynHasher& h, const SmartQuotes& q) {
  h.write_u8(q.is_auto() ? 0 : 1);
  if (q.custom) {
    hash_pair(h, q.custom->double_);
    hash_pair(h, q.custom->single);
  }
}

std::string FieldType<SmartQuotes>::debug(const SmartQuotes& q) {
  if (q.is_auto()) return "Auto";
  return "Custom(SmartQuoteDict { double: " + debug_pair(q.custom->double_) +
         ", single: " + debug_pair(q.custom->single) + " })";
}

SourceResult<Value> SmartQuoteElem::construct(EngineContext&, Args& args) {
  SmartQuoteElem e;
  LW_TRY(e.double_, args.take_named<bool>("double"));
  LW_TRY(e.enabled, args.take_named<bool>("enabled"));
  LW_TRY(e.alternative, args.take_named<bool>("alternative"));
  LW_TRY(e.quotes, take_quotes_arg(args));
  return make_content(std::move(e));
}

SourceResult<Styles> SmartQuoteElem::set(EngineContext&, Args& args) {
  using element_detail::push_property;
  using E = SmartQuoteElem;
  // Only arguments that were given become properties, so the rest leave outer styles in force. The
  // numbers 0 to 3 are field positions and must stay in step with the element's field order.
  Styles out;
  LW_TRY(std::optional<bool> double_, args.take_named<bool>("double"));
  if (double_) push_property<E, 0>(out, *double_, args.span);
  LW_TRY(std::optional<bool> enabled, args.take_named<bool>("enabled"));
  if (enabled) push_property<E, 1>(out, *enabled, args.span);
  LW_TRY(std::optional<bool> alternative, args.take_named<bool>("alternative"));
  if (alternative) push_property<E, 2>(out, *alternative, args.span);
  LW_TRY(std::optional<SmartQuotes> quotes, take_quotes_arg(args));
  if (quotes) push_property<E, 3>(out, std::move(*quotes), args.span);
  return out;
}

void smartquote_plain_text(const ContentRef& c, std::string& out) {
  // The cast is unchecked, so the content must hold a SmartQuoteElem.
  const auto& quote = static_cast<const SmartQuoteElem&>(*c.header);
  // Only the element's own field is read, not the style chain; when unset it yields a double
  // quote.
  out += quote.double_.value_or(true) ? '"' : '\'';
}

HintedResult<SmartQuotes> Cast<SmartQuotes>::cast(Value v) {
  return cast_smart_quotes(std::move(v));
}

}  // namespace orvel::library
