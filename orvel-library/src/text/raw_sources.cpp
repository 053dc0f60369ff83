/*
 * Turns the theme and syntax inputs of raw text into parsed, shared objects. The argument takers
 * pull a named argument off the call; the loaders then fetch its data, hash the bytes and look
 * that hash up in a static memo cache, parsing on a miss. Failed parses are cached as well, and
 * become diagnostics for the current call after the lookup.
 */
#include "orvel-library/text/raw_sources.h"

#include "../diag/utf8_units.h"
#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/loading/reader.h"
#include "orvel-utils/memo.h"
#include "raw_highlight.h"

namespace orvel::library {

namespace {

// A parse outcome as the memo cache keeps it: the message and position are
// placed per call, with that call's file and span.
struct ParseFailure {
  Str message;
  LoadErrorPosition position;
};

// A parser error without a position maps to none, so the message is still reported but points at
// no line or column.
LoadErrorPosition facility_position(const RawFacilityError& e) {
  if (!e.position) return LoadErrorPosition::none();
  return LoadErrorPosition::line_column(e.position->line, e.position->column);
}

Str parenthesized(std::string_view summary, std::string_view detail) {
  return reader_message(summary, detail);
}

}  // namespace

CastInfo raw_theme_input() {
  return CastInfo::type(Type{&path_type_record()}) + CastInfo::of(ValueKind::Str) +
         CastInfo::of(ValueKind::Bytes) + CastInfo::of(ValueKind::None) +
         CastInfo::of(ValueKind::Auto);
}

SourceResult<std::optional<Spanned<RawThemeChoice>>> take_raw_theme_arg(Args& args) {
  return take_named_spanned<RawThemeChoice>(args, "theme");
}

SourceResult<RawThemeChoice> load_raw_theme_cached(EngineContext& engine,
                                                   const Spanned<LoadSource>& source) {
  LW_TRY(LoadedData data, resolve_load_path(source, engine));
  using Outcome = support::Result<Rc<RawTheme>, ParseFailure>;
  // The cache outlives the call and is keyed by content alone, so two paths with identical bytes
  // share one parse. The closure must therefore depend on nothing but those bytes; a path or span
  // captured in its result would leak into other calls.
  static utils::MemoCache<Outcome> cache("load_raw_theme");
  Hash128 fingerprint = bytes_hash(*data.data);
  Outcome outcome = utils::memoized(cache, fingerprint, [&]() -> Outcome {
    auto parsed = raw_parse_theme(data.data->bytes());
    if (!parsed) {
      return support::err(ParseFailure{parenthesized("failed to parse theme", parsed.error().message),
                                       facility_position(parsed.error())});
    }
    return make_rc<RawTheme>(std::move(*parsed), fingerprint);
  });
  if (!outcome) {
    DiagList list;
    list.push_back(
        report_load_error_at_call(data, outcome.error().position, outcome.error().message));
    return support::err(std::move(list));
  }
  RawThemeChoice out;
  out.state = RawThemeChoice::State::Set;
  // The source as given is kept beside the parsed theme.
  out.source = source.value;
  out.derived = Rc<DerivedObject>(std::move(*outcome));
  return out;
}

// Removes every "syntaxes" argument and keeps the last one. With items [syntaxes: a, x, syntaxes:
// b], the result is b and only x stays in args. An earlier value that fails to cast still ends the
// call with an error, even if a later one is valid.
SourceResult<std::optional<Spanned<OneOrMultiple>>> take_raw_syntaxes_arg(Args& args) {
  std::optional<Spanned<OneOrMultiple>> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "syntaxes") {
      ++i;
      continue;
    }
    // The index stays put after a removal because the next item moves into this slot; advancing
    // would skip it.
    Arg arg = args.items.remove(i);
    auto cast = cast_value_to_load_sources(std::move(arg.value));
    if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
    result = Spanned<OneOrMultiple>{std::move(*cast), arg.value_span};
  }
  return result;
}

// Stops at the first syntax that fails, returning no partial result. On success, derived follows
// the order of the loaded data.
SourceResult<RawSyntaxes> load_raw_syntaxes(EngineContext& engine,
                                            const Spanned<OneOrMultiple>& sources) {
  LW_TRY(std::vector<LoadedData> loaded, load_sources(sources.value, sources.span, engine));
  RawSyntaxes out;
  out.source = sources.value;
  for (const LoadedData& data : loaded) {
    auto syntax = load_raw_syntaxes_cached(data);
    if (!syntax) {
      DiagList list;
      list.push_back(std::move(syntax).error());
      return support::err(std::move(list));
    }
    out.derived.push_back(Rc<DerivedObject>(std::move(*syntax)));
  }
  return out;
}

support::Result<Rc<RawSyntax>, Diagnostic> load_raw_syntaxes_cached(const LoadedData& loaded) {
  using Outcome = support::Result<Rc<RawSyntax>, ParseFailure>;
  static utils::MemoCache<Outcome> cache("load_raw_syntaxes");
  Hash128 fingerprint = bytes_hash(*loaded.data);
  Outcome outcome = utils::memoized(cache, fingerprint, [&]() -> Outcome {
    std::span<const uint8_t> bytes = loaded.data->bytes();
    std::optional<std::string_view> text = loaded.data->text();
    if (!text) {
      // The error range covers the first bad sequence in bytes: 10 valid bytes followed by a
      // 1-byte error give 10 to 11. Offsets are clamped to 32 bits.
      auto failure = utf8_units::first_failure(bytes.data(), bytes.size());
      size_t start = failure ? failure->valid_up_to : 0;
      size_t len = failure ? failure->error_len : 0;
      return support::err(
          ParseFailure{parenthesized("failed to convert to string", "file is not valid UTF-8"),
                       LoadErrorPosition::range(saturate_u32(start), saturate_u32(start + len))});
    }
    auto parsed = raw_parse_syntax(*text);
    if (!parsed) {
      return support::err(ParseFailure{parenthesized("failed to parse syntax", parsed.error().message),
                                       facility_position(parsed.error())});
    }
    return make_rc<RawSyntax>(std::move(*parsed), fingerprint);
  });
  if (!outcome)
    return support::err(
        report_load_error_at_call(loaded, outcome.error().position, outcome.error().message));
  return *outcome;
}

}  // namespace orvel::library
