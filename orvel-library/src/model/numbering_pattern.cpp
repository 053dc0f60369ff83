/*
 * Turns numbering patterns such as "1.a)" into pieces and formats lists of numbers with them.
 * Parsing splits the text at counting symbols: each symbol becomes a piece together with the text
 * before it, and what follows the last one is the suffix. Formatting pairs numbers with pieces and
 * repeats the last piece for surplus numbers. A numbering can also be a function, which is stored
 * but not called here; the casts choose between the two forms.
 */
#include "orvel-library/model/numbering_pattern.h"

#include <array>
#include <cstring>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"

namespace orvel::library {

namespace {

struct Shorthand {
  std::string_view bytes;
  NumberingKind kind;
};

// The counting symbols of pattern text by their UTF-8 bytes. Only one-,
// two- and three-byte characters occur, so a match needs at most three
// bytes of lookahead.
constexpr std::array<Shorthand, 28> kShorthandBytes = {{
    {"1", NumberingKind::Arabic},
    {"\u2460", NumberingKind::CircledArabic},
    {"\u24F5", NumberingKind::DoubleCircledArabic},
    {"a", NumberingKind::LowerLatin},
    {"A", NumberingKind::UpperLatin},
    {"i", NumberingKind::LowerRoman},
    {"I", NumberingKind::UpperRoman},
    {"\u03B1", NumberingKind::LowerGreek},
    {"\u0391", NumberingKind::UpperGreek},
    {"\u0561", NumberingKind::LowerArmenian},
    {"\u0531", NumberingKind::UpperArmenian},
    {"\u05D0", NumberingKind::Hebrew},
    {"\u4E00", NumberingKind::LowerSimplifiedChinese},
    {"\u58F9", NumberingKind::UpperSimplifiedChinese},
    {"\u3042", NumberingKind::HiraganaAiueo},
    {"\u3044", NumberingKind::HiraganaIroha},
    {"\u30A2", NumberingKind::KatakanaAiueo},
    {"\u30A4", NumberingKind::KatakanaIroha},
    {"\u3131", NumberingKind::KoreanJamo},
    {"\uAC00", NumberingKind::KoreanSyllable},
    {"\u0661", NumberingKind::EasternArabic},
    {"\u0623", NumberingKind::ArabicAbjad},
    {"\u06F1", NumberingKind::Persian},
    {"\u0967", NumberingKind::Devanagari},
    {"\u0F21", NumberingKind::Tibetan},
    {"\u09E7", NumberingKind::Bengali},
    {"\u0995", NumberingKind::BengaliLetters},
    {"*", NumberingKind::Symbols},
}};

// The encoded length of the character starting with `lead`; a stray
// continuation or invalid byte counts as one.
size_t utf8_length(unsigned char lead) {
  // For example U+2460 is encoded as E2 91 A0; its lead byte E2 lies between E0 and F0, which
  // gives 3.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF8 ? 4 : 1;
}

std::optional<NumberingKind> counting_symbol(std::string_view rest, size_t len) {
  // The second test stops memcmp from reading past the end when text breaks off inside a
  // character.
  if (len > 3 || len > rest.size()) return std::nullopt;
  for (const Shorthand& s : kShorthandBytes)
    if (s.bytes.size() == len && std::memcmp(s.bytes.data(), rest.data(), len) == 0)
      return s.kind;
  return std::nullopt;
}

const symbols::NumeralSystem& system_of(NumberingKind kind) {
  // The numeral systems are listed in the kinds' order.
  return symbols::numeral_systems()[static_cast<size_t>(kind)];
}

Str kind_failure_text(NumberingKind kind, uint64_t n, symbols::NumeralError error) {
  std::string name(numbering_kind_name(kind));
  if (error == symbols::NumeralError::CannotRepresentZero)
    return Str("the numeral system `" + name + "` cannot represent zero");
  return Str("the number " + std::to_string(n) + " is too large to be represented with the `" +
             name + "` numeral system");
}

// For patterns fixed in the code, where a parse failure is a programming error and not something
// to report to the user.
Numbering parse_shared(std::string_view text) {
  auto parsed = parse_numbering_pattern(text);
  support::expect(parsed.ok(), "a valid default numbering pattern");
  return Numbering::pattern(std::move(*parsed));
}

}  // namespace

std::string_view numbering_kind_name(NumberingKind kind) { return system_of(kind).name; }

// Walks the text by character. With "(1.a)" the pieces are "(" with Arabic and "." with
// LowerLatin, and the suffix is ")". Text without a counting symbol is an error, so a parsed
// pattern has at least one piece.
support::Result<NumberingPattern, Str> parse_numbering_pattern(std::string_view text) {
  NumberingPattern pattern;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t len = utf8_length(static_cast<unsigned char>(text[i]));
    if (auto kind = counting_symbol(text.substr(i), len)) {
      pattern.pieces.push_back({Str(text.substr(start, i - start)), *kind});
      // The next prefix begins right after this symbol; it is empty when two symbols touch.
      start = i + len;
    }
    i += len;
  }
  if (pattern.pieces.empty()) return support::err(Str(kInvalidNumberingPattern));
  // When the text ends in a symbol, start equals the size and the suffix is empty.
  pattern.suffix = Str(text.substr(std::min(start, text.size())));
  return pattern;
}

support::Result<symbols::RepresentedNumber, Str> numbering_kind_apply(NumberingKind kind,
                                                                      uint64_t n) {
  auto represented = symbols::represent(system_of(kind), n);
  if (!represented) return support::err(kind_failure_text(kind, n, represented.error()));
  return *represented;
}

