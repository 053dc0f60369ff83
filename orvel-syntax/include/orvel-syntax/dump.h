// The text form of trees, tokens and diagnostics that golden tests compare
// and orvel-syntax-dump prints. Leaves read `Kind "text"`, inner nodes
// `(Kind` with their children indented below, one node per line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvel-syntax/lexer.h"
#include "orvel-syntax/node.h"

namespace orvel::syntax {

// `text` quoted, with \n, \r, \t, \", \\ and other control bytes escaped.
std::string quote_text(std::string_view text);
// The tree of `node`, one node per line.
std::string dump_tree(const SyntaxNode& node);
// Every token of `text` lexed in `mode` (without a parser), one per line.
std::vector<SyntaxNode> lex_all(std::string_view text, LexMode mode);
std::string dump_tokens(const std::vector<SyntaxNode>& tokens);
// "error: <message>" / "warning: <message>" lines, each followed by its
// "hint: <hint>" lines, in document order.
std::string dump_diagnostics(const std::vector<SyntaxNode>& nodes);

// The tokens of `text` followed by their diagnostics.
std::string dump_lexed(std::string_view text, LexMode mode);

// Parses `text` with the entry for `mode` and prints the tree followed by
// its diagnostics.
std::string dump_parsed(std::string_view text, LexMode mode);

}  // namespace orvel::syntax
