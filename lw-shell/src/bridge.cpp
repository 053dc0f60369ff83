/*
 * Carries the bridge's traffic, one JSON message per line. serve_lines cuts the input into lines
 * and passes each to its handler, or answers it with an error when it exceeds the cap.
 * read_request turns a line into id, command and message, and request_args then takes the
 * arguments out of that message. The line builders form the replies and events, and LineWriter
 * writes whole lines to a descriptor under a lock.
 */
#include "lw-shell/bridge.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lw-json/json.h"
#include "lw-shell/json_text.h"
#include "support/log.h"

namespace lw::shell {

void LineWriter::write_line(std::string line) {
  line.push_back('\n');
  // Held over the whole loop, since write may take only part of the line and another thread's line
  // could otherwise land in the middle.
  std::lock_guard lock(mutex_);
  if (closed_) return;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      support::log_line("the reply channel is closed; replies are dropped");
      // Stays set, so the failure is logged once and later lines return at the check above.
      closed_ = true;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void serve_lines(int in_fd, const BridgeOptions& options,
                 const std::function<void(std::string_view)>& handle, const Send& send) {
  std::string line;
  bool too_long = false;
  char buf[64 * 1024];
  auto finish_line = [&] {
    // The id of an overlong line was dropped with its text, so the answer carries a null id.
    if (too_long) {
      send(error_line(nullptr, "The request is too long; the bridge takes at most " +
                                   std::to_string(options.max_line_bytes) +
                                   " bytes on one line."));
    } else {
      handle(line);
    }
    line.clear();
    too_long = false;
  };

  for (;;) {
    ssize_t n = ::read(in_fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      support::log_line(std::string("reading requests failed: ") + std::strerror(errno));
      break;
    }
    if (n == 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto nl = chunk.find('\n');
      std::string_view part = chunk.substr(0, nl);
      if (!too_long) {
        // The cap leaves out the newline: with a cap of 10, ten bytes pass and eleven are refused.
        // From then on the rest of the line is skipped up to its newline, so a huge line never
        // piles up in memory.
        if (line.size() + part.size() > options.max_line_bytes) {
          too_long = true;
          line.clear();
          line.shrink_to_fit();
        } else {
          line.append(part);
        }
      }
      // Without a newline the part stays in line, and the next read continues it.
      if (nl == std::string_view::npos) break;
      finish_line();
      chunk.remove_prefix(nl + 1);
    }
  }
  // Input may end without a newline, after a read error too; what was gathered still counts as a
  // line. Input ending in a newline adds no empty line here.
  if (!line.empty() || too_long) finish_line();
}

namespace {
// Key and value go in unescaped, so value must already be JSON text; error_line quotes its
// sentence first for that reason.
std::string answer_line(const nlohmann::json& id, std::string_view key, std::string_view value) {
  std::string line = "{\"id\":";
  line += compact_json(id);
  line += ",\"";
  line += key;
  line += "\":";
  line += value;
  line += '}';
  return line;
}
}  // namespace

std::string ok_line(const nlohmann::json& id, std::string_view result_json) {
  return answer_line(id, "ok", result_json);
}

std::string error_line(const nlohmann::json& id, std::string_view sentence) {
  return answer_line(id, "err", json_string(sentence));
}

std::string error_value_line(const nlohmann::json& id, std::string_view error_json) {
  return answer_line(id, "err", error_json);
}

std::string event_line(std::string_view name, std::string_view payload_json) {
  std::string line = "{\"event\":";
  line += json_string(name);
  line += ",\"payload\":";
  line += payload_json;
  line += '}';
  return line;
}

support::Result<RequestLine, RequestError> read_request(std::string_view line) {
  auto refuse = [](nlohmann::json id, std::string sentence) {
    return support::err(RequestError{json::Held(std::move(id)), std::move(sentence)});
  };
  // A blank line is answered too: a client that sent it waits for a reply.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos)
    return refuse(nullptr, "The request isn't valid JSON: the line is blank.");
  auto parsed = parse_json_strict(line);
  if (!parsed.ok()) return refuse(nullptr, "The request isn't valid JSON: " + parsed.error());
  nlohmann::json& msg = parsed.value();
  if (!msg.is_object()) return refuse(nullptr, "The request has to be a JSON object.");
  nlohmann::json id = nullptr;
  // Read before the command is checked, so a refusal for a missing command still carries the
  // client's id. It is a copy; the message keeps its own.
  if (auto it = msg.find("id"); it != msg.end()) id = *it;
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string())
    return refuse(std::move(id), "The request names no command (\"cmd\").");
  // Copied out before msg is moved below, because cmd points into msg.
  std::string command = cmd->get<std::string>();
  return RequestLine{json::Held(std::move(id)), std::move(command), json::Held(std::move(msg))};
}

support::Result<nlohmann::json, std::string> request_args(nlohmann::json& message,
                                                          std::string_view command) {
  auto args = message.find("args");
  if (args == message.end() || args->is_null()) return nlohmann::json::object();
  if (!args->is_object())
    return support::err("invalid args for command `" + std::string(command) +
                        "`: expected a JSON object");
  // Moves the arguments out of message, so call this once per message.
  return std::move(*args);
}

}  // namespace lw::shell
