/*
 * Reads typed values from a JSON object by key and keeps the first fault as a message instead of
 * stopping there. A getter returns an empty or zero value after a fault, so a caller can read its
 * fields in a row and look at the error once at the end. The keys asked for are remembered, and
 * extra returns the members nobody asked for, so it has to be called after the getters.
 */
#include "lw-store/record_reader.h"

#include <algorithm>
#include <limits>

namespace lw::store {

RecordReader::RecordReader(const nlohmann::json& object, std::string what)
    : object_(object), what_(std::move(what)) {
  // Being set first, this message can't be replaced by later faults.
  if (!object_.is_object()) error_ = what_ + " is not a JSON object";
}

void RecordReader::fail(std::string message) {
  // Later messages are dropped, so the text names the first key that failed.
  if (error_.empty()) error_ = std::move(message);
}

void RecordReader::wrong_type(std::string_view key, std::string_view expected) {
  fail(what_ + ": key \"" + std::string(key) + "\" must be " + std::string(expected));
}

// Returns null for a missing key and for a source that isn't an object; the result otherwise
// points into the source object. The key is recorded before its type is checked, so a mistyped
// member doesn't turn up in extra either.
const nlohmann::json* RecordReader::member(std::string_view key, bool required) {
  if (!object_.is_object()) return nullptr;
  known_.push_back(key);
  auto it = object_.find(key);
  if (it == object_.end()) {
    if (required) fail(what_ + ": missing key \"" + std::string(key) + "\"");
    return nullptr;
  }
  return &*it;
}

std::string RecordReader::text(std::string_view key) {
  const auto* v = member(key, true);
  if (!v) return {};
  if (!v->is_string()) {
    wrong_type(key, "a string");
    return {};
  }
  return v->get<std::string>();
}

std::string RecordReader::text_or(std::string_view key, std::string_view fallback) {
  const auto* v = member(key, false);
  if (!v) return std::string(fallback);
  // The fallback covers only an absent key; a present null or number is a fault and gives an empty
  // string.
  if (!v->is_string()) {
    wrong_type(key, "a string");
    return {};
  }
  return v->get<std::string>();
}

std::uint64_t RecordReader::u64(std::string_view key) {
  const auto* v = member(key, true);
  if (!v) return 0;
  // Integers read as signed when they fit; only those not below zero pass.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(v->get<std::int64_t>());
  }
  wrong_type(key, "an unsigned 64-bit integer");
  return 0;
}

std::uint64_t RecordReader::u64_or(std::string_view key, std::uint64_t fallback) {
  // An absent key is handled here because u64 would report it as missing, so it has to be recorded
  // by hand. A source that isn't an object falls through and gives 0, not the fallback.
  if (object_.is_object() && !object_.contains(key)) {
    known_.push_back(key);
    return fallback;
  }
  return u64(key);
}

std::uint32_t RecordReader::u32_or(std::string_view key, std::uint32_t fallback) {
  const std::uint64_t v = u64_or(key, fallback);
  // Without this test the cast would silently turn 4294967296 into 0.
  if (v > std::numeric_limits<std::uint32_t>::max()) {
    wrong_type(key, "an unsigned 32-bit integer");
    return 0;
  }
  return static_cast<std::uint32_t>(v);
}

double RecordReader::number(std::string_view key) {
  const auto* v = member(key, true);
  if (!v) return 0;
  if (!v->is_number()) {
    wrong_type(key, "a number");
    return 0;
  }
  return v->get<double>();
}

std::vector<std::string> RecordReader::texts_or_empty(std::string_view key) {
  std::vector<std::string> out;
  const auto* v = member(key, false);
  if (!v) return out;
  if (!v->is_array()) {
    wrong_type(key, "an array of strings");
    return out;
  }
  for (const auto& item : *v) {
    if (!item.is_string()) {
      wrong_type(key, "an array of strings");
      // One bad item discards the strings already collected, so callers don't get a partial list.
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::map<std::string, std::string> RecordReader::text_map_or_empty(std::string_view key) {
  std::map<std::string, std::string> out;
  const auto* v = member(key, false);
  if (!v) return out;
  if (!v->is_object()) {
    wrong_type(key, "an object of strings");
    return out;
  }
  for (const auto& [name, item] : v->items()) {
    if (!item.is_string()) {
      wrong_type(key, "an object of strings");
      return {};
    }
    out.emplace(name, item.get<std::string>());
  }
  return out;
}

nlohmann::json RecordReader::any(std::string_view key) {
  const auto* v = member(key, true);
  // A missing key and a stored null both give null, but only the missing key sets the error.
  return v ? *v : nlohmann::json();
}

const nlohmann::json* RecordReader::find(std::string_view key) { return member(key, false); }

Extra RecordReader::extra() const {
  Extra out;
  if (!object_.is_object()) return out;
  for (const auto& [key, value] : object_.items()) {
    if (std::find(known_.begin(), known_.end(), key) == known_.end()) out.emplace(key, value);
  }
  return out;
}

}  // namespace lw::store
