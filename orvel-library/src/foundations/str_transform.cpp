/*
 * Builds new strings and arrays from a string: replacing matches, trimming the ends, splitting,
 * and reversing by grapheme cluster. Parameter types and casts, some defined here, convert the
 * arguments first; then a static `call` works on a view of the string. With a pattern, replace,
 * split and regex trimming walk a MatchIter from left to right and remember where the previous
 * match ended, which gives them the text between matches. The views point into `self`, so it must
 * outlive them.
 */
#include <string>

#include "lw-text/unicode.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/str.h"
#include "orvel-library/layout/align.h"
#include "str_match.h"
#include "str_methods.h"
#include "str_segment.h"

namespace orvel::library {

namespace str_detail {
// The side `trim` keeps to; not given, both are trimmed.
enum class TrimSide : uint8_t { Start, End };
}  // namespace str_detail

// `start` or `end`: other alignments are refused with their own message.
template <>
struct Cast<str_detail::TrimSide> {
  using S = str_detail::TrimSide;
  // Admits whatever the Alignment cast accepts, so an alignment other than the two sides still
  // reaches `cast` and gets the message written there.
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  static HintedResult<S> cast(Value v) {
    LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
    if (a == Alignment::horizontal(HorizontalAlignment::Start)) return S::Start;
    if (a == Alignment::horizontal(HorizontalAlignment::End)) return S::End;
    return support::err(error_from_message("expected either `start` or `end`"));
  }
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};

namespace str_detail {

namespace {

using Text = TextArg;

// ---- replace ----

// A string, inserted literally, or a function called with each match.
struct Replacement {
  // When set, it is inserted as it stands and `func` is unused; when empty, `func` holds the
  // function to call.
  std::optional<Str> text;
  Value func;
};

CastInfo replacement_input() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Func); }

HintedResult<Replacement> convert_replacement(Value v, SpanBits) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    return Replacement{std::move(text), {}};
  }
  if (v.is(ValueKind::Func) || v.is(ValueKind::Type)) {
    LW_TRY(Value f, func_from_value(std::move(v)));
    return Replacement{std::nullopt, std::move(f)};
  }
  // `v` is still whole here, because both branches that move out of it also return.
  return support::err(cast_mismatch_error(replacement_input(), v));
}

