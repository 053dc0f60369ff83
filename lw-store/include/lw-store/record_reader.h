// Reading one JSON object as a stored record: required and defaulted keys of
// fixed types, and the members the record does not name kept aside so they
// can be written back. The first fault is remembered as the record's error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lw::store {

// Keys of a stored object that its record does not name, in ascending byte
// order, written back after the named ones.
using Extra = std::map<std::string, nlohmann::json>;

class RecordReader {
 public:
  // `what` names the object in error texts ("note", "entry 3", ...). Keys
  // passed to the readers must outlive the reader (string literals do).
  RecordReader(const nlohmann::json& object, std::string what);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::string text(std::string_view key);
  std::string text_or(std::string_view key, std::string_view fallback);
  std::uint64_t u64(std::string_view key);
  std::uint64_t u64_or(std::string_view key, std::uint64_t fallback);
  std::uint32_t u32_or(std::string_view key, std::uint32_t fallback);
  // Any JSON number, integer or float.
  double number(std::string_view key);
  std::vector<std::string> texts_or_empty(std::string_view key);
  std::map<std::string, std::string> text_map_or_empty(std::string_view key);
  // Any JSON value, null included; only a missing key is a fault.
  nlohmann::json any(std::string_view key);
  // The member, or null when missing; never a fault.
  const nlohmann::json* find(std::string_view key);

  // The members never asked for.
  Extra extra() const;

  // Records a fault of the caller's own checks (the first one wins).
  void fail(std::string message);

 private:
  const nlohmann::json* member(std::string_view key, bool required);
  void wrong_type(std::string_view key, std::string_view expected);

  const nlohmann::json& object_;
  std::string what_;
  std::vector<std::string_view> known_;  // keys asked for; callers pass literals
  std::string error_;
};

}  // namespace lw::store
