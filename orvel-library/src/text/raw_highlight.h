// What raw text asks of the syntax-highlighting facility: parsing themes and
// sublime-syntax definitions, the built-in theme and syntaxes, the style of
// a scope stack, finding a syntax by token and highlighting line by line.
// Raw text reaches the facility only through these calls, so the facility
// can change behind them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/text/raw_highlighting.h"
#include "support/result.h"

namespace orvel::library {

// A failure of the facility: its description and, for the reader errors
// that have one, where in the text it stopped (zero-based line and column,
// and the byte offset).
struct RawFacilityError {
  std::string message;
  struct Position {
    uint32_t line = 0, column = 0;
    uint64_t offset = 0;
  };
  std::optional<Position> position;
};

struct RawThemeData;
struct RawSyntaxData;

support::Result<std::shared_ptr<const RawThemeData>, RawFacilityError> raw_parse_theme(
    std::span<const uint8_t> bytes);
support::Result<std::shared_ptr<const RawSyntaxData>, RawFacilityError> raw_parse_syntax(
    std::string_view text);

// "Orvel Light", made once.
const std::shared_ptr<const RawThemeData>& raw_builtin_theme();
// The theme's own foreground setting.
std::optional<RawRgba> raw_theme_foreground(const RawThemeData& theme);
// The style under the theme of a stack of the engine's highlight tags
// (outermost first), each standing for its scope name ("comment.orvel").
RawPieceStyle raw_engine_style(const RawThemeData& theme, std::span<const uint8_t> tags);

// A syntax found in a set (a custom one, or the built-in set for null).
class RawFoundSyntax {
 public:
  virtual ~RawFoundSyntax() = default;
};
std::unique_ptr<RawFoundSyntax> raw_find_syntax(const RawSyntaxData* set, std::string_view token);

// Keeps its parse state from line to line.
class RawLineHighlighter {
 public:
  virtual ~RawLineHighlighter() = default;
  struct Piece {
    RawPieceStyle style;
    std::string_view text;  // inside the line handed in
  };
  // The pieces covering the line, or nothing when the facility fails on it.
  virtual std::optional<std::vector<Piece>> line(std::string_view text) = 0;
};
std::unique_ptr<RawLineHighlighter> raw_line_highlighter(const RawFoundSyntax& syntax,
                                                         const RawThemeData& theme);

}  // namespace orvel::library
