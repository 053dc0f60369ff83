// Links between notes ([[target|label]]), whole-word mentions of a note's
// names in a text, and the rewriting of links when a note's title changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"

namespace lw::store {

struct WikiLink {
  std::string target;                // trimmed, never empty
  std::optional<std::string> label;  // trimmed, never empty when present
};

// The links of `text` in the order they stand: "[[" up to the first "]]"
// after it, whose inside holds neither "[[" nor a line feed; target and label
// split at the first "|". Never fails.
std::vector<WikiLink> find_wiki_links(std::string_view text);

// How often `title` stands in `text` as a whole word, both sides fully
// lower-cased; mentions never overlap.
std::uint64_t count_title_mentions(std::string_view text, std::string_view title);

// The text fully lower-cased, as scalar values: the form in which mentions are
// counted, so that a text searched for many titles is lowered once.
std::u32string lowered_scalars(std::string_view s);
// How often any of a note's names (already made by `lowered_scalars`) stands
// in `text` as a whole word. Mentions never overlap: where names overlap
// ("Captain Morrow" and "Morrow"), the longest one starting first counts, once.
std::uint64_t count_name_mentions(const std::u32string& text,
                                  const std::vector<std::u32string>& names);

// Rewrites, in the text nodes under `node`, every link whose target is
// `old_title` (without regard to case, right after "[[" and right before "|"
// or "]") to `new_title`; returns how many links it rewrote.
std::uint64_t rewrite_links(nlohmann::json& node, std::string_view old_title,
                            std::string_view new_title);

}  // namespace lw::store
