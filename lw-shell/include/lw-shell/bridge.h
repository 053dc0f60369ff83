// The line bridge that both programs serve on standard input and output:
// one JSON request per line in, one JSON line per reply or event out.
//   in:    {"id": <any>, "cmd": "name", "args": {...}, ...}
//   out:   {"id": <id>, "ok": <result>}
//          {"id": <id>, "err": "<text>"}  or  {"id": <id>, "err": <JSON value>}
//          {"event": "<name>", "payload": <JSON>}
// A request that cannot be read gets an error reply (with the id when it
// could be read, else null) and the bridge goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "lw-json/value.h"

#include "support/result.h"

namespace lw::shell {

struct BridgeOptions {
  // Longest request line taken; a longer one is skipped and answered with an
  // error. Big enough for the largest chapter or picture as JSON or Base64.
  std::size_t max_line_bytes = std::size_t{512} << 20;
};

// Writes whole lines to one descriptor; replies and events come from several
// threads, and one lock keeps each line whole and their order as written.
// After a failed write every later line is dropped.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  void write_line(std::string line);

 private:
  int fd_;
  std::mutex mutex_;
  bool closed_ = false;
};

// Gets one output line (without the line feed), from any thread.
using Send = std::function<void(std::string)>;

// Reads lines from `in_fd` until it ends or fails and hands each (without
// its line feed) to `handle`; a last line without a line feed is a line too.
// A line longer than the cap is skipped and answered through `send`.
void serve_lines(int in_fd, const BridgeOptions& options,
                 const std::function<void(std::string_view)>& handle, const Send& send);

std::string ok_line(const nlohmann::json& id, std::string_view result_json);
// `err` as a JSON string holding `sentence`.
std::string error_line(const nlohmann::json& id, std::string_view sentence);
// `err` as the JSON value `error_json`.
std::string error_value_line(const nlohmann::json& id, std::string_view error_json);
std::string event_line(std::string_view name, std::string_view payload_json);

// A request read as far as every command needs it: a JSON object naming a
// command. `message` is the whole object, for the fields a program reads itself.
struct RequestLine {
  json::Held id;
  std::string command;
  json::Held message;
};
struct RequestError {
  json::Held id;  // null when the line gave none
  std::string sentence;
};
support::Result<RequestLine, RequestError> read_request(std::string_view line);

// The request's "args": an object, or an empty one when missing or null.
support::Result<nlohmann::json, std::string> request_args(nlohmann::json& message,
                                                          std::string_view command);

}  // namespace lw::shell
