// The types of realization's entry (the `realize` slot of Routines): what
// a caller asks for, what it gets back, and the arena the answer lives in.
//
// Contract: realization turns content and a style chain into a flat list
// of (content, chain) pairs. Each pair points either into the caller's
// input or into the RealizationArena the caller hands in; so does every
// link of each pair's chain. The caller keeps the input and the arena alive
// (and unmoved) for as long as it reads the pairs, and releases everything
// at once by dropping the arena. An arena is used by one realization at a
// time, on one thread; separate realizations use separate arenas and share
// only immutable content.
#pragma once

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <optional>
#include <vector>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

// Which caller realizes, and so which groupings and checks are in force.
// The payload beside it: a writable DocumentInfo for Document, a writable
// FragmentKind for Fragment, null otherwise. Bundle is reserved.
enum class RealizationKind : uint8_t {
  Bundle = 0,
  Document = 1,
  Fragment = 2,
  Paragraph = 3,
  Math = 4,
};

// The caller presets Block; realization writes Inline when the fragment's
// body turned out to be one run of inline material.
enum class FragmentKind : uint8_t { Inline = 0, Block = 1 };

// One output item: the content and the chain in force for it. "The same
// chain" means the same links, never equal contents (`same_chain`).
struct ContentStylePair {
  const Value* content = nullptr;
  StyleChain styles;
};

// Whether two chains consist of the very same links.
inline bool same_chain(const StyleChain& a, const StyleChain& b) {
  return a.begin() == b.begin() && a.size() == b.size() && a.outer() == b.outer();
}

// The metadata of one laid-out document, filled from document and text set
// rules met at the top level.
struct DocumentInfo {
  enum class DateKind : uint8_t { Auto, None, Given };
  std::optional<Str> title;
  std::vector<Str> author;
  std::optional<Str> description;
  std::vector<Str> keywords;
  DateKind date_kind = DateKind::Auto;
  Datetime date{};  // when date_kind is Given
  std::optional<Locale> locale;
};

// Everything one realization makes: contents and style lists in stores
// whose elements never move, chain links and scratch vectors in one bump
// region. Nothing is freed before the arena itself.
class RealizationArena {
 public:
  RealizationArena() = default;
  RealizationArena(const RealizationArena&) = delete;
  RealizationArena& operator=(const RealizationArena&) = delete;

  const Value& store(Value content) { return contents_.emplace_back(std::move(content)); }
  const Styles& store_styles(Styles styles) { return styles_.emplace_back(std::move(styles)); }
  // A copy of the chain that outlives the caller's frame, so inner chains
  // may link to it.
  const StyleChain* store_chain(const StyleChain& chain) {
    void* at = bump_.allocate(sizeof(StyleChain), alignof(StyleChain));
    return new (at) StyleChain(chain);  // trivially destructible: never destroyed
  }
  // For temporary vectors of one realization.
  std::pmr::memory_resource* bump() { return &bump_; }

  size_t stored_contents() const { return contents_.size(); }

 private:
  std::deque<Value> contents_;
  std::deque<Styles> styles_;
  std::pmr::monotonic_buffer_resource bump_{4096};
};

// Copies the document element's properties that `chain` holds into `info`
// (title, author, description, keywords, date; a field the chain does not
// hold stays as it is).
void document_info_from_styles(DocumentInfo& info, const StyleChain& chain);
// Sets the locale from the text element's `lang` and `region` in `chain`,
// unless it is set already or the chain sets neither.
void document_info_fill_locale(DocumentInfo& info, const StyleChain& chain);

}  // namespace orvel::library
