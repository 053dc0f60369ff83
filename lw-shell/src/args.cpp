/*
 * Reads typed values by key out of a command's JSON arguments and words the failure when one is
 * missing or unsuitable. The typed readers all end in take, which looks the key up with find,
 * converts the value with json::take and turns a refusal into a sentence naming both key and
 * command. optional_value alone skips the conversion and cannot fail.
 */
#include "lw-shell/args.h"

#include <bit>

#include "lw-json/json.h"
#include "lw-json/record.h"

namespace lw::shell {

namespace {

std::string missing(std::string_view key) { return "missing required key " + std::string(key); }

// The bridge names numbers as the types its clients declare them with.
std::string expected_text(const json::Mismatch& why) {
  if (why.want == json::Want::Number) return "f64";
  // The width comes from the largest accepted value: a max of 255 has bit width 8 and gives "u8",
  // 4294967295 gives "u32".
  if (why.want == json::Want::Unsigned) return "u" + std::to_string(std::bit_width(why.max));
  return json::wanted_text(why);
}

// The argument error for `found`, refused as `why` says.
Failure refused(const Args& args, std::string_view key, const nlohmann::json& found,
                const json::Mismatch& why) {
  // A value refused for its type reads "invalid type"; one refused only for its range reads
  // "invalid value".
  if (!why.out_of_range) return args.error(key, wrong_type(found, expected_text(why)));
  return args.error(key, "invalid value: " + json::type_name(found, json::Naming::KindAndScalar) +
                             ", expected " + expected_text(why));
}

}  // namespace

std::string wrong_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + json::type_name(found, json::Naming::KindAndScalar) + ", expected " +
         std::string(expected);
}

Failure Args::error(std::string_view key, std::string_view message) const {
  std::string s = "invalid args `";
  s.append(key);
  s.append("` for command `");
  s.append(command_);
  s.append("`: ");
  s.append(message);
  return Failure(std::move(s));
}

const nlohmann::json* Args::find(std::string_view key) const {
  // Arguments that aren't an object count as having no keys, so a required read reports a missing
  // key. The returned pointer points into args_.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

template <class T>
ArgResult<T> Args::take(std::string_view key) const {
  const auto* v = find(key);
  // Only an absent key is missing; a null that is present goes on to json::take.
  if (v == nullptr) return support::err(error(key, missing(key)));
  json::Take<T> taken = json::take<T>(*v);
  if (!taken) return support::err(refused(*this, key, *v, taken.error()));
  return std::move(taken).value();
}

ArgResult<std::string> Args::text(std::string_view key) const { return take<std::string>(key); }

ArgResult<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  const auto* v = find(key);
  // Absent and null both give an empty optional. Anything else goes through take, so a number here
  // fails just as it does in text.
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  LW_TRY(std::string text, take<std::string>(key));
  return std::optional<std::string>(std::move(text));
}

ArgResult<bool> Args::boolean(std::string_view key) const { return take<bool>(key); }
ArgResult<std::uint8_t> Args::u8(std::string_view key) const { return take<std::uint8_t>(key); }
ArgResult<std::uint32_t> Args::u32(std::string_view key) const { return take<std::uint32_t>(key); }
ArgResult<std::uint64_t> Args::u64(std::string_view key) const { return take<std::uint64_t>(key); }
ArgResult<double> Args::number(std::string_view key) const { return take<double>(key); }
ArgResult<nlohmann::json> Args::value(std::string_view key) const {
  return take<nlohmann::json>(key);
}

nlohmann::json Args::optional_value(std::string_view key) const {
  const auto* v = find(key);
  // An absent key and an explicit null both come back as JSON null; the caller can't tell them
  // apart.
  return v == nullptr ? nlohmann::json() : *v;
}

}  // namespace lw::shell
