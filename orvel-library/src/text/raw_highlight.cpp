// Raw text's calls into the highlighting facility (highlight/highlighter.h).
#include "raw_highlight.h"

#include <array>

#include "highlight/highlighter.h"
#include "support/expect.h"

namespace orvel::library {

// Turns the highlighting facility's themes, syntaxes, styles and errors into raw text's own types,
// so that callers handle opaque handles and plain structs. A theme or a syntax set is parsed or
// taken from the built-ins first. From there one road styles stacks of engine tags straight from
// the theme, and the other finds a syntax by token, builds a line highlighter from it and the
// theme, and feeds that the lines in order. Handles share ownership of the facility objects
// through shared pointers; the built-in theme and the parsed engine scopes are function-local
// statics, set up on first use.
struct RawThemeData {
  std::shared_ptr<const highlight::Theme> theme;
};
struct RawSyntaxData {
  std::shared_ptr<const highlight::SyntaxSet> set;
};

namespace {

// The scope names of the engine's highlight tags, in tag order.
constexpr std::array<std::string_view, 22> kEngineScopes{
    "comment.orvel",
    "punctuation.orvel",
    "constant.character.escape.orvel",
    "markup.bold.orvel",
    "markup.italic.orvel",
    "markup.underline.link.orvel",
    "markup.raw.orvel",
    "entity.name.label.orvel",
    "markup.other.reference.orvel",
    "markup.heading.orvel",
    "punctuation.definition.list.orvel",
    "markup.list.term.orvel",
    "punctuation.definition.math.orvel",
    "keyword.operator.math.orvel",
    "punctuation.math.orvel",
    "keyword.orvel",
    "keyword.operator.orvel",
    "constant.numeric.orvel",
    "string.quoted.double.orvel",
    "entity.name.function.orvel",
    "meta.interpolation.orvel",
    "invalid.orvel",
};

// Parses the names on the first call and hands out the same array afterwards. A tag's value is its
// index here, so the order of the names must follow the tags.
const std::array<highlight::Scope, 22>& engine_scopes() {
  static const std::array<highlight::Scope, 22> scopes = [] {
    // Optionals let the array start out empty, so Scope needs no default constructor; the index
    // pack below then unwraps all 22 into the final array.
    std::array<std::optional<highlight::Scope>, 22> parsed;
    for (size_t i = 0; i < kEngineScopes.size(); ++i) {
      auto s = highlight::Scope::parse(kEngineScopes[i]);
      support::expect(s.ok(), "the engine's scope names are valid scopes");
      parsed[i] = *s;
    }
    return [&]<size_t... I>(std::index_sequence<I...>) {
      return std::array<highlight::Scope, 22>{*parsed[I]...};
    }(std::make_index_sequence<22>{});
  }();
  return scopes;
}

// Piece colours and the theme's foreground both pass through here, so a caller testing one against
// the other compares like with like.
RawRgba rgba(highlight::Color c) { return {c.r, c.g, c.b, c.a}; }

RawPieceStyle piece_style(const highlight::Style& s) {
  return {rgba(s.foreground), s.font_style.bold, s.font_style.italic, s.font_style.underline};
}

RawFacilityError facility_error(highlight::LoadError e) {
  RawFacilityError out{std::move(e.message), std::nullopt};
  if (e.position) {
    // The facility counts lines and columns from 1.
    out.position = RawFacilityError::Position{
        static_cast<uint32_t>(e.position->line ? e.position->line - 1 : 0),
        static_cast<uint32_t>(e.position->column ? e.position->column - 1 : 0),
        e.position->offset};
  }
  return out;
}

class FoundSyntax final : public RawFoundSyntax {
 public:
  FoundSyntax(std::shared_ptr<const highlight::SyntaxSet> s, const highlight::Syntax& syn)
      : set(std::move(s)), syntax(syn) {}
  // Held beside the reference because the syntax was looked up in this set, which must outlive it.
  std::shared_ptr<const highlight::SyntaxSet> set;
  const highlight::Syntax& syntax;
};

class Lines final : public RawLineHighlighter {
 public:
  Lines(const FoundSyntax& found, std::shared_ptr<const highlight::Theme> theme)
      : inner_(found.set, found.syntax, std::move(theme)) {}
  std::optional<std::vector<Piece>> line(std::string_view text) override {
    auto pieces = inner_.highlight_line(text);
    if (!pieces) return std::nullopt;
    std::vector<Piece> out;
    out.reserve(pieces->size());
    // Start and end are byte offsets into the line, end exclusive: 4 and 7 give the three bytes
    // from 4. The views borrow the caller's text, which must outlive the pieces.
    for (const highlight::Piece& p : *pieces)
      out.push_back(Piece{piece_style(p.style), text.substr(p.start, p.end - p.start)});
    return out;
  }

 private:
  highlight::LineHighlighter inner_;
};

}  // namespace

support::Result<std::shared_ptr<const RawThemeData>, RawFacilityError> raw_parse_theme(
    std::span<const uint8_t> bytes) {
  auto theme = highlight::parse_theme(bytes);
  if (!theme) return support::err(facility_error(std::move(theme).error()));
  return std::shared_ptr<const RawThemeData>(std::make_shared<RawThemeData>(RawThemeData{*theme}));
}

support::Result<std::shared_ptr<const RawSyntaxData>, RawFacilityError> raw_parse_syntax(
    std::string_view text) {
  highlight::DefinitionSource source{"", text};
  auto set = highlight::load_syntax_set(std::span<const highlight::DefinitionSource>(&source, 1));
  if (!set) return support::err(facility_error(std::move(set).error()));
  return std::shared_ptr<const RawSyntaxData>(std::make_shared<RawSyntaxData>(RawSyntaxData{*set}));
}

const std::shared_ptr<const RawThemeData>& raw_builtin_theme() {
  static const std::shared_ptr<const RawThemeData> theme =
      std::make_shared<RawThemeData>(RawThemeData{highlight::builtin_theme()});
  return theme;
}

std::optional<RawRgba> raw_theme_foreground(const RawThemeData& theme) {
  if (auto fg = theme.theme->foreground()) return rgba(*fg);
  return std::nullopt;
}

// Each tag indexes the scope table unchecked, so it must be below 22. An empty span asks for the
// style of an empty stack.
RawPieceStyle raw_engine_style(const RawThemeData& theme, std::span<const uint8_t> tags) {
  highlight::ScopeStack stack;
  const auto& scopes = engine_scopes();
  for (uint8_t t : tags) stack.push(scopes[t]);
  return piece_style(theme.theme->style_for(stack));
}

std::unique_ptr<RawFoundSyntax> raw_find_syntax(const RawSyntaxData* set, std::string_view token) {
  const std::shared_ptr<const highlight::SyntaxSet>& s =
      set ? set->set : highlight::builtin_syntax_set();
  const highlight::Syntax* found = s->find_syntax_by_token(token);
  // Null tells the caller to try its next set, or to fall back to plain lines.
  if (!found) return nullptr;
  return std::make_unique<FoundSyntax>(s, *found);
}

std::unique_ptr<RawLineHighlighter> raw_line_highlighter(const RawFoundSyntax& syntax,
                                                         const RawThemeData& theme) {
  // The cast is unchecked: it relies on the syntax having come from raw_find_syntax, which makes a
  // FoundSyntax.
  return std::make_unique<Lines>(static_cast<const FoundSyntax&>(syntax), theme.theme);
}

}  // namespace orvel::library
