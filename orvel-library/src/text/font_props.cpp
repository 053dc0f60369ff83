/*
 * Converts between user-facing values and typed font settings: weight, stretch, style, and family
 * lists with optional coverage. The Cast specialisations at the end hand over to the cast
 * functions, and the into_value functions go the other way. Both directions and the error messages
 * share the weight and style tables. Family names are lowercased on the way in, and a coverage
 * regex must pass is_single_char_pattern before it is stored. The FieldType functions hash,
 * compare and print the stored settings.
 */
#include "orvel-library/text/font_props.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lw-text/case_folding.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

struct NamedWeight {
  std::string_view name;
  uint16_t weight;
  std::string_view docs;
};
// Must stay in steps of 100 from 100 up, because font_weight_into_value computes the index from
// the weight.
constexpr std::array<NamedWeight, 9> kWeights = {{
    {"thin", 100, "Thin weight (100)."},
    {"extralight", 200, "Extra light weight (200)."},
    {"light", 300, "Light weight (300)."},
    {"regular", 400, "Regular weight (400)."},
    {"medium", 500, "Medium weight (500)."},
    {"semibold", 600, "Semibold weight (600)."},
    {"bold", 700, "Bold weight (700)."},
    {"extrabold", 800, "Extrabold weight (800)."},
    {"black", 900, "Black weight (900)."},
}};

struct NamedStyle {
  std::string_view name;
  FontStyle style;
  std::string_view docs;
};
// The order must match the numeric values of FontStyle, since FieldType<FontStyle>::to_value uses
// the enum value as an index.
constexpr std::array<NamedStyle, 3> kStyles = {{
    {"normal", FontStyle::Normal, "The default, typically upright style."},
    {"italic", FontStyle::Italic, "A cursive style with custom letterform."},
    {"oblique", FontStyle::Oblique, "Just a slanted version of the normal style."},
}};

constexpr std::string_view kLatinInCjk = "latin-in-cjk";

Str lowered(std::string_view text) { return Str(lw::text::to_lower(text)); }

// Symbols are accepted as well as strings, though the mismatch error names only strings.
// Lowercasing makes names that differ only in case equal.
HintedResult<Str> family_name(Value v) {
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Str), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  return lowered(text.view());
}

HintedResult<FontCoverage> cast_coverage(const Value& v) {
  if (v.is(ValueKind::Str) && v.as_str().view() == kLatinInCjk)
    return FontCoverage{FontCoverage::Kind::LatinInCjk, {}};
  if (const auto* record = dyn_cast<RegexRecord>(v)) {
    Rc<RegexRecord> regex(const_cast<RegexRecord*>(record));
    // Coverage is decided one character at a time, so a pattern that could match a longer sequence
    // is refused here with a hint.
    if (!is_single_char_pattern(regex->pattern().view()))
      return support::err(hinted(Str("coverage regex may only use dot, letters, and character classes"),
                                 Str("the regex is applied to each letter individually")));
    return FontCoverage{FontCoverage::Kind::Regex, std::move(regex)};
  }
  return support::err(cast_mismatch_error(font_coverage_cast_info(), v));
}

HintedResult<FontFamily> family_from_dict(Value dict) {
  // A failure to take `name` ends the cast, while a failure to take `covers` just leaves the
  // family without a coverage limit.
  auto name = dict_take(dict, "name");
  if (!name) return support::err(hinted(std::move(name).error()));
  LW_TRY(Str lower, family_name(std::move(*name)));
  FontFamily family{std::move(lower), std::nullopt};
  if (auto covers = dict_take(dict, "covers")) {
    LW_TRY(family.covers, cast_coverage(*covers));
  }
  // Runs after both keys have been taken, and its error fails the whole cast.
  auto finished = dict_finish(dict, {"name", "covers"});
  if (!finished) return support::err(hinted(std::move(finished).error()));
  return family;
}

