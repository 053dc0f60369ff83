/*
 * Gives typed element fields their equality, hashing, debug text and casts. Field equality mostly
 * ends in value_equal or content_equal, while styles are matched by their hashes. The casts turn a
 * loose Value into a typed field or return a hinted error. Content headers can be shared between
 * values, so make_content_unique has to run before a header is changed in place.
 */
#include "orvel-library/foundations/element.h"

#include <unicode/utf8.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "foundations/element_words.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

bool FieldType<Value>::eq(const Value& a, const Value& b) { return value_equal(a, b); }
std::string FieldType<Value>::debug(const Value& v) { return debug_string(v); }

bool FieldType<Length>::eq(Length a, Length b) {
  return value_equal(Value::length(a), Value::length(b));
}
std::string FieldType<Length>::debug(Length v) {
  std::string out;
  DebugFormatter f(out);
  debug_length(f, v);
  return out;
}
bool FieldType<Rel>::eq(Rel a, Rel b) {
  return value_equal(Value::relative(a), Value::relative(b));
}
std::string FieldType<Rel>::debug(Rel v) {
  std::string out;
  DebugFormatter f(out);
  debug_rel_length(f, v);
  return out;
}

bool FieldType<ContentValue>::eq(const ContentValue& a, const ContentValue& b) {
  return content_equal(a.v.as_content(), b.v.as_content());
}
// Content can nest content, so the depth check comes first and cuts the text to ".." before the
// element is touched. An element type without its own debug function shows only its name.
std::string FieldType<ContentValue>::debug(const ContentValue& v) {
  ReprLevel level;
  if (level.too_deep()) return "..";
  ContentRef c = v.v.as_content();
  return c.elem->debug ? c.elem->debug(*c.header) : std::string(c.elem->name);
}

// Compares entry hashes position by position, so the same styles in another order are unequal.
bool FieldType<ValueOf<ValueKind::Styles>>::eq(const T& a, const T& b) {
  const Styles& x = a.v.as_styles();
  const Styles& y = b.v.as_styles();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].hash() != y[i].hash()) return false;
  return true;
}

bool FieldType<ArrayValue>::eq(const ArrayValue& a, const ArrayValue& b) {
  return value_equal(a.v, b.v);
}
std::string FieldType<ArrayValue>::debug(const ArrayValue& v) { return repr_string(v.v); }

std::string FieldType<Str>::debug(const Str& v) { return repr_string_literal(v); }

// Converts the items one at a time. The first item that cannot become content ends the cast with
// its error, and the partly filled list is dropped. An empty array gives an empty list.
HintedResult<ContentList> Cast<ContentList>::cast(Value v) {
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(describe(), v));
  ContentList out;
  if (!v.as_array().empty()) out.items.reserve(v.as_array().size());
  for (const Value& item : v.as_array()) {
    LW_TRY(Value c, value_to_content(item));
    out.items.push_back(std::move(c));
  }
  return out;
}

void FieldType<ContentList>::hash(DynHasher& h, const ContentList& v) {
  hash_content_list_dyn(h, std::span<const Value>(v.items.data(), v.items.size()));
}
bool FieldType<ContentList>::eq(const ContentList& a, const ContentList& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!content_equal(a.items[i].as_content(), b.items[i].as_content())) return false;
  return true;
}
std::string FieldType<ContentList>::debug(const ContentList& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.items.size(); ++i) {
    if (i) out += ", ";
    out += FieldType<ContentValue>::debug(ContentValue{v.items[i]});
  }
  return out + "]";
}

// Accepts a string holding exactly one code point. U8_NEXT moves i past the first one and makes c
// negative for malformed UTF-8. For "é", i ends at 2, the string's size, and the cast succeeds;
// for "ab", i is 1 while the size is 2, so it fails.
HintedResult<Scalar> Cast<Scalar>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    std::string_view s = v.as_str();
    int32_t i = 0;
    UChar32 c = 0;
    if (!s.empty()) U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    if (s.empty() || c < 0 || static_cast<size_t>(i) != s.size())
      return support::err(hinted(Str("expected exactly one character")));
    return Scalar{static_cast<char32_t>(c)};
  }
  return support::err(cast_mismatch_error(describe(), v));
}

Value FieldType<Scalar>::to_value(Scalar v) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  // Four bytes are enough for any code point in UTF-8. A surrogate or a value above 0x10FFFF sets
  // the error flag and gives an empty string.
  U8_APPEND(buf, n, 4, static_cast<UChar32>(v.c), error);
  if (error) return Value::str(Str());
  return Value::str(Str(std::string_view(buf, static_cast<size_t>(n))));
}

std::string FieldType<Scalar>::debug(Scalar v) {
  return repr_string(FieldType<Scalar>::to_value(v));
}

std::string repr_content(const ContentRef& c) {
  std::vector<std::string> pieces;
  // Fields for which get yields nothing are left out of the printed list.
  for (const FieldRecord& f : c.elem->fields) {
    if (auto v = f.get(*c.header)) pieces.push_back(std::string(f.name) + ": " + repr_string(*v));
  }
  return std::string(c.elem->name) + repr_paren_list(pieces, false);
}

// Copy on write: a header with a single owner is returned as it is, otherwise content is pointed
// at a clone and the other holders keep the old header. The returned pointer is owned by content,
// so it must not outlive that value's hold on it.
ContentHeader* make_content_unique(Value& content) {
  ContentRef c = content.as_content();
  if (content.content_header().unique()) return c.header;
  ContentHeader* copy = c.elem->clone(*c.header);
  // The new value keeps the element type and span of the old one; it is complete before content is
  // overwritten.
  Value fresh = Value::content(Rc<ContentHeader>(copy), c.elem, c.span);
  content = std::move(fresh);
  return copy;
}

}  // namespace orvel::library
