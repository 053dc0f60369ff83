// GCC 12 with ThreadSanitizer at -O1 takes the string inside a pattern that
// is moved into the nested optional of take_optional_pattern for
// uninitialized; the warning points into the string's destructor, so it can
// only be silenced for the whole file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstring>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/str.h"
#include "str_match.h"

namespace orvel::library {

namespace {

CastInfo pattern_input() {
  return CastInfo::of(ValueKind::Str) + CastInfo::type(Type{&regex_type_record()});
}

}  // namespace

HintedResult<StrPattern> cast_value_to_pattern(Value v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    return StrPattern{std::move(text)};
  }
  // Another reference to the regex value's record, which never changes.
  if (const auto* re = dyn_cast<RegexRecord>(v))
    return StrPattern{Rc<RegexRecord>(const_cast<RegexRecord*>(re))};
  return support::err(cast_mismatch_error(pattern_input(), v));
}

SourceResult<StrPattern> take_required_pattern(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("pattern"));
  auto pattern = cast_value_to_pattern(std::move(taken->value));
  if (!pattern) return support::err(hinted_error_at(taken->span, std::move(pattern).error()));
  return std::move(*pattern);
}

SourceResult<std::optional<std::optional<StrPattern>>> take_optional_pattern(Args& args) {
  using Out = std::optional<std::optional<StrPattern>>;
  auto taken = args.take_positional_value();
  if (!taken) return Out();
  if (taken->value.is(ValueKind::None)) return Out(std::optional<StrPattern>());
  auto pattern = cast_value_to_pattern(taken->value);
  if (!pattern) {
    CastInfo info = pattern_input() + CastInfo::of(ValueKind::None);
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(info, taken->value)));
  }
  return Out(std::optional<StrPattern>(std::move(*pattern)));
}

namespace {

// Every match answers one of these, filled in a fresh record with room for
// its entries; their keys are hashed once.
Value make_match_dict(Rc<DictRecord> record, size_t start, size_t end, Str text,
                      Value captures) {
  static const HashedKey kStart("start"), kEnd("end"), kText("text"), kCaptures("captures");
  OrderedMap<Value>& map = record->map;
  map.append_made(kStart, [&] { return Value::integer(static_cast<int64_t>(start)); });
  map.append_made(kEnd, [&] { return Value::integer(static_cast<int64_t>(end)); });
  map.append_made(kText, [&] { return Value::str(std::move(text)); });
  map.append_new(kCaptures, std::move(captures));
  return Value::dict(std::move(record));
}

}  // namespace

Value match_dict_from_span(size_t start, const Str& text) {
  return str_detail::match_dict_from_span(start, text,
                                          DictRecord::with_room(str_detail::kMatchDictEntries));
}

Value str_detail::match_dict_from_span(size_t start, const Str& text, Rc<DictRecord> record) {
  return make_match_dict(std::move(record), start, start + text.size(), text, Value::array({}));
}

