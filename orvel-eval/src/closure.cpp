// Closures: the record behind a user function, the capture analysis that
// copies the variables a body reads at the moment the closure is made, and
// the closure expression itself.
#include "closure.h"

#include <string>

#include "orvel-library/foundations/capture_binding.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/hash.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

namespace {

// The fallback to the none expression means callers can dereference the node without a test.
Expression first_expr_of(const SyntaxNode& node) {
  for (const auto& c : node.children())
    if (auto e = syntax::cast_expr(c)) return *e;
  return syntax::none_expr();
}

// The state of one capture analysis, which finds the names a body reads
// from outside. The internal scopes hold the names the visited code binds
// itself; they shadow the outer scopes.
class CapturesVisitor {
 public:
  void visit(const SyntaxNode& node);
  std::vector<ClosureSyntax::Read> take() { return std::move(reads_); }

 private:
  void enter() { internal_.emplace_back(); }
  void exit() {
    support::expect(!internal_.empty(), "no pushed scope");
    internal_.pop_back();
  }
  // Code visited outside any block or closure has no scope yet, so the first binding opens one.
  void bind(const SyntaxNode& ident) {
    if (internal_.empty()) enter();
    internal_.back().push_back(syntax::node_text(ident));
  }
  void bind_pattern(const syntax::Pattern& p) {
    for (const SyntaxNode* ident : syntax::pattern_bindings(p)) bind(*ident);
  }
  bool bound_internally(std::string_view name) const {
    for (auto it = internal_.rbegin(); it != internal_.rend(); ++it)
      for (std::string_view n : *it)
        if (n == name) return true;
    return false;
  }
  void capture(const SyntaxNode& ident, bool math);
  void visit_closure(const SyntaxNode& node);
  void visit_let(const SyntaxNode& node);
  void visit_for(const SyntaxNode& node);
  void visit_import(const SyntaxNode& node);
  void visit_children(const SyntaxNode& node) {
    for (const auto& c : node.children()) visit(c);
  }

  // The names are views into the syntax text, so the tree must outlive the visitor; `reads_` owns
  // its strings because they are handed out by take().
  std::vector<std::vector<std::string_view>> internal_;
  std::vector<ClosureSyntax::Read> reads_;
};

void CapturesVisitor::capture(const SyntaxNode& ident, bool math) {
  std::string_view name = syntax::node_text(ident);
  if (bound_internally(name)) return;
  // Compares with the latest read of the same name only. Reads of x in code, code, math and code
  // give three entries: the second is dropped, while each change of mode adds one, since the two
  // modes are looked up differently.
  for (auto it = reads_.rbegin(); it != reads_.rend(); ++it)
    if (it->name == name) {
      if (it->math == math) return;
      break;
    }
  reads_.push_back({std::string(name), math});
}

void CapturesVisitor::visit_closure(const SyntaxNode& node) {
  const SyntaxNode* params = first_child_of(node, SyntaxKind::Params);
  // Defaults are evaluated where the closure is made, so they cannot see
  // the parameters.
  if (params)
    for (const auto& p : params->children())
      if (p.kind() == SyntaxKind::Named) visit(*syntax::last_child_expr(p).node);
  // The scope covers the closure's own name, its parameters and its body. Binding the name keeps a
  // recursive call from being recorded as a read from outside.
  enter();
  if (!node.children().empty() && node.children().front().kind() == SyntaxKind::Ident)
    bind(node.children().front());
  if (params) {
    for (const auto& p : params->children()) {
      if (p.kind() == SyntaxKind::Named || p.kind() == SyntaxKind::Spread) {
        if (const SyntaxNode* ident = first_ident(p)) bind(*ident);
      } else if (auto pattern = syntax::cast_pattern(p)) {
        bind_pattern(*pattern);
      }
    }
  }
  // Must follow the parameter bindings, or each use of a parameter in the body would count as a
  // capture.
  visit(*syntax::last_child_expr(node).node);
  exit();
}

void CapturesVisitor::visit_let(const SyntaxNode& node) {
  // The initializer is visited before the names are bound, so `let x = x + 1` records a read of
  // the outer x.
  if (auto init = syntax::let_binding_init(node)) visit(*init->node);
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::Closure) {
      // Binds the function's name in the scope around the closure, so that later code there finds
      // it; visit_closure binds it separately for the body.
      if (!c.children().empty() && c.children().front().kind() == SyntaxKind::Ident)
        bind(c.children().front());
      return;
    }
    if (auto pattern = syntax::cast_pattern(c)) {
      bind_pattern(*pattern);
      return;
    }
  }
}

void CapturesVisitor::visit_for(const SyntaxNode& node) {
  // The iterable is the first expression after `in`. It is visited before the loop's scope opens,
  // so in `for x in x { .. }` the second x is a read from outside.
  bool after_in = false;
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::In) {
      after_in = true;
    } else if (after_in && syntax::cast_expr(c)) {
      visit(c);
      break;
    }
  }
  enter();
  for (const auto& c : node.children())
    if (auto pattern = syntax::cast_pattern(c)) {
      bind_pattern(*pattern);
      break;
    }
  visit(*syntax::last_child_expr(node).node);
  exit();
}

void CapturesVisitor::visit_import(const SyntaxNode& node) {
  visit(*syntax::first_child_expr(node).node);
  const SyntaxNode* items = first_child_of(node, SyntaxKind::ImportItems);
  // Without an item list no name is bound, so later uses of imported names are recorded as reads;
  // captures_of passes over those it cannot find.
  if (!items) return;
  for (const auto& item : items->children()) {
    if (item.kind() != SyntaxKind::ImportItemPath && item.kind() != SyntaxKind::RenamedImportItem)
      continue;
    // The last identifier is the one that becomes visible: `a.b` binds b, and `a as c` binds c.
    const SyntaxNode* last = nullptr;
    for (const auto& c : item.children())
      if (c.kind() == SyntaxKind::Ident) last = &c;
    if (last) bind(*last);
  }
}

