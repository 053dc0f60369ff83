/*
 * Maps variable names to small ids and back to their name and kind. One constant table holds
 * everything, and an id is simply a row's position in it. Callers look a name up once with a
 * binary search, then use the id to index the table directly. The table's order therefore carries
 * both the search and the ids, and there is no other state.
 */
#include "lw-csl/variables.h"

#include <algorithm>
#include <array>

#include "support/expect.h"

namespace lw::csl {
namespace {

using K = VariableKind;

// Sorted by name (byte order) so that lookup is a binary search.
constexpr VariableInfo kVariables[] = {
    {"DOI", K::Standard},
    {"ISBN", K::Standard},
    {"ISSN", K::Standard},
    {"PMCID", K::Standard},
    {"PMID", K::Standard},
    {"URL", K::Standard},
    {"abstract", K::Standard},
    {"accessed", K::Date},
    {"annote", K::Standard},
    {"archive", K::Standard},
    {"archive-place", K::Standard},
    {"archive_collection", K::Standard},
    {"archive_location", K::Standard},
    {"author", K::Name},
    {"authority", K::Standard},
    {"available-date", K::Date},
    {"call-number", K::Standard},
    {"chair", K::Name},
    {"chapter-number", K::Number},
    {"citation-key", K::Standard},
    {"citation-label", K::Standard},
    {"citation-number", K::Number},
    {"collection-editor", K::Name},
    {"collection-number", K::Number},
    {"collection-title", K::Standard},
    {"compiler", K::Name},
    {"composer", K::Name},
    {"container-author", K::Name},
    {"container-title", K::Standard},
    {"container-title-short", K::Standard},
    {"contributor", K::Name},
    {"curator", K::Name},
    {"dimensions", K::Standard},
    {"director", K::Name},
    {"division", K::Standard},
    {"edition", K::Number},
    {"editor", K::Name},
    {"editor-translator", K::Name},
    {"editorial-director", K::Name},
    {"event", K::Standard},
    {"event-date", K::Date},
    {"event-place", K::Standard},
    {"event-title", K::Standard},
    {"executive-producer", K::Name},
    {"first-reference-note-number", K::Number},
    {"genre", K::Standard},
    {"guest", K::Name},
    {"host", K::Name},
    {"illustrator", K::Name},
    {"interviewer", K::Name},
    {"issue", K::Number},
    {"issued", K::Date},
    {"jurisdiction", K::Standard},
    {"keyword", K::Standard},
    {"language", K::Standard},
    {"license", K::Standard},
    {"locator", K::Number},
    {"medium", K::Standard},
    {"narrator", K::Name},
    {"note", K::Standard},
    {"number", K::Number},
    {"number-of-pages", K::Number},
    {"number-of-volumes", K::Number},
    {"organizer", K::Name},
    {"original-author", K::Name},
    {"original-date", K::Date},
    {"original-publisher", K::Standard},
    {"original-publisher-place", K::Standard},
    {"original-title", K::Standard},
    {"page", K::Number},
    {"page-first", K::Number},
    {"part-number", K::Number},
    {"part-title", K::Standard},
    {"performer", K::Name},
    {"printing-number", K::Number},
    {"producer", K::Name},
    {"publisher", K::Standard},
    {"publisher-place", K::Standard},
    {"recipient", K::Name},
    {"references", K::Standard},
    {"reviewed-author", K::Name},
    {"reviewed-genre", K::Standard},
    {"reviewed-title", K::Standard},
    {"scale", K::Standard},
    {"script-writer", K::Name},
    {"section", K::Standard},
    {"series-creator", K::Name},
    {"source", K::Standard},
    {"status", K::Standard},
    {"submitted", K::Date},
    {"supplement-number", K::Number},
    {"title", K::Standard},
    {"title-short", K::Standard},
    {"translator", K::Name},
    {"version", K::Standard},
    {"volume", K::Number},
    {"volume-title", K::Standard},
    {"volume-title-short", K::Standard},
    {"year-suffix", K::Standard},
};

}  // namespace

// Matching is exact and case-sensitive: "DOI" is found, "doi" is not. A new row must go in at its
// byte-order place, where capitals precede small letters and '-' precedes '_', as in
// "archive-place" before "archive_collection". A misplaced row can make the search miss names that
// are present.
std::optional<VariableId> find_variable(std::string_view name) {
  auto it = std::lower_bound(std::begin(kVariables), std::end(kVariables), name,
                             [](const VariableInfo& v, std::string_view n) { return v.name < n; });
  // lower_bound gives the first name not below the one sought, which need not be equal to it:
  // "issu" lands on "issue" and is refused here. The end test must come first, since a name past
  // "year-suffix" leaves nothing to dereference.
  if (it == std::end(kVariables) || it->name != name) return std::nullopt;
  // Adding or removing a row shifts the ids of the rows after it, so an id should not be stored
  // anywhere that outlasts the build.
  return static_cast<VariableId>(it - std::begin(kVariables));
}

// The reference is to a constant with static storage, so it can be kept for as long as the program
// runs.
const VariableInfo& variable_info(VariableId id) {
  support::expect(id < std::size(kVariables), "a variable id comes from the table");
  return kVariables[id];
}

// Valid ids run from 0 up to one less than this count.
std::size_t variable_count() { return std::size(kVariables); }

}  // namespace lw::csl
