// Loading styles, the default style, and the stored style value's reading,
// equality and hash.
#include <mutex>

#include "../diag/utf8_units.h"
#include "lw-csl/archive.h"
#include "orvel-library/bib/csl_style.h"
#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

// The identity becomes the record's hash and is not computed from the style. Callers must derive
// it from whatever fixes the style's content, since equality and hashing of style values rely on
// it.
CslStyle::CslStyle(std::shared_ptr<const lw::csl::Style> style, Hash128 identity)
    : style_(std::move(style)) {
  hash = identity;
}

// Memoized by index, so repeated use of a built-in style can share one decoded record instead of
// decoding the entry again.
Rc<CslStyle> csl_style_from_archive(uint8_t index) {
  static utils::MemoCache<Rc<CslStyle>> cache("csl_style_from_archive");
  Hash128 key = utils::hash128([&](utils::Hasher& h) { h.write_u8(index); });
  return utils::memoized(cache, key, [&] {
    const lw::csl::DecodedStyle& decoded = lw::csl::decode_archive_entry(index);
    // The archive is shipped with the program, so a decoding failure is a broken internal
    // assumption and not a user error. The first check gives dependent styles their own message,
    // the second covers every other failure.
    if (!decoded) {
      support::expect(decoded.error() != "dependent styles are not supported",
                      "archive should not contain dependent styles");
      support::expect(false, "a built-in style decodes");
    }
    // The tag separates this identity from those made in csl_style_from_data, so an index cannot
    // stand for the same thing as a content hash.
    Hash128 identity = utils::hash128([&](utils::Hasher& h) {
      h.write_u64(kBuiltinStyleTag);
      h.write_u8(index);
    });
    return make_rc<CslStyle>(*decoded, identity);
  });
}

// Failures are cached too, under the hash of the bytes alone. The error must therefore carry no
// span or file: the same bytes may be loaded from several places, and load_csl_style adds the
// location for each of them.
support::Result<Rc<CslStyle>, CslLoadError> csl_style_from_data(const ByteSource& data) {
  using Outcome = support::Result<Rc<CslStyle>, CslLoadError>;
  static utils::MemoCache<Outcome> cache("csl_style_from_data");
  Hash128 content = bytes_hash(data);
  return utils::memoized(cache, content, [&]() -> Outcome {
    std::optional<std::string_view> text = data.text();
    if (!text) {
      std::span<const uint8_t> bytes = data.bytes();
      auto failure = utf8_units::first_failure(bytes.data(), bytes.size());
      // The range marks the first malformed sequence: 20 valid bytes and a bad sequence of 2 give
      // 20 to 22.
      std::size_t start = failure ? failure->valid_up_to : 0;
      std::size_t len = failure ? failure->error_len : 0;
      return support::err(CslLoadError{
          reader_message("failed to convert to string", "file is not valid UTF-8"),
          LoadErrorPosition::range(saturate_u32(start), saturate_u32(start + len))});
    }
    auto parsed = lw::csl::parse_style(*text);
    // The parser's error is passed on as text only, so it has no position within the data.
    if (!parsed)
      return support::err(
          CslLoadError{reader_message("failed to load CSL style", parsed.error()), LoadErrorPosition::none()});
    Hash128 identity = utils::hash128([&](utils::Hasher& h) {
      h.write_u64(kDataStyleTag);
      h.write_hash(content);
    });
    return make_rc<CslStyle>(std::make_shared<const lw::csl::Style>(std::move(parsed).value()), identity);
  });
}

SourceResult<CslStyleValue> load_csl_style(EngineContext& engine,
                                           const Spanned<CslStyleSource>& source) {
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&source.value)) {
    // The warning is raised here and not inside the memoized archive lookup, where a cache hit
    // would swallow it. It points at the place that named the style.
    if (builtin->deprecation) {
      Diagnostic warning;
      warning.severity = Severity::Warning;
      warning.span = source.span;
      warning.message = *builtin->deprecation;
      sink_warn_tracked(engine, std::move(warning));
    }
    return CslStyleValue{source.value, csl_style_from_archive(builtin->index)};
  }
  const LoadSource& loaded = std::get<LoadSource>(source.value);
  // Everything else goes through the loader first, so path and file errors surface before any
  // parsing.
  LW_TRY(LoadedData data, resolve_load_path(Spanned<LoadSource>{loaded, source.span}, engine));
  auto style = csl_style_from_data(*data.data);
  if (!style) {
    DiagList list;
    // The cached error is joined with this call's source here, which gives it a location.
    list.push_back(report_load_error(data, style.error().position, style.error().message));
    return support::err(std::move(list));
  }
  return CslStyleValue{source.value, std::move(*style)};
}

// The value is built once, with concurrent first callers waiting on the flag, and each call
// returns a copy. It holds no deprecation message.
CslStyleValue default_csl_style() {
  static std::once_flag once;
  static std::optional<CslStyleValue> value;
  std::call_once(once, [] { value = CslStyleValue{BuiltinStyleSource{46, std::nullopt}, csl_style_from_archive(46)}; });
  return *value;
}

// A built-in style reads back as the last of its archive names, which need not be the one the user
// wrote. This needs every archive entry to have at least one name.
Value csl_style_to_value(const CslStyleValue& style) {
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&style.source))
    return Value::str(Str(lw::csl::archive()[builtin->index].names.back()));
  return load_source_value(std::get<LoadSource>(style.source));
}

bool csl_style_value_equal(const CslStyleValue& a, const CslStyleValue& b) {
  const auto* ba = std::get_if<BuiltinStyleSource>(&a.source);
  const auto* bb = std::get_if<BuiltinStyleSource>(&b.source);
  // A built-in style never equals a loaded one, even if both describe the same style. After this
  // test ba and bb are either both set or both null.
  if ((ba == nullptr) != (bb == nullptr)) return false;
  if (ba) {
    // Presence is compared before the text, so the next line can dereference both messages. Two
    // values with the same index still differ if only one has a deprecation message.
    if (ba->index != bb->index || ba->deprecation.has_value() != bb->deprecation.has_value()) return false;
    if (ba->deprecation && ba->deprecation->view() != bb->deprecation->view()) return false;
  } else if (!load_source_equal(std::get<LoadSource>(a.source), std::get<LoadSource>(b.source))) {
    return false;
  }
  // Shared records are settled by pointer; otherwise the identity hashes decide, without comparing
  // the parsed styles.
  return a.derived.get() == b.derived.get() || a.derived->hash == b.derived->hash;
}

// Covers the same parts as csl_style_value_equal, and a part added to one belongs in the other.
// The leading 0 or 1 separates built-in from loaded sources, and the presence byte does the same
// for the deprecation text.
void hash_csl_style_value(DynHasher& h, const CslStyleValue& style) {
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&style.source)) {
    h.write_u8(0);
    h.write_u8(builtin->index);
    h.write_u8(builtin->deprecation ? 1 : 0);
    if (builtin->deprecation) h.write_str(builtin->deprecation->view());
  } else {
    h.write_u8(1);
    hash_data_source(std::get<LoadSource>(style.source), h);
  }
  // Reads the identity through the style record, so `derived` must be set by the time a value is
  // hashed.
  h.write_u64(style.derived->hash.lo);
  h.write_u64(style.derived->hash.hi);
}

}  // namespace orvel::library