void CapturesVisitor::visit(const SyntaxNode& node) {
  auto e = syntax::cast_expr(node);
  if (e) {
    switch (e->variant) {
      case Expr::Ident:
        return capture(node, false);
      case Expr::MathIdent:
        return capture(node, true);
      case Expr::MathFieldAccess:
        // Descends through nested accesses to the leftmost identifier and stops there, so `a.b.c`
        // reads only a; field names are not variables.
        for (const auto& c : node.children())
          if (c.kind() == SyntaxKind::MathIdent || c.kind() == SyntaxKind::MathFieldAccess)
            return visit(c);
        return;
      case Expr::CodeBlock:
      case Expr::ContentBlock:
        // Names bound inside the block are forgotten at its end, so a use after the block is again
        // a read from outside.
        enter();
        visit_children(node);
        exit();
        return;
      case Expr::FieldAccess:
        return visit(*syntax::first_child_expr(node).node);
      case Expr::Closure:
        return visit_closure(node);
      case Expr::LetBinding:
        return visit_let(node);
      case Expr::ForLoop:
        return visit_for(node);
      case Expr::ModuleImport:
        return visit_import(node);
      default:
        break;
    }
  }
  // Only the value of a named pair is visited, since its name is a label and not a variable.
  if (node.kind() == SyntaxKind::Named) return visit(*syntax::last_child_expr(node).node);
  visit_children(node);
}

}  // namespace

// Gives a view into the closure's own node, valid only while that node lives. Contextual closures
// have no name, even if their body starts with an identifier.
std::optional<std::string_view> Closure::name() const {
  if (origin != Origin::Expression || node.children().empty()) return std::nullopt;
  const SyntaxNode& first = node.children().front();
  if (first.kind() != SyntaxKind::Ident) return std::nullopt;
  return syntax::node_text(first);
}

utils::Hash128 Closure::compute_hash() const {
  utils::Hasher h;
  h.write_u8(static_cast<uint8_t>(origin));
  h.write_u64(node.span().raw());
  // Uses the text hash from the analysis when there is one, so the source text need not be hashed
  // again.
  h.write_hash(facts ? facts->text_hash : closure_syntax(node)->text_hash);
  // The count comes before the values so that the defaults are marked off from the captured scope
  // hashed after them.
  h.write_len(defaults.size());
  for (const Value& d : defaults) library::hash_value(h, d);
  library::hash_scope(h, captured);
  h.write_u64(positional);
  return h.finish();
}

ClosureSyntax analyse_closure_syntax(const SyntaxNode& node) {
  // Depends on the syntax alone and not on any scope, so the result holds for every closure made
  // from the same node.
  ClosureSyntax facts;
  facts.text_hash = utils::hash128([&](utils::Hasher& h) { h.write_str(node.full_text()); });
  CapturesVisitor visitor;
  visitor.visit(node);
  facts.reads = visitor.take();
  return facts;
}

library::Scope captures_of(const ClosureSyntax& syntax, const library::Scopes* outer,
                           uint8_t capturer) {
  library::Scope captured;
  for (const ClosureSyntax::Read& read : syntax.reads) {
    // With no outer scopes each name gets an empty binding, so the result tells which names are
    // read but not their values.
    if (!outer) {
      library::scope_define(captured, Str(read.name), Binding{});
      continue;
    }
    auto found = read.math ? library::lookup_variable_in_math(*outer, read.name)
                           : library::lookup_variable(*outer, read.name);
    // An unknown name fails only when the body reaches it.
    if (!found) continue;
    captured.bindings.insert(Str(read.name), library::capture_binding(**found, capturer));
  }
  return captured;
}

SourceResult<Value> eval_closure(const SyntaxNode& node, EvaluatorState& state) {
  auto record = library::make_rc<Closure>();
  record->origin = Closure::Origin::Expression;
  record->node = node;
  const SyntaxNode* params = first_child_of(node, SyntaxKind::Params);
  // Defaults are stored without names, in the order of the named parameters. For `(a, b: 2, ..c)
  // => a` this gives one default and adds one to `positional`; the sink counts in neither.
  if (params) {
    for (const auto& p : params->children()) {
      if (p.kind() == SyntaxKind::Named) {
        LW_TRY(Value v, eval_expression_dispatch(syntax::last_child_expr(p), state));
        record->defaults.push_back(std::move(v));
      } else if (p.kind() != SyntaxKind::Spread && syntax::cast_pattern(p)) {
        ++record->positional;
      }
    }
  }
  record->facts = closure_syntax(node);
  // Runs after the defaults, so a failing default ends the call before anything is captured.
  record->captured = captures_of(*record->facts, &state.scopes, kCapturerFunction);
  SpanBits span = params ? span_of(*params) : span_of(node);
  return Value::func_closure(std::move(record), span);
}

SourceResult<Value> eval_contextual(const SyntaxNode& node, EvaluatorState& state) {
  Expression body = first_expr_of(node);
  auto record = library::make_rc<Closure>();
  record->origin = Closure::Origin::Context;
  // The body itself is the node, without a parameter list, and its captures are marked with a
  // different capturer than those of a written closure.
  record->node = *body.node;
  record->facts = closure_syntax(*body.node);
  record->captured = captures_of(*record->facts, &state.scopes, kCapturerContext);
  // Nothing of the body runs now: realization calls the function once the
  // context is known.
  Value out = library::context_elem(Value::func_closure(std::move(record), span_of(*body.node)));
  out.set_span(span_of(*body.node));
  return out;
}

}  // namespace orvel::eval