// ---- The shape of a coverage pattern ----

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the escape at `s[0] == '\\'` when it stands for one
// character or one class, 0 when it does not.
size_t single_escape_length(std::string_view s, bool* is_class) {
  if (s.size() < 2) return 0;
  char c = s[1];
  *is_class = false;
  // A property class has a one-letter or a braced form: \pL has length 3 and \p{Greek} has length
  // 9. An unclosed brace gives 0.
  if (c == 'p' || c == 'P') {
    *is_class = true;
    if (s.size() >= 3 && s[2] == '{') {
      size_t close = s.find('}', 3);
      return close == std::string_view::npos ? 0 : close + 1;
    }
    return s.size() >= 3 ? 3 : 0;
  }
  if (std::string_view("dDwWsS").find(c) != std::string_view::npos) {
    *is_class = true;
    return 2;
  }
  // Either exactly two hex digits, as in \x41 with length 4, or a braced form, as in \x{1F600}
  // with length 9.
  if (c == 'x') {
    if (s.size() >= 3 && s[2] == '{') {
      size_t close = s.find('}', 3);
      return close == std::string_view::npos ? 0 : close + 1;
    }
    return s.size() >= 4 && is_hex(s[2]) && is_hex(s[3]) ? 4 : 0;
  }
  if (std::string_view("afnrtv").find(c) != std::string_view::npos) return 2;
  // An escaped punctuation mark is that mark.
  if (static_cast<unsigned char>(c) < 0x80 && std::ispunct(static_cast<unsigned char>(c)))
    return 2;
  // What remains is refused, for example \b, which matches a position and not a character.
  return 0;
}

// Where a bracketed class starting at s[0] == '[' ends (one past its ']'),
// or 0 when it does not close.
size_t bracket_class_end(std::string_view s) {
  size_t i = 1;
  if (i < s.size() && s[i] == '^') ++i;
  if (i < s.size() && s[i] == ']') ++i;  // a leading ] is a member
  while (i < s.size()) {
    char c = s[i];
    if (c == ']') return i + 1;
    if (c == '\\') {
      bool is_class;
      size_t n = single_escape_length(s.substr(i), &is_class);
      // An escape that single_escape_length does not accept is stepped over as two bytes, so the
      // scan always moves forward.
      i += n == 0 ? 2 : n;
      continue;
    }
    // Jumps over a named class so that its own ] does not end the bracket. In [[:alpha:]] the name
    // closes at index 8, the scan resumes at 10, and the result is 11, the full length.
    if (c == '[' && i + 1 < s.size() && s[i + 1] == ':') {
      size_t close = s.find(":]", i + 2);
      if (close == std::string_view::npos) return 0;
      i = close + 2;
      continue;
    }
    ++i;
  }
  return 0;
}

// Judges by the lead byte alone: 0xC3 shifted right by 5 is 6, so the length is 2. A byte that
// fits none of the shorter forms counts as 4.
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  return 4;
}

}  // namespace

// The first element must use up the whole pattern. [a-z] ends at 5, which is its size, and passes;
// [a-z]+ has size 6 and fails, as does ab. An unclosed bracket yields 0, which cannot equal the
// size of a non-empty pattern.
bool is_single_char_pattern(std::string_view p) {
  if (p.empty()) return false;
  if (p == ".") return true;
  if (p[0] == '\\') {
    bool is_class;
    size_t n = single_escape_length(p, &is_class);
    return n != 0 && n == p.size();
  }
  if (p[0] == '[') return bracket_class_end(p) == p.size();
  // These characters are operators when unescaped, so on their own they do not stand for
  // themselves.
  if (std::string_view("^$|?*+(){}").find(p[0]) != std::string_view::npos) return false;
  return utf8_length(static_cast<unsigned char>(p[0])) == p.size();
}

// Built from kWeights, so a name added there also shows up in the mismatch error of
// cast_font_weight.
CastInfo font_weight_cast_info() {
  CastInfo info = CastInfo::of(ValueKind::Int);
  for (const auto& w : kWeights) info = info + CastInfo::value(Value::str(Str(w.name)), w.docs);
  return info;
}

CastInfo font_style_cast_info() {
  // Starts from the first style because there is no general kind to begin with, as the weights
  // have with integers; the loop therefore begins at 1.
  CastInfo info = CastInfo::value(Value::str(Str(kStyles[0].name)), kStyles[0].docs);
  for (size_t i = 1; i < kStyles.size(); ++i)
    info = info + CastInfo::value(Value::str(Str(kStyles[i].name)), kStyles[i].docs);
  return info;
}

