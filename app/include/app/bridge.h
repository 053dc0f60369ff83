// The message bridge: one JSON request per line in, one JSON reply per line
// out.
//   in:  {"id": <any>, "cmd": "name", "args": {...}}
//        {"id": <any>, "cmd": "name", "body": "<base64>"}   (raw-body commands)
//   out: {"id": <id>, "ok": <result>}  or  {"id": <id>, "err": "<text>"}
// Replies of asynchronous commands may come out of order; the id matches
// them. A request that cannot be read gets an error reply (with the id when
// it could be read, else null) and the bridge goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/job_pool.h"
#include "lw-shell/bridge.h"

namespace lw::app {

class Dispatcher;


using shell::BridgeOptions;

// Serves requests from `in_fd` until it closes, writing replies to `out_fd`,
// then waits for the jobs still running so their replies go out too.
void run_bridge(Dispatcher& dispatcher, JobPool& jobs, int in_fd, int out_fd,
                const BridgeOptions& options = {});

// Handles one request line; `send` gets the reply line (without the line
// feed), maybe later from a job thread.
void handle_request_line(Dispatcher& dispatcher, std::string_view line,
                         const std::function<void(std::string)>& send);

}  // namespace lw::app
