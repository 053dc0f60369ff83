// An independent CSL style, parsed once and never changed: its info, the
// citation and bibliography sections with their options and sort keys, the
// inheritable name options, the embedded locales and every rendering element
// of its macros and layouts.
//
// The rendering elements live in one flat arena of `Node`s. A node's direct
// children are one contiguous index range, and a macro call names the
// macro's node, resolved while reading; so rendering walks indices and never
// looks a name up. Reading guarantees what rendering relies on: every macro
// call names a defined macro, no macro reaches itself through its calls, and
// elements nest at most `kMaxNesting` deep.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lw-csl/formatting.h"
#include "lw-csl/locale.h"
#include "lw-csl/strings.h"
#include "lw-csl/variables.h"
#include "support/result.h"

namespace lw::csl {

inline constexpr std::uint32_t kNoNode = 0xffffffff;
inline constexpr std::size_t kMaxNesting = 256;

struct Range {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

enum class NodeKind : std::uint8_t {
  Macro, Layout, Text, Number, Label, Names, Name, EtAl, Substitute, Date, DatePart,
  Group, Choose, If, ElseIf, Else
};

enum class Plural : std::uint8_t { Contextual, Always, Never };
enum class NumberForm : std::uint8_t { Numeric, Ordinal, LongOrdinal, Roman };
enum class DateParts : std::uint8_t { YearMonthDay, YearMonth, Year };
enum class Match : std::uint8_t { All, Any, None };

// Name options that a style, a section and a `name` element can each set;
// unset ones are inherited from the enclosing level.
enum class NameAnd : std::uint8_t { None, Text, Symbol };
enum class DelimiterBehavior : std::uint8_t { Contextual, AfterInvertedName, Always, Never };
enum class NameForm : std::uint8_t { Long, Short, Count };
enum class NameAsSortOrder : std::uint8_t { None, First, All };

struct NameOptions {
  std::optional<NameAnd> and_;
  std::optional<StrRef> delimiter;
  std::optional<DelimiterBehavior> delimiter_precedes_et_al, delimiter_precedes_last;
  std::optional<std::uint32_t> et_al_min, et_al_use_first;
  std::optional<std::uint32_t> et_al_subsequent_min, et_al_subsequent_use_first;
  std::optional<bool> et_al_use_last;
  std::optional<NameForm> form;
  std::optional<bool> initialize;
  std::optional<StrRef> initialize_with;
  std::optional<NameAsSortOrder> name_as_sort_order;
  std::optional<StrRef> sort_separator;
  // The delimiter between the lists of a `names` element (`names-delimiter`).
  std::optional<StrRef> names_delimiter;

