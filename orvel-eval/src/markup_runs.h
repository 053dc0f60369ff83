// Runs of plain markup at a file's top level, whose values are kept
// between evaluations of the file.
#pragma once

#include <optional>

#include "state.h"

namespace orvel::eval {

// A markup expression's value as a sequence holds it: shown as content,
// with the expression's span unless it has one.
Value markup_item(Value v, const SyntaxNode& node);

// Whether `expr` begins a run: the stream reads a file's top level, no span
// is traced, and the expression is plain markup.
bool starts_plain_run(const MarkupStream& stream, const Expression& expr,
                      const EvaluatorState& state);

// Appends to `contents` the values of `first` and of the plain markup after
// it, up to and including the next paragraph break, found or made; answers
// the expression after the run, which the caller evaluates (none at the
// stream's end).
SourceResult<std::optional<Expression>> eval_plain_run(MarkupStream& stream, Expression first,
                                                       EvaluatorState& state,
                                                       EcoVec<Value>& contents);

}  // namespace orvel::eval
