// Rendering one item through a style's citation or bibliography layout into
// a `Rendered` tree, with the locale chain the run resolved.
//
// Contract: rendering reads the style, the item and the state only, and
// always gives a tree (an item without the variables a style asks for
// renders what remains, possibly nothing). Output size is bounded by the
// style's size times the item's: every element renders each variable at
// most once per visit, and macro expansion is acyclic (checked at load) and
// capped in depth.
#pragma once

#include "lw-csl/item.h"
#include "lw-csl/locale.h"
#include "lw-csl/rendered.h"
#include "lw-csl/style.h"

namespace lw::csl {

enum class Section : std::uint8_t { Citation, Bibliography };

// The bibliography section of a style without one renders an empty tree.
Rendered render_item(const Style& style, Section section, const ItemData& item,
                     const ItemState& state, const LocaleChain& locale);

// A person name as a rendering wrote it (for name disambiguation).
struct RenderedName {
  const Name* name = nullptr;  // into the item's name lists
  bool primary = false;        // the first name of its list
  bool author = false;         // written by the first names element that renders
  std::string text;
};

// What a run asks of one rendering beyond the whole layout.
struct RenderOptions {
  // `FirstOnly`: only what the first `names` element that renders gives,
  // without the layout's affixes (an author alone); `SuppressFirst`: the
  // layout with that element left out.
  enum class Names : std::uint8_t { All, FirstOnly, SuppressFirst } names = Names::All;
  // Receives every person name written, in order; may be null.
  std::vector<RenderedName>* names_out = nullptr;
  // Replaces what the first names element writes (its affixes stay): the
  // whole list, or each of its first `count` names.
  struct AuthorSubstitute {
    std::string_view text;
    bool whole = false;
    std::size_t count = 0;
  };
  std::optional<AuthorSubstitute> substitute;
  // A bibliography entry's first rendered layout child is one element (the
  // first field of `second-field-align`).
  bool wrap_first_field = false;
};
Rendered render_item(const Style& style, Section section, const ItemData& item,
                     const ItemState& state, const LocaleChain& locale, const RenderOptions& options);

// The text a macro sort key compares: the macro rendered with names in sort
// order (the key's `names-min`, `names-use-first` and `names-use-last` in
// place of et-al), dates as fixed-width digits of the parts it shows and
// numbers as fixed-width integers, so that collating the texts orders them.
std::string render_sort_macro(const Style& style, Section section, const SortKey& key,
                              const ItemData& item, const ItemState& state, const LocaleChain& locale);

// The fixed-width digits by which dates sort: year (before Christ lower),
// month (seasons as none) and day, each part present or zero.
std::string date_sort_digits(const DatePoint& point, bool month = true, bool day = true);

// CSL's citation label: letters of up to four family names (of the title
// without names) and the year's last two digits ("Knut84", "LiMo19",
// "IvPS18", "ABCD20", "Annu00").
std::string citation_label(const ItemData& item);

}  // namespace lw::csl
