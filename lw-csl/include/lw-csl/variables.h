// The variables a style can name, each with its kind: a style refers to a
// variable by its index in one fixed table, so that rendering never compares
// names. Reading a style refuses a name outside the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lw::csl {

enum class VariableKind : std::uint8_t { Standard, Number, Date, Name };

using VariableId = std::uint16_t;
inline constexpr VariableId kNoVariable = 0xffff;

struct VariableInfo {
  std::string_view name;
  VariableKind kind;
};

std::optional<VariableId> find_variable(std::string_view name);
const VariableInfo& variable_info(VariableId id);
std::size_t variable_count();

}  // namespace lw::csl
