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
  uint64_t weight = 0;
};

struct Pending {
  ExprList* list;
  size_t segment;
  size_t depth;
};

template <class E, class... Args>
void append(ExprList& out, Args&&... args) {
  out.push_back(std::make_unique<E>(std::forward<Args>(args)...));
}

// if (fuel < weight) { fuel = 0; unreachable }  fuel -= weight
ExprList budget_check(wabt::Index global, uint64_t weight) {
  wabt::Var fuel(global, wabt::Location());
  ExprList out;
  append<wabt::GlobalGetExpr>(out, fuel);
  append<wabt::ConstExpr>(out, wabt::Const::I64(weight));
  append<wabt::CompareExpr>(out, wabt::Opcode::I64LtU);
  auto trap = std::make_unique<wabt::IfExpr>();
  append<wabt::ConstExpr>(trap->true_.exprs, wabt::Const::I64(0));
  append<wabt::GlobalSetExpr>(trap->true_.exprs, fuel);
  append<wabt::UnreachableExpr>(trap->true_.exprs);
  out.push_back(std::move(trap));
  append<wabt::GlobalGetExpr>(out, fuel);
  append<wabt::ConstExpr>(out, wabt::Const::I64(weight));
  append<wabt::BinaryExpr>(out, wabt::Opcode::I64Sub);
  append<wabt::GlobalSetExpr>(out, fuel);
  return out;
}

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

}  // namespace

std::optional<std::string> add_execution_budget(wabt::Module& module, uint64_t fuel) {
  const auto global = static_cast<wabt::Index>(module.globals.size());
  std::vector<Segment> segments;
  std::vector<Pending> stack;
  // Imported functions come first and have no body.
  for (size_t i = module.num_func_imports; i < module.funcs.size(); ++i) {
    wabt::Func* func = module.funcs[i];
    segments.push_back({&func->exprs});
    stack.push_back({&func->exprs, segments.size() - 1, 0});
  }
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.depth > kPluginMaxNesting)
      return "blocks nested deeper than " + std::to_string(kPluginMaxNesting) + " levels";
    for (Expr& e : *p.list) {
      ++segments[p.segment].weight;
      if (e.type() == ExprType::Loop) {
        ExprList& body = wabt::cast<wabt::LoopExpr>(&e)->block.exprs;
        segments.push_back({&body});
        stack.push_back({&body, segments.size() - 1, p.depth + 1});
        continue;
      }
      for_each_inner_list(e, [&](ExprList& inner) {
        stack.push_back({&inner, p.segment, p.depth + 1});
      });
    }
  }
  // A check runs eight instructions of its own, charged with the segment.
  constexpr uint64_t kCheckCost = 8;
  for (Segment& s : segments) {
    ExprList check = budget_check(global, s.weight + kCheckCost);
    s.head->splice(s.head->begin(), check);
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