namespace str_detail {

void PatternParam::describe(ParamInfo& p) const {
  p.input = pattern_input();
  p.positional = p.required = true;
}

SourceResult<std::optional<StrPattern>> OptionalPattern::take(Args& args) const {
  LW_TRY(auto taken, take_optional_pattern(args));
  if (!taken) return Out();
  return std::move(*taken);
}

void OptionalPattern::describe(ParamInfo& p) const {
  p.input = pattern_input() + CastInfo::of(ValueKind::None);
  p.positional = true;
  p.default_value = [] { return Value::none(); };
}

std::optional<Found> search_regex(const re2::RE2& re, std::string_view text, size_t from,
                                  re2::StringPiece* groups, int ngroups) {
  re2::StringPiece whole(text.data(), text.size());
  while (from <= text.size()) {
    if (!re.Match(whole, from, text.size(), re2::RE2::UNANCHORED, groups, ngroups))
      return std::nullopt;
    size_t start = static_cast<size_t>(groups[0].data() - text.data());
    size_t end = start + groups[0].size();
    if (is_char_boundary(text, start) && is_char_boundary(text, end)) return Found{start, end};
    from = start + 1;
    while (!is_char_boundary(text, from)) ++from;
  }
  return std::nullopt;
}

// The byte table of a class, kept per thread for the last class asked, so
// that a pattern called word after word fills it once; each iterator
// copies it, since a callback may search with another class meanwhile.
const MatchIter::ByteKinds& MatchIter::byte_kinds_of(const std::bitset<128>& members) {
  thread_local std::optional<std::bitset<128>> last;
  thread_local ByteKinds kinds;
  if (last != members) {
    for (size_t b = 0; b < 128; ++b) kinds[b] = members[b] ? kMember : kOutside;
    for (size_t b = 128; b < 256; ++b) kinds[b] = kNonAscii;
    last = members;
  }
  return kinds;
}

MatchIter::MatchIter(const StrPattern& pattern, std::string_view text, bool all_groups)
    : pattern_(pattern), text_(text) {
  if (!pattern.is_regex()) return;
  groups_.resize(all_groups ? static_cast<size_t>(pattern.regex().group_count()) + 1 : 1);
  if (const auto* members = pattern.regex().ascii_run_class()) {
    class_run_ = true;
    byte_kinds_ = byte_kinds_of(*members);
  }
}

// The next run of a class-run pattern (see RegexRecord::ascii_run_class)
// from `pos_`, scanned while the text is ASCII; from the first non-ASCII
// character met, before the run or inside it, RE2 finds this match.
bool MatchIter::search_class_run(Found& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  size_t n = text_.size(), i = pos_;
  while (i < n && byte_kinds_[s[i]] == kOutside) ++i;
  if (i == n) return false;
  size_t start = i;
  while (i < n && byte_kinds_[s[i]] == kMember) ++i;
  if (i < n && byte_kinds_[s[i]] == kNonAscii) return search_expression(start, out);
  // A class has no groups of its own: group 0 is all there is.
  groups_[0] = re2::StringPiece(text_.data() + start, i - start);
  out = Found{start, i};
  return true;
}

bool MatchIter::search_expression(size_t from, Found& out) {
  auto found = search_regex(pattern_.regex().re2(), text_, from, groups_.data(),
                            static_cast<int>(groups_.size()));
  if (!found) return false;
  out.start = found->start;
  out.end = found->end;
  return true;
}

// The next match from `pos_` into `out`. Matches travel as plain fields:
// an optional built in memory and then copied whole is read back before
// its flag's store has landed, which stalled every match.
bool MatchIter::search(Found& out) {
  if (!pattern_.is_regex()) {
    std::string_view p = pattern_.text().view();
    size_t start = find_text_at(text_, p, pos_);
    if (start == std::string_view::npos) return false;
    out = Found{start, start + p.size()};
    return true;
  }
  return class_run_ ? search_class_run(out) : search_expression(pos_, out);
}

std::optional<Found> MatchIter::next() {
  Found found{};
  while (!done_ && pos_ <= text_.size() && search(found)) {
    if (found.start == found.end && last_end_ == found.end) {
      pos_ = found.start + char_len_at(text_, found.start);
      continue;
    }
    last_end_ = found.end;
    pos_ = found.end;
    return found;
  }
  done_ = true;
  return std::nullopt;
}

Value match_dict_from_captures(std::string_view text, std::span<const re2::StringPiece> groups) {
  return match_dict_from_captures(text, groups, DictRecord::with_room(kMatchDictEntries));
}

Value match_dict_from_captures(std::string_view text, std::span<const re2::StringPiece> groups,
                               Rc<DictRecord> record) {
  size_t start = static_cast<size_t>(groups[0].data() - text.data());
  EcoVec<Value> captures;
  if (groups.size() > 1) captures.reserve(groups.size() - 1);
  for (size_t i = 1; i < groups.size(); ++i) {
    // A group that took no part in the match has no data at all.
    captures.push_back(groups[i].data() ? Value::str(Str(std::string_view(groups[i].data(),
                                                                           groups[i].size())))
                                        : Value::none());
  }
  return make_match_dict(std::move(record), start, start + groups[0].size(),
                         Str(std::string_view(groups[0].data(), groups[0].size())),
                         Value::array(std::move(captures)));
}

}  // namespace str_detail

}  // namespace orvel::library
