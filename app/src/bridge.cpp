#include "app/bridge.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "lw-json/json.h"

#include "app/base64.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/json_text.h"
#include "app/log.h"

namespace lw::app {
namespace {

using nlohmann::json;

std::string reply_line(const json& id, const Reply& reply) {
  std::string line = "{\"id\":";
  line += compact_json(id);
  if (reply.ok()) {
    line += ",\"ok\":";
    line += reply.value();
  } else {
    line += ",\"err\":";
    line += json_string(reply.error().sentence);
  }
  line += '}';
  return line;
}

Reply bad_request(std::string sentence) { return support::err(Failure(std::move(sentence))); }

// Writes whole lines to one descriptor; replies come from several threads.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  void write_line(std::string line) {
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    if (closed_) return;
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        log_line("the reply channel is closed; replies are dropped");
        closed_ = true;
        return;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace

void handle_request_line(Dispatcher& dispatcher, std::string_view line,
                         const std::function<void(std::string)>& send) {
  json id = nullptr;
  auto answer = [&](const Reply& r) { send(reply_line(id, r)); };

  // A blank line is answered too: a client that sent it waits for a reply.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos)
    return answer(bad_request("The request isn't valid JSON: the line is blank."));
  auto parsed = parse_json_strict(line);
  if (!parsed.ok()) return answer(bad_request("The request isn't valid JSON: " + parsed.error()));
  json& msg = parsed.value();
  if (!msg.is_object()) return answer(bad_request("The request has to be a JSON object."));
  if (auto it = msg.find("id"); it != msg.end()) id = *it;

  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string())
    return answer(bad_request("The request names no command (\"cmd\")."));

  Request request;
  request.command = cmd->get<std::string>();
  // A request may carry both; each command reads the one it takes.
  if (auto body = msg.find("body"); body != msg.end()) {
    if (!body->is_string()) return answer(bad_request("The request body has to be Base64 text."));
    auto bytes = base64_decode(body->get_ref<const std::string&>());
    if (!bytes) return answer(bad_request("The request body isn't valid Base64."));
    request.body = std::move(*bytes);
  }
  if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) {
    if (!args->is_object())
      return answer(bad_request("invalid args for command `" + request.command +
                                "`: expected a JSON object"));
    request.args = std::move(*args);
  }

  dispatcher.dispatch(request,
                      [id = std::move(id), send](const Reply& r) { send(reply_line(id, r)); });
}

void run_bridge(Dispatcher& dispatcher, JobPool& jobs, int in_fd, int out_fd,
                const BridgeOptions& options) {
  auto writer = std::make_shared<LineWriter>(out_fd);
  std::function<void(std::string)> send = [writer](std::string l) {
    writer->write_line(std::move(l));
  };

  std::string line;
  bool too_long = false;
  char buf[64 * 1024];
  auto finish_line = [&] {
    if (too_long) {
      send(reply_line(nullptr,
                      bad_request("The request is too long; the bridge takes at most " +
                                  std::to_string(options.max_line_bytes) + " bytes on one line.")));
    } else {
      handle_request_line(dispatcher, line, send);
    }
    line.clear();
    too_long = false;
  };

  for (;;) {
    ssize_t n = ::read(in_fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      log_line(std::string("reading requests failed: ") + std::strerror(errno));
      break;
    }
    if (n == 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto nl = chunk.find('\n');
      std::string_view part = chunk.substr(0, nl);
      if (!too_long) {
        if (line.size() + part.size() > options.max_line_bytes) {
          too_long = true;
          line.clear();
          line.shrink_to_fit();
        } else {
          line.append(part);
        }
      }
      if (nl == std::string_view::npos) break;
      finish_line();
      chunk.remove_prefix(nl + 1);
    }
  }
  // A last request without its line feed is still a request.
  if (!line.empty() || too_long) finish_line();
  jobs.wait_idle();
}

}  // namespace lw::app
