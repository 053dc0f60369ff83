// The MathML operator dictionary as the MathML writer consults it: the
// category of an operator text in a form, the two-character ASCII operators,
// and the identifiers that a renderer draws in italic by itself.
//
// Contract: pure lookups over tables compiled into the program (the range
// table is generated, see data/mathml_operator_table.h); no allocation, no
// state, no failure, safe from any thread. Texts are UTF-8; a text that is
// not valid UTF-8 is simply not found.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::html {

enum class OperatorForm : uint8_t { Infix = 0, Prefix = 1, Postfix = 2 };

// Default and ForceDefault, then MathML Core's categories A to M: the
// index into the writer's fifteen-entry spacing table.
enum class OperatorCategory : uint8_t {
  Default = 0,
  ForceDefault = 1,
  A = 2,
  B = 3,
  C = 4,
  D = 5,
  E = 6,
  F = 7,
  G = 8,
  H = 9,
  I = 10,
  J = 11,
  K = 12,
  L = 13,
  M = 14,
};

OperatorCategory mathml_operator_category(std::string_view text, OperatorForm form);
// U+0320 + i when `text` is entry i of "!!", "!=", "&&", ... "||".
std::optional<char32_t> mathml_two_ascii_operator(std::string_view text);
// Exactly one character with a mathematical italic form.
bool mathml_has_italic_form(std::string_view text);

// The number of rows and keys of the range table, for its checks.
struct MathmlOperatorTableSize {
  unsigned rows, keys;
};
MathmlOperatorTableSize mathml_operator_table_size();

}  // namespace orvel::html
