/*
 * Finds the handler for a request by its command name and passes the reply to the request's
 * respond callback. A synchronous handler runs to its end inside dispatch, while an asynchronous
 * one only prepares a job there, whose work and answer then happen in the job pool. Exceptions
 * that leave a handler or a job become ordinary failures, and their log text is written out before
 * the reply goes on.
 */
#include "app/dispatcher.h"

#include <exception>
#include <memory>

#include "app/job_pool.h"
#include "app/log.h"
#include "support/expect.h"

namespace lw::app {

// emplace keeps the first entry when a name repeats and reports false, which the check below
// catches.
void Dispatcher::add(std::string name, Handler handler) {
  bool fresh = commands_.emplace(std::move(name), Entry{std::move(handler), {}}).second;
  support::expect(fresh, "each command is registered once");
}

// Leaves the entry's synchronous handler empty, which is how dispatch tells the two kinds apart.
void Dispatcher::add_async(std::string name, AsyncHandler handler) {
  bool fresh = commands_.emplace(std::move(name), Entry{{}, std::move(handler)}).second;
  support::expect(fresh, "each command is registered once");
}

bool Dispatcher::has(std::string_view name) const {
  return commands_.find(name) != commands_.end();
}

Reply logged(Reply reply) {
  if (!reply.ok() && !reply.error().log.empty()) {
    log_line(reply.error().log);
    // Cleared once written, so the same reply passing through again isn't logged twice.
    reply.error().log.clear();
  }
  return reply;
}

namespace {

// Runs `f`; an exception that leaves it becomes the logged internal failure.
template <class F>
auto guarded_call(std::string_view command, std::string_view sentence, F&& f) -> decltype(f()) {
  // The fixed sentence is kept apart from the exception's text, which goes only into the log part
  // of the failure.
  try {
    return f();
  } catch (const std::exception& e) {
    return support::err(
        Failure(std::string(sentence), std::string(command) + " failed: " + e.what()));
  } catch (...) {
    return support::err(Failure(std::string(sentence), std::string(command) + " failed"));
  }
}

}  // namespace

void Dispatcher::dispatch(const Request& request, Respond respond) {
  auto it = commands_.find(request.command);
  if (it == commands_.end()) {
    respond(Reply(support::err(Failure("Unknown command `" + request.command + "`."))));
    return;
  }
  // This context ends with dispatch, so a job must not hold on to a reference to it.
  CommandContext ctx{state_, folders_, request, Args(request.command, *request.args)};
  const Entry& entry = it->second;
  if (entry.sync) {
    respond(
        logged(guarded_call(request.command, kInternalFailure, [&] { return entry.sync(ctx); })));
    return;
  }
  // Guards only the preparing of the job; the work gets its own guard in the pool.
  auto job = guarded_call(request.command, kInternalFailure,
                          [&]() -> support::Result<Job, Failure> { return entry.async(ctx); });
  if (!job.ok()) {
    respond(logged(Reply(support::err(std::move(job).error()))));
    return;
  }
  auto shared = std::make_shared<Job>(std::move(job).value());
  // The command name is copied and the job shared into the lambda, since both are used after
  // dispatch has returned.
  jobs_.post([command = request.command, shared, respond = std::move(respond)] {
    respond(logged(guarded_call(command, shared->join_error, [&] { return shared->work(); })));
  });
}

}  // namespace lw::app
