/*
 * Implements the string methods that read a text by position or by unit: byte length, first and
 * last cluster, indexing, slicing, splitting into clusters or code points, code point conversion
 * and Unicode normalization. Positions are UTF-8 byte offsets throughout, and an index that lands
 * inside a character is an error. Each method is a struct of static members: `params` declares the
 * arguments, `call` receives them already converted, and `define_access_methods` binds the struct
 * into the scope. `slice` goes through `locate_string_index`, where any bad index is an error,
 * while `at` uses `resolve_index` directly so that it can answer with a default.
 */
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <array>
#include <cstdio>
#include <string>

#include "lw-text/unicode.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native_cursor.h"
#include "orvel-library/foundations/str.h"
#include "orvel-utils/utf8.h"
#include "str_match.h"
#include "str_methods.h"
#include "str_segment.h"

namespace orvel::library {

// The message shows the index as it was passed in, so a negative one is reported as negative and
// not as the offset it resolved to.
Str string_char_boundary_error(int64_t index) {
  return Str("string index " + std::to_string(index) + " is not a character boundary");
}

Str string_index_error(int64_t index, uint64_t len) {
  return Str("string index out of bounds (index: " + std::to_string(index) +
             ", len: " + std::to_string(len) + ")");
}

// Differs from `string_index_error` in telling the user that a default could have been given; `at`
// uses it, since `slice` has no such parameter.
Str string_index_no_default_error(int64_t index, uint64_t len) {
  return Str("no default value was specified and string index out of bounds (index: " +
             std::to_string(index) + ", len: " + std::to_string(len) + ")");
}

namespace {

// Index rules 1 and 2: a negative index counts from the end; nothing
// outside [0, len].
std::optional<size_t> resolve_index(int64_t index, size_t len) {
  if (index >= 0) {
    // The sign is already known, so the cast keeps the value and the comparison is unsigned on
    // both sides. An index equal to `len` passes: it is the end position, which a slice may use as
    // a bound.
    if (static_cast<uint64_t>(index) > len) return std::nullopt;
    return static_cast<size_t>(index);
  }
  // Negating in unsigned arithmetic is defined even for the smallest int64_t, whose positive
  // counterpart does not fit the signed type. With `len` 5, index -2 gives `back` 2 and position
  // 3, -5 gives position 0, and -6 is out of range.
  uint64_t back = 0 - static_cast<uint64_t>(index);
  if (back > len) return std::nullopt;
  return len - static_cast<size_t>(back);
}

// Takes the half-open byte range [from, to). Callers must keep `from` <= `to` <= size: a smaller
// `to` would wrap the unsigned length, and string_view::substr would then run to the end of the
// text.
Str substr(std::string_view text, size_t from, size_t to) {
  return Str(text.substr(from, to - from));
}

}  // namespace

// Resolves the index first and tests the boundary second, so the two failures get different
// messages. In "é", two bytes long, index 1 is in range but inside the character, while index 3 is
// out of bounds. The end position counts as a boundary.
support::Result<size_t, Str> locate_string_index(std::string_view text, int64_t index) {
  auto pos = resolve_index(index, text.size());
  if (!pos) return support::err(string_index_error(index, text.size()));
  if (!str_detail::is_char_boundary(text, *pos))
    return support::err(string_char_boundary_error(index));
  return *pos;
}

// Accepts a string or symbol made of exactly one code point and returns that code point. Other
// kinds are refused before the cast, while `v` is still whole and can be described in the mismatch
// error.
HintedResult<char32_t> char_from_value(Value v) {
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Str), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  std::string_view s = text.view();
  // The first character has to span the whole text. A precomposed "é" passes with 2 of 2 bytes;
  // "e" followed by a combining acute accent fails, because its first character takes 1 of 3 bytes
  // even though it displays as one letter.
  if (s.empty() || str_detail::char_len_at(s, 0) != s.size())
    return support::err(error_from_message("expected exactly one character"));
  size_t pos = 0;
  return lw::text::next_scalar(s, pos);
}

