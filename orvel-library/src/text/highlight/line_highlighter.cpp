/*
 * Turns a line into styled byte ranges: the parser reports ranges with their scope stacks, the
 * theme styles each stack, and touching ranges of equal style merge. The parser's context stack
 * carries over between calls, so lines must come in order.
 */
#include <unordered_map>

#include "internal.h"

namespace orvel::library::highlight {

struct LineHighlighter::State {
  LineParser parser;
  // The theme's cache is shared and locked; this one is the highlighter's.
  std::unordered_map<std::vector<std::uint32_t>, Style, Theme::Impl::StackHash> styles;
};

// The parser reads set_ because the parameter is already moved from; set_ is declared before
// state_, so it is ready. The parser keeps a plain pointer to the set, which set_ keeps alive.
LineHighlighter::LineHighlighter(std::shared_ptr<const SyntaxSet> set, const Syntax& syntax,
                                 std::shared_ptr<const Theme> theme)
    : set_(std::move(set)), theme_(std::move(theme)), state_(std::make_unique<State>(State{LineParser(*set_, syntax), {}})) {}

LineHighlighter::~LineHighlighter() = default;
LineHighlighter::LineHighlighter(LineHighlighter&&) noexcept = default;
LineHighlighter& LineHighlighter::operator=(LineHighlighter&&) noexcept = default;

support::Result<std::vector<Piece>, HighlightError> LineHighlighter::highlight_line(std::string_view line) {
  // Definitions are written for lines that end in a line break.
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  std::vector<Piece> pieces;
  std::vector<std::uint32_t> key;
  auto region = [&](std::size_t a, std::size_t b, std::span<const std::uint32_t> stack) {
    key.assign(stack.begin(), stack.end());
    auto it = state_->styles.find(key);
    if (it == state_->styles.end()) {
      ScopeStack s;
      s.ids_mut() = key;
      it = state_->styles.emplace(key, theme_->style_for(s)).first;
    }
    const Style& style = it->second;
    if (!pieces.empty() && pieces.back().end == a && pieces.back().style == style) {
      pieces.back().end = b;
    } else {
      pieces.push_back(Piece{style, a, b});
    }
  };
  LW_TRY_VOID(state_->parser.parse_line(text, region));
  // The appended line break leaves the last piece.
  while (!pieces.empty() && pieces.back().end > line.size()) {
    // For "ab" the parser sees three bytes: a last piece [0,3) shrinks to [0,2), while [2,3)
    // becomes empty and is dropped. An empty line yields no pieces.
    pieces.back().end = line.size();
    if (pieces.back().start >= pieces.back().end) {
      pieces.pop_back();
    } else {
      break;
    }
  }
  return pieces;
}

}  // namespace orvel::library::highlight
