// The callable accent and delimiter symbols: one native function per math
// accent and per opening delimiter, built once on first use.
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/tables.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

namespace {

// One row of the delimiter table. A row's index links everything: it is the template argument of
// its DelimiterFn and its position in Tables::delimiters.
struct Pair {
  char32_t open, close;
};

// No opening character occurs twice, so a lookup by opener has at most one answer. A closer may
// open another row: U+23B1 closes one row and opens the next. The length 33 is repeated in
// tables() and has to change with it.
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

// The accepted forms are compared byte for byte, so they are kept as UTF-8.
struct AccentRow {
  char32_t mark;
  // Unused slots are empty views, so readers have to skip them; a row with more than four forms
  // needs a wider array.
  std::array<std::string_view, 4> forms;
};

// Rows without forms, such as U+20DB, are reachable through the mark alone. The length 19 is
// repeated in tables().
constexpr std::array<AccentRow, 19> kAccents = {{
    {U'\u0300', {"\u0060"}},
    {U'\u0301', {"\u00B4"}},
    {U'\u0302', {"\u005E", "\u02C6"}},
    {U'\u0303', {"\u007E", "\u223C", "\u02DC"}},
    {U'\u0304', {"\u00AF"}},
    {U'\u0305', {"\u002D", "\u2013", "\u203E", "\u2212"}},
    {U'\u0306', {"\u02D8"}},
    {U'\u0307', {"\u002E", "\u02D9", "\u22C5"}},
    {U'\u0308', {"\u00A8"}},
    {U'\u20DB', {}},
    {U'\u20DC', {}},
    {U'\u030A', {"\u2218", "\u25CB"}},
    {U'\u030B', {"\u02DD"}},
    {U'\u030C', {"\u02C7"}},
    {U'\u20D6', {"\u2190"}},
    {U'\u20D7', {"\u2192", "\u27F6"}},
    {U'\u20E1', {"\u2194", "\u2194\uFE0E", "\u27F7"}},
    {U'\u20D0', {"\u21BC"}},
    {U'\u20D1', {"\u21C0"}},
}};

std::string encode(char32_t c) {
  std::string out;
  utils::append_utf8(out, c);
  return out;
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
    return math::wrap_in_delimiters(std::move(body.v), kDelimiters[I].open, kDelimiters[I].close,
                                    size);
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
    // Size and dotless are copied as optionals, so an argument left out stays unset on the element
    // instead of receiving a default here.
    math::AccentElem e;
    e.base = std::move(base);
    e.accent = math::Accent{kAccents[I].mark};
    e.size = size;
    e.dotless = dotless;
    return make_content(std::move(e));
  }
};

// Records made at run time: their titles and docs name their characters.
struct Table {
  // Both containers must keep their elements in place while growing: records hold views into
  // texts, and Tables holds pointers to records. A deque guarantees this for push_back; a vector
  // would move its elements and leave those views and pointers dangling.
  std::deque<std::string> texts;
  std::deque<FunctionRecord> records;
};

// The strings are moved into the table before views of them are taken, because views of the
// parameters would dangle on return. The returned reference stays valid as long as the table does.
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

// The comma fold runs left to right, so out[I] ends up holding the function of row I, which the
// lookups depend on. Row 0 gets the title "() Left/Right" and the docs "Wraps an expression in
// ().".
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

// The vectors point into storage, so a copy of this struct would still refer to the records of the
// original.
struct Tables {
  Table storage;
  std::vector<const FunctionRecord*> delimiters, accents;
};

// The static initializer runs once even when several threads arrive together. The object is never
// deleted, so record pointers handed out remain valid until the process ends.
const Tables& tables() {
  static const Tables* t = [] {
    auto* out = new Tables();
    // Both sequence lengths must equal their array sizes; a shorter one would let the lookups
    // index past the end of the vector.
    add_delimiters(out->storage, out->delimiters, std::make_index_sequence<33>{});
    add_accents(out->storage, out->accents, std::make_index_sequence<19>{});
    return out;
  }();
  return *t;
}

}  // namespace

namespace {

// One entry per character that names an accent: the marks themselves and
// every one-character form, sorted by character. Built in the table's order
// keeping the first entry of a character, so the search answers what a scan
// of the rows (mark before forms) would.
struct AccentKey {
  char32_t key, mark;
};

const std::vector<AccentKey>& accent_keys() {
  static const std::vector<AccentKey> keys = [] {
    std::vector<AccentKey> out;
    auto add = [&](char32_t key, char32_t mark) {
      for (const AccentKey& k : out)
        if (k.key == key) return;
      out.push_back({key, mark});
    };
    for (const AccentRow& row : kAccents) {
      add(row.mark, row.mark);
      // Empty slots and the two-character form U+2194 U+FE0E give no single character and are left
      // out here; lookup_accent_variant compares the latter itself.
      for (std::string_view form : row.forms)
        if (auto c = single_char(form)) add(*c, row.mark);
    }
    // Sorting waits until all rows are in, since the first-entry rule depends on table order. Keys
    // are unique by then, so an unstable sort still has one possible result.
    std::sort(out.begin(), out.end(),
              [](const AccentKey& a, const AccentKey& b) { return a.key < b.key; });
    return out;
  }();
  return keys;
}

}  // namespace

// Maps a mark or one of its forms to the mark: "^" (U+005E) and U+0302 both give U+0302. Text
// matching no row gives nullopt.
std::optional<char32_t> lookup_accent_variant(std::string_view text) {
  if (std::optional<char32_t> single = single_char(text)) {
    const std::vector<AccentKey>& keys = accent_keys();
    // The search yields the first key not below the character, which may be a larger key or the
    // end, hence the equality test after it.
    auto it = std::lower_bound(keys.begin(), keys.end(), *single,
                               [](const AccentKey& k, char32_t c) { return k.key < c; });
    if (it != keys.end() && it->key == *single) return it->mark;
    return std::nullopt;
  }
  // Only the forms of more than one character are left (the left/right
  // arrow with its text presentation selector); they match byte for byte.
  for (const AccentRow& row : kAccents)
    for (std::string_view form : row.forms)
      if (!form.empty() && !single_char(form) && form == text) return row.mark;
  return std::nullopt;
}

// Expects the combining mark itself, not a form: "^" finds nothing until lookup_accent_variant has
// turned it into U+0302. The tables are built on a match, so an unknown mark doesn't trigger that
// work.
const FunctionRecord* accent_function(char32_t mark) {
  for (size_t i = 0; i < kAccents.size(); ++i)
    if (kAccents[i].mark == mark) return tables().accents[i];
  return nullptr;
}

// Matches openers alone: ")" gives null, while "|" is found because it opens its own row.
const FunctionRecord* delimiter_function(char32_t open) {
  for (size_t i = 0; i < kDelimiters.size(); ++i)
    if (kDelimiters[i].open == open) return tables().delimiters[i];
  return nullptr;
}

// Accepts exactly one well-formed UTF-8 character, which takes at most four bytes. U8_NEXT moves i
// past the first character and makes c negative on malformed input. For "ab" it stops at i = 1
// while the size is 2, so the result is nullopt.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
  if (c < 0 || static_cast<size_t>(i) != text.size()) return std::nullopt;
  return static_cast<char32_t>(c);
}

}  // namespace orvel::library
