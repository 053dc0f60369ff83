/*
 * Tells whether, where and how a pattern matches a string, as methods registered on a scope. Each
 * method is a struct with a constant info record, a parameter list, a return description and a
 * static `call`. A pattern is literal text or a regex, and every `call` branches on that. The
 * simple questions go to string_view, find_text, first_match or RE2 itself, while `match` and
 * `matches` step a MatchIter and turn its matches into dictionaries. The methods share no state.
 */
#include "orvel-library/foundations/str.h"
#include "orvel-library/foundations/records.h"
#include "str_match.h"
#include "str_methods.h"

namespace orvel::library::str_detail {

namespace {

using Text = TextArg;

constexpr std::string_view kSearchDocs = "The pattern to search for.";

// The tuple keeps the order in which each `call` here takes its arguments after Call: the string
// itself, then the pattern.
auto search_params(std::string_view docs = kSearchDocs) {
  return std::tuple{Self<Text>(), PatternParam{"pattern", docs}};
}

// The leftmost match of an expression, group 0 only.
std::optional<Found> first_match(const RegexRecord& re, std::string_view s, size_t from = 0) {
  // One group is enough, because the callers need the span of the whole match and no captures. All
  // of `s` is passed along with `from`, not a cut-off tail, so offsets still count from the start
  // of `s`; ends-with relies on that when it compares `m->end` with `s.size()`.
  re2::StringPiece group;
  return search_regex(re.re2(), s, from, &group, 1);
}

struct Contains {
  static constexpr NativeInfo info{
      .name = "contains",
      .title = "Contains",
      .docs = "Whether the string contains the specified pattern.\n\nThis method also has "
              "dedicated syntax: you can write `{\"bc\" in \"abcd\"}` instead of "
              "`{\"abcd\".contains(\"bc\")}`.",
      .qualified_name = "Str::contains",
  };
  static auto params() { return search_params(); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    if (pattern.is_regex()) return Value::boolean(pattern.regex().is_match(self.v.view()));
    // The optional is tested, not the offset in it, so a match at offset 0 counts as found.
    return Value::boolean(find_text(self.v.view(), pattern.text().view()).has_value());
  }
};

struct StartsWith {
  static constexpr NativeInfo info{
      .name = "starts-with",
      .title = "Starts With",
      .docs = "Whether the string starts with the specified pattern.",
      .qualified_name = "Str::starts_with",
  };
  static auto params() { return search_params("The pattern the string might start with."); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    if (!pattern.is_regex()) return Value::boolean(s.starts_with(pattern.text().view()));
    // A match at 0 is the leftmost one whenever there is one.
    re2::StringPiece group;
    bool at_start = pattern.regex().re2().Match(re2::StringPiece(s.data(), s.size()), 0,
                                                s.size(), re2::RE2::ANCHOR_START, &group, 1);
    // The match begins at 0, so the group's size is also its end offset. An end inside a
    // multi-byte character is refused.
    return Value::boolean(at_start && is_char_boundary(s, group.size()));
  }
};

struct EndsWith {
  static constexpr NativeInfo info{
      .name = "ends-with",
      .title = "Ends With",
      .docs = "Whether the string ends with the specified pattern.",
      .qualified_name = "Str::ends_with",
  };
  static auto params() { return search_params("The pattern the string might end with."); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    if (!pattern.is_regex()) return Value::boolean(s.ends_with(pattern.text().view()));
    // Overlapping tries: each search starts one character after the last
    // match's start, so "aaa" ends with "aa".
    size_t from = 0;
    // For "aaa" and the regex `aa`, the first match is 0 to 2, short of the end at 3, so the
    // search resumes at 1 and finds 1 to 3. Resuming at 2 would leave a single "a" and miss it.
    while (auto m = first_match(pattern.regex(), s, from)) {
      if (m->end == s.size()) return Value::boolean(true);
      // A match that starts at the end of the text also ends there and has returned above, so
      // there is a character here to step over. The loop therefore moves on even after an empty
      // match.
      from = m->start + char_len_at(s, m->start);
      if (from > s.size()) break;
    }
    return Value::boolean(false);
  }
};

struct Find {
  static constexpr NativeInfo info{
      .name = "find",
      .title = "Find",
      .docs = "Searches for the specified pattern in the string and returns the first match "
              "as a string or `{none}` if there is no match.",
      .qualified_name = "Str::find",
  };
  static auto params() { return search_params(); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    if (!pattern.is_regex()) {
      if (!find_text(s, pattern.text().view())) return Value::none();
      // A literal match equals the pattern, so the pattern's own text is the answer and nothing is
      // cut out of `s`.
      return Value::str(pattern.text());
    }
    auto m = first_match(pattern.regex(), s);
    if (!m) return Value::none();
    return Value::str(Str(s.substr(m->start, m->end - m->start)));
  }
};

struct Position {
  static constexpr NativeInfo info{
      .name = "position",
      .title = "Position",
      .docs = "Searches for the specified pattern in the string and returns the index of the "
              "first match as an integer or `{none}` if there is no match.",
      .qualified_name = "Str::position",
  };
  static auto params() { return search_params(); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    std::optional<size_t> at;
    if (pattern.is_regex()) {
      if (auto m = first_match(pattern.regex(), s)) at = m->start;
    } else {
      at = find_text(s, pattern.text().view());
    }
    if (!at) return Value::none();
    // The index counts bytes, not characters: a two-byte letter before the match adds 2.
    return Value::integer(static_cast<int64_t>(*at));
  }
};

struct Match {
  static constexpr NativeInfo info{
      .name = "match",
      .title = "Match",
      .docs = "Searches for the specified pattern in the string and returns a dictionary with "
              "details about the first match or `{none}` if there is no match.\n\nThe "
              "returned dictionary has the following keys:\n- `start`: The start offset of "
              "the match\n- `end`: The end offset of the match\n- `text`: The text that "
              "matched.\n- `captures`: An array containing a string for each matched "
              "capturing group. The first item of the array contains the first matched "
              "capturing, not the whole match! This is empty unless the `pattern` was a regex "
              "with capturing groups.",
      .qualified_name = "Str::match_",
  };
  static auto params() { return search_params(); }
  static CastInfo returns() {
    return CastInfo::of(ValueKind::Dict) + CastInfo::of(ValueKind::None);
  }
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    MatchIter it(pattern, s, true);
    auto m = it.next();
    if (!m) return Value::none();
    // The groups describe the match that `next` just found. A text pattern has none, so its start
    // and the pattern's text make the dictionary: 1 and "bc" for "bc" in "abcd".
    if (pattern.is_regex()) return match_dict_from_captures(s, it.groups());
    return match_dict_from_span(m->start, pattern.text());
  }
};

struct Matches {
  static constexpr NativeInfo info{
      .name = "matches",
      .title = "Matches",
      .docs = "Searches for the specified pattern in the string and returns an array of "
              "dictionaries with details about all matches. For details about the returned "
              "dictionaries, see above.",
      .qualified_name = "Str::matches",
  };
  static auto params() { return search_params(); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // Every match is found before any dictionary is made, so the answer is
  // sized once and each dictionary is made in its slot.
  static SourceResult<Value> call(Call&, Text self, StrPattern pattern) {
    std::string_view s = self.v.view();
    MatchIter it(pattern, s, true);
    // Each match's pieces, group 0 first; a string pattern's match is its
    // group 0 alone.
    size_t per_match = pattern.is_regex() ? it.groups().size() : 1;
    // One flat list holds all matches: match i owns `per_match` pieces from i * per_match on. With
    // two capturing groups `per_match` is 3, so four matches give 12 pieces and a count of 4. The
    // pieces are copied out because the iterator's groups describe its latest match.
    std::vector<re2::StringPiece> pieces;
    while (auto m = it.next()) {
      if (pattern.is_regex())
        pieces.insert(pieces.end(), it.groups().begin(), it.groups().end());
      else
        pieces.emplace_back(s.data() + m->start, m->end - m->start);
    }
    size_t count = pieces.size() / per_match;
    // Takes the same count as `append_made`, since the lambda draws one record from the run per
    // match.
    DictRecordRun records(kMatchDictEntries, count);
    EcoVec<Value> out;
    out.append_made(count, [&](size_t i) {
      std::span<const re2::StringPiece> groups(pieces.data() + i * per_match, per_match);
      if (pattern.is_regex()) return match_dict_from_captures(s, groups, records.next());
      // The piece points into `s`, so the pointer difference gives back the start offset. This
      // holds for an empty match too, because the piece keeps its address.
      return match_dict_from_span(static_cast<size_t>(groups[0].data() - s.data()),
                                  pattern.text(), records.next());
    });
    return Value::array(std::move(out));
  }
};

}  // namespace

void define_search_methods(Scope& scope) {
  define_native(scope, "contains", native_record<Contains>());
  define_native(scope, "starts-with", native_record<StartsWith>());
  define_native(scope, "ends-with", native_record<EndsWith>());
  define_native(scope, "find", native_record<Find>());
  define_native(scope, "position", native_record<Position>());
  define_native(scope, "match", native_record<Match>());
  define_native(scope, "matches", native_record<Matches>());
}

}  // namespace orvel::library::str_detail