struct CountParam {
  using Out = std::optional<uint64_t>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const { return args_named_usize(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.named = true;
  }
};

struct Replace {
  static constexpr NativeInfo info{
      .name = "replace",
      .title = "Replace",
      .docs = "Replace at most `count` occurrences of the given pattern with a replacement "
              "string or function (beginning from the start). If no count is given, all "
              "occurrences are replaced.",
      .qualified_name = "Str::replace",
  };
  static auto params() {
    return std::tuple{
        Self<Text>(), PatternParam{"pattern", "The pattern to search for."},
        ConvertedPositional<Replacement, convert_replacement, replacement_input>{
            "replacement",
            "The string to replace the matches with or a function that gets a dictionary for "
            "each match and can return individual replacement strings.\n\nThe dictionary "
            "passed to the function has the same shape as the dictionary returned by "
            "`match`."},
        CountParam{"count", "If given, only the first `count` matches of the pattern are "
                            "replaced."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call& call, Text self, StrPattern pattern,
                                  Replacement replacement, std::optional<uint64_t> count) {
    std::string_view s = self.v.view();
    std::string out;
    out.reserve(s.size());
    size_t prev = 0;
    // An absent count means no limit. A count of 0 skips the loop, and the tail appended after it
    // is then the whole string.
    uint64_t left = count ? *count : UINT64_MAX;
    // Group positions only when a function receives the match.
    MatchIter it(pattern, s, !replacement.text.has_value());
    while (left > 0) {
      auto m = it.next();
      if (!m) break;
      --left;
      // Copies the untouched text since the previous match. For "a-b-c" with "-" replaced by "+"
      // and a count of 1, the loop appends "a" and "+" and leaves `prev` at 2, and the tail "b-c"
      // completes "a+b-c".
      out.append(s.substr(prev, m->start - prev));
      prev = m->end;
      if (replacement.text) {
        out.append(replacement.text->view());
        continue;
      }
      Value dict = pattern.is_regex() ? match_dict_from_captures(s, it.groups())
                                      : match_dict_from_span(m->start, pattern.text());
      LW_TRY(Value piece, call_func_with_value(replacement.func, call.engine, call.context,
                                               std::move(dict)));
      // What the function gave must be text; the error stands at the function.
      auto text = cast_value_to_str(std::move(piece));
      if (!text)
        return support::err(
            hinted_error_at(replacement.func.as_func().span, std::move(text).error()));
      out.append(text->view());
    }
    out.append(s.substr(prev));
    return Value::str(Str(out));
  }
};

// ---- trim ----

bool white_at(std::string_view s, size_t pos, size_t& next) {
  // `next` is the cursor that next_scalar moves past the character, so it is set whether or not
  // the character is white. The callers' loops take their next position from it and must pass a
  // `pos` inside the text.
  next = pos;
  return lw::text::is_white_space(lw::text::next_scalar(s, next));
}

// The text without White_Space on the chosen sides.
std::string_view trim_white(std::string_view s, bool start, bool end) {
  size_t from = 0, to = s.size();
  if (start) {
    size_t next;
    while (from < to && white_at(s, from, next)) from = next;
  }
  if (end) {
    // The end of the last character that is not white space, found forward:
    // a UTF-8 step backward needs the lead byte anyway.
    size_t last = from;
    // In " a b " trimmed on both sides, `from` is 1 and `last` becomes 2 after "a" and 4 after
    // "b", which leaves "a b". If all is white space, `last` stays at `from` and the result is
    // empty.
    for (size_t pos = from, next; pos < to; pos = next)
      if (!white_at(s, pos, next)) last = next;
    to = last;
  }
  return s.substr(from, to - from);
}

std::string_view trim_text(std::string_view s, std::string_view p, bool start, bool end,
                           bool repeat) {
  // An empty pattern would match without shortening the text, so the repeating loops below would
  // not finish.
  if (p.empty()) return s;
  if (start) {
    do {
      if (!s.starts_with(p)) break;
      s.remove_prefix(p.size());
    } while (repeat);
  }
  // Works on what the start left, so the two sides cannot remove the same bytes: "aaa" trimmed of
  // "aa" keeps "a".
  if (end) {
    do {
      if (!s.ends_with(p)) break;
      s.remove_suffix(p.size());
    } while (repeat);
  }
  return s;
}

// Runs of matches at the chosen ends: a run at the start must begin at 0,
// one at the end must reach the end of the text.
std::string_view trim_regex(std::string_view s, const StrPattern& pattern, bool start_side,
                            bool end_side, bool repeat) {
  // One forward pass finds both bounds. `start` follows the run of touching matches that begins at
  // 0, and `end` is put where the latest run begins, in case that run reaches the end of the text.
  // For "aabaa" and the regex `a` with repeat, `start` goes to 1, then 2; the match at 3 opens a
  // new run and sets `end` to 3, and the one at 4 touches it and leaves `end` alone, so "b"
  // remains.
  size_t start = 0, end = s.size();
  bool start_open = start_side;
  std::optional<size_t> prev_end;
  bool first = true;
  MatchIter it(pattern, s, false);
  while (auto m = it.next()) {
    bool consecutive = prev_end && *prev_end == m->start;
    start_open = start_open && (m->start == 0 || consecutive);
    if (start_open) start = m->end;
    // Without repeat, one match at most is cut from the start, so the run closes after the first.
    if (first && !repeat) start_open = false;
    first = false;
    // Without repeat each match moves `end`, so just the last one is cut: "aabaa" then gives
    // "aba".
    if (end_side && !(consecutive && repeat)) end = m->start;
    prev_end = m->end;
  }
  // The last match stopped short of the end of the text, so the provisional `end` is undone.
  if (prev_end && *prev_end < s.size()) end = s.size();
  // When matches cover the whole text, `start` passes `end`: "aa" gives 2 and 0. The max makes the
  // length 0 where the unsigned subtraction would wrap.
  return s.substr(start, std::max(start, end) - start);
}

struct Trim {
  static constexpr NativeInfo info{
      .name = "trim",
      .title = "Trim",
      .docs = "Removes matches of a pattern from one or both sides of the string, once or "
              "repeatedly and returns the resulting string.",
      .qualified_name = "Str::trim",
  };
  static auto params() {
    return std::tuple{
        Self<Text>(),
        OptionalPattern{"pattern", "The pattern to search for. If `{none}`, trims white "
                                   "spaces."},
        Named<TrimSide>{"at", "Can be `{start}` or `{end}` to only trim the start or end of the "
                      "string. If omitted, both sides are trimmed."},
        NamedOr<bool>{"repeat", "Whether to repeatedly removes matches of the pattern or just "
                                "once. Defaults to `{true}`.",
                      [] { return Value::boolean(true); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Text self, std::optional<StrPattern> pattern,
                                  std::optional<TrimSide> at,
                                  bool repeat) {
    std::string_view s = self.v.view();
    // An `at` that was not given is unequal to both sides, so both flags are true.
    bool start = at != TrimSide::End, end = at != TrimSide::Start;
    std::string_view kept;
    if (!pattern) {
      kept = trim_white(s, start, end);
    } else if (!pattern->is_regex()) {
      kept = trim_text(s, pattern->text().view(), start, end, repeat);
    } else {
      kept = trim_regex(s, *pattern, start, end, repeat);
    }
    // `kept` is a part of `s`, so an equal length means nothing was trimmed and the string itself
    // can be handed back.
    if (kept.size() == s.size()) return Value::str(std::move(self.v));
    return Value::str(Str(kept));
  }
};

// ---- split ----

struct Split {
  static constexpr NativeInfo info{
      .name = "split",
      .title = "Split",
      .docs = "Splits a string at matches of a specified pattern and returns an array of the "
              "resulting parts.\n\nWhen the empty string is used as a separator, it "
              "separates every character (i.e., Unicode code point) in the string, along with "
              "the beginning and end of the string. In practice, this means that the "
              "resulting list of parts will contain the empty string at the start and end of "
              "the list.",
      .qualified_name = "Str::split",
  };
  static auto params() {
    return std::tuple{Self<Text>(), OptionalPattern{"pattern", "The pattern to split at. "
                                                               "Defaults to whitespace."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, Text self, std::optional<StrPattern> pattern) {
    std::string_view s = self.v.view();
    EcoVec<Value> out;
    if (!pattern) {
      // `word` has meaning only while `in_word` is true. A word is stored when white space follows
      // it or the text ends, so white space gives no empty parts: " a  b" gives "a" and "b".
      size_t word = 0;
      bool in_word = false;
      for (size_t pos = 0, next; pos < s.size(); pos = next) {
        bool white = white_at(s, pos, next);
        if (white && in_word) out.push_back(Value::str(Str(s.substr(word, pos - word))));
        if (!white && !in_word) word = pos;
        in_word = !white;
      }
      if (in_word) out.push_back(Value::str(Str(s.substr(word))));
      return Value::array(std::move(out));
    }
    // The pieces' bounds first, so the answer is sized once and each
    // piece is made in its slot.
    std::vector<Found> pieces;
    // A Found here holds the text between matches, not a match. There is one more piece than there
    // are matches, and touching matches give empty pieces: "a,,b" split at "," has the bounds 0 to
    // 1, 2 to 2 and 3 to 4.
    size_t prev = 0;
    MatchIter it(*pattern, s, false);
    while (auto m = it.next()) {
      pieces.push_back(Found{prev, m->start});
      prev = m->end;
    }
    pieces.push_back(Found{prev, s.size()});
    out.append_made(pieces.size(), [&](size_t i) {
      return Value::str(Str(s.substr(pieces[i].start, pieces[i].end - pieces[i].start)));
    });
    return Value::array(std::move(out));
  }
};

// ---- rev ----

struct Rev {
  static constexpr NativeInfo info{
      .name = "rev",
      .title = "Reverse",
      .docs = "Reverse the string.",
      .qualified_name = "Str::rev",
  };
  static auto params() { return std::tuple{Self<Text>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Text self) {
    std::string_view s = self.v.view();
    std::string out;
    out.reserve(s.size());
    ClusterCursor cursor(s);
    // Clusters are taken from the back, each copied with its bytes in order, so CR LF or a letter
    // with its combining accent stays together. `previous` needs a position above 0, which the
    // loop condition ensures. No other ClusterCursor may be used on this thread until the loop is
    // done.
    for (size_t end = s.size(); end > 0;) {
      size_t start = cursor.previous(end);
      out.append(s.substr(start, end - start));
      end = start;
    }
    return Value::str(Str(out));
  }
};

}  // namespace

void define_transform_methods(Scope& scope) {
  define_native(scope, "replace", native_record<Replace>());
  define_native(scope, "trim", native_record<Trim>());
  define_native(scope, "split", native_record<Split>());
  define_native(scope, "rev", native_record<Rev>());
}

}  // namespace str_detail

}  // namespace orvel::library
