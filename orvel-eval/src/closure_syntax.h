// What a closure's syntax alone decides, found once per syntax tree: the
// hash of its text and the outside names its body reads. A template's
// closures are made again on every evaluation of it; walking the same body
// for its captures and reading its whole text for the hash each time would
// cost more than the rest of making them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvel-syntax/node.h"
#include "orvel-utils/hash.h"

namespace orvel::eval {

struct ClosureSyntax {
  // A name the body reads that it does not bind itself, in visiting order.
  struct Read {
    std::string name;
    bool math = false;  // read as a math identifier
  };
  utils::Hash128 text_hash;  // of the node's whole text
  // A read repeating the last one of its name is left out: it would look up
  // and capture the same binding again.
  std::vector<Read> reads;
};

// The facts of `node`, computed from it (see closure.cpp).
ClosureSyntax analyse_closure_syntax(const syntax::SyntaxNode& node);

// The same, kept per syntax record: a tree that stays loaded (a template,
// an unchanged file) has its closures analysed once. The kept entries hold
// their nodes, so no other record can take an address while it is a key.
std::shared_ptr<const ClosureSyntax> closure_syntax(const syntax::SyntaxNode& node);

}  // namespace orvel::eval
