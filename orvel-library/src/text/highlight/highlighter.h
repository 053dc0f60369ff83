// Syntax highlighting of code: sublime-syntax definitions, TextMate themes and
// a stateful line highlighter.
//
// A `SyntaxSet` holds linked syntax definitions; it is made from definition
// texts (`load_syntax_set`) or is the built-in set (`builtin_syntax_set`,
// loaded once on first use). `find_syntax_by_token` finds a syntax by a
// language token: first the syntaxes whose file extensions hold the token
// (ASCII letters compared without case), the one defined last winning; then
// the syntax whose name equals the token without ASCII case, again the last.
// A `Theme` is parsed from the bytes of a tmTheme property list
// (`parse_theme`) or is the built-in "Orvel Light" (`builtin_theme`);
// `Theme::style_for` gives the style of a stack of scope names (TextMate
// scoring, each attribute from its best rule) and caches it per stack.
// A `LineHighlighter` keeps its parse state from line to line: hand it each
// line without its line break, in order, and it returns the (style, byte
// range) pieces covering the line, or a failure for that line (the state is
// then as it was before the line).
//
// Failures are values: `LoadError` holds the facility's description
// ("Context 'main' is missing", "Invalid YAML file syntax: ...", ...) and,
// for YAML syntax errors and malformed theme XML, the position in the text.
//
// Concurrency: sets and themes are immutable once made (the theme's style
// cache is internally synchronised) and may be shared between threads; a
// `LineHighlighter` belongs to one thread. The built-in set and theme are
// made exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orvel::library::highlight {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

struct Style {
  Color foreground;                          // the theme's foreground, else black
  Color background{255, 255, 255, 255};      // the theme's background, else white
  FontStyle font_style;
  friend bool operator==(const Style&, const Style&) = default;
};

// Where in a text a failure was found: a byte offset, and the line and
// column (both counted from 1; the column in characters).
struct ErrorPosition {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const ErrorPosition&, const ErrorPosition&) = default;
};

struct LoadError {
  std::string message;                   // the facility's description
  std::optional<ErrorPosition> position;
  std::string file_name;                 // the definition's file name, when it had one
};

// One scope name ("string.quoted.double.json"), interned: copies are cheap
// and equal names are equal scopes.
class Scope {
 public:
  // Fails "Invalid scope: NAME" for an empty name, an empty atom ("a..b")
  // or a name holding white space.
  static support::Result<Scope, std::string> parse(std::string_view name);
  std::string_view name() const;
  std::uint32_t id() const { return id_; }
  friend bool operator==(Scope, Scope) = default;

 private:
  explicit Scope(std::uint32_t id) : id_(id) {}
  friend class ScopeStack;
  std::uint32_t id_ = 0;
};

// A stack of scopes, outermost first.
class ScopeStack {
 public:
  void push(Scope scope) { scopes_.push_back(scope.id_); }
  void pop() {
    if (!scopes_.empty()) scopes_.pop_back();
  }
  std::size_t size() const { return scopes_.size(); }
  bool empty() const { return scopes_.empty(); }
  Scope operator[](std::size_t i) const { return Scope(scopes_[i]); }
  std::span<const std::uint32_t> ids() const { return scopes_; }
  std::vector<std::uint32_t>& ids_mut() { return scopes_; }
  friend bool operator==(const ScopeStack&, const ScopeStack&) = default;

 private:
  std::vector<std::uint32_t> scopes_;
};

class Syntax {
 public:
  struct Data;
  explicit Syntax(std::unique_ptr<Data> data);
  ~Syntax();
  Syntax(const Syntax&) = delete;
  Syntax& operator=(const Syntax&) = delete;

  std::string_view name() const;
  std::span<const std::string> file_extensions() const;
  std::string_view scope_name() const;  // the definition's top-level scope
  const Data& data() const { return *data_; }

 private:
  std::unique_ptr<Data> data_;
};

class SyntaxSet {
 public:
  struct Impl;
  explicit SyntaxSet(std::unique_ptr<Impl> impl);
  ~SyntaxSet();
  SyntaxSet(const SyntaxSet&) = delete;
  SyntaxSet& operator=(const SyntaxSet&) = delete;

  std::span<const std::unique_ptr<Syntax>> syntaxes() const;
  const Syntax* find_syntax_by_token(std::string_view token) const;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One definition to load: its text and, for error messages, its file name
// (may be empty).
struct DefinitionSource {
  std::string_view file_name;
  std::string_view text;
};

// Parses, compiles (every pattern, at once) and links the definitions into
// one set; the first failing definition gives the error.
support::Result<std::shared_ptr<const SyntaxSet>, LoadError> load_syntax_set(
    std::span<const DefinitionSource> sources);

// "Plain Text" (txt), JSON, Diff, Shell, Python, C and JavaScript.
const std::shared_ptr<const SyntaxSet>& builtin_syntax_set();

class Theme {
 public:
  struct Impl;
  explicit Theme(std::unique_ptr<Impl> impl);
  ~Theme();
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  const std::optional<std::string>& name() const;
  const std::optional<std::string>& author() const;
  std::optional<Color> foreground() const;  // the theme's own setting
  std::optional<Color> background() const;
  Style style_for(const ScopeStack& stack) const;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

support::Result<std::shared_ptr<const Theme>, LoadError> parse_theme(std::span<const std::uint8_t> bytes);

// "Orvel Light": no settings, 27 rules.
const std::shared_ptr<const Theme>& builtin_theme();

// A run of one line with one style: bytes [start, end) of the line.
struct Piece {
  Style style;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

struct HighlightError {
  std::string message;
};

class LineHighlighter {
 public:
  // `syntax` must belong to `set`.
  LineHighlighter(std::shared_ptr<const SyntaxSet> set, const Syntax& syntax, std::shared_ptr<const Theme> theme);
  ~LineHighlighter();
  LineHighlighter(LineHighlighter&&) noexcept;
  LineHighlighter& operator=(LineHighlighter&&) noexcept;

  // `line` is one line without its line break.
  support::Result<std::vector<Piece>, HighlightError> highlight_line(std::string_view line);

  struct State;

 private:
  std::shared_ptr<const SyntaxSet> set_;
  std::shared_ptr<const Theme> theme_;
  std::unique_ptr<State> state_;
};

}  // namespace orvel::library::highlight
