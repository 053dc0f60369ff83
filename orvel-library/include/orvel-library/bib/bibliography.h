// The works a bibliography element declares: its sources loaded and decoded
// into one `Bibliography` of entries keyed by citation key.
//
// Contract: a source is read by its file's extension (lower-cased: "yaml"
// or "yml" as the project's YAML bibliography format, "bib" as BibLaTeX;
// any other fails); bytes are tried as YAML, then as BibLaTeX with at least
// one entry, and when both fail the reader whose syntax the text resembles
// (opening braces against colons) reports. Decoding is memoized on each
// source's kind, file, span and content hash, failures included, so an
// unchanged bibliography is read once. Keys keep the sources' order; an
// empty key or a key met twice fails. A `Bibliography` never changes; its
// identity hash (the decode key) stands for its entries in hashing.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <memory>

#include "orvel-library/bib/csl_style.h"
#include "orvel-library/diag/load_error.h"
#include "orvel-library/text/load_path.h"

namespace lw::csl {
class Entry;
}

namespace orvel::library {

class Bibliography final : public DerivedObject {
 public:
  // `labels[i]` is the interned key of `entries[i]`.
  Bibliography(std::vector<std::shared_ptr<const lw::csl::Entry>> entries, std::vector<uint64_t> labels, Hash128 identity);

  const std::vector<std::shared_ptr<const lw::csl::Entry>>& entries() const { return entries_; }
  const std::vector<uint64_t>& labels() const { return labels_; }
  // The entry with that citation key (a label handle), or null.
  const lw::csl::Entry* find(uint64_t label) const;
  bool contains(uint64_t label) const { return index_.count(label) != 0; }

 private:
  std::vector<std::shared_ptr<const lw::csl::Entry>> entries_;
  std::vector<uint64_t> labels_;
  std::unordered_map<uint64_t, uint32_t> index_;
};

// The `sources` field: the sources as the user gave them and what they
// decoded to.
using BibliographySources = Derived<OneOrMultiple, Rc<Bibliography>>;

SourceResult<Rc<Bibliography>> decode_bibliography(const std::vector<LoadedData>& sources);
// How often decoding ran rather than being answered by the cache.
uint64_t bibliography_decode_runs();
// Loads the sources at their span and decodes them.
SourceResult<BibliographySources> load_bibliography(EngineContext& engine, const Spanned<OneOrMultiple>& sources);

// Whether the bibliography element holds an entry with that key.
bool bibliography_contains_key(const Value& bibliography, uint64_t label);

}  // namespace orvel::library
