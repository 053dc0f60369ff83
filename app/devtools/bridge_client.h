// Developer tool: starts larkwell-studio and speaks the bridge protocol with
// it over pipes (used by the demo and the end-to-end tests).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lw-json/json.h"

namespace lw::app::devtools {

class BridgeClient {
 public:
  // Starts `program`; `env` entries are added to (or replace) the
  // environment; standard error goes to `stderr_file` when given.
  BridgeClient(const std::string& program, const std::map<std::string, std::string>& env,
               const std::optional<std::string>& stderr_file = std::nullopt);
  ~BridgeClient();
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  // Writes one raw line (a line feed is added).
  void send_line(const std::string& line);
  // Reads one reply line; none when the program closed its output.
  std::optional<std::string> read_line();

  // Sends {"id":n,"cmd":cmd,"args":args} and reads the reply line, which must
  // carry the same id (no asynchronous commands in flight). Event lines read
  // before it are set aside in `events()`.
  nlohmann::json call(const std::string& cmd,
                      const nlohmann::json& args = nlohmann::json::object());
  // The same with the raw body sent as Base64.
  nlohmann::json call_raw(const std::string& cmd, const std::string& body);
  // The last reply line read, as text.
  const std::string& last_line() const { return last_line_; }
  // The event lines ({"event":…,"payload":…}) set aside by the calls so far, as text.
  const std::vector<std::string>& events() const { return events_; }

  // Closes the program's input and waits for it; gives its exit code (or
  // 128 + signal).
  int finish();

 private:
  nlohmann::json call_line(const std::string& line, long long id);

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  std::string last_line_;
  std::vector<std::string> events_;
  long long next_id_ = 1;
};

}  // namespace lw::app::devtools
