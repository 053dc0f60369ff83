#include "foundations/plugin/fuel.h"

#include <memory>
#include <utility>
#include <vector>

#include "wabt/cast.h"

namespace orvel::library {

namespace {

using wabt::Expr;
using wabt::ExprList;
using wabt::ExprType;

// One stretch of code between two budget checks: a function body or a loop
// body, with the blocks inside it but not the loops.
struct Segment {
  ExprList* head;
  wabt::Index local;
  uint64_t weight = 0;
};

struct Pending {
  ExprList* list;
  size_t segment;
  size_t depth;  // labels around the list inside its function
};

template <class E, class... Args>
void append(ExprList& out, Args&&... args) {
  out.push_back(std::make_unique<E>(std::forward<Args>(args)...));
}

wabt::Var var(wabt::Index index) { return wabt::Var(index, wabt::Location()); }

// Inside a function the budget lives in a local, far cheaper for the
// interpreter than a global; the global holds it across calls, so it is
// stored before every call and exit and read back after every call.
ExprList copy(wabt::Index from_global, wabt::Index to_local) {
  ExprList out;
  append<wabt::GlobalGetExpr>(out, var(from_global));
  append<wabt::LocalSetExpr>(out, var(to_local));
  return out;
}

ExprList store(wabt::Index from_local, wabt::Index to_global) {
  ExprList out;
  append<wabt::LocalGetExpr>(out, var(from_local));
  append<wabt::GlobalSetExpr>(out, var(to_global));
  return out;
}

constexpr uint64_t kMoveCost = 2;

// fuel -= weight; if (fuel <= 0) { global = 0; unreachable }
// Seven instructions when it passes. The global is zero only here, which is
// how the host tells an exhausted budget from any other trap.
ExprList budget_check(wabt::Index global, wabt::Index local, uint64_t weight) {
  ExprList out;
  append<wabt::LocalGetExpr>(out, var(local));
  append<wabt::ConstExpr>(out, wabt::Const::I64(weight));
  append<wabt::BinaryExpr>(out, wabt::Opcode::I64Sub);
  append<wabt::LocalTeeExpr>(out, var(local));
  append<wabt::ConstExpr>(out, wabt::Const::I64(0));
  append<wabt::CompareExpr>(out, wabt::Opcode::I64LeS);
  auto trap = std::make_unique<wabt::IfExpr>();
  append<wabt::ConstExpr>(trap->true_.exprs, wabt::Const::I64(0));
  append<wabt::GlobalSetExpr>(trap->true_.exprs, var(global));
  append<wabt::UnreachableExpr>(trap->true_.exprs);
  out.push_back(std::move(trap));
  return out;
}
constexpr uint64_t kCheckCost = 7;

// The lists directly inside one instruction: blocks, both arms of an if,
// a try with its handlers.
template <class Visit>
void for_each_inner_list(Expr& e, Visit&& visit) {
  switch (e.type()) {
    case ExprType::Block:
      visit(wabt::cast<wabt::BlockExpr>(&e)->block.exprs);
      break;
    case ExprType::If: {
      auto* x = wabt::cast<wabt::IfExpr>(&e);
      visit(x->true_.exprs);
      visit(x->false_);
      break;
    }
    case ExprType::Try: {
      auto* x = wabt::cast<wabt::TryExpr>(&e);
      visit(x->block.exprs);
      for (wabt::Catch& c : x->catches) visit(c.exprs);
      break;
    }
    default:
      break;
  }
}

// A branch to the label `depth` levels out leaves the function.
bool leaves_function(const Expr& e, size_t depth) {
  auto is_exit = [depth](const wabt::Var& v) { return v.is_index() && v.index() == depth; };
  switch (e.type()) {
    case ExprType::Br:
      return is_exit(wabt::cast<wabt::BrExpr>(&e)->var);
    case ExprType::BrIf:
      return is_exit(wabt::cast<wabt::BrIfExpr>(&e)->var);
    case ExprType::BrTable: {
      const auto* x = wabt::cast<wabt::BrTableExpr>(&e);
      if (is_exit(x->default_target)) return true;
      for (const wabt::Var& v : x->targets)
        if (is_exit(v)) return true;
      return false;
    }
    case ExprType::Return:
    case ExprType::ReturnCall:
    case ExprType::ReturnCallIndirect:
    case ExprType::Throw:
    case ExprType::Rethrow:
      return true;
    default:
      return false;
  }
}

// A call into code of the module, whose own checks spend the global.
// Imported functions are the host's and never touch it.
bool calls_module_code(const wabt::Module& module, const Expr& e) {
  switch (e.type()) {
    case ExprType::Call: {
      const wabt::Var& v = wabt::cast<wabt::CallExpr>(&e)->var;
      return !v.is_index() || v.index() >= module.num_func_imports;
    }
    case ExprType::CallIndirect:
    case ExprType::CallRef:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> add_execution_budget(wabt::Module& module, uint64_t fuel) {
  const auto global = static_cast<wabt::Index>(module.globals.size());
  std::vector<Segment> segments;
  std::vector<Pending> stack;
  // Imported functions come first and have no body.
  for (size_t i = module.num_func_imports; i < module.funcs.size(); ++i) {
    wabt::Func* func = module.funcs[i];
    const wabt::Index local = func->GetNumParamsAndLocals();
    func->local_types.AppendDecl(wabt::Type::I64, 1);
    // Falling off the end leaves too; charged by the walk below. The entry's
    // read of the global, put in last, is charged here.
    ExprList exit = store(local, global);
    func->exprs.splice(func->exprs.end(), exit);
    segments.push_back({&func->exprs, local, kMoveCost});
    stack.push_back({&func->exprs, segments.size() - 1, 0});
  }
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.depth > kPluginMaxNesting)
      return "blocks nested deeper than " + std::to_string(kPluginMaxNesting) + " levels";
    const wabt::Index local = segments[p.segment].local;
    for (auto it = p.list->begin(); it != p.list->end(); ++it) {
      Expr& e = *it;
      ++segments[p.segment].weight;
      if (leaves_function(e, p.depth)) {
        ExprList before = store(local, global);
        p.list->splice(it, before);
        segments[p.segment].weight += kMoveCost;
      } else if (calls_module_code(module, e)) {
        ExprList before = store(local, global);
        ExprList after = copy(global, local);
        p.list->splice(it, before);
        p.list->splice(std::next(it), after);
        segments[p.segment].weight += 2 * kMoveCost;
        ++it;  // past the read-back, already charged
        ++it;
      }
      if (e.type() == ExprType::Loop) {
        ExprList& body = wabt::cast<wabt::LoopExpr>(&e)->block.exprs;
        segments.push_back({&body, local});
        stack.push_back({&body, segments.size() - 1, p.depth + 1});
        continue;
      }
      if (e.type() == ExprType::Try) {
        // A handler starts after code that may have spent the global; the
        // walk of the handler charges the read.
        for (wabt::Catch& c : wabt::cast<wabt::TryExpr>(&e)->catches) {
          ExprList reload = copy(global, local);
          c.exprs.splice(c.exprs.begin(), reload);
        }
      }
      for_each_inner_list(e, [&](ExprList& inner) {
        stack.push_back({&inner, p.segment, p.depth + 1});
      });
    }
  }
  // A check's own instructions are charged with its segment.
  for (Segment& s : segments) {
    ExprList check = budget_check(global, s.local, s.weight + kCheckCost);
    s.head->splice(s.head->begin(), check);
  }
  for (size_t i = module.num_func_imports; i < module.funcs.size(); ++i) {
    wabt::Func* func = module.funcs[i];
    ExprList entry = copy(global, func->GetNumParamsAndLocals() - 1);
    func->exprs.splice(func->exprs.begin(), entry);
  }
  auto field = std::make_unique<wabt::GlobalModuleField>();
  field->global.type = wabt::Type::I64;
  field->global.mutable_ = true;
  append<wabt::ConstExpr>(field->global.init_expr, wabt::Const::I64(fuel));
  module.AppendField(std::move(field));
  return std::nullopt;
}

void dismantle_module_code(wabt::Module& module) {
  ExprList pending;
  for (wabt::Func* func : module.funcs)
    if (func != nullptr) pending.splice(pending.end(), func->exprs);
  while (!pending.empty()) {
    std::unique_ptr<Expr> e = pending.extract_front();
    if (e->type() == ExprType::Loop) {
      pending.splice(pending.end(), wabt::cast<wabt::LoopExpr>(e.get())->block.exprs);
      continue;
    }
    for_each_inner_list(*e, [&](ExprList& inner) { pending.splice(pending.end(), inner); });
  }
}

}  // namespace orvel::library
