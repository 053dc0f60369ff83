// One processor run: every citation of a bibliography at once, because
// numbering, positions and disambiguation need them together.
//
// Contract: `run` gives one rendered citation per request, in request order,
// and a rendered bibliography exactly when the bibliography's style has a
// bibliography section, listing each cited entry once (hidden items
// included) with its key. Every cited entry is numbered from the offset + 1,
// in first-citation order, or in the bibliography's order when the style
// sorts its bibliography by anything else than `citation-number`. Each item
// of a citation is an element with the entry mark of its position in the
// request; the element that writes `citation-number` carries the
// citation-number mark. Locators are compared only through their own
// equality. Entries are identified by their key; the items and styles the
// input points to must outlive the call. The run keeps no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-csl/item.h"
#include "lw-csl/locale.h"
#include "lw-csl/rendered.h"
#include "lw-csl/style.h"

namespace lw::csl {

// The engine's locator: an opaque payload and the engine's equality of two
// payloads.
struct Locator {
  const void* payload = nullptr;
  bool (*equal)(const void*, const void*) = nullptr;
};

enum class Purpose : std::uint8_t {
  None,        // the citation layout
  Prose,       // the author, a space, then the citation without the author
  Full,        // the entry's bibliography layout
  AuthorOnly,  // the names of the layout's first `names` element
  YearOnly,    // the issued year with its suffix
};

struct CitationItem {
  std::string_view key;
  const ItemData* entry = nullptr;
  std::optional<Locator> locator;
  bool hidden = false;  // renders nothing, still numbered, listed and disambiguated
  Purpose purpose = Purpose::None;
  std::uint32_t position = 0;  // the item's index in its request, for marks
};

struct CitationRequest {
  std::vector<CitationItem> items;
  const Style* style = nullptr;
  std::string locale;  // a code such as "en" or "en-US"; empty: the style's default
};

struct BibliographyRequest {
  const Style* style = nullptr;
  std::string locale;
};

struct RunInput {
  std::vector<CitationRequest> requests;
  std::uint32_t citation_number_offset = 0;
  BibliographyRequest bibliography;
  const LocaleSet* locales = nullptr;  // null: the built-in set
};

struct BibliographyItem {
  std::string key;
  // The root element's children are the item's content.
  Rendered content;
  // With `second-field-align`, the layout's first rendered child: an element
  // among `content.nodes` that the root does not reach.
  std::optional<std::uint32_t> first_field;
};

struct RenderedBibliography {
  std::vector<BibliographyItem> items;
  bool hanging_indent = false;
};

struct RunOutput {
  std::vector<Rendered> citations;
  std::optional<RenderedBibliography> bibliography;
  bool is_note_style = false;  // the bibliography style's class is "note"
};

RunOutput run(const RunInput& input);

}  // namespace lw::csl
