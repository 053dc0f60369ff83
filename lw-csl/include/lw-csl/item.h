// An entry as the processor reads it: its CSL type and the values of its
// variables (texts, names and dates), plus the state that a citation run
// gives each item (citation number, year suffix, position, disambiguation
// level, locator). The bibliography's entries are converted into this form;
// the processor never sees where they came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lw-csl/variables.h"

namespace lw::csl {

// A standard variable's text may hold runs whose case no `text-case` may
// change (a title's "{DNA}"): each run lies between these two control
// characters, which `RichText::with_marks` drops from an entry's own text.
inline constexpr char kKeepCaseOpen = '\x0e';
inline constexpr char kKeepCaseClose = '\x0f';

struct Name {
  std::string family, given, non_dropping_particle, dropping_particle, suffix;
  std::string literal;  // an institution or a name to be written as given
  bool is_literal() const { return !literal.empty(); }
};

struct DatePoint {
  std::int32_t year = 0;  // below 1: years BC (0 is 1 BC)
  std::uint8_t month = 0;  // 0: none; 13 to 16: the seasons
  std::uint8_t day = 0;
};

struct Date {
  DatePoint start;
  std::optional<DatePoint> end;  // a range
  bool approximate = false;
  std::string literal;  // a date that is only text
};

class ItemData {
 public:
  std::string type = "article-journal";

  void set(std::string_view variable, std::string value);
  void set_names(std::string_view variable, std::vector<Name> names);
  void set_date(std::string_view variable, Date date);

  const std::string* text(VariableId v) const;
  const std::vector<Name>* names(VariableId v) const;
  const Date* date(VariableId v) const;

 private:
  std::vector<std::pair<VariableId, std::string>> texts_;
  std::vector<std::pair<VariableId, std::vector<Name>>> names_;
  std::vector<std::pair<VariableId, Date>> dates_;
};

enum class CitePosition : std::uint8_t { First, Subsequent, Ibid, IbidWithLocator };

struct ItemState {
  std::uint32_t citation_number = 0;  // 0: not numbered
  std::string year_suffix;
  CitePosition position = CitePosition::First;
  std::uint32_t names_added = 0;       // names shown beyond et-al-use-first
  bool given_names_expanded = false;
  bool disambiguate = false;           // `disambiguate="true"` conditions match
  bool has_locator = false;
  std::uint32_t item_position = 0;     // the item's index in its citation
  // The previous cite of the entry lies at most the style's near-note
  // distance back (never for a first cite).
  bool near_note = false;
  // The style renders no `year-suffix` text in this section, so the suffix
  // follows the first year that a date writes.
  bool year_suffix_after_date = false;
  // Names of this item that disambiguation expanded: 1 adds initials (the
  // full given name when the style sets no initials), 2 the full given name.
  // `given_names_expanded` expands every name fully.
  std::vector<std::pair<const Name*, std::uint8_t>> expanded_names;
};

}  // namespace lw::csl
