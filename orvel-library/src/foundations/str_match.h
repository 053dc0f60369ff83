// The successive matches of a pattern in a text, shared by `matches`,
// `replace`, `trim` and `split`.
//
// A string pattern is found with glibc's memmem (two-way, linear) from the
// end of the previous occurrence; the empty one occurs at every character
// boundary. An expression is searched from a start position with the whole
// text as context, so `^` and `\b` are judged on the whole text. An empty
// match that ends where the previous match ended is skipped by moving one
// character on. RE2 steps its unanchored search over bytes, so an empty
// assertion can match inside a UTF-8 sequence; such a match, or one that
// ends inside a character, is dropped and the search resumes at the next
// character boundary.
#pragma once

#include <re2/re2.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/str.h"

namespace orvel::library::str_detail {

inline bool is_char_boundary(std::string_view s, size_t pos) {
  return pos == 0 || pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

// The byte length of the character that starts at `pos` (1 at the end).
inline size_t char_len_at(std::string_view s, size_t pos) {
  size_t next = pos + 1;
  while (next < s.size() && !is_char_boundary(s, next)) ++next;
  return next - pos;
}

// The first occurrence of `p` at `from` or later, found by memmem (two-way,
// linear), else npos; the empty `p` occurs at `from`.
inline size_t find_text_at(std::string_view s, std::string_view p, size_t from) {
  if (p.empty()) return from;
  const void* at = memmem(s.data() + from, s.size() - from, p.data(), p.size());
  return at ? static_cast<size_t>(static_cast<const char*>(at) - s.data()) : std::string_view::npos;
}
inline std::optional<size_t> find_text(std::string_view s, std::string_view p, size_t from = 0) {
  size_t at = find_text_at(s, p, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

struct Found {
  size_t start;
  size_t end;
};

// The leftmost match of `re` starting at `from` or later whose start and
// end are character boundaries; `groups` (group 0 first) is filled with
// `ngroups` pieces, at least one.
std::optional<Found> search_regex(const re2::RE2& re, std::string_view text, size_t from,
                                  re2::StringPiece* groups, int ngroups);

class MatchIter {
 public:
  // `all_groups`: an expression's every group is asked for, else group 0.
  MatchIter(const StrPattern& pattern, std::string_view text, bool all_groups);
  std::optional<Found> next();
  // The pieces of the last match, group 0 first (expressions only).
  const std::vector<re2::StringPiece>& groups() const { return groups_; }

 private:
  // What a byte is to a class-run pattern, read from a table instead of
  // testing the class's bits byte by byte.
  enum ByteKind : uint8_t { kOutside, kMember, kNonAscii };
  using ByteKinds = std::array<ByteKind, 256>;

  static const ByteKinds& byte_kinds_of(const std::bitset<128>& members);
  bool search(Found& out);
  bool search_class_run(Found& out);
  bool search_expression(size_t from, Found& out);

  const StrPattern& pattern_;
  std::string_view text_;
  size_t pos_ = 0;
  size_t last_end_ = std::string_view::npos;  // npos before the first match
  std::vector<re2::StringPiece> groups_;
  bool done_ = false;
  bool class_run_ = false;
  ByteKinds byte_kinds_;  // filled only for a class-run pattern
};

// The pattern parameters of the declaration form: required (string or
// regex), and optional, where none and not given alike mean the method's
// default.
struct PatternParam {
  using Out = StrPattern;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const { return take_required_pattern(args); }
  void describe(ParamInfo& p) const;
};
struct OptionalPattern {
  using Out = std::optional<StrPattern>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const;
  void describe(ParamInfo& p) const;
};

// The match dictionary of an expression's match from the pieces of the
// last search.
Value match_dict_from_captures(std::string_view text, std::span<const re2::StringPiece> groups);

// The entries of a match dictionary, and the two dictionaries made in a
// fresh record with room for them (one of a DictRecordRun).
inline constexpr size_t kMatchDictEntries = 4;
Value match_dict_from_captures(std::string_view text, std::span<const re2::StringPiece> groups,
                               Rc<DictRecord> record);
Value match_dict_from_span(size_t start, const Str& text, Rc<DictRecord> record);
using library::match_dict_from_span;

}  // namespace orvel::library::str_detail