namespace str_detail {

namespace {

using Text = TextArg;

struct Len {
  static constexpr NativeInfo info{
      .name = "len",
      .title = "Length",
      .docs = "The length of the string in UTF-8 encoded bytes.",
      .qualified_name = "Str::len",
  };
  static auto params() { return std::tuple{Self<Text>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, Text self) {
    // Bytes, not characters: "é" in its precomposed form has length 2. This is the same unit that
    // `at` and `slice` take as indices.
    return Value::integer(static_cast<int64_t>(self.v.size()));
  }
};

// One template serves both ends of the string; `kLast` picks the name, the docs and the direction
// of the cluster search at compile time.
template <bool kLast>
struct Edge {
  static constexpr NativeInfo info{
      .name = kLast ? "last" : "first",
      .title = kLast ? "Last" : "First",
      .docs = kLast ? "Extracts the last grapheme cluster of the string.\n\nReturns the provided "
                      "default value if the string is empty or fails with an error if no "
                      "default value was specified."
                    : "Extracts the first grapheme cluster of the string.\n\nReturns the "
                      "provided default value if the string is empty or fails with an error if "
                      "no default value was specified.",
      .qualified_name = kLast ? "Str::last" : "Str::first",
  };
  static auto params() {
    return std::tuple{Self<Text>(), Named<Text>{"default", "A default value to return if the "
                                                           "string is empty."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call& call, Text self, std::optional<Text> fallback) {
    std::string_view s = self.v.view();
    // The empty string has no cluster to extract, so it is settled before a cursor is made. Only
    // here does the default matter; for a string with content it is ignored.
    if (s.empty()) {
      if (fallback) return Value::str(std::move(fallback->v));
      return support::err(error_at(call.span, "string is empty"));
    }
    ClusterCursor cursor(s);
    // The last cluster runs from the boundary before the end of the text up to that end; the first
    // runs from 0 to the next boundary. Only one end is examined, so the clusters between are not
    // collected.
    if constexpr (kLast) {
      return Value::str(substr(s, cursor.previous(s.size()), s.size()));
    } else {
      return Value::str(substr(s, 0, cursor.next(0)));
    }
  }
};

struct At {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Extracts the first grapheme cluster after the specified index. Returns the "
              "default value if the index is out of bounds or fails with an error if no "
              "default value was specified.",
      .qualified_name = "Str::at",
  };
  static auto params() {
    return std::tuple{
        Self<Text>(),
        Positional<int64_t>{"index", "The byte index. If negative, indexes from the back."},
        Named<Value>{"default", "A default value to return if the index is out of bounds."}};
  }
  // Any kind may come back, because the default is returned as given and need not be a string.
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, Text self, int64_t index,
                                  std::optional<Value> fallback) {
    std::string_view s = self.v.view();
    auto pos = resolve_index(index, s.size());
    // This test comes before the default is considered: a default covers an index out of bounds,
    // but not one that points into the middle of a character.
    if (pos && !is_char_boundary(s, *pos))
      return support::err(error_at(call.span, string_char_boundary_error(index)));
    // `resolve_index` lets the end position through, but no cluster starts there. For "abc", index
    // 3 therefore falls through to the default or the error, just as index 7 does.
    if (pos && *pos < s.size()) {
      // The cluster of the text from the position on: one that starts
      // before a combining mark is that mark's own.
      std::string_view rest = s.substr(*pos);
      return Value::str(Str(rest.substr(0, first_cluster_end(rest))));
    }
    if (fallback) return std::move(*fallback);
    return support::err(error_at(call.span, string_index_no_default_error(index, s.size())));
  }
};

struct Slice {
  static constexpr NativeInfo info{
      .name = "slice",
      .title = "Slice",
      .docs = "Extracts a substring of the string. Fails with an error if the start or end "
              "index is out of bounds.",
      .qualified_name = "Str::slice",
  };
  static auto params() {
    return std::tuple{
        Self<Text>(),
        Positional<int64_t>{"start", "The start byte index (inclusive). If negative, indexes "
                                     "from the back."},
        IntOrNonePositional{"end", "The end byte index (exclusive). If omitted, the whole "
                                   "slice until the end of the string is extracted. If "
                                   "negative, indexes from the back."},
        Named<int64_t>{"count", "The number of bytes to extract. This is equivalent to "
                                "passing `start + count` as the `end` position. Mutually "
                                "exclusive with `end`."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call& call, Text self, int64_t start, std::optional<int64_t> end,
                                  std::optional<int64_t> count) {
    // Both parameters set the same bound, so giving the two together is refused even if they would
    // agree.
    if (end && count)
      return support::err(error_at(call.span, "`end` and `count` are mutually exclusive"));
    std::string_view s = self.v.view();
    auto from = locate_string_index(s, start);
    if (!from) return support::err(error_at(call.span, std::move(from).error()));
    // With neither `end` nor `count`, the slice runs to the end of the text.
    int64_t end_index = static_cast<int64_t>(s.size());
    if (end) {
      end_index = *end;
    } else if (count) {
      // Counts from the resolved start, not from the index as written: on "hello", start -3
      // resolves to 2, and a count of 2 gives end 4 and the slice "ll". Adding 2 to -3 would give
      // -1, which means position 4 only by coincidence of the length.
      end_index = saturating_end(static_cast<int64_t>(*from), *count);
    }
    // The end obeys the same rules as the start, so a computed end past the text or inside a
    // character is an error and is not clipped.
    auto to = locate_string_index(s, end_index);
    if (!to) return support::err(error_at(call.span, std::move(to).error()));
    // An end before the start gives an empty string: start 4 and end 2 on "hello" become the range
    // [4, 4). Without the max, the length passed on by `substr` would wrap below zero.
    return Value::str(substr(s, *from, std::max(*from, *to)));
  }
};

struct Clusters {
  static constexpr NativeInfo info{
      .name = "clusters",
      .title = "Clusters",
      .docs = "Returns the grapheme clusters of the string as an array of substrings.",
      .qualified_name = "Str::clusters",
  };
  static auto params() { return std::tuple{Self<Text>()}; }
  static CastInfo returns() {
    return CastInfo::of(ValueKind::Array);
  }
  static SourceResult<Value> call(Call&, Text self) {
    std::string_view s = self.v.view();
    EcoVec<Value> out;
    if (s.empty()) return Value::array(std::move(out));
    // A cluster is at least one byte, so this room holds them all: prose,
    // nearly one cluster a byte, is never copied on a late doubling. Room
    // no cluster fills is reserved but never written.
    out.reserve(s.size());
    ClusterCursor cursor(s);
    // The bounds of a batch of clusters are found first and their values
    // made straight in their slots: a value built aside and moved in would
    // be read back before its stores had landed.
    constexpr size_t kBatch = 64;
    // Holds the end of each cluster in the current batch. Clusters are adjacent, so the ends alone
    // fix every range, given where the batch started.
    std::array<size_t, kBatch> ends;
    for (size_t pos = 0; pos < s.size();) {
      // `start` is kept because the first cluster of a batch has no earlier entry in `ends` to
      // begin from. For "abc" the ends are 1, 2, 3, giving [0, 1), [1, 2) and [2, 3).
      size_t start = pos, n = 0;
      // Stops at a full batch or at the end of the text, whichever comes first: 130 one-byte
      // clusters go through as batches of 64, 64 and 2. `pos` moves along with the ends and so
      // carries over into the next batch.
      for (; n < kBatch && pos < s.size(); ++n) ends[n] = pos = cursor.next(pos);
      out.append_made(n, [&](size_t i) {
        return Value::str(substr(s, i == 0 ? start : ends[i - 1], ends[i]));
      });
    }
    return Value::array(std::move(out));
  }
};

struct Codepoints {
  static constexpr NativeInfo info{
      .name = "codepoints",
      .title = "Codepoints",
      .docs = "Returns the Unicode codepoints of the string as an array of substrings.",
      .qualified_name = "Str::codepoints",
  };
  static auto params() { return std::tuple{Self<Text>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, Text self) {
    std::string_view s = self.v.view();
    EcoVec<Value> out;
    if (s.empty()) return Value::array(std::move(out));
    // A character takes at most four bytes, so this is the fewest code points the text can hold: 5
    // bytes reserve room for 2. Text with shorter characters holds more and makes the array grow.
    out.reserve((s.size() + 3) / 4);
    for (size_t pos = 0; pos < s.size();) {
      // Steps by whole characters, so a base letter and its combining mark become two entries
      // here, where `clusters` keeps them in one.
      size_t len = char_len_at(s, pos);
      out.push_back(Value::str(Str(s.substr(pos, len))));
      pos += len;
    }
    return Value::array(std::move(out));
  }
};

// Gives `char_from_value` the signature that `ConvertedPositional` is instantiated with; the span
// is not needed.
HintedResult<char32_t> convert_char(Value v, SpanBits) { return char_from_value(std::move(v)); }
CastInfo char_input() { return CastInfo::of(ValueKind::Str); }

struct ToUnicode {
  static constexpr NativeInfo info{
      .name = "to-unicode",
      .title = "To Unicode",
      .docs = "Converts a character into its corresponding code point.",
      .qualified_name = "Str::to_unicode",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<char32_t, convert_char, char_input>{
        "character", "The character that should be converted."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  // The argument was checked and decoded by `convert_char` when it was taken, so nothing can fail
  // here. "A" gives 65.
  static SourceResult<Value> call(Call&, char32_t c) { return Value::integer(c); }
};

struct FromUnicode {
  static constexpr NativeInfo info{
      .name = "from-unicode",
      .title = "From Unicode",
      .docs = "Converts a unicode code point into its corresponding string.",
      .qualified_name = "Str::from_unicode",
  };
  static auto params() {
    return std::tuple{Positional<uint32_t>{"value", "The code point that should be converted."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call& call, uint32_t value) {
    // Code points end at 0x10FFFF, and the surrogates 0xD800 to 0xDFFF are reserved for UTF-16 and
    // have no valid UTF-8 form. Encoding them would break the rule that strings hold well-formed
    // UTF-8, which `normalize` relies on.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      // Room enough for the longest result: "0x", eight hex digits and the terminator make 11
      // bytes.
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", value);
      return support::err(error_at(call.span, Str(std::string(hex) + " is not a valid codepoint")));
    }
    std::string out;
    utils::append_utf8(out, static_cast<char32_t>(value));
    return Value::str(Str(out));
  }
};

enum class NormalForm : uint8_t { Nfc, Nfd, Nfkc, Nfkd };

}  // namespace

}  // namespace str_detail

// The specialization has to stand outside the unnamed namespace and before `Normalize`, whose
// `form` parameter uses it; that is why `str_detail` is closed above and opened again below.
template <>
struct Cast<str_detail::NormalForm> {
  using F = str_detail::NormalForm;
  // Looks at the kind only. A string that names no form is accepted here and refused by `cast`.
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<F> cast(Value v) {
    if (v.is(ValueKind::Str)) {
      std::string_view s = v.as_str().view();
      // The comparison is exact, so "NFC" in capitals falls through to the mismatch error, which
      // lists the four accepted words from `describe`.
      if (s == "nfc") return F::Nfc;
      if (s == "nfd") return F::Nfd;
      if (s == "nfkc") return F::Nfkc;
      if (s == "nfkd") return F::Nfkd;
    }
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() {
    return CastInfo::value(Value::str("nfc"),
                           "Canonical composition where e.g. accented letters are turned into "
                           "a\nsingle Unicode codepoint.") +
           CastInfo::value(Value::str("nfd"),
                           "Canonical decomposition where e.g. accented letters are split into "
                           "a\nseparate base and diacritic.") +
           CastInfo::value(Value::str("nfkc"),
                           "Like NFC, but using the Unicode compatibility decompositions.") +
           CastInfo::value(Value::str("nfkd"),
                           "Like NFD, but using the Unicode compatibility decompositions.");
  }
};

namespace str_detail {

namespace {

// ICU owns these instances and shares them across calls, so the reference stays usable and must
// not be deleted.
const icu::Normalizer2& normalizer(NormalForm form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = nullptr;
  switch (form) {
    case NormalForm::Nfc: n = icu::Normalizer2::getNFCInstance(status); break;
    case NormalForm::Nfd: n = icu::Normalizer2::getNFDInstance(status); break;
    case NormalForm::Nfkc: n = icu::Normalizer2::getNFKCInstance(status); break;
    case NormalForm::Nfkd: n = icu::Normalizer2::getNFKDInstance(status); break;
  }
  support::expect(U_SUCCESS(status) && n, "ICU has its normalization data");
  return *n;
}

struct Normalize {
  static constexpr NativeInfo info{
      .name = "normalize",
      .title = "Normalize",
      .docs = "Normalizes the string to the given Unicode normal form.\n\nThis is useful when "
              "manipulating strings containing Unicode combining characters.",
      .qualified_name = "Str::normalize",
  };
  static auto params() {
    return std::tuple{Self<Text>(),
                      NamedOr<NormalForm>{"form", "", [] { return Value::str("nfc"); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Text self, NormalForm form) {
    const icu::Normalizer2& n = normalizer(form);
    icu::StringPiece text(self.v.data(), static_cast<int32_t>(self.v.size()));
    UErrorCode status = U_ZERO_ERROR;
    // Text already in the form comes back as it is, without a copy.
    if (n.isNormalizedUTF8(text, status) && U_SUCCESS(status)) return Value::str(std::move(self.v));
    // ICU functions return at once when handed a failed status, so a failure left over from the
    // check above would keep the normalization from running.
    status = U_ZERO_ERROR;
    std::string out;
    // An estimate with an eighth to spare, as decomposition can lengthen the text: 800 bytes
    // reserve 900. The string still grows if that is too little.
    out.reserve(self.v.size() + self.v.size() / 8);
    // The sink appends to `out` directly, so `out` has to outlive it and is complete once
    // `normalizeUTF8` returns.
    icu::StringByteSink<std::string> sink(&out);
    n.normalizeUTF8(0, text, sink, nullptr, status);
    support::expect(U_SUCCESS(status), "ICU normalizes well-formed UTF-8");
    return Value::str(Str(out));
  }
};

}  // namespace

// The order of these calls is the order of the access group within the string scope.
void define_access_methods(Scope& scope) {
  define_native(scope, "len", native_record<Len>());
  define_native(scope, "first", native_record_by_cursor<Edge<false>>());
  define_native(scope, "last", native_record_by_cursor<Edge<true>>());
  define_native(scope, "at", native_record<At>());
  define_native(scope, "slice", native_record<Slice>());
  define_native(scope, "clusters", native_record<Clusters>());
  define_native(scope, "codepoints", native_record<Codepoints>());
  define_native(scope, "to-unicode", native_record<ToUnicode>());
  define_native(scope, "from-unicode", native_record<FromUnicode>());
  define_native(scope, "normalize", native_record<Normalize>());
}

}  // namespace str_detail

}  // namespace orvel::library
