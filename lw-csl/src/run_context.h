// The state of one run, shared by its steps (run.cpp: entries, numbers,
// positions and citations; run_sort.cpp: sort keys; run_disambiguate.cpp;
// run_bibliography.cpp: the reference list).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lw-csl/render.h"
#include "lw-csl/run.h"

namespace lw::csl {

// Where a style writes its year suffix in one section.
enum class SuffixPlace : std::uint8_t { Text, AfterDate, Hidden };

// What disambiguation decided for one entry under one style.
struct EntryLevel {
  std::uint32_t names_added = 0;
  std::vector<std::pair<const Name*, std::uint8_t>> expanded_names;
  std::string year_suffix;
  bool disambiguate = false;
};

struct RunEntry {
  std::string_view key;
  const ItemData* data = nullptr;
  std::uint32_t number = 0;
  std::uint32_t list_rank = 0;  // place in the reference list (or first-citation order)
};

// One cite: where it sits and what its position is.
struct CiteState {
  std::uint32_t entry = 0;
  CitePosition position = CitePosition::First;
  bool near_note = false;
};

// A style as the run uses it: its locales and its disambiguation results.
struct StyleRun {
  const Style* style = nullptr;
  SuffixPlace cite_suffix = SuffixPlace::AfterDate, bib_suffix = SuffixPlace::AfterDate;
  std::vector<EntryLevel> levels;  // per run entry
  std::vector<bool> cited;         // entries cited under this style
  std::vector<const LocaleChain*> entry_locale;  // the chain of the entry's first cite
  // What disambiguation last rendered of each entry (first and subsequent,
  // without locator, at its final level), reused by cites in that state.
  std::vector<std::optional<Rendered>> first_render, subsequent_render;
  bool tests_near_note = false;
};

// A sort key's value for one item: missing values sort last in either
// direction; numbers before texts; texts compare as collation bytes.
struct SortValue {
  enum class Kind : std::uint8_t { Number, Bytes, Empty } kind = Kind::Empty;
  std::int64_t number = 0;
  std::string bytes;
};

class Run {
 public:
  explicit Run(const RunInput& input);
  RunOutput go();

  // Locale chains are made once per style and code.
  const LocaleChain& chain(const Style* style, std::string_view code);
  StyleRun& style_run(const Style* style);
  ItemState base_state(const StyleRun& s, std::uint32_t entry, Section section) const;

  // run_sort.cpp
  std::vector<SortValue> sort_values(const Style& style, Section section, const std::vector<SortKey>& keys,
                                     const ItemData& item, const ItemState& state, const LocaleChain& locale,
                                     std::string_view collation_locale);
  static bool sort_less(const std::vector<SortKey>& keys, const std::vector<SortValue>& a,
                        const std::vector<SortValue>& b);

  // run_disambiguate.cpp
  void disambiguate(StyleRun& s);

  // run_bibliography.cpp
  RenderedBibliography reference_list();

  const RunInput& in_;
  const LocaleSet& locales_;
  std::vector<RunEntry> entries_;  // first-citation order
  std::unordered_map<std::string_view, std::uint32_t> entry_index_;
  std::vector<std::vector<CiteState>> cites_;  // per request, per item
  std::vector<std::uint32_t> list_order_;      // entries in reference-list order
  std::vector<std::unique_ptr<StyleRun>> styles_;

 private:
  void collect_entries();
  void number_entries();
  void place_cites();
  Rendered render_request(std::size_t request);
  std::string bibliography_locale() const;

  struct ChainSlot {
    const Style* style;
    std::string code;
    std::unique_ptr<LocaleChain> chain;
  };
  std::vector<ChainSlot> chains_;
};

// Where a section writes its year suffix (see `SuffixPlace`).
SuffixPlace suffix_place(const Style& style, Section section);
// Copies `part`'s tree into `out` and gives the copy of its root.
std::uint32_t append_tree(Rendered& out, Rendered&& part);
// The code a locale chain resolves for `requested` (the style's default, else en-US).
std::string locale_code(const Style& style, std::string_view requested);

}  // namespace lw::csl