CastInfo font_coverage_cast_info() {
  return CastInfo::value(Value::str(Str(kLatinInCjk)),
                         "Covers all codepoints except those used both in Latin and CJK fonts.") +
         CastInfo::type(Type{&regex_type_record()});
}

HintedResult<FontWeight> cast_font_weight(const Value& v) {
  if (v.is(ValueKind::Int)) {
    // Out-of-range integers move to the nearest limit and are not refused: 50 becomes 100 and 1200
    // becomes 900.
    int64_t n = std::clamp<int64_t>(v.as_int(), 0, 65535);
    return FontWeight{static_cast<uint16_t>(std::clamp<int64_t>(n, 100, 900))};
  }
  // Names must match exactly, so "Bold" with a capital falls through to the mismatch error.
  if (v.is(ValueKind::Str)) {
    for (const auto& w : kWeights)
      if (v.as_str().view() == w.name) return FontWeight{w.weight};
  }
  return support::err(cast_mismatch_error(font_weight_cast_info(), v));
}

HintedResult<FontStretch> cast_font_stretch(const Value& v) {
  if (!v.is(ValueKind::Ratio))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Ratio), v));
  // Stretch is held in thousandths and limited to 500..2000: a ratio of 0.875 is stored as 875,
  // and 3.0 as 2000. The fraction below a thousandth is cut off, not rounded.
  double r = std::clamp(v.as_ratio().v, 0.5, 2.0);
  return FontStretch{static_cast<uint16_t>(std::trunc(r * 1000))};
}

HintedResult<FontStyle> cast_font_style(const Value& v) {
  if (v.is(ValueKind::Str)) {
    for (const auto& s : kStyles)
      if (v.as_str().view() == s.name) return s.style;
  }
  return support::err(cast_mismatch_error(font_style_cast_info(), v));
}

HintedResult<FontFamily> cast_font_family(Value v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str name, family_name(std::move(v)));
    return FontFamily{std::move(name), std::nullopt};
  }
  // The dictionary form is the one that can carry a coverage limit; a plain name leaves `covers`
  // empty.
  if (v.is(ValueKind::Dict)) return family_from_dict(std::move(v));
  return support::err(
      cast_mismatch_error(CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Dict), v));
}

HintedResult<FontList> cast_font_list(Value v) {
  FontList list;
  if (v.is(ValueKind::Array)) {
    const EcoVec<Value>& items = v.as_array();
    // Refusing an empty array means that a successful cast yields at least one family.
    if (items.empty()) return support::err(hinted(Str("font fallback list must not be empty")));
    list.reserve(items.size());
    for (const Value& item : items) {
      // One bad item fails the whole list; no partial list is returned.
      LW_TRY(FontFamily f, cast_font_family(item));
      list.push_back(std::move(f));
    }
    return list;
  }
  // A lone family becomes a list of one, which font_list_into_value undoes.
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Dict)) {
    LW_TRY(FontFamily f, cast_font_family(std::move(v)));
    list.push_back(std::move(f));
    return list;
  }
  return support::err(cast_mismatch_error(Cast<FontList>::describe(), v));
}

Value font_weight_into_value(FontWeight w) {
  // 700 gives index 6, "bold". Weights between the steps, such as 450, have no name and come back
  // as integers.
  if (w.v % 100 == 0 && w.v >= 100 && w.v <= 900) return Value::str(Str(kWeights[w.v / 100 - 1].name));
  return Value::integer(w.v);
}

Value font_family_into_value(const FontFamily& f) {
  // The plain string and the dictionary with `name` and `covers` are the same shapes that
  // cast_font_family reads, so the output can be cast again.
  if (!f.covers) return Value::str(f.name);
  OrderedMap<Value> map;
  map.insert(Str("name"), Value::str(f.name));
  map.insert(Str("covers"), f.covers->kind == FontCoverage::Kind::LatinInCjk
                                ? Value::str(Str(kLatinInCjk))
                                : regex_value(f.covers->regex));
  return make_dict(std::move(map));
}

