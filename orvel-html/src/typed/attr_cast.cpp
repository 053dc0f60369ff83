// GCC 12 at -O2 follows the empty attribute text through the optional and
// the result into the string's destructor and takes its inline bytes for a
// heap pointer (maybe-uninitialized, free-nonheap-object); the warnings
// point into the string's destructor, so they are silenced for the file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

#include "typed/attr_cast.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "orvel-html/css.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/float.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/str.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-utils/utf8.h"

namespace orvel::html {

using library::CastInfo;
using library::HintedMessage;
using library::Str;
using library::Value;
using library::ValueKind;

namespace {

// Turns Orvel values into the text of HTML attributes, or into an error that says what was
// expected. Callers enter through cast_attr_value, which branches on the kind of the attribute
// type. Fixed kinds go through a table that holds a description, a caster and a quick test for
// each; keyword ranges, unions and separated lists are handled apart, and the last two recurse
// into their parts. In a union the test picks the member before anything is cast. A result has
// three states: an error, no attribute at all, or the attribute's text, which may be empty.
AttrCast text(Str s) { return std::optional<Str>(std::move(s)); }
AttrCast fail(std::string_view message) { return support::err(library::hinted(Str(message))); }
AttrCast fail(HintedMessage message) { return support::err(std::move(message)); }

// ---- The fixed kinds ----

CastInfo of_bool() { return CastInfo::of(ValueKind::Bool); }
CastInfo of_none() { return CastInfo::of(ValueKind::None); }
CastInfo of_auto() { return CastInfo::of(ValueKind::Auto); }
CastInfo of_str() { return CastInfo::of(ValueKind::Str); }
CastInfo of_int() { return CastInfo::of(ValueKind::Int); }
CastInfo of_float() { return CastInfo::of(ValueKind::Float); }
CastInfo of_datetime() { return CastInfo::of(ValueKind::Datetime); }
CastInfo of_duration() { return CastInfo::of(ValueKind::Duration); }
CastInfo of_color() { return CastInfo::of(ValueKind::Color); }
CastInfo of_array() { return CastInfo::of(ValueKind::Array); }
CastInfo of_dict() { return CastInfo::of(ValueKind::Dict); }
CastInfo of_dir() { return library::Cast<library::Dir>::describe(); }

bool is_bool(const Value& v) { return v.is(ValueKind::Bool); }
bool is_none(const Value& v) { return v.is(ValueKind::None); }
bool is_auto(const Value& v) { return v.is(ValueKind::Auto); }
// Symbols pass for the string kinds, although the description names only strings.
bool is_text(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
bool is_int(const Value& v) { return v.is(ValueKind::Int); }
// Integers pass wherever a float is asked for, and number_of turns them into doubles.
bool is_number(const Value& v) { return v.is(ValueKind::Int) || v.is(ValueKind::Float); }
bool is_datetime(const Value& v) { return v.is(ValueKind::Datetime); }
bool is_duration(const Value& v) { return v.is(ValueKind::Duration); }
bool is_color(const Value& v) { return v.is(ValueKind::Color); }
bool is_array(const Value& v) { return v.is(ValueKind::Array); }
bool is_dict(const Value& v) { return v.is(ValueKind::Dict); }
// Accepts vertical directions too; it is the caster that turns those down.
bool is_dir(const Value& v) { return library::dir_from_value(v).has_value(); }

// Takes the description as a function, so that it is built only when there is an error to report.
AttrCast mismatch(CastInfo (*describe)(), const Value& v) {
  return fail(library::cast_mismatch_error(describe(), v));
}

// For attributes that count by being there: true gives empty text, so the attribute is written
// without a value, and false gives no text, so the attribute is left out.
AttrCast present_if_true(Value v) {
  if (!is_bool(v)) return mismatch(of_bool, v);
  if (!v.as_bool()) return std::optional<Str>();
  return text(Str());
}

// The word is a template argument so that each instance is a plain function pointer that fits the
// table.
template <const char* Word>
AttrCast none_to(Value v) {
  if (!is_none(v)) return mismatch(of_none, v);
  return text(Str(Word));
}
// Named arrays are needed because a string literal cannot be a template argument.
constexpr char kNoneWord[] = "none";
constexpr char kEmptyWord[] = "";
constexpr char kUndefinedWord[] = "undefined";

AttrCast auto_to_auto(Value v) {
  if (!is_auto(v)) return mismatch(of_auto, v);
  return text(Str("auto"));
}

// Both answers are written out as words, unlike present_if_true, where false leaves the attribute
// out.
template <const char* Yes, const char* No>
AttrCast bool_to(Value v) {
  if (!is_bool(v)) return mismatch(of_bool, v);
  return text(Str(v.as_bool() ? Yes : No));
}
constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";
constexpr char kYes[] = "yes";
constexpr char kNo[] = "no";
constexpr char kOn[] = "on";
constexpr char kOff[] = "off";

// HTML knows only ltr and rtl here, so a vertical direction is an error of its own and not a type
// mismatch.
AttrCast direction(Value v) {
  auto d = library::dir_from_value(v);
  if (!d) return mismatch(of_dir, v);
  if (!library::dir_is_horizontal(*d)) return fail("direction must be horizontal");
  return text(Str(*d == library::Dir::Ltr ? "ltr" : "rtl"));
}

AttrCast any_string(Value v) {
  if (!is_text(v)) return mismatch(of_str, v);
  LW_TRY(Str s, library::cast_value_to_str(std::move(v)));
  return text(std::move(s));
}

// The value must convert to a single character, which is then written back as UTF-8 and may take
// several bytes.
AttrCast one_character(Value v) {
  if (!is_text(v)) return mismatch(of_str, v);
  LW_TRY(char32_t c, library::char_from_value(std::move(v)));
  std::string out;
  utils::append_utf8(out, c);
  return text(Str(out));
}

AttrCast int_text(int64_t n) {
  Str out;
  append_int_text(out, n);
  return text(std::move(out));
}

AttrCast any_integer(Value v) {
  if (!is_int(v)) return mismatch(of_int, v);
  return int_text(v.as_int());
}

// The type is checked first, so a wrong type gets the usual mismatch message and only the range is
// left for usize_from_value to refuse.
AttrCast non_negative_integer(Value v) {
  if (!is_int(v)) return mismatch(of_int, v);
  LW_TRY(uint64_t n, library::usize_from_value(v));
  return int_text(static_cast<int64_t>(n));
}

// Used by the table and also called straight from srcset_candidate for the width. On success it
// always holds a text.
AttrCast positive_integer(Value v) {
  if (!is_int(v)) return mismatch(of_int, v);
  LW_TRY(int64_t n, library::value_to_positive_int(v));
  return int_text(n);
}

// The value must be an Int or a Float. Integers beyond 2 to the power of 53 may be rounded by the
// conversion to double.
double number_of(const Value& v) {
  return v.is(ValueKind::Int) ? static_cast<double>(v.as_int()) : v.as_float();
}

AttrCast float_text(double x) {
  Str out;
  append_float_text(out, x);
  return text(std::move(out));
}

AttrCast any_number(Value v) {
  if (!is_number(v)) return mismatch(of_float, v);
  return float_text(number_of(v));
}

// Has no type check of its own; positive_float_from_value reports both a wrong type and a wrong
// range. It also serves the density of a srcset candidate.
AttrCast positive_number(Value v) {
  LW_TRY(double x, library::positive_float_from_value(std::move(v)));
  return float_text(x);
}

// Pads with zeros to at least the width and never cuts: 5 with width 2 gives 05, and a year of
// five digits keeps them all. The buffer holds any long long at the widths used here.
void append_padded(std::string& out, long long n, int width) {
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%0*lld", width, n);
  out.append(buf, static_cast<std::size_t>(len));
}

// Writes whichever parts the value has: a date as 2024-03-05, a time as 09:05, and both joined as
// 2024-03-05T09:05.
AttrCast date_or_time(Value v) {
  if (!is_datetime(v)) return mismatch(of_datetime, v);
  const library::Datetime& d = v.as_datetime();
  std::string out;
  if (d.has_date()) {
    append_padded(out, d.year(), 4);
    out += '-';
    append_padded(out, d.month(), 2);
    out += '-';
    append_padded(out, d.day(), 2);
  }
  // The T is a separator, so it appears only when there is something on both sides of it.
  if (d.has_date() && d.has_time()) out += 'T';
  if (d.has_time()) {
    append_padded(out, d.hour, 2);
    out += ':';
    append_padded(out, d.minute, 2);
    // Seconds are optional in the HTML time format, so a full minute is written without them,
    // while 7 seconds give 09:05:07.
    if (d.second != 0) {
      out += ':';
      append_padded(out, d.second, 2);
    }
  }
  return text(Str(out));
}

AttrCast duration_text(Value v) {
  if (!is_duration(v)) return mismatch(of_duration, v);
  library::DurationParts p = library::repr_duration(v.as_duration().seconds);
  std::string out;
  // Puts a space before every unit but the first, so one day and two hours become 1d 2h.
  auto unit = [&](int64_t n, char suffix) {
    if (!out.empty()) out += ' ';
    out += std::to_string(n);
    out += suffix;
  };
  if (p.weeks > 0) unit(p.weeks, 'w');
  if (p.days > 0) unit(p.days, 'd');
  if (p.hours > 0) unit(p.hours, 'h');
  if (p.minutes > 0) unit(p.minutes, 'm');
  // Zero units are skipped, so a duration of zero would leave the text empty; the seconds are then
  // written anyway, as 0s.
  if (p.seconds > 0 || out.empty()) unit(p.seconds, 's');
  return text(Str(out));
}

AttrCast color_text(Value v) {
  if (!is_color(v)) return mismatch(of_color, v);
  std::string out;
  css_color(v.as_color(), out);
  return text(Str(out));
}

// Takes an array such as (16, 32) and gives 16x32, with the X axis first. An item that is not a
// non-negative integer is refused by usize_from_value.
AttrCast width_by_height(Value v) {
  if (!is_array(v)) return mismatch(of_array, v);
  const auto& items = v.as_array();
  if (items.size() != 2)
    return fail(library::hinted(Str("array must contain exactly two items"),
                                Str("the first item determines the value for the X axis and the "
                                    "second item the value for the Y axis")));
  LW_TRY(uint64_t width, library::usize_from_value(items[0]));
  LW_TRY(uint64_t height, library::usize_from_value(items[1]));
  std::string out = std::to_string(width);
  out += 'x';
  out += std::to_string(height);
  return text(Str(out));
}

// Lets a caller tell an optional key that is absent from one that holds a bad value.
bool dict_has(const Value& dict, std::string_view key) {
  return dict.as_dict()->map.find(key) != nullptr;
}

// A missing key's message, as an error without hints.
AttrCast take_error(Str message) { return fail(library::hinted(std::move(message))); }

// One image of a srcset: the source, then at most one descriptor. The source a.png with width 300
// gives a.png 300w, with density 2 it gives a.png 2x, and with neither it stands alone.
AttrCast srcset_candidate(Value v) {
  if (!is_dict(v)) return mismatch(of_dict, v);
  auto src_value = library::dict_take(v, "src");
  if (!src_value) return take_error(std::move(src_value).error());
  auto src = any_string(std::move(*src_value));
  if (!src) return src;
  std::optional<Str> width, density;
  if (dict_has(v, "width")) {
    // The key was just found, so the result of taking it is read without a check.
    auto w = positive_integer(*library::dict_take(v, "width"));
    if (!w) return w;
    // Unwraps twice, first the result and then the optional; the second is always filled because
    // the integer caster never leaves the attribute out.
    width = std::move(**w);
  }
  if (dict_has(v, "density")) {
    auto d = positive_number(*library::dict_take(v, "density"));
    if (!d) return d;
    density = std::move(**d);
  }
  // Comes after the three known keys have been read and before the source text is checked, so an
  // error about the keys is reported ahead of an empty src.
  if (auto rest = library::dict_finish(v, {"src", "width", "density"}); !rest)
    return take_error(std::move(rest).error());
  std::string_view s = (*src)->view();
  if (s.empty()) return fail("`src` must not be empty");
  // Commas separate the candidates of a srcset, so one at either end of the URL would be read as a
  // separator. Commas inside the URL are allowed.
  if (s.front() == ',' || s.back() == ',') return fail("`src` must not start or end with a comma");
  if (width && density) return fail("cannot specify both `width` and `density`");
  // This empties the string that the view s looks into, so s must not be used from here on.
  Str out = std::move(**src);
  if (width) {
    out += ' ';
    out += width->view();
    out += 'w';
  } else if (density) {
    out += ' ';
    out += density->view();
    out += 'x';
  }
  return text(std::move(out));
}

// One entry of a sizes attribute, with the condition in parentheses before the length: the
// condition min-width: 600px gives (min-width: 600px) followed by the size in CSS.
AttrCast sizes_entry(Value v) {
  if (!is_dict(v)) return mismatch(of_dict, v);
  auto condition_value = library::dict_take(v, "condition");
  if (!condition_value) return take_error(std::move(condition_value).error());
  auto condition = any_string(std::move(*condition_value));
  if (!condition) return condition;
  auto size = library::dict_take(v, "size");
  if (!size) return take_error(std::move(size).error());
  // Checked by hand instead of through a caster, so that the mismatch error can carry the two
  // extra hints.
  if (!size->is(ValueKind::Length)) {
    HintedMessage m = library::cast_mismatch_error(CastInfo::of(ValueKind::Length), *size);
    m.push_back(Str("CSS lengths that are not expressible as Orvel lengths are not yet supported"));
    m.push_back(Str("you can use `html.elem` to create a raw attribute"));
    return fail(std::move(m));
  }
  // Keys beyond the two are left alone: a sizes entry may carry notes.
  std::string out = "(";
  out += (*condition)->view();
  out += ") ";
  out += css_length(size->as_length());
  return text(Str(out));
}

// Indexed by the numeric value of the attribute kind, so the rows must stand in the order of the
// fixed kinds in AttrKind. Each row holds the description, the caster and the test in that order.
// The test looks only at the type, so a caster may still refuse a value that passed it, such as a
// negative number for a positive integer.
constexpr AttrCaster kCasters[kFixedAttrKinds] = {
    {of_bool, present_if_true, is_bool},
    {of_none, none_to<kNoneWord>, is_none},
    {of_none, none_to<kEmptyWord>, is_none},
    {of_none, none_to<kUndefinedWord>, is_none},
    {of_auto, auto_to_auto, is_auto},
    {of_bool, bool_to<kTrue, kFalse>, is_bool},
    {of_bool, bool_to<kYes, kNo>, is_bool},
    {of_bool, bool_to<kOn, kOff>, is_bool},
    {of_dir, direction, is_dir},
    {of_str, any_string, is_text},
    {of_str, one_character, is_text},
    {of_int, any_integer, is_int},
    {of_int, non_negative_integer, is_int},
    {of_int, positive_integer, is_int},
    {of_float, any_number, is_number},
    {of_float, positive_number, is_number},
    {of_datetime, date_or_time, is_datetime},
    {of_duration, duration_text, is_duration},
    {of_color, color_text, is_color},
    {of_array, width_by_height, is_array},
    {of_dict, srcset_candidate, is_dict},
    {of_dict, sizes_entry, is_dict},
};

// ---- Keyword ranges, unions and lists ----

bool keyword_fits(const AttrType& type, const Value& v) {
  // Only strings: a symbol's text is not taken as a keyword.
  if (!v.is(ValueKind::Str)) return false;
  std::string_view s = v.as_str().view();
  // The match is exact, so case and surrounding spaces count.
  for (const Keyword& k : keyword_range(type))
    if (k.text == s) return true;
  return false;
}

// The result may point into storage, so storage has to live at least as long as the returned name.
// For space and comma it points to a literal and storage stays untouched.
std::string_view separator_name(char32_t sep, std::string& storage) {
  if (sep == U' ') return "space";
  if (sep == U',') return "comma";
  storage = "'";
  utils::append_utf8(storage, sep);
  storage += "'";
  return storage;
}

// An array is cast item by item and joined; a lone value is allowed only if the type says so. An
// empty array gives empty text, not a missing attribute.
AttrCast cast_list(const AttrType& type, Value v) {
  const AttrType& item = list_item_type(type);
  if (v.is(ValueKind::Array)) {
    // One code point takes at most four bytes in UTF-8.
    char sep[4];
    std::size_t sep_len = 0;
    {
      std::string encoded;
      utils::append_utf8(encoded, type.separator);
      sep_len = encoded.size();
      encoded.copy(sep, sep_len);
    }
    std::string_view sep_text(sep, sep_len);
    Str out;
    bool first = true;
    for (const Value& element : v.as_array()) {
      // The first item that fails ends the whole list with that item's error.
      LW_TRY(std::optional<Str> piece, cast_attr_value(item, element));
      // An item that would leave its attribute out, such as false for a presence kind, counts as
      // empty text but still takes its place between separators.
      std::string_view p = piece ? piece->view() : std::string_view();
      // An item that holds the separator would be read back as two items, so a, b inside a comma
      // list is refused instead of being escaped.
      if (p.find(sep_text) != std::string_view::npos) {
        std::string storage;
        std::string_view name = separator_name(type.separator, storage);
        return fail(library::hinted(Str("array item may not contain a " + std::string(name)),
                                    Str("the array attribute will be encoded as a " +
                                        std::string(name) + "-separated string")));
      }
      if (!first) {
        out += sep_text;
        // Only the comma gets a space after it: two items a and b become a, b in a comma list, and
        // a b in a space list.
        if (type.separator == U',') out += ' ';
      }
      first = false;
      out += p;
    }
    return text(std::move(out));
  }
  // A lone value is cast as one item and is not searched for the separator. It is moved only on
  // this path, so the error below can still describe it.
  if (type.single && attr_type_accepts(item, v)) return cast_attr_value(item, std::move(v));
  return fail(library::cast_mismatch_error(attr_type_cast_info(type), v));
}

}  // namespace

const AttrCaster& attr_caster(AttrKind fixed_kind) {
  auto i = static_cast<std::size_t>(fixed_kind);
  // Keyword ranges, unions and separated lists have no row in the table, so callers must branch on
  // them first, as the switches below do.
  support::expect(i < kFixedAttrKinds, "a kind with a fixed value type");
  return kCasters[i];
}

// A quick test that casts nothing and reports no error. A true answer means that the type is the
// one to try, not that the cast will succeed.
bool attr_type_accepts(const AttrType& type, const Value& value) {
  switch (type.kind) {
    case AttrKind::KeywordRange:
      return keyword_fits(type, value);
    case AttrKind::AnyOf:
      for (const AttrType& m : union_members(type))
        if (attr_type_accepts(m, value)) return true;
      return false;
    case AttrKind::SeparatedList:
      // Any array is accepted without a look at its items, so of two list types in one union the
      // first takes every array.
      return value.is(ValueKind::Array) ||
             (type.single && attr_type_accepts(list_item_type(type), value));
    default:
      return attr_caster(type.kind).fits(value);
  }
}

AttrCast cast_attr_value(const AttrType& type, Value value) {
  switch (type.kind) {
    case AttrKind::KeywordRange:
      if (keyword_fits(type, value)) return text(value.as_str());
      return fail(library::cast_mismatch_error(keyword_range_cast_info(type), value));
    case AttrKind::AnyOf:
      // The first member that accepts the value decides, and if its cast then fails, the later
      // members are not tried. With a positive integer listed before a general one, -1 ends in an
      // error, so the order of the members matters.
      for (const AttrType& m : union_members(type))
        if (attr_type_accepts(m, value)) return cast_attr_value(m, std::move(value));
      return fail(library::cast_mismatch_error(attr_union_cast_info(type), value));
    case AttrKind::SeparatedList:
      return cast_list(type, std::move(value));
    default:
      return attr_caster(type.kind).cast(std::move(value));
  }
}

CastInfo keyword_range_cast_info(const AttrType& type) {
  std::vector<CastInfo> members;
  for (const Keyword& k : keyword_range(type))
    members.push_back(CastInfo::value(Value::str(Str(k.text)), k.docs));
  // A single keyword is described by itself, without a union around it.
  if (members.size() == 1) return std::move(members.front());
  return CastInfo::union_of(std::move(members));
}

CastInfo attr_union_cast_info(const AttrType& type) {
  auto members = union_members(type);
  // Reads the first member without a check, so a union must have at least one. The others are
  // merged in one after the other, in order.
  CastInfo info = attr_type_cast_info(members.front());
  for (const AttrType& m : members.subspan(1))
    info = library::cast_info_union(std::move(info), attr_type_cast_info(m));
  return info;
}

CastInfo attr_type_cast_info(const AttrType& type) {
  switch (type.kind) {
    case AttrKind::KeywordRange:
      return keyword_range_cast_info(type);
    case AttrKind::AnyOf:
      return attr_union_cast_info(type);
    case AttrKind::SeparatedList:
      // A list that takes no lone value is described as an array only; otherwise the description
      // of its item type is added, matching what cast_list accepts.
      if (!type.single) return CastInfo::of(ValueKind::Array);
      return library::cast_info_union(CastInfo::of(ValueKind::Array),
                                      attr_type_cast_info(list_item_type(type)));
    default:
      return attr_caster(type.kind).describe();
  }
}

void append_int_text(Str& out, int64_t v) {
  // The longest 64-bit integer, the smallest one, takes 20 characters with its sign, so the
  // conversion cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out += std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_float_text(Str& out, double v) {
  // NaN and the infinities are written by hand, which fixes their spelling and keeps them out of
  // the digit conversion below.
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
  } else {
    // Fixed notation of the shortest round trip: at most 309 integer digits,
    // or 323 zeros after the point and 17 digits, plus sign and point.
    char buf[400];
    // Fixed notation never gives an exponent: 5.0 becomes 5, 0.1 stays 0.1, and 1e21 is written as
    // a 1 with 21 zeros.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out += std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
  }
}

}  // namespace orvel::html
