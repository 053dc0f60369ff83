// Reading a command's JSON arguments by their camelCase keys. Every reader
// fails with the bridge's argument error:
//   invalid args `key` for command `cmd`: <what was wrong>
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lw-json/json.h"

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
  ArgResult<std::uint64_t> unsigned_in(std::string_view key, std::uint64_t max,
                                       std::string_view type) const;

  std::string command_;
  const nlohmann::json& args_;
};

// serde-like name of a JSON value's kind for messages: "a string", "null", ...
std::string describe_json_kind(const nlohmann::json& v);

}  // namespace lw::shell
