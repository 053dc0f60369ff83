// Reading a command's JSON arguments by their camelCase keys, each value by
// lw-json's reader of its type. Every reader fails with the
// bridge's argument error, in the bridge's own words, which clients see:
//   invalid args `key` for command `cmd`: missing required key key
//   invalid args `key` for command `cmd`: invalid type: integer `3`, expected a string
//   invalid args `key` for command `cmd`: invalid value: integer `300`, expected u8
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lw-json/value.h"

#include "lw-shell/failure.h"
#include "support/result.h"

namespace lw::shell {

template <class T>
using ArgResult = support::Result<T, Failure>;

class Args {
 public:
  Args(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  ArgResult<std::string> text(std::string_view key) const;
  // Missing or null gives none.
  ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::uint8_t> u8(std::string_view key) const;
  ArgResult<std::uint32_t> u32(std::string_view key) const;
  ArgResult<std::uint64_t> u64(std::string_view key) const;
  ArgResult<double> number(std::string_view key) const;
  // Any JSON value, null included; only a missing key fails.
  ArgResult<nlohmann::json> value(std::string_view key) const;
  // Missing gives null.
  nlohmann::json optional_value(std::string_view key) const;

  // The argument error for `key`, for handlers that read a value further
  // themselves (a settings object, say).
  Failure error(std::string_view key, std::string_view message) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  // `key`'s value read by lw-json's reader of `T`; missing fails.
  template <class T>
  ArgResult<T> take(std::string_view key) const;

  std::string command_;
  const nlohmann::json& args_;
};

// The bridge's words for a value of the wrong kind, for handlers that check
// a value further themselves: "invalid type: integer `3`, expected a string".
std::string wrong_type(const nlohmann::json& found, std::string_view expected);

}  // namespace lw::shell
