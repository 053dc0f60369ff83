// The facility's inner data: compiled patterns, linked contexts, theme rules
// and the scope-level line parser the highlighter and the syntax tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "highlighter.h"

namespace orvel::library::highlight {

using ScopeIds = std::vector<std::uint32_t>;

// The interned text of a scope id.
std::string_view scope_name_of(std::uint32_t id);

// Splits a space-separated list of scope names ("meta.a string.b").
support::Result<ScopeIds, std::string> parse_scope_list(std::string_view text);

// ---- Patterns

// One compiled Oniguruma pattern (Ruby syntax, UTF-8).
class Pattern {
 public:
  // Fails with Oniguruma's message.
  // `id` indexes the searches a parser keeps; the patterns of one set are
  // numbered from 0.
  static support::Result<std::shared_ptr<const Pattern>, std::string> compile(std::string_view source,
                                                                              std::uint32_t id);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  const std::string& source() const { return source_; }
  // The Oniguruma regex_t; kept opaque so that this header does not bring
  // Oniguruma's names next to those of the C library's regex.h.
  void* raw() const { return regex_; }
  int group_count() const { return groups_; }
  // \G depends on where a search starts, so its results cannot be reused
  // for a later start.
  bool anchored_at_search_start() const { return uses_search_start_; }
  std::uint32_t id() const { return id_; }

 private:
  Pattern() = default;
  std::string source_;
  void* regex_ = nullptr;
  int groups_ = 0;
  bool uses_search_start_ = false;
  std::uint32_t id_ = 0;
};

// The highest group number \N a pattern names outside character classes
// (0 when none).
int highest_backreference(std::string_view source);

// Replaces each \N (N in 1..9) by the escaped text of group N.
std::string substitute_backreferences(std::string_view source, std::span<const std::string> groups);

// ---- Syntax definitions

struct Context;

struct ContextRef {
  enum class Kind { Named, Inline, ByScope, File };
  Kind kind = Kind::Named;
  std::string name;          // context name, scope, or syntax name
  std::string sub_context;   // "#name" of a by-scope reference
  const Context* inline_context = nullptr;
  const Context* resolved = nullptr;
};

struct Captures {
  std::vector<std::pair<int, ScopeIds>> groups;  // ascending group numbers
};

struct MatchRule {
  enum class Op { None, Push, Set, Pop, Embed };
  std::shared_ptr<const Pattern> pattern;
  // Pop and escape patterns whose \N name the push's groups are compiled
  // again per push with the groups' text.
  bool pattern_has_backrefs = false;
  std::string pattern_source;  // as written, \N and all
  ScopeIds scope;
  Captures captures;
  Op op = Op::None;
  int pop_count = 1;
  std::vector<ContextRef> targets;
  const Context* with_prototype = nullptr;
  // Embed.
  std::shared_ptr<const Pattern> escape;
  bool escape_has_backrefs = false;
  std::string escape_source;
  ScopeIds embed_scope;
  Captures escape_captures;
};

struct ContextItem {
  std::unique_ptr<MatchRule> rule;   // a match, or
  std::optional<ContextRef> include; // an include
};

struct Context {
  std::string name;
  ScopeIds meta_scope;
  ScopeIds meta_content_scope;
  bool include_prototype = true;
  int clear_scopes = 0;  // -1 clears all
  std::vector<ContextItem> items;
  // After linking: the prototype's rules, then the items with includes
  // expanded, in order.
  std::vector<const MatchRule*> flat;
  bool has_backref_rules = false;
};

}  // namespace orvel::library::highlight

struct orvel::library::highlight::Syntax::Data {
  std::string name;
  std::vector<std::string> file_extensions;
  std::uint32_t scope = 0;
  std::string scope_name;
  bool hidden = false;
  std::shared_ptr<const Pattern> first_line_match;
  std::deque<Context> contexts;  // named and anonymous, stable addresses
  std::unordered_map<std::string, Context*> named;
  const Context* main = nullptr;
  const Context* prototype = nullptr;
};

struct orvel::library::highlight::SyntaxSet::Impl {
  std::vector<std::unique_ptr<Syntax>> syntaxes;
  Context empty;  // what an unresolved reference pushes: matches nothing
  std::uint32_t pattern_count = 0;  // ids 0 .. pattern_count - 1 are the set's
};

namespace orvel::library::highlight {

// Parses one definition into syntax data (not yet linked).
// Its patterns are numbered from `next_pattern_id` on, which it advances.
support::Result<std::unique_ptr<Syntax::Data>, LoadError> parse_definition(std::string_view text,
                                                                          std::string_view file_name,
                                                                          std::uint32_t& next_pattern_id);

// ---- Selectors and themes

// A path of scopes ("source.json string"), with optional exclusions
// ("a - b - c").
struct SelectorPath {
  std::vector<std::string> scopes;
};
struct Selector {
  SelectorPath path;
  std::vector<SelectorPath> excluded;
};
struct SelectorList {
  std::vector<Selector> selectors;
};

support::Result<SelectorList, std::string> parse_selector_list(std::string_view text);
// The score of the best selector of the list that matches the stack
// (deeper and longer matches score higher), or none.
std::optional<double> match_selector_list(const SelectorList& list, std::span<const std::uint32_t> stack);

struct ThemeRule {
  SelectorList selectors;
  std::optional<Color> foreground;
  std::optional<Color> background;
  std::optional<FontStyle> font_style;
};

}  // namespace orvel::library::highlight

struct orvel::library::highlight::Theme::Impl {
  std::optional<std::string> name;
  std::optional<std::string> author;
  std::optional<Color> foreground;
  std::optional<Color> background;
  std::vector<ThemeRule> rules;

  struct StackHash {
    std::size_t operator()(const std::vector<std::uint32_t>& v) const;
  };
  mutable std::shared_mutex cache_mutex;
  mutable std::unordered_map<std::vector<std::uint32_t>, Style, StackHash> cache;
};

namespace orvel::library::highlight {

Style compute_style(const Theme::Impl& theme, std::span<const std::uint32_t> stack);

// ---- The scope-level parser

// Parses lines of one syntax, keeping its context stack between lines.
class LineParser {
 public:
  LineParser(const SyntaxSet& set, const Syntax& syntax);
  ~LineParser();
  LineParser(LineParser&&) noexcept;
  LineParser& operator=(LineParser&&) noexcept;

  // `line` includes its line break. Calls `region(start, end, stack)` for
  // consecutive byte ranges covering the line; the stack is outermost first.
  // On failure the parser's state is as before the line, and the regions
  // already reported for it are to be dropped.
  using RegionFn = std::function<void(std::size_t, std::size_t, std::span<const std::uint32_t>)>;
  support::Result<void, HighlightError> parse_line(std::string_view line, const RegionFn& region);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- Syntax tests

// Runs a syntax test file (first line "<comment> SYNTAX TEST \"<file>\"";
// assertion lines "<comment> ^^^ selector" and "<comment> <- selector")
// against the syntax of the set that the file names; returns one text per
// failed assertion (or a single text when the file cannot be run).
std::vector<std::string> run_syntax_test(const SyntaxSet& set, std::string_view test_text);

}  // namespace orvel::library::highlight
