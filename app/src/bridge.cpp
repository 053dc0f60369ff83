/*
 * Carries each request line from input to the dispatcher and each reply back out as a line bearing
 * the request's id. A line that cannot be read, or whose body or arguments are unfit, is answered
 * at once and never dispatched.
 */
#include "app/bridge.h"

#include <memory>

#include "lw-json/json.h"
#include "lw-shell/bridge.h"

#include "app/base64.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"

namespace lw::app {
namespace {

std::string reply_line(const nlohmann::json& id, const Reply& reply) {
  return reply.ok() ? shell::ok_line(id, reply.value())
                    : shell::error_line(id, reply.error().sentence);
}

}  // namespace

void handle_request_line(Dispatcher& dispatcher, std::string_view line,
                         const std::function<void(std::string)>& send) {
  auto read = shell::read_request(line);
  if (!read.ok()) return send(shell::error_line(*read.error().id, read.error().sentence));
  shell::RequestLine& r = read.value();
  auto refuse = [&](std::string_view sentence) { send(shell::error_line(*r.id, sentence)); };

  Request request;
  request.command = std::move(r.command);
  // A request may carry both; each command reads the one it takes.
  if (auto body = r.message->find("body"); body != r.message->end()) {
    // A body that is present but not a string is refused even when it is null; only an absent key
    // skips this step.
    if (!body->is_string()) return refuse("The request body has to be Base64 text.");
    auto bytes = base64_decode(body->get_ref<const std::string&>());
    if (!bytes) return refuse("The request body isn't valid Base64.");
    request.body = std::move(*bytes);
  }
  auto args = shell::request_args(*r.message, request.command);
  if (!args.ok()) return refuse(args.error());
  request.args = std::move(args).value();

  // The callback owns the id and a copy of send, since a command that runs as a job may answer
  // after this function has returned. The id is moved out here, so refuse must not be called from
  // this point on.
  dispatcher.dispatch(
      request, [id = std::move(*r.id), send](const Reply& rep) { send(reply_line(id, rep)); });
}

void run_bridge(Dispatcher& dispatcher, JobPool& jobs, int in_fd, int out_fd,
                const BridgeOptions& options) {
  auto writer = std::make_shared<shell::LineWriter>(out_fd);
  shell::Send send = [writer](std::string l) { writer->write_line(std::move(l)); };
  shell::serve_lines(
      in_fd, options, [&](std::string_view line) { handle_request_line(dispatcher, line, send); },
      send);
  // Once input has ended, jobs may still be running with replies to send, so they are waited for
  // before returning.
  jobs.wait_idle();
}

}  // namespace lw::app
