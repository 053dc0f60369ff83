// Loading and decoding a bibliography's sources.
#include "orvel-library/bib/bibliography.h"

#include <algorithm>
#include <atomic>

#include "orvel-library/bib/bibliography_readers.h"
#include "../diag/utf8_units.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/loading/reader.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/pico.h"

namespace orvel::library {
namespace {

// Counts decodes that really ran. decode_uncached bumps it, so a call answered from the cache of
// decode_bibliography leaves it unchanged. Relaxed ordering is enough because no other data is
// published through it.
std::atomic<uint64_t> g_decode_runs{0};

enum class Format : uint8_t { Yaml, BibLatex, Unknown };

// The extension is lowered by hand for ASCII letters only, so "refs.YML" is read as YAML. A path
// without an extension is Unknown, which read_source turns into an error.
Format format_of_file(syntax::FileId file) {
  auto ext = syntax::lookup_file_id(file).path.extension();
  if (!ext) return Format::Unknown;
  std::string lower(*ext);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (lower == "yaml" || lower == "yml") return Format::Yaml;
  if (lower == "bib") return Format::BibLatex;
  return Format::Unknown;
}

DiagList one_error(Diagnostic d) {
  DiagList list;
  list.push_back(std::move(d));
  return list;
}

DiagList yaml_error(const LoadedData& data, const DataReadError& e) {
  return one_error(report_load_error(data, e.pos, reader_message("failed to parse YAML", e.detail)));
}

// Only the first reader error is reported, since bib_load_error looks no further than the front of
// the list.
DiagList bib_error(const LoadedData& data, const std::vector<lw::csl::BibError>& errors) {
  BibLoadError e = bib_load_error(errors);
  return one_error(report_load_error(data, e.position, e.message));
}

// One source's entries, read by its file's extension or, for bytes, by
// whichever reader accepts them.
SourceResult<lw::csl::Library> read_source(const LoadedData& data) {
  std::optional<std::string_view> text = data.data->text();
  if (!text) {
    std::span<const uint8_t> bytes = data.data->bytes();
    // The error range covers the first malformed sequence: with 10 valid bytes followed by a bad
    // one of length 1 it is 10 to 11. If no failure is found, the range is 0 to 0.
    auto failure = utf8_units::first_failure(bytes.data(), bytes.size());
    std::size_t start = failure ? failure->valid_up_to : 0;
    std::size_t len = failure ? failure->error_len : 0;
    return support::err(one_error(report_load_error(
        data, LoadErrorPosition::range(saturate_u32(start), saturate_u32(start + len)),
        reader_message("failed to convert to string", "file is not valid UTF-8"))));
  }
  // For a file the extension alone decides. A .yaml file that fails to parse is never retried as
  // BibLaTeX, so the error belongs to the format the user named.
  if (data.from_file()) {
    switch (format_of_file(data.file)) {
      case Format::Yaml: {
        auto yaml = read_yaml_bibliography(data.data->bytes());
        if (!yaml) return support::err(yaml_error(data, yaml.error()));
        return std::move(*yaml);
      }
      case Format::BibLatex: {
        auto bib = lw::csl::read_biblatex(*text);
        if (!bib) return support::err(bib_error(data, bib.error()));
        return std::move(*bib);
      }
      case Format::Unknown:
        return support::err(error_at(data.span, Str("unknown bibliography format (must be .yaml/.yml or .bib)")));
    }
  }
  // Raw bytes carry no name, so both readers are tried. YAML goes first and wins whenever it
  // succeeds.
  auto yaml = read_yaml_bibliography(data.data->bytes());
  if (yaml) return std::move(*yaml);
  auto bib = lw::csl::read_biblatex(*text);
  // A BibLaTeX result without entries does not count as accepted, and the text then falls through
  // to the YAML error below.
  if (bib && !bib->entries.empty()) return std::move(*bib);
  // Neither read it: the text's braces against its colons tell which
  // format it was meant to be.
  if (!bib) {
    std::size_t colons = std::count(text->begin(), text->end(), ':');
    std::size_t braces = std::count(text->begin(), text->end(), '{');
    // Text such as "@book{a, title={T}" has two braces and no colon, so the BibLaTeX error is
    // shown. "a:" followed by "type: [" has two colons and no brace, so the YAML error is shown. A
    // tie goes to BibLaTeX.
    if (braces >= colons) return support::err(bib_error(data, bib.error()));
  }
  return support::err(yaml_error(data, yaml.error()));
}

// Merges the sources in order into one list. An unreadable source or an empty key stops at once,
// while repeated keys are gathered over all sources so that one error can name them together.
SourceResult<Rc<Bibliography>> decode_uncached(const std::vector<LoadedData>& sources, Hash128 identity) {
  g_decode_runs.fetch_add(1, std::memory_order_relaxed);
  std::vector<lw::csl::EntryRef> entries;
  std::vector<uint64_t> labels;
  std::unordered_map<uint64_t, uint32_t> seen;
  std::string duplicates;
  for (const LoadedData& source : sources) {
    LW_TRY(lw::csl::Library library, read_source(source));
    for (lw::csl::EntryRef& entry : library.entries) {
      if (entry->key().empty()) return support::err(error_at(source.span, Str("bibliography contains entry with empty key")));
      uint64_t label = utils::intern_pico_string(entry->key()).id();
      // A failed emplace means the key was seen earlier, in this source or a previous one. Each
      // repeat is listed, so the keys a, b, a, a give "a, a".
      if (!seen.emplace(label, static_cast<uint32_t>(entries.size())).second) {
        if (!duplicates.empty()) duplicates += ", ";
        duplicates += entry->key();
        continue;
      }
      // Both lists grow together, so position i means the same entry in each. The constructor's
      // index relies on this.
      entries.push_back(std::move(entry));
      labels.push_back(label);
    }
  }
  // A duplicate implies at least one source, so front() exists here. The error points at the first
  // source even if the repeat came from a later one.
  if (!duplicates.empty())
    return support::err(error_at(sources.front().span, Str("duplicate bibliography keys: " + duplicates)));
  return make_rc<Bibliography>(std::move(entries), std::move(labels), identity);
}

}  // namespace

// Expects entries and labels of equal length and without repeated labels, as decode_uncached
// provides. The identity is taken as the record's hash instead of being computed from the entries,
// so whoever builds one must pass a value that stands for the content.
Bibliography::Bibliography(std::vector<lw::csl::EntryRef> entries, std::vector<uint64_t> labels, Hash128 identity)
    : entries_(std::move(entries)), labels_(std::move(labels)) {
  hash = identity;
  index_.reserve(labels_.size());
  for (std::size_t i = 0; i < labels_.size(); ++i) index_.emplace(labels_[i], static_cast<uint32_t>(i));
}

// Returns null for an unknown label. The pointer is borrowed from the entry this bibliography
// holds, so it must not outlive that entry.
const lw::csl::Entry* Bibliography::find(uint64_t label) const {
  auto it = index_.find(label);
  return it == index_.end() ? nullptr : entries_[it->second].get();
}

// An empty error list still yields a usable message, with no position attached.
BibLoadError bib_load_error(const std::vector<lw::csl::BibError>& errors) {
  if (errors.empty()) return {reader_message("failed to parse BibLaTeX", "something went wrong"), LoadErrorPosition::none()};
  const lw::csl::BibError& e = errors.front();
  return {reader_message("failed to parse BibLaTeX", lw::csl::bib_error_text(e)), LoadErrorPosition::range(e.start, e.end)};
}

uint64_t bibliography_decode_runs() { return g_decode_runs.load(std::memory_order_relaxed); }

// Failures are memoized along with successes, and their diagnostics hold spans and files. The key
// therefore includes each source's span and file id besides its bytes; without them, a second call
// with the same bad bytes would replay an error pointing at the first call. The same key becomes
// the bibliography's identity hash.
SourceResult<Rc<Bibliography>> decode_bibliography(const std::vector<LoadedData>& sources) {
  static utils::MemoCache<SourceResult<Rc<Bibliography>>> cache("decode_bibliography");
  Hash128 key = utils::hash128([&](utils::Hasher& h) {
    h.write_len(sources.size());
    for (const LoadedData& s : sources) {
      // The tag tells a file source from a bytes source, so the file id that follows only the
      // former cannot be confused with the span.
      h.write_len(s.from_file() ? 0 : 1);
      if (s.from_file()) h.write_u16(s.file.value);
      h.write_u64(s.span);
      h.write_hash(bytes_hash(*s.data));
    }
  });
  return utils::memoized(cache, key, [&] { return decode_uncached(sources, key); });
}

// Keeps the sources as given beside the decoded record, so the field can still be turned back into
// the value it was written as.
SourceResult<BibliographySources> load_bibliography(EngineContext& engine, const Spanned<OneOrMultiple>& sources) {
  LW_TRY(std::vector<LoadedData> loaded, load_sources(sources.value, sources.span, engine));
  LW_TRY(Rc<Bibliography> decoded, decode_bibliography(loaded));
  return BibliographySources{sources.value, std::move(decoded)};
}

}  // namespace orvel::library
