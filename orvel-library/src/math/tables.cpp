// The callable accent and delimiter symbols: one native function per math
// accent and per opening delimiter, built once on first use.
#include <array>
#include <deque>
#include <mutex>
#include <string>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/tables.h"

namespace orvel::library {

namespace {

struct Pair {
  char32_t open, close;
};

constexpr std::array<Pair, 33> kDelimiters = {{
    {U'(', U')'},           {U'\u27EE', U'\u27EF'}, {U'\u2987', U'\u2988'}, {U'\u2985', U'\u2986'},
    {U'\u2993', U'\u2994'}, {U'\u2995', U'\u2996'}, {U'{', U'}'},           {U'\u2983', U'\u2984'},
    {U'[', U']'},           {U'\u298D', U'\u2990'}, {U'\u298F', U'\u298E'}, {U'\u27E6', U'\u27E7'},
    {U'\u298B', U'\u298C'}, {U'\u2772', U'\u2773'}, {U'\u27EC', U'\u27ED'}, {U'\u2997', U'\u2998'},
    {U'\u27C5', U'\u27C6'}, {U'\u23B0', U'\u23B1'}, {U'\u23B1', U'\u23B0'}, {U'\u29D8', U'\u29D9'},
    {U'\u29DA', U'\u29DB'}, {U'\u27E8', U'\u27E9'}, {U'\u29FC', U'\u29FD'}, {U'\u2991', U'\u2992'},
    {U'\u2989', U'\u298A'}, {U'\u27EA', U'\u27EB'}, {U'\u231C', U'\u231D'}, {U'\u231E', U'\u231F'},
    {U'|', U'|'},           {U'\u2016', U'\u2016'}, {U'\u2980', U'\u2980'}, {U'\u2999', U'\u2999'},
    {U'\u299A', U'\u299A'},
}};

struct AccentRow {
  char32_t mark;
  std::array<std::u32string_view, 3> forms;
};

constexpr std::array<AccentRow, 19> kAccents = {{
    {U'\u0300', {U"\u0060"}},
    {U'\u0301', {U"\u00B4"}},
    {U'\u0302', {U"\u005E", U"\u02C6"}},
    {U'\u0303', {U"\u007E", U"\u223C", U"\u02DC"}},
    {U'\u0304', {U"\u00AF"}},
    {U'\u0305', {U"\u002D", U"\u2013", U"\u203E"}},
    {U'\u0306', {U"\u02D8"}},
    {U'\u0307', {U"\u002E", U"\u02D9", U"\u22C5"}},
    {U'\u0308', {U"\u00A8"}},
    {U'\u20DB', {}},
    {U'\u20DC', {}},
    {U'\u030A', {U"\u2218", U"\u25CB"}},
    {U'\u030B', {U"\u02DD"}},
    {U'\u030C', {U"\u02C7"}},
    {U'\u20D6', {U"\u2190"}},
    {U'\u20D7', {U"\u2192", U"\u27F6"}},
    {U'\u20E1', {U"\u2194", U"\u2194\uFE0E", U"\u27F7"}},
    {U'\u20D0', {U"\u21BC"}},
    {U'\u20D1', {U"\u21C0"}},
}};
// The dash accent also accepts the minus sign, a fourth form.
constexpr std::u32string_view kMinus = U"\u2212";

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if (c >> 5 == 0x6) {
      cp = c & 0x1F, n = 2;
    } else if (c >> 4 == 0xE) {
      cp = c & 0x0F, n = 3;
    } else {
      cp = c & 0x07, n = 4;
    }
    for (size_t k = 1; k < n && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

std::string encode(char32_t c) {
  Value v = FieldType<Scalar>::to_value(Scalar{c});
  return v.as_str().str();
}

template <size_t I>
struct DelimiterFn {
  static constexpr NativeInfo info{
      .name = "(..) => ..", .title = "", .docs = "", .qualified_name = "lr"};
  static auto params() {
    return std::tuple{
        Positional<ContentValue>{"body", "The expression to wrap."},
        Named<Rel>{"size",
                   "The size of the brackets, relative to the height of the wrapped content."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body, std::optional<Rel> size) {
    return wrap_in_delimiters(std::move(body.v), kDelimiters[I].open, kDelimiters[I].close, size);
  }
};

template <size_t I>
struct AccentFn {
  static constexpr NativeInfo info{
      .name = "(..) => ..", .title = "", .docs = "", .qualified_name = "accent"};
  static auto params() {
    return std::tuple{
        Positional<ContentValue>{"base", "The base to which the accent is applied."},
        Named<Rel>{"size", "The size of the accent, relative to the width of the base."},
        Named<bool>{"dotless",
                    "Whether to remove the dot on top of lowercase i and j when "
                    "adding a top accent."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue base, std::optional<Rel> size,
                                  std::optional<bool> dotless) {
    AccentElem e;
    e.base = std::move(base);
    e.accent = {kAccents[I].mark};
    e.size = size;
    e.dotless = dotless;
    return make_content(std::move(e));
  }
};

// Records made at run time: their titles and docs name their characters.
struct Table {
  std::deque<std::string> texts;
  std::deque<FunctionRecord> records;
};

template <class F>
const FunctionRecord& add(Table& t, std::string title, std::string docs) {
  t.texts.push_back(std::move(title));
  std::string_view title_view = t.texts.back();
  t.texts.push_back(std::move(docs));
  std::string_view docs_view = t.texts.back();
  FunctionRecord& r = t.records.emplace_back();
  r.implementation = &native_detail::call_wrapper<F>;
  r.name = F::info.name;
  r.title = title_view;
  r.docs = docs_view;
  r.qualified_name = F::info.qualified_name;
  r.params_builder = &native_detail::build_params<F>;
  r.returns_builder = &native_detail::build_returns<F>;
  return r;
}

template <size_t... I>
void add_delimiters(Table& t, std::vector<const FunctionRecord*>& out, std::index_sequence<I...>) {
  (out.push_back(&add<DelimiterFn<I>>(
       t, encode(kDelimiters[I].open) + encode(kDelimiters[I].close) + " Left/Right",
       "Wraps an expression in " + encode(kDelimiters[I].open) + encode(kDelimiters[I].close) +
           ".")),
   ...);
}

template <size_t... I>
void add_accents(Table& t, std::vector<const FunctionRecord*>& out, std::index_sequence<I...>) {
  (out.push_back(
       &add<AccentFn<I>>(t, "Accent (" + encode(kAccents[I].mark) + ")",
                         "Adds the accent " + encode(kAccents[I].mark) + " on an expression.")),
   ...);
}

struct Tables {
  Table storage;
  std::vector<const FunctionRecord*> delimiters, accents;
};

const Tables& tables() {
  static const Tables* t = [] {
    auto* out = new Tables();
    add_delimiters(out->storage, out->delimiters, std::make_index_sequence<33>{});
    add_accents(out->storage, out->accents, std::make_index_sequence<19>{});
    return out;
  }();
  return *t;
}

}  // namespace

std::optional<char32_t> lookup_accent_variant(std::string_view text) {
  std::u32string s = decode(text);
  for (const AccentRow& row : kAccents) {
    if (s.size() == 1 && s[0] == row.mark) return row.mark;
    for (std::u32string_view form : row.forms)
      if (!form.empty() && s == form) return row.mark;
    if (row.mark == U'\u0305' && s == kMinus) return row.mark;
  }
  return std::nullopt;
}

const FunctionRecord* accent_function(char32_t mark) {
  for (size_t i = 0; i < kAccents.size(); ++i)
    if (kAccents[i].mark == mark) return tables().accents[i];
  return nullptr;
}

const FunctionRecord* delimiter_function(char32_t open) {
  for (size_t i = 0; i < kDelimiters.size(); ++i)
    if (kDelimiters[i].open == open) return tables().delimiters[i];
  return nullptr;
}

std::optional<char32_t> single_char(std::string_view text) {
  std::u32string s = decode(text);
  if (s.size() != 1) return std::nullopt;
  return s[0];
}

}  // namespace orvel::library
