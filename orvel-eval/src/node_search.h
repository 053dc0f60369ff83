// Small searches the evaluator makes over a node's direct children, and the
// type name its error messages quote.
#pragma once

#include <string>

#include "orvel-library/foundations/value.h"
#include "orvel-syntax/node.h"

namespace orvel::eval {

inline const syntax::SyntaxNode* first_child_of(const syntax::SyntaxNode& node, syntax::SyntaxKind kind) {
  for (const auto& c : node.children())
    if (c.kind() == kind) return &c;
  return nullptr;
}

inline const syntax::SyntaxNode* last_child_of(const syntax::SyntaxNode& node, syntax::SyntaxKind kind) {
  const syntax::SyntaxNode* found = nullptr;
  for (const auto& c : node.children())
    if (c.kind() == kind) found = &c;
  return found;
}

inline const syntax::SyntaxNode* first_ident(const syntax::SyntaxNode& node) {
  return first_child_of(node, syntax::SyntaxKind::Ident);
}

// "integer", "content", ...: as the language's messages name a value's type.
inline std::string long_name(const library::Value& v) {
  return std::string(library::type_of_value(v).long_name());
}

}  // namespace orvel::eval
