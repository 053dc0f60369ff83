// Plain markup at a file's top level, kept between evaluations: text,
// spaces, breaks, quotes, escapes and shorthands, and emphasis, strong
// text and headings made of those, read neither scope nor world nor
// state, so their values follow from their syntax alone. A file evaluated
// again after an edit takes the unchanged paragraphs' values as they were,
// with the hashes their elements keep, instead of making them anew.
#include "markup_runs.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-utils/memo.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::eval {

namespace {

// A shorter run costs about as much to look up as to evaluate.
constexpr std::size_t kPlainRunFrom = 4;

bool plain_markup_kind(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::Markup:
    case SyntaxKind::Text:
    case SyntaxKind::Space:
    case SyntaxKind::Linebreak:
    case SyntaxKind::Parbreak:
    case SyntaxKind::Escape:
    case SyntaxKind::Shorthand:
    case SyntaxKind::SmartQuote:
    case SyntaxKind::Strong:
    case SyntaxKind::Emph:
    case SyntaxKind::Heading:
    case SyntaxKind::HeadingMarker:
    case SyntaxKind::Star:
    case SyntaxKind::Underscore:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
      return true;
    default:
      return false;
  }
}

// Nodes that carry errors or warnings are left to the plain evaluation.
bool plain_markup_node(const SyntaxNode& node) {
  if (node.form() != syntax::NodeForm::Leaf && node.form() != syntax::NodeForm::Inner) return false;
  if (!plain_markup_kind(node.kind())) return false;
  for (const SyntaxNode& child : node.children())
    if (!plain_markup_node(child)) return false;
  return true;
}

bool plain_markup_expr(const Expression& expr) {
  switch (expr.variant) {
    case Expr::Text:
    case Expr::Space:
    case Expr::Linebreak:
    case Expr::Parbreak:
    case Expr::Escape:
    case Expr::Shorthand:
    case Expr::SmartQuote:
    case Expr::Strong:
    case Expr::Emph:
    case Expr::Heading:
      return plain_markup_node(*expr.node);
    default:
      return false;
  }
}

// A run's key bytes, gathered whole and hashed in one call: a paragraph's
// leaves are a few kilobytes, which a key of fixed room passed on to the
// hash stream piece by piece, and the stream's digest cost about as much
// again. The buffer is the thread's, kept from one run to the next.
class RunKeyBytes {
 public:
  RunKeyBytes() : room_(t_room) {}
  void u8(std::uint8_t v) { put(&v, 1); }
  void u64(std::uint64_t v) { put(&v, sizeof v); }
  void str(std::string_view text) {
    put(text.data(), text.size());
    u8(0xFF);
  }
  // Read before anything else on the thread gathers a key.
  utils::Hash128 finish() const { return utils::quick_hash128(room_.data(), used_); }

 private:
  void put(const void* data, std::size_t n) {
    if (n > room_.size() - used_) room_.resize(std::max<std::size_t>({2 * room_.size(), used_ + n, 4096}));
    std::memcpy(room_.data() + used_, data, n);
    used_ += n;
  }
  static thread_local std::vector<unsigned char> t_room;
  std::vector<unsigned char>& room_;
  std::size_t used_ = 0;
};
thread_local std::vector<unsigned char> RunKeyBytes::t_room;

// The spans are part of the syntax: the values carry them.
void hash_plain_markup(RunKeyBytes& h, const SyntaxNode& node) {
  h.u8(static_cast<std::uint8_t>(node.kind()));
  h.u64(node.span().raw());
  if (node.is_leaf()) {
    h.str(node.text());
    return;
  }
  const std::span<const SyntaxNode> children = node.children();
  h.u64(children.size());
  for (const SyntaxNode& child : children) hash_plain_markup(h, child);
}

SourceResult<Value> eval_plain_markup(const Expression& expr, EvaluatorState& state) {
  LW_TRY(Value v, eval_expression_dispatch(expr, state));
  return markup_item(std::move(v), *expr.node);
}

utils::MemoCache<EcoVec<Value>>& plain_run_cache() {
  static utils::MemoCache<EcoVec<Value>> cache("plain_markup_run");
  return cache;
}

}  // namespace

bool starts_plain_run(const MarkupStream& stream, const Expression& expr,
                      const EvaluatorState& state) {
  // A traced span is traced while it is evaluated.
  return stream.keeps_plain_runs() && !state.inspected && utils::memoization_enabled() &&
         plain_markup_expr(expr);
}

SourceResult<std::optional<Expression>> eval_plain_run(MarkupStream& stream, Expression first,
                                                       EvaluatorState& state,
                                                       EcoVec<Value>& contents) {
  // The thread's list of the last run, taken for this one and given back
  // at the end (a book's runs are hundreds, each a few dozen expressions);
  // a run evaluated inside this one finds it taken and makes its own.
  thread_local std::vector<Expression> t_run;
  std::vector<Expression> run = std::exchange(t_run, {});
  struct GiveBack {
    std::vector<Expression>& run;
    ~GiveBack() {
      run.clear();
      t_run = std::move(run);
    }
  } give_back{run};
  run.reserve(32);
  run.push_back(first);
  std::optional<Expression> after;
  for (bool ended = first.variant == Expr::Parbreak;;) {
    after = stream.next();
    if (ended || !after || !plain_markup_expr(*after)) break;
    run.push_back(*after);
    ended = after->variant == Expr::Parbreak;
  }
  if (run.size() < kPlainRunFrom) {
    for (const Expression& expr : run) {
      LW_TRY(Value v, eval_plain_markup(expr, state));
      contents.push_back(std::move(v));
    }
    return after;
  }

  // The key stays in this process, and a file's text is long: the quick
  // hash reads it several times faster than the stored identities' hash.
  RunKeyBytes h;
  const utils::Hash128 library = state.scopes.library->hash();
  h.u64(library.lo);
  h.u64(library.hi);
  h.u64(run.size());
  for (const Expression& expr : run) hash_plain_markup(h, *expr.node);
  const utils::Hash128 key = h.finish();
  utils::MemoCache<EcoVec<Value>>& cache = plain_run_cache();
  bool stored = false;
  // Appended with one capacity check: a book's runs are most of its values.
  auto append = [&contents](const EcoVec<Value>& run_values) {
    contents.append_made(run_values.size(), [&](std::size_t i) { return run_values[i]; });
  };
  if (auto kept = cache.find(key, stored)) {
    append(kept->output);
    return after;
  }
  EcoVec<Value> made;
  made.reserve(run.size());
  for (const Expression& expr : run) {
    LW_TRY(Value v, eval_plain_markup(expr, state));
    made.push_back(std::move(v));
  }
  append(made);
  if (stored)
    cache.insert(key, {}, std::move(made));
  else
    cache.insert_new(key, {}, std::move(made));
  return after;
}

}  // namespace orvel::eval
