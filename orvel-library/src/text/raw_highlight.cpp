// The stand-in for the highlighting facility: no theme or definition can be
// read, the built-in theme has no rules and the built-in set knows only
// plain text, so every line highlights as one piece in the default style.
#include "raw_highlight.h"

#include "lw-text/case_folding.h"

namespace orvel::library {

struct RawThemeData {};
struct RawSyntaxData {};

namespace {

class PlainSyntax final : public RawFoundSyntax {};

class WholeLine final : public RawLineHighlighter {
 public:
  std::optional<std::vector<Piece>> line(std::string_view text) override {
    return std::vector<Piece>{Piece{RawPieceStyle{}, text}};
  }
};

}  // namespace

support::Result<std::shared_ptr<const RawThemeData>, RawFacilityError> raw_parse_theme(
    std::span<const uint8_t>) {
  return support::err(RawFacilityError{"theme files cannot be read yet", std::nullopt});
}

support::Result<std::shared_ptr<const RawSyntaxData>, RawFacilityError> raw_parse_syntax(
    std::string_view) {
  return support::err(RawFacilityError{"syntax definitions cannot be read yet", std::nullopt});
}

const std::shared_ptr<const RawThemeData>& raw_builtin_theme() {
  static const std::shared_ptr<const RawThemeData> theme = std::make_shared<RawThemeData>();
  return theme;
}

std::optional<RawRgba> raw_theme_foreground(const RawThemeData&) { return std::nullopt; }

RawPieceStyle raw_engine_style(const RawThemeData&, std::span<const uint8_t>) {
  return RawPieceStyle{};
}

std::unique_ptr<RawFoundSyntax> raw_find_syntax(const RawSyntaxData* set, std::string_view token) {
  if (set) return nullptr;
  if (token == "txt" || lw::text::to_lower(token) == "plain text") return std::make_unique<PlainSyntax>();
  return nullptr;
}

std::unique_ptr<RawLineHighlighter> raw_line_highlighter(const RawFoundSyntax&,
                                                         const RawThemeData&) {
  return std::make_unique<WholeLine>();
}

}  // namespace orvel::library