Value font_list_into_value(const FontList& list) {
  if (list.size() == 1) return font_family_into_value(list[0]);
  EcoVec<Value> items;
  items.reserve(list.size());
  for (const FontFamily& f : list) items.push_back(font_family_into_value(f));
  return Value::array(std::move(items));
}

const FontList& default_font_list() {
  // Never freed, because resolve_font_families keeps a pointer into this list when the chain sets
  // no font.
  static const FontList* list = [] {
    auto* l = new FontList();
    l->push_back(FontFamily{lowered("Libertinus Serif"), std::nullopt});
    return l;
  }();
  return *list;
}

// Resolves the em part of `inner` against `outer`. With inner 2 plus 1.5 em and outer 10 plus 0
// em, the result is 2 + 15 = 17 and 0 em. NaN, which zero times infinity would give, is turned
// into 0 at each step so that it cannot spread to the sum.
TextSize fold_text_size(TextSize inner, const TextSize& outer) {
  auto num = [](double x) { return std::isnan(x) ? 0.0 : x; };
  double a = num(inner.v.abs + num(num(inner.v.em * outer.v.abs)));
  double e = num(inner.v.em * outer.v.em);
  return TextSize{Length{a, e}};
}

Value FieldType<FontStyle>::to_value(FontStyle s) {
  return Value::str(Str(kStyles[static_cast<size_t>(s)].name));
}

std::string FieldType<FontStyle>::debug(FontStyle s) {
  // Indexed by the enum value like kStyles, so a new style must be added to both in the same
  // position.
  static constexpr std::array<std::string_view, 3> kNames = {"Normal", "Italic", "Oblique"};
  return std::string(kNames[static_cast<size_t>(s)]);
}

// Must agree with eq: equal lists have to hash alike, so a regex goes in by its pattern text and
// not by its address. The length and the flag for `covers` keep lists of different shape apart.
void FieldType<FontList>::hash(DynHasher& h, const FontList& l) {
  h.write_len(l.size());
  for (const FontFamily& f : l) {
    h.write_str(f.name.view());
    h.write_u8(f.covers ? 1 : 0);
    if (!f.covers) continue;
    h.write_u8(static_cast<uint8_t>(f.covers->kind));
    if (f.covers->kind == FontCoverage::Kind::Regex) h.write_str(f.covers->regex->pattern().view());
  }
}

// Order counts, since the same families in another order make a different list.
bool FieldType<FontList>::eq(const FontList& a, const FontList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const FontFamily &x = a[i], &y = b[i];
    if (x.name != y.name || x.covers.has_value() != y.covers.has_value()) return false;
    if (!x.covers) continue;
    if (x.covers->kind != y.covers->kind) return false;
    // Two regexes of one pattern cover the same characters.
    if (x.covers->kind == FontCoverage::Kind::Regex &&
        x.covers->regex->pattern() != y.covers->regex->pattern())
      return false;
  }
  return true;
}

std::string FieldType<FontList>::debug(const FontList& l) {
  std::string out = "FontList([";
  for (size_t i = 0; i < l.size(); ++i) {
    const FontFamily& f = l[i];
    if (i) out += ", ";
    out += "FontFamily { name: " + repr_string_literal(f.name.view()) + ", covers: ";
    if (!f.covers)
      out += "None";
    else if (f.covers->kind == FontCoverage::Kind::LatinInCjk)
      out += "Some(LatinInCjk)";
    else
      out += "Some(Regex(" + f.covers->regex->debug() + "))";
    out += " }";
  }
  return out + "])";
}

// Only the list cast takes the value over by move; the other three read it in place.
HintedResult<FontWeight> Cast<FontWeight>::cast(Value v) { return cast_font_weight(v); }
HintedResult<FontStretch> Cast<FontStretch>::cast(Value v) { return cast_font_stretch(v); }
HintedResult<FontStyle> Cast<FontStyle>::cast(Value v) { return cast_font_style(v); }
HintedResult<FontList> Cast<FontList>::cast(Value v) { return cast_font_list(std::move(v)); }

}  // namespace orvel::library