// Like numbering_kind_apply, but a number the system cannot show becomes a warning at span and
// falls back to Arabic digits, so the caller gets a result in either case.
symbols::RepresentedNumber numbering_kind_apply_checked(EngineContext& engine, SpanBits span,
                                                        NumberingKind kind, uint64_t n) {
  auto represented = numbering_kind_apply(kind, n);
  if (represented) return *represented;
  Diagnostic warning;
  warning.severity = Severity::Warning;
  warning.span = span;
  warning.message = represented.error();
  sink_warn_tracked(engine, add_hints_to_diagnostic(std::move(warning),
                                                    {Str(kNumberingFutureErrorHint)}));
  return {&system_of(NumberingKind::Arabic), n};
}

// Writes numbers in the pattern's style. With "1.a)" the numbers 1, 2, 3 give "1.b.c)": the third
// has no piece of its own and reuses the last one. Surplus pieces are dropped, so 1 alone gives
// "1)".
support::Result<Str, Str> numbering_pattern_apply(const NumberingPattern& pattern,
                                                  std::span<const uint64_t> numbers,
                                                  EngineContext* engine, SpanBits span) {
  std::string out;
  auto write = [&](NumberingKind kind, uint64_t n) -> support::Result<void, Str> {
    // With an engine, an unrepresentable number is warned about and written in Arabic; without one
    // it ends the call with an error.
    if (engine) {
      symbols::write_numeral(numbering_kind_apply_checked(*engine, span, kind, n), out);
      return {};
    }
    LW_TRY(auto represented, numbering_kind_apply(kind, n));
    symbols::write_numeral(represented, out);
    return {};
  };
  const size_t paired = std::min(pattern.pieces.size(), numbers.size());
  for (size_t i = 0; i < paired; ++i) {
    // Trimming leaves out the outermost text, which is the first prefix here and the suffix below.
    if (!(pattern.trimmed && i == 0)) out += pattern.pieces[i].prefix.view();
    LW_TRY_VOID(write(pattern.pieces[i].kind, numbers[i]));
  }
  if (!pattern.pieces.empty()) {
    const NumberingPiece& last = pattern.pieces.back();
    // In "1." the last piece has no prefix, so the suffix separates further numbers: 1, 2, 3
    // become "1.2.3.", or "1.2.3" when trimmed.
    std::string_view separator = last.prefix.empty() ? pattern.suffix.view() : last.prefix.view();
    for (size_t i = paired; i < numbers.size(); ++i) {
      out += separator;
      LW_TRY_VOID(write(last.kind, numbers[i]));
    }
  }
  if (!pattern.trimmed) out += pattern.suffix.view();
  return Str(out);
}

HintedResult<Numbering> cast_value_to_numbering(Value v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    // A document numbers with the same few patterns over and over (a page
    // header once per page): each thread keeps the last sound one parsed and
    // shares it, the pattern being immutable once made.
    struct LastPattern {
      std::string text;
      std::optional<Numbering> numbering;
    };
    thread_local LastPattern last;
    std::string resolved;
    if (v.is(ValueKind::Symbol)) resolved = symbol_resolve_text(v);
    // A view into either v or resolved, both of which outlive its use.
    const std::string_view text = v.is(ValueKind::Str) ? v.as_str().view() : resolved;
    // Until a first pattern is stored, last.text is empty and would equal an empty input, so
    // numbering has to be tested as well.
    if (last.numbering && last.text == text) return *last.numbering;
    auto parsed = parse_numbering_pattern(text);
    if (!parsed) return support::err(hinted(std::move(parsed).error()));
    Numbering made = Numbering::pattern(std::move(*parsed));
    // Reached only after a successful parse, so a bad pattern leaves the stored one in place.
    last.text.assign(text);
    last.numbering = made;
    return made;
  }
  if (v.is(ValueKind::Func) || v.is(ValueKind::Type)) {
    LW_TRY(Value f, func_from_value(std::move(v)));
    return Numbering::func(std::move(f));
  }
  return support::err(cast_mismatch_error(Cast<Numbering>::describe(), v));
}

HintedResult<std::optional<Numbering>> Cast<std::optional<Numbering>>::cast(Value v) {
  if (v.is(ValueKind::None)) return std::optional<Numbering>();
  // Refused here so that the message lists what this optional form accepts; the call below would
  // describe the plain form.
  if (!Cast<Numbering>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Numbering n, cast_value_to_numbering(std::move(v)));
  return std::optional<Numbering>(std::move(n));
}

Value numbering_into_value(const Numbering& n) {
  // A pattern goes back to its string form, a function is returned as it is.
  if (n.is_pattern()) return Value::str(numbering_pattern_to_str(n.as_pattern()));
  return n.as_func();
}

std::string numbering_debug(const Numbering& n) {
  if (!n.is_pattern()) return debug_string(n.as_func());
  return "Pattern(" + std::string(numbering_pattern_to_str(n.as_pattern()).view()) + ")";
}

const Numbering& shared_numbering_arabic() {
  static const Numbering shared = parse_shared("1");
  return shared;
}

const Numbering& shared_numbering_arabic_dot() {
  static const Numbering shared = parse_shared("1.");
  return shared;
}

HintedResult<Numbering> Cast<Numbering>::cast(Value v) {
  return cast_value_to_numbering(std::move(v));
}

}  // namespace orvel::library
