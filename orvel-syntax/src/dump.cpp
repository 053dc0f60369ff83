/*
 * Turns lexer and parser results into plain text, with trees or tokens first and diagnostics after
 * them. The helpers build on each other: dump_lexed and dump_parsed run the lexer or parser, then
 * join the tree dump with the errors, warnings and hints collected from the same nodes.
 */
#include "orvel-syntax/dump.h"

#include <cstdio>

#include "orvel-syntax/parser.h"

namespace orvel::syntax {

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // The unsigned copy matters: where char is signed, bytes from 0x80 up would be negative and
    // pass the c < 0x20 test. As it is, UTF-8 text is copied unescaped.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

namespace {

// Writes no newline after a node, so the closing parenthesis follows the last child directly;
// dump_tree adds the final one.
void dump(const SyntaxNode& node, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  if (!node.is_inner()) {
    out += kind_name(node.kind());
    out += ' ';
    out += quote_text(node.text());
    return;
  }
  out += '(';
  out += kind_name(node.kind());
  for (const auto& child : node.children()) {
    out += '\n';
    dump(child, depth + 1, out);
  }
  out += ')';
}

}  // namespace

std::string dump_tree(const SyntaxNode& node) {
  std::string out;
  dump(node, 0, out);
  out += '\n';
  return out;
}

std::vector<SyntaxNode> lex_all(std::string_view text, LexMode mode) {
  Lexer lexer(text, mode);
  std::vector<SyntaxNode> tokens;
  while (true) {
    auto [kind, node] = lexer.next();
    // The End token only stops the loop and is not part of the result.
    if (kind == SyntaxKind::End) break;
    tokens.push_back(std::move(node));
  }
  return tokens;
}

std::string dump_tokens(const std::vector<SyntaxNode>& tokens) {
  std::string out;
  for (const auto& t : tokens) out += dump_tree(t);
  return out;
}

std::string dump_diagnostics(const std::vector<SyntaxNode>& nodes) {
  std::string out;
  for (const auto& node : nodes) {
    for (const auto& d : collect_diagnostics(node)) {
      out += d.severity == Severity::Error ? "error: " : "warning: ";
      out += d.message;
      out += '\n';
      for (const auto& h : d.hints) {
        out += "hint: ";
        out += h.message;
        out += '\n';
      }
    }
  }
  return out;
}

std::string dump_lexed(std::string_view text, LexMode mode) {
  auto tokens = lex_all(text, mode);
  return dump_tokens(tokens) + dump_diagnostics(tokens);
}

std::string dump_parsed(std::string_view text, LexMode mode) {
  // A mode other than Code or Math is parsed as markup.
  SyntaxNode root = mode == LexMode::Code   ? parse_code(text)
                    : mode == LexMode::Math ? parse_math(text)
                                            : parse_markup(text);
  return dump_tree(root) + dump_diagnostics({root});
}

}  // namespace orvel::syntax
