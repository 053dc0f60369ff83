// The command dispatcher: a table from command name to handler. Synchronous
// commands run on the thread that delivers the request; asynchronous ones run
// their work as a blocking job on the job pool and answer when it ends.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lw-json/value.h"

#include "app/args.h"
#include "app/job_pool.h"
#include "app/reply.h"

namespace lw::app {

struct AppState;
struct KnownFolders;


// One request from the front end: a command name with JSON arguments, or
// with a raw body of bytes (the commands that take files).
struct Request {
  std::string command;
  json::Held args = json::Held::object();
  std::optional<std::string> body;  // set when the front end sent raw bytes
};

// What a handler gets: the application state, the known folders, the request
// and its argument reader.
struct CommandContext {
  AppState& state;
  const KnownFolders& folders;
  const Request& request;
  Args args;
};

// The work of an asynchronous command, made on the delivering thread and run
// on the job pool. A job that stops by an invariant failure (or any other
// exception) answers with `join_error`, the command's own sentence.
struct Job {
  std::function<Reply()> work;
  std::string join_error;
};

using Handler = std::function<Reply(CommandContext&)>;
using AsyncHandler = std::function<support::Result<Job, Failure>(CommandContext&)>;
using Respond = std::function<void(const Reply&)>;

class Dispatcher {
 public:
  Dispatcher(AppState& state, const KnownFolders& folders, JobPool& jobs)
      : state_(state), folders_(folders), jobs_(jobs) {}

  // Registers a command; a name registered twice is a programming error.
  void add(std::string name, Handler handler);
  void add_async(std::string name, AsyncHandler handler);

  bool has(std::string_view name) const;

  // Runs the command and calls `respond` exactly once: before returning for
  // synchronous commands, from a job thread for asynchronous ones. A failure's
  // technical text is logged here, once, before its sentence is answered.
  void dispatch(const Request& request, Respond respond);

 private:
  struct Entry {
    Handler sync;
    AsyncHandler async;
  };

  std::map<std::string, Entry, std::less<>> commands_;
  AppState& state_;
  const KnownFolders& folders_;
  JobPool& jobs_;
};

// Logs a failure's technical text (when it has one) and gives the reply as
// the front end sees it.
Reply logged(Reply reply);

}  // namespace lw::app