  // This level's options, with the unset ones taken from `outer`.
  NameOptions inherit(const NameOptions& outer) const;
};

struct TextData {
  enum class Source : std::uint8_t { Variable, Macro, Term, Value } source = Source::Value;
  VariableId variable = kNoVariable;
  TermForm form = TermForm::Long;
  bool plural = false;
  std::uint32_t macro = kNoNode;  // the Macro node
  StrRef text;                    // the term's name or the value
};
struct NumberData {
  VariableId variable = kNoVariable;
  NumberForm form = NumberForm::Numeric;
};
struct LabelData {
  VariableId variable = kNoVariable;
  TermForm form = TermForm::Long;
  Plural plural = Plural::Contextual;
};
struct NamesData {
  Range variables;  // into Style::variable_lists()
  std::uint32_t name = kNoNode, et_al = kNoNode, label = kNoNode, substitute = kNoNode;
  bool label_before_name = false;
};
struct NamePartFormat {
  Formatting formatting;
  TextCase text_case = TextCase::None;
  StrRef prefix, suffix;
};
struct NameData {
  NameOptions options;
  NamePartFormat family, given;
};
struct EtAlData {
  StrRef term;  // "et-al" or "and others"
};
struct DateData {
  VariableId variable = kNoVariable;
  std::optional<DateForm> form;  // unset: a non-localized date with its own parts
  DateParts parts = DateParts::YearMonthDay;
};
struct MacroData {
  StrRef name;
};
struct BranchData {
  std::uint32_t condition = 0;  // into Style::conditions(); unused for Else
};

struct Node {
  NodeKind kind = NodeKind::Group;
  Formatting formatting;
  TextCase text_case = TextCase::None;
  Display display = Display::None;
  bool quotes = false;
  bool strip_periods = false;
  StrRef prefix, suffix, delimiter;
  Range children;
  std::variant<std::monostate, TextData, NumberData, LabelData, NamesData, NameData, EtAlData,
               DateData, DatePartSpec, MacroData, BranchData>
      data;
};

enum class Position : std::uint8_t {
  First = 1, Subsequent = 2, Ibid = 4, IbidWithLocator = 8, NearNote = 16
};

struct Condition {
  Match match = Match::All;
  std::optional<bool> disambiguate;
  Range is_numeric, is_uncertain_date, variable;  // into Style::variable_lists()
  Range types, locators;                          // into Style::string_lists()
  std::uint8_t positions = 0;                     // a set of `Position`s
};

struct SortKey {
  VariableId variable = kNoVariable;  // or a macro
  std::uint32_t macro = kNoNode;
  bool descending = false;
  std::optional<std::uint32_t> names_min, names_use_first;
  std::optional<bool> names_use_last;
};

enum class Collapse : std::uint8_t { None, CitationNumber, Year, YearSuffix, YearSuffixRanged };
enum class GivenNameRule : std::uint8_t {
  ByCite, AllNames, AllNamesWithInitials, PrimaryName, PrimaryNameWithInitials
};
enum class SecondFieldAlign : std::uint8_t { None, Flush, Margin };
enum class SubstituteRule : std::uint8_t { CompleteAll, CompleteEach, PartialEach, PartialFirst };

struct Citation {
  std::uint32_t layout = kNoNode;
  std::vector<SortKey> sort;
  NameOptions names;
  bool disambiguate_add_names = false;
  bool disambiguate_add_givenname = false;
  bool disambiguate_add_year_suffix = false;
  GivenNameRule givenname_rule = GivenNameRule::ByCite;
  Collapse collapse = Collapse::None;
  std::optional<StrRef> cite_group_delimiter, year_suffix_delimiter, after_collapse_delimiter;
  std::uint32_t near_note_distance = 5;
};

struct Bibliography {
  std::uint32_t layout = kNoNode;
  std::vector<SortKey> sort;
  NameOptions names;
  bool hanging_indent = false;
  SecondFieldAlign second_field_align = SecondFieldAlign::None;
  std::uint32_t line_spacing = 1;
  std::uint32_t entry_spacing = 1;
  std::optional<StrRef> subsequent_author_substitute;
  SubstituteRule subsequent_author_substitute_rule = SubstituteRule::CompleteAll;
};

enum class StyleClass : std::uint8_t { InText, Note };
enum class DemoteParticle : std::uint8_t { DisplayAndSort, SortOnly, Never };
enum class PageRangeFormat : std::uint8_t {
  None, Chicago15, Chicago16, Expanded, Minimal, MinimalTwo
};

struct StyleInfo {
  std::string title;
  std::string id;
  StyleClass style_class = StyleClass::InText;
  std::string default_locale;  // empty when the style names none
};

struct StyleOptions {
  NameOptions names;
  DemoteParticle demote_non_dropping_particle = DemoteParticle::DisplayAndSort;
  bool initialize_with_hyphen = true;
  PageRangeFormat page_range_format = PageRangeFormat::None;
};

class Style {
 public:
  const StyleInfo& info() const { return info_; }
  const StyleOptions& options() const { return options_; }
  const Citation& citation() const { return citation_; }
  const std::optional<Bibliography>& bibliography() const { return bibliography_; }
  std::span<const Locale> locales() const { return locales_; }

  const Node& node(std::uint32_t index) const { return nodes_[index]; }
  std::span<const Node> nodes() const { return nodes_; }
  std::span<const Node> children(const Node& node) const {
    return std::span<const Node>(nodes_).subspan(node.children.first, node.children.count);
  }
  // The Macro nodes in the order the style defines them.
  Range macros() const { return macros_; }
  std::optional<std::uint32_t> find_macro(std::string_view name) const;

  std::string_view str(StrRef ref) const { return pool_.get(ref); }
  std::span<const VariableId> variables(Range range) const {
    return std::span<const VariableId>(variable_lists_).subspan(range.first, range.count);
  }
  std::span<const StrRef> strings(Range range) const {
    return std::span<const StrRef>(string_lists_).subspan(range.first, range.count);
  }
  const Condition& condition(std::uint32_t index) const { return conditions_[index]; }

 private:
  friend class StyleReader;
  StyleInfo info_;
  StyleOptions options_;
  Citation citation_;
  std::optional<Bibliography> bibliography_;
  std::vector<Locale> locales_;
  std::vector<Node> nodes_;
  Range macros_;
  StringPool pool_;
  std::vector<VariableId> variable_lists_;
  std::vector<StrRef> string_lists_;
  std::vector<Condition> conditions_;
};

// Reads an independent style from its XML text. The message of a refusal is
// a sentence without position, e.g. "undefined macro `editor`".
support::Result<Style, std::string> parse_style(std::string_view xml);

}  // namespace lw::csl
